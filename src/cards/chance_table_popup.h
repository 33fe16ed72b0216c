#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/global_callbacks.h"
#include "economy/config.h"
#include "host/widgets.h"
#include "ui/base_popup.h"

namespace pw {

class PopupFactory;

// One row of a chance table.
class ChanceTableCell : public Component {
  public:
    ComponentRef<Label> levelText;
    ComponentRef<Label> maxFakeText;

    // A card level and its advertised top prize.
    void InitializeWheel(const RewardData& rewardData);
    // A slots prize and the chance shown to the player.
    void InitializeSlots(const RewardData& rewardData);
};

// Lists the top prize of every card level, or the chance of every slots prize. At most one
// exists at a time.
class ChanceTablePopup : public BasePopup {
  public:
    using CellTemplate = std::function<ChanceTableCell&(HostObject& parent)>;

    // The chance tables that exist now.
    static std::vector<ComponentRef<ChanceTablePopup>>& Population();
    static void ResetPopulation();

    CellTemplate cellTemplate;
    std::weak_ptr<HostObject> cellParent;
    ComponentRef<Label> title;
    ComponentRef<Label> description;
    ComponentRef<Scrollbar> scrollbar;

    ChanceTablePopup();

    void SetTableData(ScreenEnum feature, std::vector<RewardData> rewardList);

  protected:
    void Awake() override;
    void OnDestroy() override;
    void CleanUp() override {}  // binds no listeners of its own

  private:
    FrameRoutine FillTable(ScreenEnum feature, std::vector<RewardData> rewardList);
};

// The template: backdrop, panel, title, description, a scrolled list of cells, close button.
ChanceTablePopup& BuildChanceTablePopup(HostObject& parent);

// Opens a chance table of `feature` listing `rewardList`.
ChanceTablePopup* ShowChanceTablePopup(PopupFactory& factory, ScreenEnum feature,
                                       std::vector<RewardData> rewardList);

// The info button beside a feature that opens its chance table.
class ChanceButton : public Component {
  public:
    ScreenEnum feature = ScreenEnum::Cards;

    // Button handler.
    void OnClick();
};

}  // namespace pw
