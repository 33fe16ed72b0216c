/*
 * Reads the server's settings from a JSON file and takes addresses apart into path and port. Load
 * reads the whole file and hands its text to Parse, which fills the struct key by key and throws
 * at the first key it cannot use. UrlPath and UrlPort both cut the address with Split and then
 * work on one half each.
 */
#include "settings.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace pw::server {

ServerSettings ServerSettings::Parse(const std::string& text) {
    // With exceptions turned off, a syntax error gives a discarded value, so broken JSON and a top
    // level that is not an object end in the same error.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        throw std::runtime_error("settings are not a JSON object");
    }
    ServerSettings s;
    // The order of this table decides which key the error names when several are missing.
    const std::pair<const char*, std::string*> fields[] = {
        {"apiKey", &s.api_key},
        {"appToken", &s.app_token},
        {"analyticsApiKey", &s.analytics_api_key},
        {"analyticsAppId", &s.analytics_app_id},
        {"packageName", &s.package_name},
        {"backendHost", &s.backend_host},
        {"analyticsHost", &s.analytics_host},
        {"serverTokenSecret", &s.token_secret},
        {"serverAdminToken", &s.admin_token},
    };
    for (const auto& [key, target] : fields) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
            throw std::runtime_error(std::string("settings key \"") + key +
                                     "\" is missing or empty (run scripts/setup)");
        }
        *target = it->get<std::string>();
    }
    return s;
}

ServerSettings ServerSettings::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read settings file " + path + " (run scripts/setup)");
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    try {
        return Parse(text);
    } catch (const std::runtime_error& e) {
        // Parse knows only the text, so the path is put in front of its message here.
        throw std::runtime_error(path + ": " + e.what());
    }
}

namespace {
// "scheme://authority/path" -> authority and path.
std::pair<std::string, std::string> Split(const std::string& url) {
    const auto scheme = url.find("://");
    // Skips the three characters of "://"; an address without a scheme is read from its start.
    const std::size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const auto slash = url.find('/', start);
    if (slash == std::string::npos) {
        return {url.substr(start), ""};
    }
    return {url.substr(start, slash - start), url.substr(slash)};
}
}  // namespace

std::string UrlPath(const std::string& url) {
    std::string path = Split(url).second;
    // The query or fragment goes first, so that a slash in front of it counts as trailing:
    // "/a/?x=1" becomes "/a/" and then "/a".
    if (auto q = path.find_first_of("?#"); q != std::string::npos) {
        path.resize(q);
    }
    while (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

int UrlPort(const std::string& url) {
    const std::string authority = Split(url).first;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // In "[::1]:8470" the last colon follows the bracket and starts a port; in "[::1]" it belongs
    // to the address.
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket)) {
        return 0;
    }
    int port = 0;
    const char* begin = authority.data() + colon + 1;
    const char* end = authority.data() + authority.size();
    auto [ptr, ec] = std::from_chars(begin, end, port);
    // "80x" stops ptr before the end and "70000" is out of range; both give 0, like an absent
    // port.
    return ec == std::errc() && ptr == end && port > 0 && port < 65536 ? port : 0;
}

}  // namespace pw::server
