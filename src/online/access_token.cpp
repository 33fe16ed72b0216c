#include "online/access_token.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <vector>

namespace pw::Online {

std::optional<std::string> DecodeToken(std::string_view token) {
    const auto first = token.find('.');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const auto second = token.find('.', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    std::string part(token.substr(first + 1, second - first - 1));
    for (char& c : part) {
        if (c == '-') {
            c = '+';
        } else if (c == '_') {
            c = '/';
        }
    }
    if (part.size() % 4 == 1) {
        return std::nullopt;  // no base64 text has this length, padded or not
    }
    while (part.size() % 4 != 0) {
        part += '=';
    }
    if (part.empty()) {
        return std::string();
    }
    std::vector<unsigned char> bytes(part.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(part.data()),
                                  static_cast<int>(part.size()));
    if (n < 0) {
        return std::nullopt;
    }
    // The decoder counts the bytes the padding stands for; they are not part of the text.
    std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = part.size(); i > 0 && part[i - 1] == '=' && size > 0; --i) {
        --size;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), size);
}

std::optional<TokenStructure> ParseTokenStructure(std::string_view json, std::string* error) {
    const auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (error != nullptr) {
            *error = "the token's claims are not a JSON object";
        }
        return std::nullopt;
    }
    TokenStructure token;
    bool ok = true;
    auto claim = [&](const char* key, std::string& field) {
        const auto it = parsed.find(key);
        if (it == parsed.end() || it->is_null()) {
            return;
        }
        if (it->is_string()) {
            field = it->get<std::string>();
        } else if (it->is_number()) {
            field = it->dump();
        } else {
            ok = false;
            if (error != nullptr) {
                *error = std::string("the claim \"") + key + "\" is neither text nor a number";
            }
        }
    };
    claim("exp", token.exp);
    claim("sub", token.sub);
    claim("accountId", token.accountId);
    claim("email", token.email);
    claim("registrationMethod", token.registrationMethod);
    if (!ok) {
        return std::nullopt;
    }
    return token;
}

}  // namespace pw::Online
