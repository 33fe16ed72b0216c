/*
 * Turns what the player would see into JSON lines: the header's texts and progress, and the phone
 * reminders pending at the end of a pause. HeaderReporter listens to the global callbacks while
 * enabled; each callback restarts a delayed report, which reads the header from the canvas and
 * emits it if it differs from the last line. PauseAndReport drives the host directly and leaves it
 * resumed.
 */
#include "app/shell_report.h"

#include "app/headless_player.h"
#include "core/global_callbacks.h"
#include "ui/currency_display.h"
#include "ui/menu_header.h"

namespace pw::app {
namespace {
// Drops everything between angle brackets and then the leading spaces; trailing ones stay. "<b>
// 12</b> coins" becomes " 12 coins" and then "12 coins".
std::string Plain(const std::string& rich) {
    std::string out;
    bool inTag = false;
    for (char c : rich) {
        if (c == '<') {
            inTag = true;
        } else if (c == '>') {
            inTag = false;
        } else if (!inTag) {
            out += c;
        }
    }
    const auto first = out.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : out.substr(first);
}
std::string Text(const ComponentRef<Label>& label) {
    return label ? Plain(label->text) : std::string();
}
}  // namespace

nlohmann::ordered_json ReadHeader(HostObject& canvas) {
    nlohmann::ordered_json line{{"event", "header"}};
    MenuHeader* header = canvas.GetComponentInChildren<MenuHeader>(true);
    if (header == nullptr) {
        return line;
    }
    line["level"] = Text(header->curLevel);
    line["nextLevel"] = Text(header->nextLevel);
    line["nextPrize"] = Text(header->nextPrize);
    line["progress"] = header->progressBar ? header->progressBar->fillAmount : 0.0f;
    for (CurrencyDisplay* display :
         header->gameObject().GetComponentsInChildren<CurrencyDisplay>(true)) {
        // Any currency other than Voucher is written as coins, and a later display with the same
        // key overwrites the earlier one.
        line[display->myCurrency == Currency::Voucher ? "vouchers" : "coins"] =
            Text(display->currencyText);
    }
    if (auto* dollars = header->gameObject().GetComponentInChildren<DollarDisplay>(true)) {
        line["dollars"] = Text(dollars->dollarText);
    }
    return line;
}

void HeaderReporter::OnEnable() {
    GlobalCallbacks::CurrencyChangedDlg.Register(this, &HeaderReporter::ChangedValue);
    GlobalCallbacks::LevelupDlg.Register(this, &HeaderReporter::Changed);
    GlobalCallbacks::OnRefreshHUD.Register(this, &HeaderReporter::Changed);
}

void HeaderReporter::OnDisable() {
    GlobalCallbacks::CurrencyChangedDlg.Unregister(this, &HeaderReporter::ChangedValue);
    GlobalCallbacks::LevelupDlg.Unregister(this, &HeaderReporter::Changed);
    GlobalCallbacks::OnRefreshHUD.Unregister(this, &HeaderReporter::Changed);
}

void HeaderReporter::Changed() {
    // A change during the wait starts it over, so a burst of callbacks ends in one report after
    // the last of them.
    StopRoutine(pending_);
    pending_ = StartRoutine(ReportLater());
}

FrameRoutine HeaderReporter::ReportLater() {
    co_await Seconds{CurrencyDisplay::kCountSeconds + 0.1};
    Report();
}

void HeaderReporter::Report() {
    HostObject* canvas = loop().Find("Canvas");
    if (canvas == nullptr) {
        return;
    }
    nlohmann::ordered_json line = ReadHeader(*canvas);
    // last_ starts as null, which equals no header line, so the first report is emitted.
    if (line != last_) {
        last_ = line;
        Emit(line);
    }
}

void PauseAndReport(HeadlessHost& host, double seconds) {
    const double at = host.now();
    host.Pause();
    host.RunFor(seconds);
    auto reminders = nlohmann::ordered_json::array();
    for (const PhoneNotification& n : host.notifications().pending()) {
        reminders.push_back(
            {{"title", n.title}, {"text", n.text}, {"fireTime", n.fireTime.ToIso8601Short()}});
    }
    Emit({{"event", "pause"}, {"at", at}, {"seconds", seconds}, {"reminders", reminders}});
    host.Resume();
    host.RunFrames(1);
}

}  // namespace pw::app
