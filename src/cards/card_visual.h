#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/widgets.h"

namespace pw {

class Random;

// One printed look of a card: its pictures by name.
struct CardVisual {
    std::string background;
    std::string winningBack;
    std::string winningFront;
    std::string yourNumbersBack;
    std::string yourNumbersFront;
    std::vector<std::string> icons;
    std::vector<std::string> winningIcons;
    std::vector<std::string> multipliers;
    // The look uses the wide winning-icon slot.
    bool isLongIcon = false;

    // Uniform picks; a look without such pictures is a broken asset and throws.
    std::string GetRandomIcon(Random& random) const;
    std::string GetRandomWinningIcon(Random& random) const;
    std::string GetRandomMultiplier(Random& random) const;
    bool IsWinningIconLong() const { return isLongIcon; }
};

enum class VisualCardElementType : std::int32_t {
    Background = 0,
    Icon = 1,
    Multiplier = 2,
    ScratchFront = 3,
    ScratchBack = 4,
    WinningIcon = 5,
    WinFront = 6,
    WinBack = 7,
    LuckyIcon = 8,
    LongWinningIcon = 9
};

// A picture of the card that takes its part of the look.
class VisualCardElement : public Component {
  public:
    VisualCardElementType type = VisualCardElementType::Background;

    // Dresses the picture on this object in `look`; throws on a broken look.
    void Apply(const CardVisual& look, Random& random);

  private:
    Image& Picture();
    ComponentRef<Image> picture_;
};

// Dresses the card it sits on in a look of the player's tier once the save manager is there.
// A broken look leaves the pictures it did not reach as they were.
class CardVisualHandler : public Component {
  protected:
    void Start() override;

  private:
    FrameRoutine Dress();
};

}  // namespace pw
