/*
 * Holds the scene objects and state for two opposite moves, MoveToSuper and MoveToLucky. The scene
 * objects are weak pointers or ComponentRefs, and a weak pointer does not keep its target alive,
 * so it has to be locked and checked at each use. Ids of frame routines are kept in a member, so
 * they are still known after the call that started them returns.
 */
#pragma once

#include <memory>
#include <vector>

#include "host/frame_loop.h"
#include "host/host_object.h"
#include "host/widgets.h"
#include "slots/slots_machine.h"

namespace pw {

// Slides between the two slots machines: the machines, their titles and the minigame panel
// move, the shared pictures change colour, and the incoming machine's arrow grows back.
class SlotsTransition : public Component {
  public:
    std::weak_ptr<HostObject> middlePosition;
    std::weak_ptr<HostObject> leftPosition;
    std::weak_ptr<HostObject> rightPosition;
    ComponentRef<SlotsMachine> luckySlots;
    ComponentRef<SlotsMachine> superSlots;
    float duration = 0.6f;
    std::vector<ComponentRef<Image>> imagesToFade;
    // Parallel to imagesToFade and superColors: entry i of each belongs to the same picture, so
    // reorder or resize all three together.
    std::vector<Color> luckyColors;  // one per faded picture
    std::vector<Color> superColors;
    std::weak_ptr<HostObject> luckyTitle;
    std::weak_ptr<HostObject> superTitle;
    std::weak_ptr<HostObject> luckyPosOut;
    std::weak_ptr<HostObject> luckyPosIn;
    std::weak_ptr<HostObject> superPosOut;
    std::weak_ptr<HostObject> superPosIn;
    std::weak_ptr<HostObject> luckyArrow;
    std::weak_ptr<HostObject> superArrow;
    std::weak_ptr<HostObject> minigame;
    std::weak_ptr<HostObject> minigameOut;
    std::weak_ptr<HostObject> minigameIn;

    void MoveToSuper();
    void MoveToLucky();

    static constexpr float minigameDelay = 0.2f;

  private:
    void StopRunning();
    void MoveTo(const std::weak_ptr<HostObject>& target, const std::weak_ptr<HostObject>& to);
    void Fade(const std::vector<Color>& from, const std::vector<Color>& to);
    // Takes its pointers by value because a routine runs on in later frames, when references to
    // the caller's arguments could dangle.
    FrameRoutine SecondHalf(std::weak_ptr<HostObject> title, std::weak_ptr<HostObject> titleTarget,
                            std::weak_ptr<HostObject> arrow, bool minigameBack);
    static std::weak_ptr<HostObject> ObjectOf(const ComponentRef<SlotsMachine>& machine);
    std::vector<RoutineId> running_;
};

}  // namespace pw
