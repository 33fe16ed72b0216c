/*
 * Builds the card and payout screens in code: objects, components and the references between them.
 * The larger builders switch their root object off, add and wire the parts, then switch the root
 * on, so that components start with their references set. The returned structs hold the pieces
 * that callers use. Cards for the stack are made later through a template function, and popups
 * through templates registered by name. The pictures named on a card here are placeholders until a
 * look dresses it.
 */
#include "cards/cards_screen.h"

#include <string>

#include "cards/basic_scratch_card.h"
#include "cards/card_container.h"
#include "cards/card_visual.h"
#include "cards/card_visual_holder.h"
#include "cards/cards_left.h"
#include "cards/chance_table_popup.h"
#include "cards/levelup_popup_behaviour.h"
#include "cards/no_cards_placeholder.h"
#include "cards/prize_card_visual_container.h"
#include "cards/prize_progress.h"
#include "cards/rate_popup.h"
#include "cards/reveal_animation_camera.h"
#include "cards/scratch_area.h"
#include "cards/scratch_card_lock.h"
#include "cards/tier_levelup.h"
#include "cards/victory_popup_adjoe_behaviour.h"
#include "cards/victory_popup_double_behaviour.h"
#include "ui/options_menu.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"
#include "ui/victory_popup_behaviour.h"

