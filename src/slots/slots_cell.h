#pragma once

#include <cstdint>
#include <vector>

#include "economy/currency_value.h"
#include "economy/symbol_type.h"
#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

// One cell of a slots reel: the reward it stands for and that reward's symbol. Its vertical
// position on the reel is 0 on the pay line.
class SlotsCell : public Component {
  public:
    ComponentRef<Image> background;
    ComponentRef<Label> rewardText;
    ComponentRef<Image> highlight;
    ComponentRef<Image> symbol;
    float cellHeight = 200;
    float baseOffset = 0;
    float positionY = 0;
    std::int32_t index = 0;
    SymbolType symbolType = SymbolType::None;
    bool isFocused = false;

    void SetReward(const std::vector<CurrencyValue>& list);
    void SetSymbol(SymbolType type);
    // The cell's place on the strip.
    void SetOffset(float y, float height);
    // The strip has moved: the cell is drawn at `y`.
    void SetPosition(float y);
    float GetOffset() const { return baseOffset; }
    std::int32_t GetIndex() const { return index; }
    SymbolType GetSymbol() const { return symbolType; }
    // Whether the cell sits on the pay line; shows or hides the highlight when that changes.
    bool CheckFocused();

    void Appear(float delay);
    static constexpr float appearSeconds = 0.25f;

  protected:
    void OnDisable() override;

  private:
    FrameRoutine AppearAfter(float delay);
    RoutineId appear_;
};

}  // namespace pw
