/*
 * Shows a countdown to waitUntilDt and closes the popup when it has run out. A routine started
 * after the show animation rewrites the text once a second, so waitUntilDt has to be set by then;
 * CleanUp stops it.
 */
#include "ui/wait_timer_popup_behavior.h"

#include "core/timer_utility.h"
#include "ui/popup_layout.h"

namespace pw {

std::int64_t WaitTimerPopupBehavior::SecondsLeft(DateTime waitUntil) {
    return (waitUntil - TimerUtility::CurrentTime()).Ticks() / TimeSpan::kTicksPerSecond;
}

std::string WaitTimerPopupBehavior::WaitText(std::int64_t seconds) {
    return "Please wait <color=yellow>" + TimerUtility::FormatSeconds(seconds, false) +
           "</color> to get another pack.";
}

void WaitTimerPopupBehavior::OnAfterShowCompleted() {
    // Ends a loop left from an earlier show, so that two never run side by side.
    StopRoutine(refresh_);
    refresh_ = StartRoutine(Refresh());
}

void WaitTimerPopupBehavior::CleanUp() {
    StopRoutine(refresh_);
    refresh_ = {};
}

FrameRoutine WaitTimerPopupBehavior::Refresh() {
    for (;;) {
        // Worked out from the clock on every pass, not counted down, so late frames add no drift.
        // Half a second past the moment still gives 0 and stays open; a full second gives -1 and
        // closes.
        const std::int64_t seconds = SecondsLeft(waitUntilDt);
        if (seconds < 0) {
            DisableObject();
            co_return;
        }
        if (Label* text = description.get()) {
            text->text = WaitText(seconds);
        }
        co_await Seconds{1};
    }
}

WaitTimerPopupBehavior& BuildWaitTimerPopup(HostObject& parent) {
    HostObject& root = PopupLayout::Root(parent, "WaitTimerPopup");
    Button& overlay = PopupLayout::Overlay(root);
    HostObject& panel = PopupLayout::Panel(root, {860, 560});
    Label& description = PopupLayout::Text(panel, "Description", "", {0, 0}, {760, 400});
    Button& close = PopupLayout::CloseButton(panel);

    auto& popup = root.AddComponent<WaitTimerPopupBehavior>();
    PopupLayout::Attach(popup, panel, &overlay, &close);
    popup.description = &description;
    popup.overlayDismissesPopUp = true;
    popup.coversScratchArea = true;
    return popup;
}

}  // namespace pw
