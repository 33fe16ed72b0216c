#pragma once

#include <memory>
#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

// Slides between the two wheels of a two-wheel screen: the wheels and their titles move, the
// shared pictures change colour, and the arrow of the wheel coming in grows back.
class SpinTransition : public Component {
  public:
    std::weak_ptr<HostObject> middlePosition;
    std::weak_ptr<HostObject> leftPosition;
    std::weak_ptr<HostObject> rightPosition;
    std::weak_ptr<HostObject> luckySpin;
    std::weak_ptr<HostObject> superSpin;
    float duration = 0.6f;
    std::vector<ComponentRef<Image>> imagesToFade;
    Color luckyColor{1, 0.8f, 0.2f, 1};
    Color superColor{0.6f, 0.3f, 1, 1};
    std::weak_ptr<HostObject> luckyTitle;
    std::weak_ptr<HostObject> superTitle;
    std::weak_ptr<HostObject> luckyPosOut;
    std::weak_ptr<HostObject> luckyPosIn;
    std::weak_ptr<HostObject> superPosOut;
    std::weak_ptr<HostObject> superPosIn;
    std::weak_ptr<HostObject> luckyArrow;
    std::weak_ptr<HostObject> superArrow;

    void MoveToSuper();
    void MoveToLucky();

  private:
    // Which wheel comes in.
    struct Side {
        std::weak_ptr<HostObject> outgoingWheel, outgoingTarget;
        std::weak_ptr<HostObject> incomingWheel;
        std::weak_ptr<HostObject> outgoingTitle, outgoingTitleTarget;
        std::weak_ptr<HostObject> incomingTitle, incomingTitleTarget;
        std::weak_ptr<HostObject> arrow;  // the incoming wheel's: hidden, then grown back
        Color from, to;
    };
    void Slide(const Side& side);
    void MoveTo(const std::weak_ptr<HostObject>& target, const std::weak_ptr<HostObject>& to);
    FrameRoutine SecondHalf(std::weak_ptr<HostObject> title, std::weak_ptr<HostObject> titleTarget,
                            std::weak_ptr<HostObject> arrow);
    std::vector<RoutineId> running_;
};

}  // namespace pw
