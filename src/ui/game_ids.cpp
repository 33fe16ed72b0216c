/*
 * Builds the submenu that shows the player's id and lets a tap copy it. Two id buttons share one
 * place: a placeholder is visible first, and ShowWhenKnown swaps it for the real id once the
 * wallet service is initialized and the tracking service has a user id. A tap copies the button's
 * own caption and then shows a notice that a timed routine hides again. The popup factory builds
 * the submenu through the template registered here.
 */
#include "ui/game_ids.h"

#include "host/host_platform.h"
#include "host/log.h"
#include "persistence/tracking_service.h"
#include "persistence/wallet_service.h"
#include "ui/options_menu.h"
#include "ui/popup_factory.h"
#include "ui/popup_layout.h"

namespace pw {

void GameIDControl::SetData(const std::string& text) {
    if (Label* label = idValue.get()) {
        label->text = text;
    }
}

// Copies exactly what the label shows. Without a label or a system clipboard it logs a warning and
// leaves the clipboard as it was.
void GameIDControl::CopyIDToClipboard() {
    Label* label = idValue.get();
    Clipboard* clipboard = loop().platform().SystemClipboard();
    if (label == nullptr || clipboard == nullptr) {
        Log::Warning("Ids: nothing to copy the id to");
        return;
    }
    clipboard->SetText(label->text);
}

void GameIDs::Start() {
    if (Label* info = clipCopyInfo.get()) {
        info->gameObject().SetActive(false);
    }
    StartRoutine(ShowWhenKnown());
}

FrameRoutine GameIDs::ShowWhenKnown() {
    // The condition captures nothing and looks both services up anew at each check, so it holds no
    // pointer to either across the wait.
    co_await Until{[] {
        return WalletService::Current().IsInitialized() &&
               !TrackingService::Current().userId().empty();
    }};
    if (GameIDControl* id = userID.get()) {
        id->SetData(TrackingService::Current().userId());
        id->gameObject().SetActive(true);
    }
    if (GameIDControl* test = testUserID.get()) {
        test->gameObject().SetActive(false);
    }
}

void GameIDs::ShowClipCopyInfo() {
    Label* info = clipCopyInfo.get();
    if (info == nullptr) {
        return;
    }
    // With the default 10 seconds, copies at 0 and 6 seconds hide the notice at 16, not at 10.
    info->gameObject().SetActive(true);
    // A second copy starts the wait again rather than letting the first one hide it early.
    loop().StopRoutine(hideInfo_);
    hideInfo_ = StartRoutine(HideInfoLater());
}

FrameRoutine GameIDs::HideInfoLater() {
    co_await RealSeconds{showInfoDuration};
    // The label is looked up after the wait, since the popup may have gone in the meantime.
    if (Label* info = clipCopyInfo.get()) {
        info->gameObject().SetActive(false);
    }
}

namespace {

// The control's label is the button's caption, so SetData changes the text on the button itself.
GameIDControl& IdControl(HostObject& panel, const std::string& name, Vec2 position) {
    Button& button = PopupLayout::TextButton(panel, name, "", position, {760, 110});
    auto& control = button.gameObject().AddComponent<GameIDControl>();
    control.idValue = PopupLayout::Caption(button);
    return control;
}

BasePopup& BuildIdsSubmenu(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "IdsSubmenu");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 800});
    Label& title = PopupLayout::Text(panel, "Title", "Your ids", {0, 300}, {760, 100}, 48);
    GameIDControl& test = IdControl(panel, "TestUserID", {0, 120});
    GameIDControl& user = IdControl(panel, "UserID", {0, 120});
    // Both controls sit at the same position, so only one of them may be active at a time.
    user.gameObject().SetActive(false);
    Label& info = PopupLayout::Text(panel, "ClipCopyInfo", "Copied to the clipboard", {0, -40},
                                    {760, 80}, 32);
    Button& close = PopupLayout::CloseButton(panel);

    auto& submenu = root.AddComponent<OptionsSubmenu>();
    PopupLayout::Attach(submenu, panel, &overlay, &close);
    submenu.title = &title;
    auto& ids = root.AddComponent<GameIDs>();
    ids.testUserID = &test;
    ids.userID = &user;
    ids.clipCopyInfo = &info;
    test.SetData("waiting for your id...");

    const ComponentRef<GameIDs> idsRef(&ids);
    for (GameIDControl* control : {&test, &user}) {
        const ComponentRef<GameIDControl> ref(control);
        // The handler outlives this function, so it captures the references by value and checks
        // each one when the tap comes.
        control->gameObject().GetComponent<Button>()->onClick.AddListener([ref, idsRef] {
            if (GameIDControl* c = ref.get()) {
                c->CopyIDToClipboard();
            }
            if (GameIDs* i = idsRef.get()) {
                i->ShowClipCopyInfo();
            }
        });
    }
    return submenu;
}

}  // namespace

// Must run before the submenu is asked for by this name.
void RegisterIdsSubmenuTemplate() {
    PopupFactory::RegisterTemplate(
        std::string(kIdsSubmenuTemplate),
        [](HostObject& parent) -> BasePopup& { return BuildIdsSubmenu(parent); });
}

}  // namespace pw
