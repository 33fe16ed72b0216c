#pragma once

#include <string>

namespace pw::server {

// What the server reads from the game's settings file: the client credentials it checks,
// where the game looks for it, and its own two secrets. None of them is ever logged.
struct ServerSettings {
    std::string api_key;
    std::string app_token;
    std::string analytics_api_key;
    std::string analytics_app_id;
    std::string package_name;
    std::string backend_host;
    std::string analytics_host;
    std::string token_secret;
    std::string admin_token;

    // Throws std::runtime_error naming the file and the first missing or empty key.
    static ServerSettings Load(const std::string& path);
    static ServerSettings Parse(const std::string& text);
};

// The path of an address ("http://127.0.0.1:8470/analytics" -> "/analytics"), without a
// trailing "/"; empty for an address without one.
std::string UrlPath(const std::string& url);
// The port of an address; 0 when it names none.
int UrlPort(const std::string& url);

}  // namespace pw::server
