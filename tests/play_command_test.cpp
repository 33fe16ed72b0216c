// The headless player, run as a newcomer runs it: offline, on virtual time, printing JSON lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "persistence/save_file_codec.h"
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

    Run Play(std::vector<std::string> args, fs::path data = testing::SourceDir() / "Data") {
        return Command("play", std::move(args), std::move(data));
    }
    Run Command(const std::string& command, std::vector<std::string> args,
                fs::path data = testing::SourceDir() / "Data") {
        std::vector<std::string> argv{
            exe_,     command,       "--settings", settings_.string(),
            "--data", data.string(), "--save-dir", (dir_.path() / "save").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto result = testing::RunProcess(argv);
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
    const Run run = Play({"--offline", "--spins", "30", "--slots", "12", "--seed", "5", "--start",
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
            EXPECT_FALSE(targets[0] == targets[1] && targets[1] == targets[2]);
        }
        // Every spin raises the jackpot by the coin price.
        if (jackpot >= 0) {
            EXPECT_EQ(s["jackpot"].get<int>(), jackpot + 600);
        }
        jackpot = s["jackpot"];
        EXPECT_LE(s["minigame"].get<int>(), 6);  // MaxSlotsMinigameItems of the shipped tables
    }
    const auto stopped = run.Events("slotsStopped");
    EXPECT_TRUE(slots.size() == 12u || stopped.size() == 1u);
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

TEST_F(PlayCommandTest, RefusesWhatItCannotPlay) {
    const Run online = Play({"--spins", "1"});
    EXPECT_EQ(online.exitCode, 1);
    EXPECT_NE(online.err.find("--offline"), std::string::npos);
    const Run badData = Play({"--offline"}, dir_.path() / "nowhere");
    EXPECT_EQ(badData.exitCode, 1);
    EXPECT_NE(badData.err.find("--data"), std::string::npos);
    const Run badStart = Play({"--offline", "--start", "yesterday"});
    EXPECT_EQ(badStart.exitCode, 1);
}

}  // namespace
}  // namespace pw
