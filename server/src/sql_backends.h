/*
 * Declares one factory per store; each gives its caller sole ownership.
 */
#pragma once

#include <memory>
#include <string>

#include "sql.h"

namespace pw::server {

std::unique_ptr<SqlDb> OpenSqliteDb(const std::string& path, int pool_size);
std::unique_ptr<SqlDb> OpenPostgresDb(const std::string& url, int pool_size);

}  // namespace pw::server
