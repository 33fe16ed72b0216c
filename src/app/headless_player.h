#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/build_settings.h"
#include "core/global_callbacks.h"
#include "economy/currency_value.h"
#include "host/headless/headless_host.h"

namespace pw {
class BasePopup;
class LuckySlotsMachine;
class PrizeCardVisualItem;
}  // namespace pw

namespace pw::app {

struct PlayOptions {
    bool offline = false;
    std::string backend;  // the backend's base address when playing online
    int spins = 10;
    int slots = 0;  // slots spins after the wheel's
    bool autoSpin = false;
    // Out of cards, the player leaves instead of waiting for the cooldown with the game open.
    bool leaveOnCooldown = false;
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
    // A new player is shown the tutorial, and the player follows it.
    bool tutorial = true;
    // What the player answers the rating prompt: "yes" (five stars, then rate), "no" (don't
    // ask again) or "later". Given, the player also opens the prize strip after each level-up
    // and comes back, when the card screen asks; "" answers "later" without the visits.
    std::string rate;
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
class TutorialFollower;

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
    // Answers the rating prompt as the options say; false while its buttons cannot be pressed.
    bool AnswerRating(BasePopup& popup);
    void VisitPrizesAndComeBack();
    // What an ad spin paid: the spin's rewards once it has finished, nothing while it runs.
    using AdSpinPaid = std::function<std::optional<std::vector<CurrencyValue>>()>;
    // Presses an offer's button, waits until its ad has ended (and, for an ad that pays a
    // spin, until `spun` yields the spin's win) and prints its line; true when it paid.
    bool AcceptAdOffer(HostObject& button, const AdSpinPaid& spun = {});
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
    // The ad offers that stand on screen: the wheel's and the slots' ad spins, the bonus meter.
    bool WheelAdSpinOffered() const;
    bool TakeWheelAdSpin(int spinsBefore);
    bool TakeSlotsAdSpin(LuckySlotsMachine& machine, HostObject& button);
    bool WatchBonusMeter(std::string* why);
    void EmitSlotsSpin(const LuckySlotsMachine& machine, const char* paidWith);
    HostObject* FeatureEntry(ScreenEnum screen) const;
    // The UI shell's part of the run: the header report and the pauses asked for.
    void StartShellReports();
    bool PauseDue() const;
    void PauseIfDue();
    // Does what the tutorial asks while it holds the screen; true when it did (or waited for
    // it). `mayPlay`: a tap that plays a card is allowed. False in `stuck` when it stopped.
    bool FollowTutorial(bool mayPlay, bool* stuck);
    bool TutorialPlaying() const;
    bool StartOnline(std::string* why);
    bool VisitOfferwall(std::string* why);
    nlohmann::ordered_json BackendTotals();

    PlayOptions options_;
    BuildSettings settings_;
    std::unique_ptr<HeadlessHost> host_;
    std::unique_ptr<PlayReporter> reporter_;
    OnlineReporter* onlineReporter_ = nullptr;
    std::unique_ptr<TutorialFollower> tutorial_;
    int slotsPlayed_ = 0;
    int wheelAdOfferedAt_ = -1;  // the spin count at which the wheel's ad spin was last taken
    static constexpr double kSecondsBetweenAds = 3;
    double lastAdEndedAt_ = -kSecondsBetweenAds;
    std::size_t pausesDone_ = 0;
    double startedAt_ = 0;
};

// A reward list as [{"currency": name, "value": amount}...].
nlohmann::ordered_json Rewards(const std::vector<CurrencyValue>& list);

// One JSON line on stdout.
void Emit(const nlohmann::ordered_json& line);

}  // namespace pw::app
