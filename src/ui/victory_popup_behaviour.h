#pragma once

#include <vector>

#include "economy/currency_value.h"
#include "economy/victory_type.h"
#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

// A pre-placed popup that lists a win; one per victory type, shown again and again by the
// popup factory. The doubling and offerwall variants derive from it.
class VictoryPopupBehaviour : public BasePopup {
  public:
    VictoryType victoryType = VictoryType::Standard;  // the type this popup serves
    ComponentRef<Button> okAction;
    ComponentRef<Label> rewardText;
    std::vector<CurrencyValue> rewards;  // the list last shown

    // One line per amount, each in the currency's rich-text form.
    void SetRewardData(std::vector<CurrencyValue> rewardStruct);

  protected:
    void OnEnable() override;
    // The factory binds fresh ok listeners on every show.
    void CleanUp() override;
};

// A pre-placed victory popup under `parent`, switched off until the factory shows it:
// backdrop, panel, reward text and ok button. The super-win one also carries its `SuperWin`
// element.
VictoryPopupBehaviour& BuildVictoryPopup(HostObject& parent, VictoryType type);

}  // namespace pw
