#pragma once

#include <optional>
#include <string>

namespace pw {

// The build settings of the game, read once from the settings file at start-up. Secrets among
// them (keys, tokens, the save pass phrase) are never logged or printed.
struct BuildSettings {
    std::string backendHost;
    std::string analyticsHost;
    std::string analyticsAppId;
    std::string analyticsApiKey;
    std::string apiKey;
    std::string appToken;
    std::string offerwallAppHash;
    std::string savePassphrase;
    std::string supportEmail;
    std::string legalSiteBase;
    std::string makerSiteBase;
    std::string packageName;
    std::string appVersion;
    // Optional: a PEM file of certificates trusted besides the system's, so that a local server
    // with its own certificate can be reached over verified TLS. "" for none.
    std::string extraCaFile;

    // Every key but the optional ones must be present as a string; the error names the first
    // that is not.
    static std::optional<BuildSettings> Load(const std::string& path, std::string* error);
    static std::optional<BuildSettings> Parse(const std::string& jsonText, std::string* error);

    // The settings of this process, once loaded; setting them also tells the host's web
    // requests which extra certificates to trust.
    static const BuildSettings& Current();
    static bool IsLoaded();
    static void SetCurrent(BuildSettings settings);
};

}  // namespace pw
