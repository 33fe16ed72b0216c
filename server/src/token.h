#pragma once

#include <cstdint>
#include <string>

namespace pw::server {

// The account-creation answer's access token: a JSON Web Token signed with HS256 whose claims
// are all text, as the game reads them (`sub` is the confirmed user id).
std::string IssueAccessToken(const std::string& secret, const std::string& user_id,
                             std::int64_t now_s, std::int64_t lifetime_s);

}  // namespace pw::server
