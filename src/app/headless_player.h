#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/build_settings.h"
#include "economy/currency_value.h"
#include "host/headless/headless_host.h"

namespace pw::app {

struct PlayOptions {
    bool offline = false;
    std::string backend;  // the backend's base address when playing online
    int spins = 10;
    int slots = 0;  // slots spins after the wheel's
    bool autoSpin = false;
    std::uint64_t seed = 1;
    std::string start;  // ISO 8601; empty: now
    std::string dataDir = "Data";
    std::string saveDir = ".prizewheel/save";
    std::string settingsPath = "config/settings.local.json";
    // Online: claims every prize card the wallet covers, with the identity check answering
    // `verification` and the PayPal login answered with `paypal` (approve, decline, close).
    bool claim = false;
    std::string verification = "verified";
    std::string paypal = "approve";
};

class PlayReporter;

// Runs the game scenes on a headless host and plays them like a player: presses the spin
// button (or holds it for auto-spin), confirms popups, waits out the out-of-cards cooldown.
// Every event goes to stdout as one JSON object per line.
class HeadlessPlayer {
  public:
    HeadlessPlayer(PlayOptions options, BuildSettings settings);
    ~HeadlessPlayer();

    // Loads the tables and the save and opens the main menu; false with the reason otherwise.
    bool Start(std::string* why);
    // False, with the reason, when the game stopped before the spins were played.
    bool Play(std::string* why);
    // Quits the game (the save is written) and prints the end line with the saved object.
    void Finish();

    HeadlessHost& host() { return *host_; }
    int spinsPlayed() const;
    int slotsPlayed() const { return slotsPlayed_; }

  private:
    bool ConfirmOpenPopup();
    // Confirms popups as they come until `ready` holds; false after `timeout` seconds.
    bool ConfirmPopupsUntil(const std::function<bool()>& ready, double timeout);
    bool WheelCanSpin() const;
    // Auto-spin is on and the last spin asked for turns: the moment to switch auto-spin off.
    bool LastSpinTurningOnAuto(int played) const;
    std::string Describe() const;
    void TapSpin();
    void HoldSpin();
    bool WaitForCards();
    // Opens the payouts screen, reveals the next card and claims each one the wallet covers.
    void ClaimPrizes();
    bool PlaySlots(std::string* why);

    PlayOptions options_;
    BuildSettings settings_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<PlayReporter> reporter_;
    int slotsPlayed_ = 0;
};

// A reward list as [{"currency": name, "value": amount}...].
nlohmann::ordered_json Rewards(const std::vector<CurrencyValue>& list);

// One JSON line on stdout.
void Emit(const nlohmann::ordered_json& line);

}  // namespace pw::app
