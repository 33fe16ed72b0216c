/*
 * Builds the popups around watching a video: a question beforehand, a placeholder for the ad, and
 * an offer made when dollars run short. The latter two are laid out with PopupLayout, and their
 * builders store references to the widgets in the behaviour component. Those builders add no
 * listeners to the action buttons, so callers attach what a tap does, and CleanUp later drops it
 * again.
 */
#include "ui/ad_popups.h"

#include <utility>

#include "ui/popup_layout.h"

namespace pw {

void AdPlaceholderBehaviour::CleanUp() {
    // Either reference may be empty, so each is checked before its listeners are removed.
    for (Button* button : {finish.get(), closeEarly.get()}) {
        if (button != nullptr) {
            button->onClick.RemoveAllListeners();
        }
    }
}

void NotEnoughDollarsPopupBehavior::Initialize(Canvas* canvas, PopupAction dismissAction,
                                               bool onlyHide) {
    // The base takes over dismissAction by move, so it must not be read after this call.
    BasePopup::Initialize(canvas, std::move(dismissAction), onlyHide);
    // The builder leaves the label empty; the wording is set here.
    if (Label* text = description.get()) {
        text->text = "Do you want to watch a video to get a pack of cards?";
    }
}

void NotEnoughDollarsPopupBehavior::OnEnable() {
    if (Button* button = adAction.get()) {
        DelayEnableButton(*button);
    }
}

void NotEnoughDollarsPopupBehavior::CleanUp() {
    if (Button* button = adAction.get()) {
        button->onClick.RemoveAllListeners();
    }
}

PreVideoPopupBehaviour& BuildPreVideoPopup(HostObject& parent) {
    return BuildQuestionPopup<PreVideoPopupBehaviour>(parent, "PreVideoPopup");
}

AdPlaceholderBehaviour& BuildAdPlaceholder(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "AdPlaceholder");
    Button& overlay = PopupLayout::Overlay(root, 1.0f);
    HostObject& panel = PopupLayout::Panel(root, {1000, 1600});
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 200}, {900, 600});
    Button& finish = PopupLayout::TextButton(panel, "FinishButton", "Finish", {-220, -600});
    Button& early = PopupLayout::TextButton(panel, "CloseEarlyButton", "Close", {220, -600});

    auto& popup = root.AddComponent<AdPlaceholderBehaviour>();
    // No close button is handed over: "Close" is kept in closeEarly, so callers can tell it from
    // "Finish".
    PopupLayout::Attach(popup, panel, &overlay, nullptr);
    popup.description = &description;
    popup.finish = &finish;
    popup.closeEarly = &early;
    popup.coversScratchArea = true;
    return popup;
}

NotEnoughDollarsPopupBehavior& BuildNotEnoughDollarsPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "NotEnoughDollarsPopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 760});
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 80}, {760, 440});
    Button& watch = PopupLayout::TextButton(panel, "WatchButton", "Watch", {0, -270});
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<NotEnoughDollarsPopupBehavior>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    popup.description = &description;
    popup.adAction = &watch;
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
