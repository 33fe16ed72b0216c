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
    if (!SymbolMap::exists()) {
        SymbolMap::SpawnInstance();
    }
    int cellsPerReel = layout.cellsPerReel;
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
    machineObject.AddComponent<Image>().sprite = "slots_frame";
    machineObject.rect().sizeDelta = {820, 1000};
    machineObject.rect().anchoredPosition = {0, 120};
    LuckySlotsMachine& machine = machineObject.AddComponent<LuckySlotsMachine>();
    ComponentRef<LuckySlotsMachine> ref(&machine);

    HostObject& lights = loop.CreateObject("SpotLights", &machineObject);
    for (int i = 0; i < layout.spotLights; ++i) {
        HostObject& light = loop.CreateObject("SpotLight" + std::to_string(i), &lights);
        Image& picture = light.AddComponent<Image>();
        picture.sprite = "slots_spot_light";
        picture.color = SlotLight::unlit;
        light.AddComponent<SlotLight>().firstTurn = i % 2 == 0;
        // Along the top of the frame.
        const float share = layout.spotLights > 1
                                ? static_cast<float>(i) / static_cast<float>(layout.spotLights - 1)
                                : 0.5f;
        light.rect().anchoredPosition = {-370 + 740 * share, 470};
        light.rect().sizeDelta = {44, 44};
    }
    machine.spotLightParent = lights.weak_from_this();

    // The window onto the reels: three rows show, the rest of each strip is clipped.
    HostObject& reels = loop.CreateObject("Reels", &machineObject);
    reels.rect().sizeDelta = {740, 3 * machine.cellHeight};
    reels.rect().anchoredPosition = {0, 40};
    reels.AddComponent<RectMask>();
    for (int r = 0; r < layout.reels; ++r) {
        HostObject& reel = loop.CreateObject("Reel" + std::to_string(r), &reels);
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
            symbol.gameObject().rect().anchoredPosition = {0, 22};
            symbol.gameObject().rect().sizeDelta = {120, 120};
            Label& text = AddLabel(loop, "RewardText", cellObject, "");
            text.gameObject().rect().anchoredPosition = {0, -66};
            text.gameObject().rect().sizeDelta = {210, 50};
            text.fontSize = 30;
            SlotsCell& cell = cellObject.AddComponent<SlotsCell>();
            cell.background = &background;
            cell.highlight = &highlight;
            cell.symbol = &symbol;
            cell.rewardText = &text;
        }
        machine.cellParents.push_back(reel.weak_from_this());
    }

    Label& jackpot = AddLabel(loop, "Jackpot", machineObject, "0");
    jackpot.gameObject().rect().anchoredPosition = {0, 385};
    jackpot.gameObject().rect().sizeDelta = {700, 90};
    jackpot.fontSize = 56;
    machine.jackpotLabel = &jackpot;
    screen.jackpotLabel = &jackpot;

    HostObject& spinObject = loop.CreateObject("SpinButton", &machineObject);
    spinObject.rect().anchoredPosition = {-195, -600};
    spinObject.rect().sizeDelta = {370, 130};
    spinObject.AddComponent<Image>().sprite = "slots_spin_button";
    Button& spin = spinObject.AddComponent<Button>();
    Label& spinText = AddLabel(loop, "Label", spinObject, "");
    spinText.gameObject().rect().sizeDelta = spinObject.rect().sizeDelta;
    RefreshTimer& countdown = spinText.gameObject().AddComponent<RefreshTimer>();
    countdown.textElement = &spinText;
    machine.spinButton = &spin;
    machine.buttonText = &spinText;
    machine.spinsTimer = &countdown;
    OnClick(spin, ref,
            [](LuckySlotsMachine& m) { m.Spin(static_cast<int>(SpinMode::needOnlyCurrency)); });

    HostObject& coinObject = loop.CreateObject("CoinSpinButton", &machineObject);
    coinObject.rect().anchoredPosition = {195, -600};
    coinObject.rect().sizeDelta = {370, 130};
    coinObject.AddComponent<Image>().sprite = "slots_coin_button";
    Button& coin = coinObject.AddComponent<Button>();
    Label& coinText = AddLabel(loop, "Label", coinObject, "");
    coinText.gameObject().rect().sizeDelta = coinObject.rect().sizeDelta;
    machine.secondSpinButton = &coin;
    machine.secondButtonText = &coinText;
    OnClick(coin, ref, [](LuckySlotsMachine& m) { m.Spin(static_cast<int>(SpinMode::needCoins)); });

    HostObject& closeObject = loop.CreateObject("CloseButton", &machineObject);
    closeObject.AddComponent<Image>().sprite = "close_button";
    closeObject.rect().anchoredPosition = {380, 470};
    closeObject.rect().sizeDelta = {80, 80};
    Button& close = closeObject.AddComponent<Button>();
    machine.closeButton = &close;
    OnClick(close, ref, [](LuckySlotsMachine& m) { m.CloseMinigame(); });
    machine.parentScreen = panel.weak_from_this();

    // The minigame panel.
    HostObject& minigameObject = loop.CreateObject("SlotsMinigame", &root);
    minigameObject.SetActive(false);
    minigameObject.rect().anchoredPosition = {0, -300};
    minigameObject.rect().sizeDelta = {820, 140};
    HostObject& barObject = loop.CreateObject("ProgressBar", &minigameObject);
    barObject.rect().sizeDelta = {560, 56};
    Image& bar = barObject.AddComponent<Image>();
    bar.sprite = "slots_minigame_bar";
    HostObject& barHighlight = loop.CreateObject("Highlight", &barObject);
    barHighlight.AddComponent<Image>().sprite = "slots_minigame_bar_highlight";
    Image& icon = loop.CreateObject("SymbolIcon", &minigameObject).AddComponent<Image>();
    icon.gameObject().rect().anchoredPosition = {-350, 0};
    icon.gameObject().rect().sizeDelta = {90, 90};
    HostObject& indicator = loop.CreateObject("Indicator", &minigameObject);
    indicator.AddComponent<Image>().sprite = "slots_minigame_indicator";
    indicator.rect().anchoredPosition = {-240, 0};
    indicator.rect().sizeDelta = {40, 40};
    Label& prize = AddLabel(loop, "RewardText", minigameObject, "");
    prize.gameObject().rect().anchoredPosition = {0, 60};
    prize.gameObject().rect().sizeDelta = {600, 50};
    prize.fontSize = 30;
    HostObject& claimObject = loop.CreateObject("ClaimButton", &minigameObject);
    claimObject.AddComponent<Image>().sprite = "slots_minigame_claim";
    claimObject.rect().anchoredPosition = {350, 0};
    claimObject.rect().sizeDelta = {140, 80};
    Button& claim = claimObject.AddComponent<Button>();
    SlotsMinigameProgress& progress = minigameObject.AddComponent<SlotsMinigameProgress>();
    progress.progressBar = &bar;
    progress.progressHighlight = barHighlight.weak_from_this();
    progress.symbolIcon = &icon;
    progress.indicatorScale = indicator.weak_from_this();
    progress.rewardText = &prize;
    ComponentRef<SlotsMinigameProgress> progressRef(&progress);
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
    screen.closeButton = &close;
    screen.minigame = &progress;
    screen.claimButton = &claim;
    return screen;
}

LuckySlotsButton& BuildLuckySlotsEntry(FrameLoop& loop, HostObject& parent,
                                       LuckySlotsMachine& machine) {
    HostObject& object = loop.CreateObject("LuckySlotsButton", &parent);
    object.AddComponent<Image>().sprite = "lucky_slots_entry";
    Button& button = object.AddComponent<Button>();
    OnClick(button, ComponentRef<LuckySlotsMachine>(&machine),
            [](LuckySlotsMachine& m) { m.OpenMinigame(); });
    machine.myButton = object.weak_from_this();
    return object.AddComponent<LuckySlotsButton>();
}

}  // namespace pw
