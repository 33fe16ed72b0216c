// The headless player, run as a newcomer runs it: offline, on virtual time, printing JSON lines.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "persistence/save_file_codec.h"
#include "testing/backend_process.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

class PlayCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* exe = std::getenv("PW_PRIZEWHEEL");
        ASSERT_NE(exe, nullptr) << "PW_PRIZEWHEEL is not set";
        exe_ = exe;
        settings_ = dir_.path() / "settings.json";
        auto doc = nlohmann::json::parse(
            testing::ReadBytes(testing::SourceDir() / "config" / "settings.example.json"));
        doc["savePassphrase"] = kPassPhrase;
        testing::WriteBytes(settings_, doc.dump());
    }

    struct Run {
        int exitCode;
        std::vector<nlohmann::ordered_json> lines;
        std::string out, err;
        std::vector<nlohmann::ordered_json> Events(const std::string& name) const {
            std::vector<nlohmann::ordered_json> found;
            for (const auto& l : lines) {
                if (l.value("event", "") == name) {
                    found.push_back(l);
                }
            }
            return found;
        }
    };

    Run Play(std::vector<std::string> args, fs::path data = testing::SourceDir() / "Data",
             fs::path saveDir = {}) {
        return Command("play", std::move(args), std::move(data), std::move(saveDir));
    }
    std::vector<std::string> Argv(const std::string& command, const std::vector<std::string>& args,
                                  const fs::path& data = testing::SourceDir() / "Data",
                                  fs::path saveDir = {}) const {
        if (saveDir.empty()) {
            saveDir = dir_.path() / "save";
        }
        std::vector<std::string> argv{exe_,     command,       "--settings", settings_.string(),
                                      "--data", data.string(), "--save-dir", saveDir.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    Run Command(const std::string& command, std::vector<std::string> args,
                fs::path data = testing::SourceDir() / "Data", fs::path saveDir = {}) {
        const auto result = testing::RunProcess(Argv(command, args, data, std::move(saveDir)));
        Run run{result.exitCode, {}, result.out, result.err};
        std::istringstream in(result.out);
        for (std::string line; std::getline(in, line);) {
            auto parsed = nlohmann::ordered_json::parse(line, nullptr, false);
            EXPECT_FALSE(parsed.is_discarded()) << line;
            run.lines.push_back(parsed);
        }
        return run;
    }

    static constexpr const char* kPassPhrase = "play-test pass phrase 12345678";
    testing::TempDir dir_;
    std::string exe_;
    fs::path settings_;
};

TEST_F(PlayCommandTest, AThousandAutoSpinsPlayThroughCooldownsLevelUpsAndSuperWins) {
    const Run run = Play({"--offline", "--auto", "--spins", "1000", "--seed", "3", "--start",
                          "2026-12-23T08:00:00Z"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto spins = run.Events("spin");
    ASSERT_EQ(spins.size(), 1000u);
    int previousTier = 0;
    for (std::size_t i = 0; i < spins.size(); ++i) {
        EXPECT_EQ(spins[i]["n"], static_cast<int>(i) + 1);
        EXPECT_GE(spins[i]["available"].get<int>(), 0);
        EXPECT_GE(spins[i]["tier"].get<int>(), previousTier);  // tiers only go up
        previousTier = spins[i]["tier"].get<int>();
        EXPECT_FALSE(spins[i]["rewards"].empty());
    }
    // 40 cards per allowance and a 6 h cooldown: the allowance runs out again and again.
    const auto cooldowns = run.Events("cooldown");
    EXPECT_GE(cooldowns.size(), 20u);
    EXPECT_GE(run.Events("levelup").size(), 3u);
    EXPECT_GE(run.Events("superwin").size(), 20u);
    // Five prize places: later super wins find no free place and are lost, as the game warns.
    bool lost = false;
    for (const auto& s : run.Events("superwin")) {
        lost |= !s["stored"].get<bool>();
    }
    EXPECT_TRUE(lost);

    const auto end = run.Events("end");
    ASSERT_EQ(end.size(), 1u);
    const auto& save = end[0]["save"];
    ASSERT_TRUE(save.is_object());
    EXPECT_EQ(save["basic"]["tier"], spins.back()["tier"]);
    EXPECT_GE(save["basic"]["played"].get<int>(), 1000);
    EXPECT_EQ(save["prizes"]["items"].size(), 5u);
    // The file on disk decodes to the object printed at the end.
    const std::string bytes = testing::ReadBytes(dir_.path() / "save" / "mdata.dat");
    const auto decoded =
        SaveFileCodec::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), kPassPhrase);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(nlohmann::ordered_json::parse(decoded.text), save);
}

TEST_F(PlayCommandTest, TheSameSeedAndStartGiveTheSameRunAndASecondRunContinues) {
    const std::vector<std::string> args{
        "--offline", "--spins", "45", "--seed", "11", "--start", "2026-06-01T10:00:00Z"};
    const Run first = Play(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(first.Events("spin").size(), 45u);
    EXPECT_EQ(first.Events("cooldown").size(), 1u);  // the 40th card empties the allowance
    const int played = first.Events("end")[0]["save"]["basic"]["played"].get<int>();

    const Run second = Play(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    ASSERT_EQ(second.Events("spin").size(), 45u);
    const auto save = second.Events("end")[0]["save"];
    EXPECT_GE(save["basic"]["played"].get<int>(), played + 45);
    // The same coins keep adding up across the runs.
    EXPECT_GT(second.Events("spin")[0]["coins"].get<double>(),
              first.Events("spin").back()["coins"].get<double>() - 1e-9);

    fs::remove_all(dir_.path() / "save");
    const Run again = Play(args);
    EXPECT_EQ(again.out, first.out);
}

TEST_F(PlayCommandTest, SlotsSpinsArePaidWithSlotsSpinsThenCoins) {
    const Run run = Play({"--offline", "--spins", "30", "--slots", "20", "--seed", "5", "--start",
                          "2026-03-10T09:00:00Z"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto slots = run.Events("slots");
    ASSERT_FALSE(slots.empty());
    bool coinsUsed = false;
    int jackpot = -1;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto& s = slots[i];
        EXPECT_EQ(s["n"], static_cast<int>(i) + 1);
        const std::string paid = s["paidWith"];
        // Coins only once the slots spins are gone, and never back.
        if (paid == "coins") {
            coinsUsed = true;
        } else {
            EXPECT_FALSE(coinsUsed);
        }
        const auto targets = s["targets"].get<std::vector<int>>();
        ASSERT_EQ(targets.size(), 3u);
        bool win = false;
        for (const auto& r : s["rewards"]) {
            win |= r["value"].get<double>() > 0;
        }
        if (win) {
            EXPECT_EQ(targets, std::vector<int>(3, s["rewardIndex"].get<int>()));
        } else {
            // The shipped table's losing rows are its first three, which show no symbol: a
            // losing spin stops every reel on one of them and collects nothing.
            for (int t : targets) {
                EXPECT_GE(t, 0);
                EXPECT_LT(t, 3);
            }
            EXPECT_EQ(s["collected"], 0);
        }
        // Every spin raises the jackpot by the coin price.
        if (jackpot >= 0) {
            EXPECT_EQ(s["jackpot"].get<int>(), jackpot + 600);
        }
        jackpot = s["jackpot"];
        EXPECT_LE(s["minigame"].get<int>(), 6);  // MaxSlotsMinigameItems of the shipped tables
    }
    const auto stopped = run.Events("slotsStopped");
    EXPECT_TRUE(slots.size() == 20u || stopped.size() == 1u);
    const auto end = run.Events("end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0]["slots"], static_cast<int>(slots.size()));
    EXPECT_EQ(end[0]["save"]["lsl"]["played"], static_cast<int>(slots.size()));
}

// Tapping (not auto-spin) confirms the last card's popup at once, so the wheel hides before it
// has drawn its next reward; the player must still find a wheel it can press after the cooldown.
TEST_F(PlayCommandTest, TappedSpinsGoOnAfterTheCooldown) {
    const Run run =
        Play({"--offline", "--spins", "45", "--seed", "3", "--start", "2026-12-23T08:00:00Z"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.Events("spin").size(), 45u);
    EXPECT_GE(run.Events("cooldown").size(), 1u);
}

// One card scratched open row by row: its numbers, each stroke's progress, its pay, the save.
TEST_F(PlayCommandTest, AScratchedCardPaysWhatItPrinted) {
    const std::vector<std::string> args{"--seed", "4", "--start", "2026-12-23T08:00:00Z"};
    const Run run = Command("scratch", args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto cards = run.Events("card");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0]["winning"].size(), 3u);
    int matches = 0;
    for (const auto& own : cards[0]["own"]) {
        const bool winning = std::find(cards[0]["winning"].begin(), cards[0]["winning"].end(),
                                       own["number"]) != cards[0]["winning"].end();
        EXPECT_EQ(winning, own["match"].get<bool>());
        matches += winning ? 1 : 0;
    }
    EXPECT_GE(matches, 1);
    EXPECT_LE(matches, 2);

    const auto strokes = run.Events("stroke");
    ASSERT_FALSE(strokes.empty());
    double last = 0;
    std::string area;
    for (const auto& stroke : strokes) {
        if (stroke["area"] != area) {
            area = stroke["area"];
            last = 0;
        }
        EXPECT_GE(stroke["progress"].get<double>(), last);  // rubbing never covers again
        last = stroke["progress"].get<double>();
    }
    EXPECT_TRUE(strokes.back()["revealed"].get<bool>());
    const auto plays = run.Events("scratch");
    ASSERT_EQ(plays.size(), 1u);
    ASSERT_EQ(plays[0]["rewards"].size(), 1u);
    const double paid = plays[0]["rewards"][0]["value"];
    EXPECT_DOUBLE_EQ(plays[0]["coins"].get<double>(), paid);
    EXPECT_EQ(run.Events("end").size(), 1u);

    // The same seed and start scratch the same card the same way (on a fresh save).
    fs::remove_all(dir_.path() / "save");
    const Run again = Command("scratch", args);
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.Events("card"), cards);
    EXPECT_EQ(again.Events("stroke"), strokes);
}

TEST_F(PlayCommandTest, OnlineAgainstTheBackendTheProfileWalletAndVaultLiveOnTheServer) {
    testing::BackendProcess server((dir_.path() / "server.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(server.running()) << server.error();
    settings_ = server.settingsPath();
    const std::vector<std::string> args{"--backend", server.url(), "--spins", "3", "--seed", "5"};
    const Run first = Play(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(first.Events("spin").size(), 3u);
    ASSERT_EQ(first.Events("splash").size(), 1u);
    EXPECT_EQ(first.Events("welcomeBonus").size(), 1u);
    const auto end = first.Events("end").at(0);
    EXPECT_EQ(end["wallet"], 0);
    EXPECT_EQ(end["vault"], 1000) << "the welcome bonus";
    EXPECT_EQ(end["backend"]["vault"], 1000);
    EXPECT_TRUE(end["backend"]["balanced"].get<bool>());
    const std::string userId = end["userId"].get<std::string>();
    EXPECT_FALSE(userId.empty());
    EXPECT_FALSE(fs::exists(dir_.path() / "save" / "mdata.dat")) << "online, no local save";

    // The next run starts from the profile the backend kept.
    const Run second = Play(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto again = second.Events("end").at(0);
    EXPECT_EQ(again["userId"], userId);
    EXPECT_EQ(again["vault"], 1000) << "one welcome bonus per player";
    EXPECT_EQ(again["save"]["basic"]["played"].get<int>(),
              end["save"]["basic"]["played"].get<int>() + 3);
}

TEST_F(PlayCommandTest, EveryAdOfferPrintsItsOutcomeAndAWatchedOneIsPaidAndCredited) {
    testing::BackendProcess server((dir_.path() / "server.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(server.running()) << server.error();
    settings_ = server.settingsPath();
    // Every new player also gets the welcome bonus in the vault: what an ad adds is measured
    // against the players who watched none.
    std::map<std::string, std::int32_t> vaults, adCount;
    for (const char* mode : {"watch", "skip", "nofill"}) {
        SCOPED_TRACE(mode);
        // The tutorial's two spins are tapped through its cut-out, without the ad offer first.
        const Run run = Play({"--backend", server.url(), "--spins", "3", "--slots", "1", "--seed",
                              "5", "--ads", mode, "--no-tutorial"},
                             testing::SourceDir() / "Data", dir_.path() / mode);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto ads = run.Events("ad");
        const bool watched = std::string(mode) == "watch";
        const std::string outcome = watched                       ? "rewarded"
                                    : std::string(mode) == "skip" ? "closed"
                                                                  : "unavailable";
        std::map<std::string, int> offers;
        nlohmann::ordered_json lastWin;
        for (const auto& line : run.lines) {
            const std::string event = line.value("event", "");
            if (event == "spin" || event == "slots") {
                lastWin = line;
            }
            if (event != "ad") {
                continue;
            }
            const std::string placement = line["placement"];
            ++offers[placement];
            EXPECT_EQ(line["outcome"], outcome) << line.dump();
            if (outcome != "rewarded") {
                EXPECT_TRUE(line["paid"].empty()) << line.dump();
                continue;
            }
            if (placement == "lucky_spin" || placement == "lucky_slots") {
                // An ad spin pays what the spin it bought won, printed just before.
                EXPECT_EQ(lastWin["event"], placement == "lucky_spin" ? "spin" : "slots");
                EXPECT_EQ(line["paid"].dump(), lastWin["rewards"].dump());
                if (placement == "lucky_slots") {
                    EXPECT_EQ(lastWin["paidWith"], "ad");
                }
            } else if (placement == "double_reward") {
                // Doubling pays the win's coins and dollars once more.
                auto expected = nlohmann::ordered_json::array();
                for (const auto& r : lastWin["rewards"]) {
                    if ((r["currency"] == "Coin" || r["currency"] == "Dollar") && r["value"] != 0) {
                        expected.push_back(r);
                    }
                }
                EXPECT_EQ(line["paid"].dump(), expected.dump());
            } else {
                EXPECT_EQ(placement, "bonus_progress");
                EXPECT_TRUE(line["paid"].empty()) << "the meter credits nothing";
            }
        }
        // Each spin is first offered for an ad; one offer per step of the bonus meter; each
        // win offers its doubling.
        EXPECT_EQ(offers["lucky_spin"], 3);
        EXPECT_EQ(offers["lucky_slots"], 1);
        EXPECT_EQ(offers["bonus_progress"], 3);
        EXPECT_GE(offers["double_reward"], 1);
        ASSERT_EQ(run.Events("bonusMeter").size(), 1u);
        EXPECT_EQ(run.Events("bonusMeter")[0]["step"], watched ? 3 : 0);
        EXPECT_EQ(run.Events("bonusMeter")[0]["full"], watched);
        EXPECT_EQ(run.Events("spin").size(), 3u);
        EXPECT_EQ(run.Events("slots").size(), 1u);
        EXPECT_EQ(run.Events("slots")[0]["paidWith"], watched ? "ad" : "spins");
        vaults[mode] = run.Events("end").at(0)["vault"].get<std::int32_t>();
        adCount[mode] = static_cast<std::int32_t>(ads.size());
    }
    EXPECT_EQ(vaults["skip"], vaults["nofill"]) << "no impression credit without a watched ad";
    const std::int32_t credited = vaults["watch"] - vaults["nofill"];
    EXPECT_GT(credited, 0);
    EXPECT_EQ(credited % adCount["watch"], 0) << "the same credit for every watched ad";

    // Auto-spin plays exactly the spins asked for: no video lets it run on unseen.
    const Run autoRun =
        Play({"--backend", server.url(), "--auto", "--spins", "4", "--seed", "5", "--ads", "watch"},
             testing::SourceDir() / "Data", dir_.path() / "auto");
    ASSERT_EQ(autoRun.exitCode, 0) << autoRun.err;
    EXPECT_EQ(autoRun.Events("spin").size(), 4u);
    EXPECT_EQ(autoRun.Events("end").at(0)["spins"], 4);
}

// A newcomer's first run: the player starts its own backend, and the offerwall's playtime comes
// back as wallet vouchers that the backend agrees with.
TEST_F(PlayCommandTest, WithoutABackendThePlayerStartsItsOwnAndPaysOfferwallPlaytime) {
    testing::BackendProcess keys((dir_.path() / "keys.db").string(), "com.prizewheel.game");
    settings_ = keys.settingsPath();  // the server's secrets, shared with the game
    keys.Stop();
    const std::vector<std::string> args{"--spins", "2", "--offerwall-minutes", "7", "--seed", "4"};
    const Run first = Play(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_EQ(first.Events("backend").size(), 1u);
    EXPECT_EQ(first.Events("backend")[0]["url"].get<std::string>().rfind("http://127.0.0.1:", 0),
              0u);
    const auto splash = first.Events("splash");
    ASSERT_EQ(splash.size(), 1u);
    EXPECT_LT(splash[0]["seconds"].get<double>(), 3.0);
    ASSERT_EQ(first.Events("offerwallReward").size(), 1u);
    EXPECT_EQ(first.Events("offerwallReward")[0]["vouchers"], 7);
    const auto end = first.Events("end").at(0);
    EXPECT_EQ(end["wallet"], 7);
    EXPECT_EQ(end["backend"]["wallet"], 7);
    EXPECT_EQ(end["vault"], end["backend"]["vault"]);
    EXPECT_TRUE(end["backend"]["balanced"].get<bool>());
    EXPECT_TRUE(fs::exists(dir_.path() / "save" / "server" / "prizewheel.db"));

    // The same player on the backend's kept database: no second bonus, the wallet carried on.
    const Run second = Play(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto again = second.Events("end").at(0);
    EXPECT_EQ(again["userId"], end["userId"]);
    EXPECT_EQ(again["wallet"], 14);
    EXPECT_EQ(again["vault"], 1000);
    EXPECT_TRUE(again["backend"]["balanced"].get<bool>());
}

TEST_F(PlayCommandTest, ABannedPlayerStaysOnTheSplashAndIsTold) {
    testing::BackendProcess server((dir_.path() / "server.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(server.running()) << server.error();
    settings_ = server.settingsPath();
    const std::vector<std::string> args{"--backend", server.url(), "--spins", "1"};
    const Run first = Play(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string userId = first.Events("end").at(0)["userId"].get<std::string>();
    server.Admin("POST", "/users/" + userId + "/ban");
    const Run banned = Play(args);
    EXPECT_EQ(banned.exitCode, 1);
    EXPECT_TRUE(banned.Events("splash").empty());
    EXPECT_NE(banned.err.find("banned"), std::string::npos) << banned.err;
}

// A person presses only what lies on top: a tap never reaches the spin button under a victory
// popup, so every card is confirmed once and tapping plays the cards auto-spin plays.
TEST_F(PlayCommandTest, TappingAndAutoSpinPlayTheSameCardsWithTheSameWinsAndCooldowns) {
    const std::vector<std::string> args{
        "--offline", "--spins", "120", "--seed", "1", "--start", "2026-03-01T09:00:00Z"};
    const Run tapped = Play(args);
    ASSERT_EQ(tapped.exitCode, 0) << tapped.err;
    fs::remove_all(dir_.path() / "save");
    std::vector<std::string> autoArgs = args;
    autoArgs.push_back("--auto");
    const Run held = Play(autoArgs);
    ASSERT_EQ(held.exitCode, 0) << held.err;

    const auto rewardIndexes = [](const Run& run) {
        std::vector<int> out;
        for (const auto& spin : run.Events("spin")) {
            out.push_back(spin["rewardIndex"]);
        }
        return out;
    };
    ASSERT_EQ(rewardIndexes(tapped).size(), 120u);
    EXPECT_EQ(rewardIndexes(tapped), rewardIndexes(held));
    // 40 cards per allowance: one cooldown each time it runs out, one super win per round of
    // the cadence.
    EXPECT_EQ(tapped.Events("cooldown").size(), 3u);
    EXPECT_EQ(held.Events("cooldown").size(), 3u);
    EXPECT_EQ(tapped.Events("superwin").size(), 3u);
    EXPECT_EQ(held.Events("superwin").size(), 3u);
}

// Auto-spin is switched off by a press during the last spin asked for, as a person would.
TEST_F(PlayCommandTest, AutoSpinPlaysExactlyTheSpinsAskedFor) {
    for (const int spins : {1, 2, 7}) {
        SCOPED_TRACE(spins);
        fs::remove_all(dir_.path() / "save");
        const Run run = Play({"--offline", "--auto", "--spins", std::to_string(spins), "--seed",
                              "1", "--start", "2026-03-01T09:00:00Z"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Events("spin").size(), static_cast<std::size_t>(spins));
        const auto end = run.Events("end");
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(end[0]["spins"], spins);
        EXPECT_EQ(end[0]["save"]["luckySpin"]["played"], spins);
        EXPECT_EQ(end[0]["save"]["basic"]["available"], 40 - spins);
    }
}

// A player who runs out of cards puts the phone away; the next session finds them back.
TEST_F(PlayCommandTest, LeavingOnTheCooldownEndsTheSessionWithTheCardsPlayed) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "auto-spin" : "taps");
        fs::remove_all(dir_.path() / "save");
        std::vector<std::string> args{
            "--offline",          "--spins", "60", "--seed", "1", "--start", "2026-03-01T09:00:00Z",
            "--leave-on-cooldown"};
        if (held) {
            args.push_back("--auto");
        }
        const Run run = Play(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Events("spin").size(), 40u);
        ASSERT_EQ(run.Events("cooldown").size(), 1u);
        const auto end = run.Events("end");
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(end[0]["spins"], 40);
        EXPECT_EQ(end[0]["save"]["basic"]["available"], 0);
        EXPECT_EQ(end[0]["save"]["basic"]["played"],
                  40 + static_cast<int>(run.Events("superwin").size()));
        // The last spin came before the cooldown, not after six hours of waiting.
        EXPECT_LT(run.Events("spin").back()["time"].get<std::string>(), "2026-03-01T10");

        args[6] = "2026-03-01T16:00:00Z";  // after the cooldown
        const Run next = Play(args);
        ASSERT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(next.Events("spin").size(), 40u);
        EXPECT_EQ(next.Events("spin").front()["n"], 1);
    }
}

TEST_F(PlayCommandTest, RefusesWhatItCannotPlay) {
    const Run both = Play({"--offline", "--backend", "http://127.0.0.1:1", "--spins", "1"});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_NE(both.err.find("not both"), std::string::npos) << both.err;
    const Run noServer = Play({"--server-binary", (dir_.path() / "missing").string()});
    EXPECT_EQ(noServer.exitCode, 1);
    EXPECT_NE(noServer.err.find("did not start"), std::string::npos) << noServer.err;
    const Run badData = Play({"--offline"}, dir_.path() / "nowhere");
    EXPECT_EQ(badData.exitCode, 1);
    EXPECT_NE(badData.err.find("--data"), std::string::npos);
    const Run badStart = Play({"--offline", "--start", "yesterday"});
    EXPECT_EQ(badStart.exitCode, 1);
}

// The simulator's workers play one session after another in one process; each session must
// print exactly what the same session as a program of its own prints.
TEST_F(PlayCommandTest, AWorkerPlaysEachSessionAsItsOwnProgramWouldAndStopsAtAFailure) {
    const std::vector<std::string> args{
        "--offline", "--spins", "12", "--seed", "11", "--start", "2026-06-01T10:00:00Z"};
    const fs::path alone = dir_.path() / "alone";
    const std::string first = Play(args, testing::SourceDir() / "Data", alone).out;
    const std::string second = Play(args, testing::SourceDir() / "Data", alone).out;
    ASSERT_NE(first, "");
    ASSERT_NE(first, second) << "the second session goes on from the first one's save";

    const auto request = [&](const std::vector<std::string>& extra, const fs::path& err) {
        auto argv = Argv("play", extra, testing::SourceDir() / "Data", dir_.path() / "worker");
        argv.erase(argv.begin());  // the program's own name
        return nlohmann::json{{"args", argv}, {"stderr", err.string()}}.dump() + "\n";
    };
    const fs::path errA = dir_.path() / "a.err", errB = dir_.path() / "b.err";
    const std::string input = request(args, errA) + request(args, errA) +
                              request({"--offline", "--spins", "many"}, errB) + request(args, errA);
    const auto run = testing::RunProcess({exe_, "play-worker"}, input);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string end0 = "{\"event\":\"worker\",\"status\":0}\n";
    const std::string end1 = "{\"event\":\"worker\",\"status\":1}\n";
    // The failed session ends the worker: the fourth is never played.
    EXPECT_EQ(run.out, first + end0 + second + end0 + end1);
    EXPECT_NE(testing::ReadBytes(errB).find("--spins"), std::string::npos)
        << "a session's errors go to its own file";
    EXPECT_NE(run.err.find("a session failed"), std::string::npos) << run.err;

    // What is not a play session is refused the same way.
    for (const std::string& bad :
         {std::string("not json\n"),
          std::string(R"({"args": ["serve"], "stderr": "/dev/null"})") + "\n",
          std::string(R"({"args": ["play", 7], "stderr": "/dev/null"})") + "\n",
          std::string(R"({"args": ["play"]})") + "\n"}) {
        SCOPED_TRACE(bad);
        const auto refused = testing::RunProcess({exe_, "play-worker"}, bad + request(args, errA));
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_EQ(refused.out, end1);
        EXPECT_NE(refused.err.find("play-worker: "), std::string::npos) << refused.err;
    }
}

TEST_F(PlayCommandTest, ASaveFolderThatIsNoFolderIsAClearError) {
    const fs::path file = dir_.path() / "a-file";
    testing::WriteBytes(file, "not a folder");
    for (const fs::path& saveDir : {file, fs::path("/dev/null"), file / "below"}) {
        SCOPED_TRACE(saveDir.string());
        const Run run = Play({"--offline", "--spins", "1"}, testing::SourceDir() / "Data", saveDir);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find("--save-dir"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(testing::ReadBytes(file), "not a folder");
}

TEST_F(PlayCommandTest, ASaveFileThatIsAFolderStopsTheGameAndIsLeftAlone) {
    fs::create_directories(dir_.path() / "save" / "mdata.dat" / "inside");
    const Run run = Play({"--offline", "--spins", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("mdata.dat: it is not a regular file"), std::string::npos) << run.err;
    EXPECT_TRUE(run.Events("spin").empty());
    EXPECT_TRUE(fs::is_directory(dir_.path() / "save" / "mdata.dat" / "inside"));
}

// A save that does not decode is no reason to lose it: it is kept aside, the operator is told,
// and the new game starts as before.
TEST_F(PlayCommandTest, AnUndecodableSaveIsKeptAsideWithAWarningAndANewGameStarts) {
    const auto otherPassPhrase =
        SaveFileCodec::Encode(R"({"basic":{"tier":3}})", "another pass phrase 1234567890");
    ASSERT_TRUE(otherPassPhrase.ok());
    std::string noise(700, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) {
        noise[i] = static_cast<char>((i * 131 + 7) % 251);
    }
    const std::pair<const char*, std::string> cases[] = {
        {"random bytes", noise},
        {"another pass phrase",
         std::string(otherPassPhrase.bytes.begin(), otherPassPhrase.bytes.end())},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        fs::remove_all(dir_.path() / "save");
        fs::create_directories(dir_.path() / "save");
        testing::WriteBytes(dir_.path() / "save" / "mdata.dat", bytes);
        const Run run = Play({"--offline", "--spins", "3", "--seed", "2"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.Events("spin").size(), 3u);
        EXPECT_NE(run.err.find("[warning]"), std::string::npos) << run.err;
        EXPECT_NE(
            run.err.find("kept as " + (dir_.path() / "save" / "mdata.dat.unreadable-1").string()),
            std::string::npos)
            << run.err;
        EXPECT_EQ(testing::ReadBytes(dir_.path() / "save" / "mdata.dat.unreadable-1"), bytes);
        const auto end = run.Events("end");
        ASSERT_EQ(end.size(), 1u);
        EXPECT_EQ(end[0]["save"]["basic"]["tier"], 0);
    }
}

TEST_F(PlayCommandTest, ASavedTierBeyondTheTierTablePlaysTheLastTier) {
    const auto save =
        SaveFileCodec::Encode(R"({"basic":{"tier":1000000,"discovered":true}})", kPassPhrase);
    ASSERT_TRUE(save.ok());
    fs::create_directories(dir_.path() / "save");
    testing::WriteBytes(dir_.path() / "save" / "mdata.dat",
                        std::string(save.bytes.begin(), save.bytes.end()));
    const Run run = Play({"--offline", "--spins", "3", "--seed", "2"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto spins = run.Events("spin");
    ASSERT_EQ(spins.size(), 3u);
    const int tier = spins[0]["tier"].get<int>();
    EXPECT_GT(tier, 0);
    EXPECT_LT(tier, 1000000);
    for (const auto& spin : spins) {
        EXPECT_EQ(spin["tier"], tier);
    }
    EXPECT_NE(run.err.find("the saved tier 1000000 is not in the tier table; playing tier " +
                           std::to_string(tier)),
              std::string::npos)
        << run.err;
}

}  // namespace
}  // namespace pw

namespace pw {
namespace {

TEST_F(PlayCommandTest, HeaderLinesFollowTheCoinsAndEachPauseLeavesOneReminder) {
    const Run run =
        Play({"--offline", "--spins", "8", "--seed", "5", "--start", "2026-12-23T08:00:00Z",
              "--pause-at", "10", "--pause-at", "40", "--pause-for", "3600"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto headers = run.Events("header");
    ASSERT_GE(headers.size(), 2u);
    EXPECT_EQ(headers.front()["level"], "1");
    EXPECT_EQ(headers.front()["nextLevel"], "Level 2");
    EXPECT_EQ(headers.front()["vouchers"], "0");
    // The last header shows the coins of the last spin.
    const auto spins = run.Events("spin");
    ASSERT_EQ(spins.size(), 8u);
    const double coins = spins.back()["coins"];
    EXPECT_EQ(headers.back()["coins"], std::to_string(static_cast<long long>(coins)));

    const auto pauses = run.Events("pause");
    ASSERT_EQ(pauses.size(), 2u);
    for (const auto& pause : pauses) {
        ASSERT_EQ(pause["reminders"].size(), 1u) << pause.dump();
        EXPECT_EQ(pause["reminders"][0]["title"], "Win real money!");
    }
    // The second pause moved the reminder: two days after it, not after the first.
    EXPECT_NE(pauses[0]["reminders"][0]["fireTime"], pauses[1]["reminders"][0]["fireTime"]);
}

// A new player is walked through the tutorial by the player's taps; a run that stops in the middle
// leaves the next step in the save, the next run goes on from there, and a finished tutorial
// never comes back.
TEST_F(PlayCommandTest, TheTutorialGoesOnWhereItStoppedAndNeverRepeats) {
    const auto steps = [](const Run& run) {
        std::vector<int> done;
        for (const auto& line : run.Events("tutorial")) {
            if (line.contains("step")) {
                done.push_back(line["step"].get<int>());
            }
        }
        return done;
    };
    const Run first = Play({"--offline", "--spins", "1", "--seed", "4"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    // One spin reaches the victory popup's steps but not the next card.
    EXPECT_EQ(steps(first), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(first.Events("tutorial").front()["from"], 0);
    EXPECT_EQ(first.Events("tutorial")[1]["tapped"], "SpinButton");
    EXPECT_EQ(first.Events("spin").size(), 1u);
    EXPECT_EQ(first.Events("end")[0]["save"]["ps"]["ts"], 5);

    const Run second = Play({"--offline", "--spins", "2", "--seed", "4"});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(second.Events("tutorial").front()["from"], 5);
    EXPECT_EQ(steps(second), std::vector<int>{5});
    EXPECT_EQ(second.Events("tutorial").back()["finished"], true);
    EXPECT_EQ(second.Events("spin").size(), 2u);
    EXPECT_EQ(second.Events("end")[0]["save"]["ps"]["ts"], 6);

    const Run third = Play({"--offline", "--spins", "2", "--seed", "4"});
    ASSERT_EQ(third.exitCode, 0) << third.err;
    EXPECT_TRUE(third.Events("tutorial").empty());

    // Switched off, a new player sees none and the save keeps the first step.
    const Run off = Play({"--offline", "--spins", "2", "--no-tutorial"},
                         testing::SourceDir() / "Data", dir_.path() / "other");
    ASSERT_EQ(off.exitCode, 0) << off.err;
    EXPECT_TRUE(off.Events("tutorial").empty());
    EXPECT_EQ(off.Events("end")[0]["save"]["ps"]["ts"], 0);
}

// The rating prompt as a player meets it: after a level-up past the second tier the card
// screen asks when it opens again, the player answers as --rate says, and what the game keeps
// decides whether it asks again. Each save is one the game wrote before: the answers, the
// tutorial done, coins a few dozen spins short of the next level.
struct RatingCase {
    const char* name;
    const char* rateSave;  // the save's "RateSave" record
    const char* answer;
    bool asked;
    bool rated, dontAsk;
};

class PlayRatingTest : public PlayCommandTest, public ::testing::WithParamInterface<RatingCase> {};

TEST_P(PlayRatingTest, ThePromptFollowsWhatThePlayerAnsweredBefore) {
    const RatingCase& c = GetParam();
    // 2026-12-23T08:00:00Z, the run's start, in Unix seconds.
    const std::string save = std::string(R"({"RateSave":)") + c.rateSave +
                             R"(,"ps":{"ts":6},"basic":{"tier":1,"discovered":true},)"
                             R"("iv":{"it":[{"currency":1,"value":2500.0}]}})";
    const auto encoded = SaveFileCodec::Encode(save, kPassPhrase);
    ASSERT_TRUE(encoded.ok());
    fs::create_directories(dir_.path() / "save");
    testing::WriteBytes(dir_.path() / "save" / "mdata.dat",
                        std::string(encoded.bytes.begin(), encoded.bytes.end()));
    const Run run = Play({"--offline", "--spins", "70", "--seed", "3", "--start",
                          "2026-12-23T08:00:00Z", "--rate", c.answer});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_FALSE(run.Events("levelup").empty()) << "the save should reach the next level";
    const auto rates = run.Events("rate");
    ASSERT_EQ(rates.size(), c.asked ? 1u : 0u);
    const auto kept = run.Events("end")[0]["save"]["RateSave"];
    EXPECT_EQ(kept["hr"], c.rated);
    EXPECT_EQ(kept["da"], c.dontAsk);
    if (c.asked) {
        EXPECT_EQ(rates[0]["answer"], c.answer);
        EXPECT_EQ(rates[0]["rated"], c.rated);
        EXPECT_EQ(rates[0]["reviewsAsked"], c.rated ? 1 : 0);
        if (std::string(c.answer) == "later") {
            // Asked again two days after this answer, not after the one before.
            EXPECT_GT(kept["ls"].get<std::int64_t>(), 1798012800);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, PlayRatingTest,
    ::testing::Values(
        RatingCase{"LaterThreeDaysAgoAsksAndLaterAgainMovesIt", R"({"ls":1797753600})", "later",
                   true, false, false},
        RatingCase{"FiveStarsRateInTheStore", R"({"ls":1797753600})", "yes", true, true, true},
        RatingCase{"DontAskEndsIt", R"({"ls":1797753600})", "no", true, false, true},
        RatingCase{"AfterARatingNeverAgain", R"({"hr":true,"da":true,"ls":1797753600})", "yes",
                   false, true, true},
        RatingCase{"LaterAnHourAgoWaitsTwoDays", R"({"ls":1798009200})", "yes", false, false,
                   false}),
    [](const ::testing::TestParamInfo<RatingCase>& info) { return std::string(info.param.name); });

TEST_F(PlayCommandTest, OnboardingWalksItsThreeStepsOnceAndThenOpensTheOfferwall) {
    testing::BackendProcess keys((dir_.path() / "keys.db").string(), "com.prizewheel.game");
    settings_ = keys.settingsPath();
    keys.Stop();
    const std::vector<std::string> args{"--spins", "1", "--onboarding", "--seed", "6"};
    const Run first = Play(args);
    ASSERT_EQ(first.exitCode, 0) << first.err;
    std::vector<std::string> steps;
    for (const auto& line : first.Events("onboarding")) {
        steps.push_back(line["step"]);
    }
    ASSERT_EQ(steps,
              (std::vector<std::string>{"opened", "permission", "playtime", "bonus", "done"}))
        << first.out;
    const auto lines = first.Events("onboarding");
    using States = std::vector<std::string>;
    EXPECT_EQ(lines[0]["steps"].get<States>(), (States{"active", "inactive", "inactive"}));
    EXPECT_EQ(lines[1]["steps"].get<States>(), (States{"claimed", "active", "inactive"}));
    EXPECT_EQ(lines[2]["steps"].get<States>(), (States{"claimed", "claimed", "active"}));
    EXPECT_EQ(lines[3]["steps"].get<States>(), (States{"claimed", "claimed", "claimed"}));
    // Each ten-minute visit earns 10: the permission's, then the playtime step's, which
    // completes above the 1010 vouchers held when it opened the offerwall. The bonus moves
    // the welcome bonus out of the vault.
    EXPECT_EQ(lines[1]["wallet"], 10);
    EXPECT_EQ(lines[2]["wallet"], 20);
    EXPECT_EQ(lines[2]["vault"], 1000);
    EXPECT_EQ(lines[3]["wallet"], 1020);
    EXPECT_EQ(lines[3]["vault"], 0);
    const auto end = first.Events("end").at(0);
    EXPECT_TRUE(end["backend"]["balanced"].get<bool>());

    // Done for good: the entry opens the offerwall, and no bonus is paid again.
    const Run second = Play(args);
    ASSERT_EQ(second.exitCode, 0) << second.err;
    const auto again = second.Events("onboarding");
    ASSERT_EQ(again.size(), 1u) << second.out;
    EXPECT_EQ(again[0]["step"], "done");
    const auto secondEnd = second.Events("end").at(0);
    EXPECT_EQ(secondEnd["wallet"], 1030);
    EXPECT_EQ(secondEnd["vault"], 0);
    EXPECT_TRUE(secondEnd["backend"]["balanced"].get<bool>());
}

// The backend's payouts of one player, from its operator API.
nlohmann::json PayoutsOf(const testing::BackendProcess& server, const std::string& userId) {
    const auto user = server.Admin("GET", "/users/" + userId);
    return user.is_object() && user.contains("payouts") ? user["payouts"] : nlohmann::json::array();
}

struct KillCase {
    const char* name;
    double dropRate;  // of the held payout request, once its delay is over
    bool booked;      // the backend booked the request the game never heard back from
};

class ClaimKillTest : public PlayCommandTest, public ::testing::WithParamInterface<KillCase> {};

// The game dies while the backend holds its payout request. The next run settles the card from
// the backend's payout list: paid when the request was booked, claimable again when it was not;
// either way the card is paid exactly once and the money balances.
TEST_P(ClaimKillTest, AKillBetweenRequestAndAnswerNeverPaysACardTwice) {
    const KillCase& c = GetParam();
    testing::BackendProcess server((dir_.path() / "server.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(server.running()) << server.error();
    settings_ = server.settingsPath();
    // The twentieth play brings the first super win.
    const Run first = Play({"--backend", server.url(), "--spins", "20", "--seed", "3"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    ASSERT_FALSE(first.Events("superwin").empty());
    const auto end = first.Events("end").at(0);
    const std::string userId = end["userId"];
    const auto card = end["save"]["prizes"]["items"].at(0);
    const int units = card["units"];
    ASSERT_GT(units, 0);
    // What the offerwall provider pays for playtime: exactly the card's units.
    server.Admin("POST", "/users/" + userId + "/playtime", {{"amount", units}});

    server.Admin("PUT", "/faults",
                 {{"rules",
                   {{{"prefix", "/payout/v1/request"},
                     {"delayMs", 3000},
                     {"dropRate", c.dropRate},
                     {"limit", 1}}}}});
    {
        testing::ChildProcess game(
            Argv("play", {"--backend", server.url(), "--spins", "1", "--seed", "4", "--claim"}));
        // The rule's count drops when the request has arrived and is being held.
        bool held = false;
        for (int i = 0; i < 1200 && !held; ++i) {
            const auto faults = server.Admin("GET", "/faults");
            held = faults.is_object() && !faults["rules"].empty() &&
                   faults["rules"][0].value("limit", -1) == 0;
            if (!held) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        ASSERT_TRUE(held) << "the payout request never reached the backend";
        game.Kill(SIGKILL);
        game.Wait();
    }
    // A held request the backend goes on to book is booked before the game comes back (a
    // dropped one never is, and no longer matters: the rule is spent).
    for (int i = 0; i < 200 && c.booked && PayoutsOf(server, userId).empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(PayoutsOf(server, userId).size(), c.booked ? 1u : 0u);

    const Run after = Play({"--backend", server.url(), "--spins", "1", "--seed", "5", "--claim"});
    ASSERT_EQ(after.exitCode, 0) << after.err;
    const auto payouts = after.Events("payout");
    if (c.booked) {
        EXPECT_TRUE(payouts.empty()) << "the card was paid before the kill";
    } else {
        ASSERT_EQ(payouts.size(), 1u);
        EXPECT_EQ(payouts[0]["card"], 0);
        EXPECT_EQ(payouts[0]["result"], "PayoutSuccessfull");
    }
    const auto last = after.Events("end").at(0);
    EXPECT_EQ(last["save"]["prizes"]["items"][0]["state"], 5) << "claimed";
    EXPECT_TRUE(last["save"]["prizes"]["claims"].empty());
    EXPECT_EQ(last["wallet"], 0);
    EXPECT_EQ(PayoutsOf(server, userId).size(), 1u);
    EXPECT_TRUE(server.Admin("GET", "/totals")["balanced"].get<bool>());
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ClaimKillTest,
                         ::testing::Values(KillCase{"Booked", 0, true},
                                           KillCase{"Dropped", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The shipped tables and the backend's shipped options, a session a day for a week. The
// vouchers come from the offerwall provider, which books the day's playtime at one voucher a
// minute of the whole day: the most a player can earn, and just enough for the cheapest option
// (10000 units) on the seventh day. The payout goes through the PayPal login pages, and every
// claimed card is paid once.
TEST_F(PlayCommandTest, ADailySessionWithAFullDayOfOfferwallPlaytimeReachesAPayoutInAWeek) {
    testing::BackendProcess server((dir_.path() / "server.db").string(), "com.prizewheel.game");
    ASSERT_TRUE(server.running()) << server.error();
    settings_ = server.settingsPath();
    std::vector<nlohmann::ordered_json> paid;
    std::string userId;
    int day = 0;
    for (; day < 7 && paid.empty(); ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        server.Admin("PUT", "/settings", {{"clockOffsetSeconds", day * 86400}});
        if (!userId.empty()) {
            server.Admin("POST", "/users/" + userId + "/playtime", {{"amount", 24 * 60}});
        }
        const Run run = Play({"--backend", server.url(), "--spins", "20", "--seed",
                              std::to_string(10 + day), "--claim"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        userId = run.Events("end").at(0)["userId"];
        for (const auto& line : run.Events("payout")) {
            if (line["result"] == "PayoutSuccessfull") {
                paid.push_back(line);
            }
        }
        if (day == 0) {
            // The first day's playtime is booked once the provider knows the player.
            server.Admin("POST", "/users/" + userId + "/playtime", {{"amount", 24 * 60}});
        }
    }
    ASSERT_FALSE(paid.empty()) << "no payout within a week";
    EXPECT_EQ(paid[0]["name"], "$ 1.00");
    std::set<int> cards;
    for (const auto& line : paid) {
        EXPECT_TRUE(cards.insert(line["card"].get<int>()).second) << "card paid twice";
    }
    EXPECT_EQ(PayoutsOf(server, userId).size(), paid.size());
    EXPECT_TRUE(server.Admin("GET", "/totals")["balanced"].get<bool>());
}

}  // namespace
}  // namespace pw
