#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/build_settings.h"
#include "economy/currency_value.h"
#include "host/headless/headless_host.h"

namespace pw {
class PrizeCardVisualItem;
}

namespace pw::app {

struct PlayOptions {
    bool offline = false;
    std::string backend;  // the backend's base address when playing online
    int spins = 10;
    int slots = 0;  // slots spins after the wheel's
    bool autoSpin = false;
    std::string ads;  // "watch", "skip" or "nofill": accept every ad offer; empty: decline them
    std::uint64_t seed = 1;
    std::string start;  // ISO 8601; empty: now
    std::string dataDir = "Data";
    std::string saveDir = ".prizewheel/save";
    std::string settingsPath = "config/settings.local.json";
    // Virtual seconds from the start at which the game goes to the background, and for how long.
    std::vector<double> pauseAt;
    double pauseFor = 3600;
    // Minutes the player spends in partner apps through the offerwall after the splash.
    int offerwallMinutes = 0;
    // The operator's token of the backend, with which the offerwall provider books playtime;
    // "" books nothing.
    std::string adminToken;
    // Virtual seconds the splash may take before the run gives up.
    double splashTimeoutSeconds = 600;
    std::string serverBinary = PW_SERVER_BINARY;
    // The event name of a card play's line: a spin of the wheel, or a scratched card.
    std::string playEvent = "spin";
    // Online: claims every prize card the wallet covers, with the identity check answering
    // `verification` and the PayPal login answered with `paypal` (approve, decline, close).
    bool claim = false;
    std::string verification = "verified";
    std::string paypal = "approve";
    // Online: walks the offerwall onboarding after the splash, on a phone that has not granted
    // the offerwall's usage permission yet; its offerwall visit lasts `offerwallMinutes`
    // (10 when none is given).
    bool onboarding = false;
};

class PlayReporter;
class OnlineReporter;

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

    // Presses the ok (or close) button of the newest fully shown popup; false when none is.
    bool ConfirmOpenPopup();
    // Presses an offer's button and waits until its ad has ended.
    void AcceptAdOffer(HostObject& button);
    // Confirms popups as they come until `ready` holds; false after `timeout` seconds.
    bool ConfirmPopupsUntil(const std::function<bool()>& ready, double timeout);

  private:
    // The onboarding walk (onboarding_walk.cpp).
    void PrepareOnboarding(OfferwallScenario& scenario) const;
    bool WalkOnboarding(std::string* why);
    bool TapWhenReachable(HostObject& target, const std::string& what, std::string* why);
    bool ComeBackFromOfferwall(std::string* why);
    bool CollectOfferwallVisit(std::int64_t paid, std::int64_t booked, std::string* why);
    bool BackToTheWheel(HostObject& canvas, std::string* why);
    // Vouchers the offerwall's rewards have brought in this run.
    std::int64_t OfferwallVouchersPaid() const;
    bool WheelCanSpin() const;
    // Auto-spin is on and the last spin asked for turns: the moment to switch auto-spin off.
    bool LastSpinTurningOnAuto(int played) const;
    std::string Describe() const;
    void TapSpin();
    void HoldSpin();
    bool WaitForCards();
    // Opens the payouts screen, reveals the next card and claims each one the wallet covers.
    void ClaimPrizes();
    bool TapCardButton(PrizeCardVisualItem& item, const std::string& name);
    bool PlaySlots(std::string* why);
    // The UI shell's part of the run: the header report and the pauses asked for.
    void StartShellReports();
    bool PauseDue() const;
    void PauseIfDue();
    bool StartOnline(std::string* why);
    bool VisitOfferwall(std::string* why);
    nlohmann::ordered_json BackendTotals();

    PlayOptions options_;
    BuildSettings settings_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<PlayReporter> reporter_;
    OnlineReporter* onlineReporter_ = nullptr;
    int slotsPlayed_ = 0;
    std::size_t pausesDone_ = 0;
    double startedAt_ = 0;
};

// A reward list as [{"currency": name, "value": amount}...].
nlohmann::ordered_json Rewards(const std::vector<CurrencyValue>& list);

// One JSON line on stdout.
void Emit(const nlohmann::ordered_json& line);

}  // namespace pw::app