namespace pw {
namespace {

constexpr int kLuckyBacks = 5;
constexpr int kWinningNumbers = 3;
constexpr int kOwnNumbers = 6;
constexpr int kBrushDiameter = 64;
constexpr int kTiers = 10;
constexpr int kLooksPerTier = 6;

HostObject& Part(HostObject& parent, const std::string& name, Vec2 position = {},
                 Vec2 size = {100, 100}) {
    HostObject& o = parent.loop().CreateObject(name, &parent);
    o.rect().anchoredPosition = position;
    o.rect().sizeDelta = size;
    return o;
}

}  // namespace

namespace {

// With the anchors on opposite corners and no size difference, the object fills its parent and
// follows its size.
HostObject& Stretch(HostObject& parent, const std::string& name) {
    HostObject& o = parent.loop().CreateObject(name, &parent);
    o.rect().anchorMin = {0, 0};
    o.rect().anchorMax = {1, 1};
    o.rect().sizeDelta = {0, 0};
    return o;
}

Label& Text(HostObject& parent, const std::string& name, Vec2 position, Vec2 size) {
    return Part(parent, name, position, size).AddComponent<Label>();
}

// A picture of the card that takes its part of the card's look.
Image& Element(HostObject& object, VisualCardElementType type, const std::string& sprite) {
    // An image already on the object is kept with its sprite, and the sprite argument is then
    // ignored. The scratch surfaces use this, as BuildScratchArea has given them an image before.
    Image* image = object.GetComponent<Image>();
    if (image == nullptr) {
        image = &object.AddComponent<Image>();
        image->sprite = sprite;
    }
    object.AddComponent<VisualCardElement>().type = type;
    return *image;
}

// The looks of a tier as the design names their pictures; every third one has the wide
// winning-icon slot.
CardVisual DesignedLook(int tier, int look) {
    // Tier 2, look 4 gives the ending "_t2_4", which every name of the look carries and which ties
    // its pictures together.
    const std::string at = "_t" + std::to_string(tier) + "_" + std::to_string(look);
    CardVisual v;
    v.background = "card_face" + at;
    v.winningBack = "winning_back" + at;
    v.winningFront = "winning_front" + at;
    v.yourNumbersBack = "numbers_back" + at;
    v.yourNumbersFront = "numbers_front" + at;
    for (const char* icon : {"cherry", "bell", "clover", "star"}) {
        v.icons.push_back(std::string("icon_") + icon + at);
    }
    v.winningIcons = {"winning_icon_a" + at, "winning_icon_b" + at};
    v.multipliers = {"multiplier_x2" + at, "multiplier_x5" + at};
    // Of six looks this picks 2 and 5.
    v.isLongIcon = look % 3 == 2;
    return v;
}

}  // namespace

// Builds one scratchable area and returns its Area component. The outer object carries the area
// and the manager; its Surface child carries the picture, the scratch card and the erase progress,
// and below it lie the three objects handed to the manager as mesh, sprite and image card.
template <class Area>
Area& BuildScratchArea(HostObject& parent, const std::string& name, Vec2 position, Vec2 size,
                       const std::string& sprite) {
    // A static in a template exists once per Area type, so areas of the same type share one brush,
    // made at the first call.
    static const auto brush = std::make_shared<const MaskBrush>(MaskBrush::Disc(kBrushDiameter));
    HostObject& object = Part(parent, name, position, size);
    object.SetActive(false);  // the manager sets the surface up once it is wired
    HostObject& surface = Stretch(object, "Surface");
    // The surface is left off here: switching on the outer object below does not change the
    // surface's own state.
    surface.SetActive(false);
    Image& picture = surface.AddComponent<Image>();
    picture.sprite = sprite;
    auto& card = surface.AddComponent<ScratchCard>();
    auto& progress = surface.AddComponent<EraseProgress>();
    progress.Card = &card;
    auto& manager = object.AddComponent<ScratchCardManager>();
    manager.EraseTexture = brush;
    manager.Card = &card;
    manager.Progress = &progress;
    manager.MeshCard = Stretch(surface, "MeshCard").weak_from_this();
    manager.SpriteCard = Stretch(surface, "SpriteCard").weak_from_this();
    HostObject& image = Stretch(surface, "ImageCard");
    image.AddComponent<Image>();
    manager.ImageCard = image.weak_from_this();
    auto& area = object.AddComponent<Area>();
    area.manager = &manager;
    area.surfaceImage = &picture;
    object.SetActive(true);
    return area;
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here. A new kind of area needs its own line.
template ScratchArea& BuildScratchArea<ScratchArea>(HostObject&, const std::string&, Vec2, Vec2,
                                                    const std::string&);
template ScratchAreaNoProgress& BuildScratchArea<ScratchAreaNoProgress>(HostObject&,
                                                                        const std::string&, Vec2,
                                                                        Vec2, const std::string&);
template ScratchAreaProgress& BuildScratchArea<ScratchAreaProgress>(HostObject&, const std::string&,
                                                                    Vec2, Vec2, const std::string&);

// Assembles a full card and returns its scratch component. The order of the children matters, as
// later siblings draw above earlier ones: numbers lie over their printed backs, and the scratch
// areas cover the numbers. scratchingEnabled is stored on the card as given.
BasicScratchCard& BuildBasicScratchCard(HostObject& parent, bool scratchingEnabled) {
    HostObject& card = Part(parent, "Card", {}, {760, 1000});
    card.SetActive(false);
    // The background element sits on the card object itself, so the handler's search for elements
    // has to include that object and not just its children.
    Element(card, VisualCardElementType::Background, "card_face");
    Label& maxWin = Text(card, "MaxWinText", {0, 440}, {600, 80});
    // Both winning icon slots are built on every card; the look fills one and turns the other
    // clear when the card is dressed.
    Element(Part(card, "WinningIcon", {-300, 440}, {100, 100}), VisualCardElementType::WinningIcon,
            "winning_icon");
    Element(Part(card, "LongWinningIcon", {0, 360}, {500, 60}),
            VisualCardElementType::LongWinningIcon, "winning_icon_long");
    Element(Part(card, "Multiplier", {300, 440}, {100, 100}), VisualCardElementType::Multiplier,
            "multiplier");

    HostObject& numbers = Stretch(card, "Numbers");
    // The printed backs lie under the numbers.
    Element(Part(numbers, "WinningBack", {0, 250}, {720, 200}), VisualCardElementType::WinBack,
            "winning_back");
    Element(Part(numbers, "YourNumbersBack", {0, -115}, {720, 430}),
            VisualCardElementType::ScratchBack, "numbers_back");
    for (int i = 0; i < kWinningNumbers; ++i) {
        // The three numbers stand at x = -220, 0 and 220, on the same height, 250, as the winning
        // area that covers them.
        HostObject& item = Part(numbers, "WinningNumber" + std::to_string(i),
                                {-220.0f + 220.0f * static_cast<float>(i), 250}, {180, 140});
        item.AddComponent<NumberWinningItem>().numberText =
            &Text(item, "Number", {0, 0}, {160, 120});
    }
    for (int i = 0; i < kOwnNumbers; ++i) {
        // Six numbers in two rows of three: i = 4 gives column 1 and the second row, so x = 0 and
        // y = -230.
        const float x = -240.0f + 240.0f * static_cast<float>(i % 3);
        const float y = i < 3 ? 0.0f : -230.0f;
        HostObject& item = Part(numbers, "OwnNumber" + std::to_string(i), {x, y}, {220, 200});
        Element(Part(item, "Icon", {-80, 70}, {50, 50}), VisualCardElementType::Icon, "icon");
        HostObject& highlight = Part(item, "Highlight", {0, 0}, {220, 200});
        highlight.AddComponent<Image>().sprite = "number_highlight";
        highlight.SetActive(false);
        auto& own = item.AddComponent<NumberOwnItem>();
        own.numberText = &Text(item, "Number", {0, 30}, {200, 100});
        own.prizeText = &Text(item, "Prize", {0, -60}, {200, 60});
        own.highlight = highlight.weak_from_this();
    }
    auto& content = card.AddComponent<NumberContentCard>();
    content.container = numbers.weak_from_this();

    // The winning row reveals at its own threshold, each row of own numbers at half; the
    // frame around the winning row follows it.
    HostObject& areas = Stretch(card, "ScratchContainer");
    auto& winning = BuildScratchArea<ScratchAreaNoProgress>(areas, "WinningArea", {0, 250},
                                                            {680, 160}, "scratch_winning");
    auto& frame =
        BuildScratchArea<ScratchArea>(areas, "WinningFrame", {0, 250}, {720, 200}, "scratch_frame");
    // The frame is a scratch area of its own, larger than the winning one by 40 each way, and is
    // linked as its decoration.
    winning.decorations.emplace_back(&frame);
    Element(winning.surfaceImage->gameObject(), VisualCardElementType::WinFront, "");
    for (int row = 0; row < 2; ++row) {
        // The rows use the same heights, 0 and -230, as the own numbers, so each surface covers
        // one row of three.
        auto& own = BuildScratchArea<ScratchAreaProgress>(areas, "OwnRow" + std::to_string(row),
                                                          {0, row == 0 ? 0.0f : -230.0f},
                                                          {720, 200}, "scratch_own");
        Element(own.surfaceImage->gameObject(), VisualCardElementType::ScratchFront, "");
    }

    HostObject& regular = Part(card, "RegularTutorial", {0, -420}, {600, 120});
    regular.AddComponent<Label>().text = "Scratch to reveal!";
    regular.SetActive(false);
    HostObject& firstTime = Part(card, "FirstTimeTutorial", {0, -420}, {600, 240});
    firstTime.AddComponent<Label>().text = "Scratch the card with your finger!";
    firstTime.SetActive(false);

    auto& scratch = card.AddComponent<BasicScratchCard>();
    scratch.maxWinText = &maxWin;
    scratch.scratchContainer = areas.weak_from_this();
    scratch.scratchingEnabled = scratchingEnabled;
    card.AddComponent<CardVisualHandler>();
    auto& lock = card.AddComponent<ScratchCardLock>();
    lock.regularTutorial = regular.weak_from_this();
    lock.firstTimeTutorial = firstTime.weak_from_this();
    card.SetActive(true);
    return scratch;
}

CardsScreen BuildCardsScreen(FrameLoop& loop, HostObject& parent) {
    HostObject& root = loop.CreateObject("CardsScreen", &parent);
    // Off until the end of the function. The visual holder depends on this: it copies
    // visualsPerTier to its map in OnCreated, so the looks have to be listed before the holder
    // comes alive.
    root.SetActive(false);
    root.rect().anchorMin = {0, 0};
    root.rect().anchorMax = {1, 1};
    root.rect().sizeDelta = {0, 0};
    CardsScreen screen;

    HostObject& visuals = Part(root, "CardVisualHolder");
    screen.visuals = &visuals.AddComponent<CardVisualHolder>();
    for (int i = 0; i < kLuckyBacks; ++i) {
        screen.visuals->luckyBacks.push_back("lucky_back_" + std::to_string(i));
    }
    // Ten tiers of six looks make 60. With six looks in a tier the holder avoids the last three
    // indices drawn.
    for (int tier = 0; tier < kTiers; ++tier) {
        VisualsPerTier looks{tier, {}};
        for (int look = 0; look < kLooksPerTier; ++look) {
            looks.visuals.push_back(DesignedLook(tier, look));
        }
        screen.visuals->visualsPerTier.push_back(std::move(looks));
    }

    HostObject& level = Part(root, "LevelText", {0, 820}, {400, 80});
    Label& levelText = level.AddComponent<Label>();
    screen.levelup = &Part(root, "TierLevelup").AddComponent<TierLevelup>();
    screen.levelup->levelText = &levelText;

    HostObject& left = Part(root, "CardsLeft", {0, -700}, {500, 80});
    left.AddComponent<Label>();
    screen.cardsLeft = &left.AddComponent<CardsLeft>();
    screen.cardsLeft->text = left.GetComponent<Label>();

    HostObject& stack = Part(root, "CardContainer", {0, 0}, {800, 1100});
    HostObject& top = Part(stack, "TopCardPosition");
    screen.container = &stack.AddComponent<CardContainer>();
    screen.container->refRT = top.weak_from_this();
    // A template builds a fresh card under the parent it is given. Cards from it start with
    // scratching disabled.
    screen.container->cardTemplates = {
        [](HostObject& p) -> BasicScratchCard& { return BuildBasicScratchCard(p, false); }};

    HostObject& placeholderObject = Part(root, "NoCardsPlaceholder", {0, 0}, {800, 600});
    HostObject& panel = Part(placeholderObject, "Visual", {0, 0}, {800, 600});
    panel.AddComponent<Image>().sprite = "no_cards_panel";
    Label& cooldown = Part(panel, "CooldownText", {0, 0}, {700, 300}).AddComponent<Label>();
    cooldown.fontSize = 56;
    panel.SetActive(false);
    // The component sits on the outer object and not on the panel, so it stays active while the
    // panel is hidden.
    screen.placeholder = &placeholderObject.AddComponent<NoCardsPlaceholder>();
    screen.placeholder->visual = panel.weak_from_this();
    screen.placeholder->cooldownText = &cooldown;

    Button& info = PopupLayout::TextButton(root, "ChanceButton", "i", {440, 820}, {90, 90});
    screen.chanceButton = &info.gameObject().AddComponent<ChanceButton>();
    screen.chanceButton->feature = ScreenEnum::Cards;
    // The listener holds a component reference instead of a bare pointer, so a click after the
    // button's component is gone does nothing.
    info.onClick.AddListener([self = ComponentRef<ChanceButton>(screen.chanceButton)] {
        if (ChanceButton* button = self.get()) {
            button->OnClick();
        }
    });

    root.SetActive(true);
    return screen;
}

PayoutsScreen BuildPayoutsScreen(FrameLoop& loop, HostObject& parent) {
    HostObject& root = loop.CreateObject("PayoutsScreen", &parent);
    root.SetActive(false);
    root.rect().anchorMin = {0, 0};
    root.rect().anchorMax = {1, 1};
    root.rect().sizeDelta = {0, 0};
    PayoutsScreen screen;

    HostObject& camera = Part(root, "RevealAnimationCamera");
    HostObject& regular = Part(camera, "RegularBurst");
    regular.AddComponent<ParticleEffect>();
    regular.SetActive(false);
    HostObject& big = Part(camera, "BigBurst");
    big.AddComponent<ParticleEffect>();
    big.SetActive(false);
    screen.bursts = &camera.AddComponent<RevealAnimationCamera>();
    screen.bursts->regularBurst = regular.weak_from_this();
    screen.bursts->bigBurst = big.weak_from_this();

    HostObject& stripObject = Part(root, "PrizeStrip", {0, 200}, {1000, 680});
    HostObject& cards = Part(stripObject, "Cards", {0, 0}, {1000, 640});
    Scrollbar& scrollbar =
        Part(stripObject, "Scrollbar", {0, -330}, {1000, 20}).AddComponent<Scrollbar>();
    scrollbar.direction = Scrollbar::Direction::LeftToRight;
    screen.strip = &stripObject.AddComponent<PrizeCardVisualContainer>();
    screen.strip->container = cards.weak_from_this();
    screen.strip->scrollbar = &scrollbar;
    // The strip is given builder functions for its filled and empty items, not finished objects.
    screen.strip->itemTemplate = BuildPrizeCardVisualItem;
    screen.strip->emptyTemplate = BuildPrizeCardVisualItemEmpty;
    scrollbar.onValueChanged.AddListener(
        [strip = ComponentRef<PrizeCardVisualContainer>(screen.strip)](float value) {
            if (PrizeCardVisualContainer* s = strip.get()) {
                s->ScrollTo(value);
            }
        });

    HostObject& meterObject = Part(root, "PrizeProgress", {0, -500}, {1000, 400});
    PrizeProgress& meter = meterObject.AddComponent<PrizeProgress>();
    // The loop includes kSteps, so there is one position more than steps. The shares run from 0 at
    // the first to 1 at the last, and the places are 240 apart: i = 1 stands at x = -120.
    for (int i = 0; i <= PrizeProgress::kSteps; ++i) {
        const float x = -360.0f + 240.0f * static_cast<float>(i);
        HostObject& step = Part(meterObject, "Position" + std::to_string(i), {x, 60}, {200, 80});
        Label& percent = step.AddComponent<Label>();
        HostObject& explosion = Part(step, "Explosion", {0, 0}, {200, 200});
        explosion.AddComponent<Image>().sprite = "explosion";
        // Both operands of the share are converted first; integer division would give 0 for all
        // but the last position.
        meter.positions.push_back(
            {&percent, explosion.weak_from_this(),
             static_cast<float>(i) / static_cast<float>(PrizeProgress::kSteps)});
    }
    Button& watch = PopupLayout::TextButton(meterObject, "WatchButton", "", {0, -120}, {420, 110});
    meter.watchButton = &watch;
    meter.buttonText = PopupLayout::Caption(watch);
    watch.onClick.AddListener([self = ComponentRef<PrizeProgress>(&meter)] {
        if (PrizeProgress* m = self.get()) {
            m->WatchAd();
        }
    });
    screen.meter = &meter;

    root.SetActive(true);
    return screen;
}

// Registers builders under the template names; nothing is built until a builder is called with a
// parent. The rate popup registers its own.
void RegisterCardsPopupTemplates() {
    PopupFactory::RegisterTemplate(
        std::string(PopupTemplateNames::LevelupPopup),
        [](HostObject& parent) -> BasePopup& { return BuildLevelupPopup(parent); });
    PopupFactory::RegisterTemplate(
        std::string(PopupTemplateNames::ChanceTablePopup),
        [](HostObject& parent) -> BasePopup& { return BuildChanceTablePopup(parent); });
    RegisterRatePopupTemplate();
}

// Builds one popup for each listed type under the factory object: four through the double builder,
// three through the plain one and one more with a builder of its own, eight in all. A new
// VictoryType gets a popup only if it is added to one of these lists.
std::vector<ComponentRef<VictoryPopupBehaviour>> BuildVictoryPopups(HostObject& factoryObject) {
    std::vector<ComponentRef<VictoryPopupBehaviour>> popups;
    for (VictoryType type :
         {VictoryType::Standard, VictoryType::BigWin, VictoryType::EpicWin, VictoryType::MegaWin}) {
        popups.emplace_back(&BuildVictoryPopupDouble(factoryObject, type));
    }
    for (VictoryType type :
         {VictoryType::SuperWin, VictoryType::DollarReveal, VictoryType::AnotherReward}) {
        popups.emplace_back(&BuildVictoryPopup(factoryObject, type));
    }
    popups.emplace_back(&BuildVictoryPopupAdjoe(factoryObject));
    return popups;
}

}  // namespace pw

namespace pw {

PopupFactory& BuildPopupFactory(FrameLoop& loop, HostObject& canvas) {
    HostObject& factoryObject = loop.CreateObject("PopupFactory", &canvas);
    // The factory object is off while the popups are built under it, so the factory starts with
    // its victory list and options menu already set.
    factoryObject.SetActive(false);
    auto victories = BuildVictoryPopups(factoryObject);
    auto& factory = factoryObject.AddComponent<PopupFactory>();
    factory.allVictoryRefs = std::move(victories);
    factory.OptionsMenuRef = &BuildOptionsMenu(factoryObject);
    factoryObject.SetActive(true);
    return factory;
}

}  // namespace pw
