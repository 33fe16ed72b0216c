// One number card switched on and scratched open with a finger on the headless host: its
// numbers, the progress of each stroke and what it paid, as JSON lines.
#include <algorithm>
#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/headless_player.h"
#include "app/session_setup.h"
#include "cards/basic_scratch_card.h"
#include "cards/card_container.h"
#include "cards/cards_screen.h"
#include "economy/currency.h"
#include "host/date_time.h"
#include "host/screen_space.h"
#include "persistence/basic_card_save_manager.h"

namespace pw::app {
namespace {

// A pass over an area 600 pixels wide takes half a second at this speed.
constexpr float kFingerSpeed = 1200;  // screen pixels per second
constexpr float kRowSpacing = 48;     // between the finger's passes, under the brush's width

// Four decimals: a mask of 720 x 200 pixels has no finer share worth printing.
double Rounded(float progress) {
    // Scaled and divided as a double, so that the JSON shows the short decimal and not the tail
    // digits of a float: 0.123456 becomes 1234.56, then 1235, then 0.1235.
    return std::round(static_cast<double>(progress) * 10000) / 10000;
}

// Null while there is no container, no card in it, or only an empty reference in the first place.
// Run asks again at each check, so a card dealt while frames run is noticed.
BasicScratchCard* TopCard() {
    CardContainer* container = CardContainer::instance();
    if (container == nullptr || container->cards.empty()) {
        return nullptr;
    }
    return container->cards[0].get();
}

// Own numbers and their items are read side by side by index, so ownNumberItems must be at least
// as long as ownNumbers. The matches are positions, not the numbers themselves: a 2 among them
// marks the third own number. An item without a prize text gives an empty prize.
nlohmann::ordered_json Numbers(const NumberContentCard& content) {
    nlohmann::ordered_json own = nlohmann::ordered_json::array();
    const auto& matches = content.matchPositions();
    for (std::size_t k = 0; k < content.ownNumbers.size(); ++k) {
        const NumberOwnItem* item = content.ownNumberItems[k].get();
        const bool match =
            std::find(matches.begin(), matches.end(), static_cast<int>(k)) != matches.end();
        own.push_back({{"number", content.ownNumbers[k]},
                       {"prize", item != nullptr && item->prizeText ? item->prizeText->text : ""},
                       {"match", match}});
    }
    return {{"event", "card"}, {"winning", content.winningNumbers}, {"own", own}};
}

void Run(const PlayOptions& opt) {
    const LogToStderr echo;
    auto session = StartSession(opt, "scratch");
    HeadlessPlayer& player = *session;
    HeadlessHost& host = player.host();
    CardContainer* container = CardContainer::instance();
    const BasicCardSaveManager* basic = BasicCardSaveManager::instance();
    if (container == nullptr || basic == nullptr) {
        Fail("scratch: the main menu has no card stack");
    }
    if (basic->GetAvailable() <= 0) {
        // Taken before Finish, so the message below no longer needs the save manager.
        const DateTime end(basic->GetRefreshTimeInTicks());
        player.Finish();
        Fail("scratch: no cards left; the allowance comes back at " + end.ToIso8601Short());
    }
    PlayCardsByScratching(*container);
    if (!host.RunUntil([] { return TopCard() != nullptr && TopCard()->unlocked(); }, 10)) {
        Fail("scratch: the top card was not unlocked");
    }
    host.RunFrames(2);
    BasicScratchCard& card = *TopCard();
    const auto* content = card.gameObject().GetComponent<NumberContentCard>();
    if (content == nullptr || !content->initialized) {
        Fail("scratch: the card has no numbers");
    }
    // Printed before the first stroke, so the card line comes ahead of its stroke lines.
    Emit(Numbers(*content));

    // Row by row over each area of own numbers, as a finger rubs a card.
    int strokes = 0;
    for (const auto& ref : card.progressScratchAreas) {
        ScratchArea* area = ref.get();
        if (area == nullptr) {
            continue;
        }
        // Two opposite corners go from the object's own space to screen pixels. The row loop needs
        // min.y below max.y on the screen; otherwise it makes no pass.
        const ScreenRect at = ScreenRectOf(area->gameObject());
        const Vec2 min = at.toScreen.Apply(at.min);
        const Vec2 max = at.toScreen.Apply({at.min.x + at.size.x, at.min.y + at.size.y});
        // The first pass lies half a spacing inside the edge. An area from y 100 to 300 is rubbed
        // at 124, 172, 220 and 268; 316 is past its end. Once the card is revealed, the areas that
        // follow get no passes either.
        for (float y = min.y + kRowSpacing / 2; y <= max.y && !card.revealed(); y += kRowSpacing) {
            host.Stroke({{min.x, y}, {max.x, y}}, kFingerSpeed);
            host.RunFrames(1);
            ++strokes;
            const EraseProgress* progress = area->manager ? area->manager->Progress.get() : nullptr;
            Emit({{"event", "stroke"},
                  {"n", strokes},
                  {"area", area->gameObject().name()},
                  {"progress", Rounded(progress != nullptr ? progress->GetProgress() : 0.0f)},
                  {"revealed", card.revealed()}});
        }
    }
    // A count of 0 strokes in the failure text means that no area gave a row to rub, or that the
    // card was already revealed.
    if (!host.RunUntil([&] { return player.spinsPlayed() > 0; }, 10)) {
        Fail("scratch: the card did not report its play after " + std::to_string(strokes) +
             " strokes");
    }
    // Ten turns in all. A turn that confirms a popup goes straight on to the next; one that finds
    // nothing to confirm lets the game run a little, so that a later popup can still open.
    for (int i = 0; i < 10; ++i) {
        if (!player.ConfirmOpenPopup()) {
            host.RunFor(0.5);
        }
    }
    player.Finish();
}

}  // namespace

void AddScratchCommand(CLI::App& root) {
    // Shared with the callback, because parsing fills the options and runs the callback after this
    // function has returned.
    auto opt = std::make_shared<PlayOptions>();
    opt->offline = true;
    opt->playEvent = "scratch";
    auto* cmd = root.add_subcommand(
        "scratch", "Scratch one card open with a finger on the headless host, printing JSON lines");
    AddSessionOptions(*cmd, *opt);
    cmd->callback([opt] {
        CheckStart(*opt);
        Run(*opt);
    });
}

}  // namespace pw::app
