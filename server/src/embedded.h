#pragma once

#include <cstddef>

// Files built into the server (generated from server/config at configure time).
namespace pw::server {
extern const unsigned char kPaypalPng[];
extern const std::size_t kPaypalPngSize;
}  // namespace pw::server
