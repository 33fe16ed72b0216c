/*
 * Builds the signed access token, with the user id as both `sub` and `accountId`.
 */
#include "token.h"

#include <jwt/jwt.hpp>

namespace pw::server {

std::string IssueAccessToken(const std::string& key, const std::string& user_id, std::int64_t now_s,
                             std::int64_t lifetime_s) {
    using namespace jwt::params;
    // The expiry is an absolute time in seconds, written as text: now 1000 and lifetime 3600 give
    // "4600".
    jwt::jwt_object obj{algorithm("HS256"), secret(key),
                        payload({{"sub", user_id},
                                 {"exp", std::to_string(now_s + lifetime_s)},
                                 {"accountId", user_id},
                                 {"email", ""},
                                 {"registrationMethod", "device"}})};
    // In cpp-jwt, signature() returns the whole encoded token.
    return obj.signature();
}

}  // namespace pw::server
