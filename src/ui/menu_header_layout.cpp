/*
 * Assembles the header's object tree under the canvas and fills in the references MenuHeader and
 * the currency counters work through. The root stays inactive from before the first component is
 * added until the last field is set, and switching it on is the final step. The returned parts are
 * plain pointers into that tree, so they are usable only while its objects live.
 */
#include "ui/menu_header_layout.h"

#include "ui/currency_display.h"
#include "ui/menu_header.h"
#include "ui/popup_layout.h"

namespace pw {

MenuHeaderParts BuildMenuHeader(HostObject& canvas) {
    FrameLoop& loop = canvas.loop();
    HostObject& root = loop.CreateObject("Header", &canvas);
    // Both anchors lie on the parent's top edge, so a width delta of 0 spans the full width, and
    // the pivot at the top makes the 220 units of height hang downward.
    root.rect().anchorMin = {0, 1};
    root.rect().anchorMax = {1, 1};
    root.rect().pivot = {0.5f, 1};
    root.rect().sizeDelta = {0, 220};

    // Configured while switched off, so the widgets see their fields when they first enable.
    root.SetActive(false);
    MenuHeaderParts parts;
    auto& header = root.AddComponent<MenuHeader>();
    parts.header = &header;

    HostObject& level = loop.CreateObject("Level", &root);
    level.rect().anchoredPosition = {-380, -20};
    level.rect().sizeDelta = {280, 180};
    header.curLevel = &PopupLayout::Text(level, "CurLevel", "", {0, 30}, {120, 80}, 60);
    header.nextLevel = &PopupLayout::Text(level, "NextLevel", "", {0, -50}, {260, 50}, 30);

    HostObject& progress = loop.CreateObject("Progress", &root);
    progress.rect().anchoredPosition = {0, 20};
    progress.rect().sizeDelta = {420, 60};
    auto& bar = loop.CreateObject("ProgressBar", &progress).AddComponent<Image>();
    bar.sprite = "progress_fill";
    // The bar is display only and should not catch taps.
    bar.raycastTarget = false;
    bar.gameObject().rect().sizeDelta = {420, 40};
    // Starts empty; MenuHeader sets the real fill on its first refresh.
    bar.SetFillAmount(0);
    header.progressBar = &bar;
    header.untillNextLevel =
        &PopupLayout::Text(progress, "UntillNextLevel", "", {0, -40}, {420, 40}, 28);

    // The divider, prize and coin labels are children of this object, so switching it off hides
    // them as well.
    HostObject& prize = loop.CreateObject("NextLevelTopPrize", &progress);
    prize.rect().anchoredPosition = {0, 50};
    prize.rect().sizeDelta = {420, 50};
    header.nextLevelTopPrize = prize.weak_from_this();
    header.nextPrize = &PopupLayout::Text(prize, "NextPrize", "", {-80, 0}, {200, 50}, 34);
    HostObject& divider = loop.CreateObject("SoftCurrencyDivider", &prize);
    divider.rect().sizeDelta = {4, 40};
    header.softCurrencyDivider = divider.weak_from_this();
    header.nextLevelCoins =
        &PopupLayout::Text(prize, "NextLevelCoins", "", {110, 0}, {180, 50}, 34);
    // Takes the same place and size as the prize object, so just one of the two may be on. It
    // starts off, and UpdateLevelInfo swaps them when no next level remains.
    HostObject& max = loop.CreateObject("NextLevelTopPrizeMax", &progress);
    max.rect().anchoredPosition = {0, 50};
    max.rect().sizeDelta = {420, 50};
    PopupLayout::Text(max, "Caption", "MAX", {0, 0}, {420, 50}, 34);
    max.SetActive(false);
    header.nextLevelTopPrizeMax = max.weak_from_this();

    HostObject& counters = loop.CreateObject("Counters", &root);
    counters.rect().anchoredPosition = {0, -80};
    counters.rect().sizeDelta = {1000, 50};
    auto& coins = counters.AddComponent<CurrencyDisplay>();
    // Coins and vouchers share one display class and differ by this field, which has to be set
    // before the root is switched on.
    coins.myCurrency = Currency::Coin;
    coins.includeSymbol = true;
    coins.currencyText = &PopupLayout::Text(counters, "Coins", "", {-300, 0}, {300, 50}, 36);
    parts.coins = &coins;
    HostObject& dollarObject = loop.CreateObject("Dollars", &counters);
    auto& dollars = dollarObject.AddComponent<DollarDisplay>();
    dollars.dollarText = &PopupLayout::Text(dollarObject, "Amount", "", {0, 0}, {300, 50}, 36);
    parts.dollars = &dollars;
    HostObject& voucherObject = loop.CreateObject("Vouchers", &counters);
    voucherObject.rect().anchoredPosition = {300, 0};
    auto& vouchers = voucherObject.AddComponent<CurrencyDisplay>();
    vouchers.myCurrency = Currency::Voucher;
    vouchers.includeSymbol = true;
    vouchers.currencyText = &PopupLayout::Text(voucherObject, "Amount", "", {0, 0}, {300, 50}, 36);
    parts.vouchers = &vouchers;

    HostObject& settings = loop.CreateObject("SettingsButton", &root);
    settings.rect().anchoredPosition = {440, 40};
    settings.rect().sizeDelta = {110, 110};
    settings.AddComponent<Image>().sprite = "settings";
    auto& settingsButton = settings.AddComponent<Button>();
    header.settingsButton = &settingsButton;
    // The listener holds a checked reference instead of a raw pointer, so a tap after the header
    // is gone does nothing.
    const ComponentRef<MenuHeader> ref(&header);
    settingsButton.onClick.AddListener([ref] {
        if (MenuHeader* h = ref.get()) {
            h->ShowOptionsMenu();
        }
    });

    root.SetActive(true);
    return parts;
}

}  // namespace pw
