#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"
#include "online/backend_records.h"

namespace pw {

class PayoutOptionEntry;

// One payout request of the player: what it pays and where it stands.
class PayoutStatusVisualItem : public Component {
  public:
    ComponentRef<Label> value;
    ComponentRef<Label> status;

    void SetData(const std::string& svalue, const std::string& sstatus);
    void OnClick();
};

// The player's payout requests, newest on top, and the options to cash out the wallet.
class PayoutStatusVisualContainer : public Component {
  public:
    using RowTemplate = std::function<PayoutStatusVisualItem&(HostObject& parent)>;

    static constexpr const char* unavailableText =
        "Payout options are currently unavailable.\n\nPlease make sure "
        "<color=yellow>Paypal</color> "
        "is available in your country.";
    static constexpr float rowHeight = 150;

    RowTemplate rowTemplate;  // copied into `container` for each row
    std::weak_ptr<HostObject> container;
    ComponentRef<Scrollbar> scrollbar;
    std::weak_ptr<HostObject> noPending;
    std::vector<ComponentRef<PayoutStatusVisualItem>> currentStatuses;
    // The option entries, filled from the option cache in order; the rest show as empty places.
    std::vector<ComponentRef<PayoutOptionEntry>> optionEntries;
    std::vector<std::weak_ptr<HostObject>> emptyOptionPlaces;

    // Replaces the rows with those of `statuses` whose option is known.
    void ShowList(const std::optional<std::vector<Online::PayoutStatus>>& statuses);
    // A fetch of the statuses is under way.
    bool loading() const { return loading_; }

  protected:
    void OnEnable() override;

  private:
    FrameRoutine FetchStatuses();
    FrameRoutine ScrollToTop();
    FrameRoutine ShowOptions();

    bool loading_ = false;
};

// The status window's content under `parent`: the list of requests with its placeholder and
// scrollbar, and a row of option entries.
PayoutStatusVisualContainer& BuildPayoutStatusScreen(FrameLoop& loop, HostObject& parent);

}  // namespace pw
