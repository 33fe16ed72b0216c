/*
 * Turns a JSON settings file into the one BuildSettings object the process shares. Load reads the
 * file and passes its text to Parse, which returns a complete object or nothing. Neither touches
 * the shared slot: SetCurrent has to fill it before Current is called, which throws until then. A
 * null error pointer is accepted and only drops the message.
 */
#include "core/build_settings.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "host/web_request.h"

namespace pw {
namespace {
std::unique_ptr<BuildSettings>& CurrentSlot() {
    static std::unique_ptr<BuildSettings> current;
    return current;
}
}  // namespace

std::optional<BuildSettings> BuildSettings::Parse(const std::string& jsonText, std::string* error) {
    // The false turns parse exceptions off; malformed text comes back as a discarded value, which
    // the next check rejects together with arrays and plain values.
    const auto doc = nlohmann::json::parse(jsonText, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) {
            *error = "settings are not a JSON object";
        }
        return std::nullopt;
    }
    BuildSettings s;
    const std::pair<const char*, std::string*> fields[] = {
        {"backendHost", &s.backendHost},
        {"analyticsHost", &s.analyticsHost},
        {"analyticsAppId", &s.analyticsAppId},
        {"analyticsApiKey", &s.analyticsApiKey},
        {"apiKey", &s.apiKey},
        {"appToken", &s.appToken},
        {"offerwallAppHash", &s.offerwallAppHash},
        {"savePassphrase", &s.savePassphrase},
        {"supportEmail", &s.supportEmail},
        {"legalSiteBase", &s.legalSiteBase},
        {"makerSiteBase", &s.makerSiteBase},
        {"packageName", &s.packageName},
        {"appVersion", &s.appVersion},
    };
    // Keys are checked in table order and the first bad one ends the parse, so a half-filled
    // object never leaves this function. An empty string passes.
    for (const auto& [key, target] : fields) {
        auto it = doc.find(key);
        if (it == doc.end() || !it->is_string()) {
            if (error) {
                *error = std::string("settings key \"") + key + "\" is missing or not a string";
            }
            return std::nullopt;
        }
        *target = it->get<std::string>();
    }
    // A missing key and an explicit null both leave the default "", but any other non-string value
    // is an error.
    if (auto it = doc.find("extraCaFile"); it != doc.end() && !it->is_null()) {
        if (!it->is_string()) {
            if (error) {
                *error = "settings key \"extraCaFile\" is not a string";
            }
            return std::nullopt;
        }
        s.extraCaFile = it->get<std::string>();
    }
    return s;
}

std::optional<BuildSettings> BuildSettings::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) {
            // The absolute name says which folder was looked in.
            std::error_code ec;
            // The error_code overload does not throw for a filesystem error, so the message falls
            // back to the path as given.
            const auto where = std::filesystem::absolute(path, ec);
            *error = "cannot read settings file " + (ec ? path : where.string()) +
                     " (run scripts/setup, or name the file with --settings)";
        }
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto parsed = Parse(text, error);
    if (!parsed && error) {
        *error = path + ": " + *error;
    }
    return parsed;
}

const BuildSettings& BuildSettings::Current() {
    if (!CurrentSlot()) {
        throw std::logic_error("build settings are not loaded");
    }
    return *CurrentSlot();
}

bool BuildSettings::IsLoaded() {
    return CurrentSlot() != nullptr;
}

void BuildSettings::SetCurrent(BuildSettings settings) {
    // This must come before the next line, which moves the settings away. That line also destroys
    // the previous object, so references from an earlier Current() end here.
    WebClient::SetExtraCaFile(settings.extraCaFile);
    CurrentSlot() = std::make_unique<BuildSettings>(std::move(settings));
}

}  // namespace pw
