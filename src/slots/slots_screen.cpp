/*
 * Builds the slots window and its entry button in code, as trees of host objects under the given
 * parents. The machine and the minigame are created inactive, filled with children and references,
 * and switched on at the end, so neither starts with parts missing. Clicks reach them through
 * component references that are looked up at the moment of the click. SlotsScreen returns plain
 * pointers into the tree, good only while its objects exist.
 */
#include "slots/slots_screen.h"

#include <string>

#include "core/refresh_timer.h"
#include "economy/csv_loading_manager.h"
#include "slots/symbol_map.h"

namespace pw {
namespace {

Label& AddLabel(FrameLoop& loop, const std::string& name, HostObject& parent,
                const std::string& text) {
    Label& label = loop.CreateObject(name, &parent).AddComponent<Label>();
    label.text = text;
    return label;
}

void Place(HostObject& object, Vec2 position, Vec2 size) {
    object.rect().anchoredPosition = position;
    object.rect().sizeDelta = size;
}

// The listener keeps a reference that can turn out empty, not a pointer, so a click after the
// machine is gone does nothing. `f` is copied into it and may outlive the call.
template <class F>
void OnClick(Button& button, ComponentRef<LuckySlotsMachine> machine, F f) {
    button.onClick.AddListener([machine, f] {
        if (LuckySlotsMachine* m = machine.get()) {
            f(*m);
        }
    });
}

}  // namespace

SlotsScreen BuildSlotsScreen(FrameLoop& loop, HostObject& panel, const SlotsLayout& layout) {
    // Needed before the minigame starts, as it sets its icon just when a SymbolMap exists.
    if (!SymbolMap::exists()) {
        SymbolMap::SpawnInstance();
    }
    int cellsPerReel = layout.cellsPerReel;
    // A count of 0 or less means one cell per table row. Before the table is loaded this gives 0
    // and the reels stay without cells, so call this after loading or pass a count.
    if (cellsPerReel <= 0) {
        const CsvLoadingManager* csv = CsvLoadingManager::instance();
        cellsPerReel = csv != nullptr && csv->loadingFinished
                           ? static_cast<int>(csv->config.luckySlotsRewards.size())
                           : 0;
    }
    SlotsScreen screen;
    HostObject& root = loop.CreateObject("SlotsScreen", &panel);
    screen.root = &root;

    HostObject& machineObject = loop.CreateObject("LuckySlotsMachine", &root);
    machineObject.SetActive(false);
    Place(machineObject, {0, 150}, {1000, 1100});
    machineObject.AddComponent<Image>().sprite = "slots_frame";
    LuckySlotsMachine& machine = machineObject.AddComponent<LuckySlotsMachine>();
    ComponentRef<LuckySlotsMachine> ref(&machine);

    HostObject& lights = loop.CreateObject("SpotLights", &machineObject);
    for (int i = 0; i < layout.spotLights; ++i) {
        HostObject& light = loop.CreateObject("SpotLight" + std::to_string(i), &lights);
        Image& picture = light.AddComponent<Image>();
        picture.sprite = "slots_spot_light";
        picture.color = SlotLight::unlit;
        // Even lights get the first turn, odd ones do not, so neighbours differ; all start unlit.
        light.AddComponent<SlotLight>().firstTurn = i % 2 == 0;
    }
    machine.spotLightParent = lights.weak_from_this();

    // The window onto the reels: three rows show, the rest of each strip is clipped.
    HostObject& reels = loop.CreateObject("Reels", &machineObject);
    Place(reels, {0, 0}, {740, 3 * machine.cellHeight});
    reels.AddComponent<RectMask>();
    for (int r = 0; r < layout.reels; ++r) {
        HostObject& reel = loop.CreateObject("Reel" + std::to_string(r), &reels);
        // Centres the reels on 0 with 240 between them: three reels sit at -240, 0 and 240, four
        // at -360, -120, 120 and 360.
        reel.rect().anchoredPosition = {(static_cast<float>(r) - (layout.reels - 1) / 2.0f) * 240,
                                        0};
        for (int j = 0; j < cellsPerReel; ++j) {
            HostObject& cellObject = loop.CreateObject("Cell" + std::to_string(j), &reel);
            cellObject.rect().sizeDelta = {220, machine.cellHeight};
            Image& background = cellObject.AddComponent<Image>();
            background.sprite = "slots_cell";
            Image& highlight = loop.CreateObject("Highlight", &cellObject).AddComponent<Image>();
            highlight.sprite = "slots_cell_highlight";
            highlight.gameObject().SetActive(false);
            highlight.gameObject().rect().sizeDelta = cellObject.rect().sizeDelta;
            Image& symbol = loop.CreateObject("Symbol", &cellObject).AddComponent<Image>();
            // With centred rectangles the picture spans y from -38 to 82 and the text below from
            // -91 to -41, so they stay clear of each other.
            Place(symbol.gameObject(), {0, 22}, {120, 120});
            Label& text = AddLabel(loop, "RewardText", cellObject, "");
            Place(text.gameObject(), {0, -66}, {210, 50});
            text.fontSize = 30;
            SlotsCell& cell = cellObject.AddComponent<SlotsCell>();
            cell.background = &background;
            cell.highlight = &highlight;
            cell.symbol = &symbol;
            cell.rewardText = &text;
        }
        // Pushed from left to right, so an index in cellParents is the reel number, and only once
        // the reel's cells exist.
        machine.cellParents.push_back(reel.weak_from_this());
    }

    Label& jackpot = AddLabel(loop, "Jackpot", machineObject, "0");
    Place(jackpot.gameObject(), {0, 470}, {600, 100});
    machine.jackpotLabel = &jackpot;
    screen.jackpotLabel = &jackpot;

    // The buttons sit below the reels and draw above the cells that scroll past them.
    HostObject& spinObject = loop.CreateObject("SpinButton", &machineObject);
    Place(spinObject, {-330, -570}, {300, 150});
    spinObject.AddComponent<Image>().sprite = "slots_spin_button";
    Button& spin = spinObject.AddComponent<Button>();
    Label& spinText = AddLabel(loop, "Label", spinObject, "");
    // The countdown and the machine are given the same label, so one text on the button serves for
    // the spins left and for the time to the refill.
    RefreshTimer& countdown = spinText.gameObject().AddComponent<RefreshTimer>();
    countdown.textElement = &spinText;
    machine.spinButton = &spin;
    machine.buttonText = &spinText;
    machine.spinsTimer = &countdown;
    OnClick(spin, ref,
            [](LuckySlotsMachine& m) { m.Spin(static_cast<int>(SpinMode::needOnlyCurrency)); });

    HostObject& coinObject = loop.CreateObject("CoinSpinButton", &machineObject);
    Place(coinObject, {330, -570}, {300, 150});
    coinObject.AddComponent<Image>().sprite = "slots_coin_button";
    Button& coin = coinObject.AddComponent<Button>();
    Label& coinText = AddLabel(loop, "Label", coinObject, "");
    machine.secondSpinButton = &coin;
    machine.secondButtonText = &coinText;
    OnClick(coin, ref, [](LuckySlotsMachine& m) { m.Spin(static_cast<int>(SpinMode::needCoins)); });

    // Between the two: a free spin for watching a rewarded video.
    HostObject& adObject = loop.CreateObject("AdSpinButton", &machineObject);
    Place(adObject, {0, -570}, {300, 150});
    adObject.AddComponent<Image>().sprite = "button";
    Button& ad = adObject.AddComponent<Button>();
    // The machine is given no reference to this button, so its text is set here, unlike the two
    // spin labels that start empty.
    AddLabel(loop, "Label", adObject, "Watch ad\nto spin");
    OnClick(ad, ref, [](LuckySlotsMachine& m) { m.Spin(static_cast<int>(SpinMode::needOnlyAds)); });

    HostObject& closeObject = loop.CreateObject("CloseButton", &machineObject);
    Place(closeObject, {450, 500}, {90, 90});
    closeObject.AddComponent<Image>().sprite = "close_button";
    Button& close = closeObject.AddComponent<Button>();
    machine.closeButton = &close;
    OnClick(close, ref, [](LuckySlotsMachine& m) { m.CloseMinigame(); });
    // The caller's panel, one level above the root made here.
    machine.parentScreen = panel.weak_from_this();

    // The minigame panel.
    // Below the machine, clear of the feature bar at the bottom of the screen.
    HostObject& minigameObject = loop.CreateObject("SlotsMinigame", &root);
    // Must stay inactive until its references are set: OnEnable() starts the routine that fills in
    // the icon, the prize text and the bar, and with the data already loaded it could run before
    // they are known.
    minigameObject.SetActive(false);
    Place(minigameObject, {0, -620}, {1000, 180});
    HostObject& barObject = loop.CreateObject("ProgressBar", &minigameObject);
    Place(barObject, {0, 40}, {760, 50});
    Image& bar = barObject.AddComponent<Image>();
    bar.sprite = "slots_minigame_bar";
    // Refresh() shows or hides this by the item count, so no state is set here.
    HostObject& barHighlight = loop.CreateObject("Highlight", &barObject);
    barHighlight.AddComponent<Image>().sprite = "slots_minigame_bar_highlight";
    Image& icon = loop.CreateObject("SymbolIcon", &minigameObject).AddComponent<Image>();
    Place(icon.gameObject(), {-450, 40}, {80, 80});
    // Same position as the icon but 100 wide against 80, so it shows 10 on each side. It starts
    // visible and is hidden by a press or a full bar.
    HostObject& indicator = loop.CreateObject("Indicator", &minigameObject);
    Place(indicator, {-450, 40}, {100, 100});
    indicator.AddComponent<Image>().sprite = "slots_minigame_indicator";
    Label& prize = AddLabel(loop, "RewardText", minigameObject, "");
    Place(prize.gameObject(), {-200, -50}, {500, 70});
    HostObject& claimObject = loop.CreateObject("ClaimButton", &minigameObject);
    Place(claimObject, {300, -50}, {260, 80});
    claimObject.AddComponent<Image>().sprite = "slots_minigame_claim";
    Button& claim = claimObject.AddComponent<Button>();
    SlotsMinigameProgress& progress = minigameObject.AddComponent<SlotsMinigameProgress>();
    progress.progressBar = &bar;
    progress.progressHighlight = barHighlight.weak_from_this();
    progress.symbolIcon = &icon;
    progress.indicatorScale = indicator.weak_from_this();
    progress.rewardText = &prize;
    ComponentRef<SlotsMinigameProgress> progressRef(&progress);
    // Written out because OnClick() takes a LuckySlotsMachine; the lookup guards against a panel
    // that is gone in the same way.
    claim.onClick.AddListener([progressRef] {
        if (SlotsMinigameProgress* p = progressRef.get()) {
            p->OnButtonPress();
        }
    });
    minigameObject.SetActive(true);
    machineObject.SetActive(true);

    screen.machine = &machine;
    screen.spinButton = &spin;
    screen.spinButtonText = &spinText;
    screen.coinSpinButton = &coin;
    screen.adSpinButton = &ad;
    screen.closeButton = &close;
    screen.minigame = &progress;
    screen.claimButton = &claim;
    return screen;
}

LuckySlotsButton& BuildLuckySlotsEntry(FrameLoop& loop, HostObject& parent,
                                       LuckySlotsMachine& machine) {
    HostObject& object = loop.CreateObject("LuckySlotsButton", &parent);
    Place(object, {-400, 700}, {200, 200});
    object.AddComponent<Image>().sprite = "lucky_slots_entry";
    Button& button = object.AddComponent<Button>();
    // The entry may sit under a different parent from the machine and outlast it, so it too looks
    // the machine up at each click.
    OnClick(button, ComponentRef<LuckySlotsMachine>(&machine),
            [](LuckySlotsMachine& m) { m.OpenMinigame(); });
    machine.myButton = object.weak_from_this();
    return object.AddComponent<LuckySlotsButton>();
}

}  // namespace pw
