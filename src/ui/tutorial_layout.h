#pragma once

#include <string>
#include <vector>

#include "ui/tutorial_manager.h"

namespace pw {

// How one step of the overlay looks and ends.
struct TutorialStepLayout {
    TutorialStep step = TutorialStep::StepInvalid;
    std::string explanation;
    bool twoTargets = false;     // a cut-out over each of two focus points
    bool tapToContinue = false;  // only explains: ends with a tap on its button
    bool hand = false;           // a pointing hand over the target
    float delay = 0;
};

// The tutorial over everything under `canvas` (built last, so it lies over the popups too):
// the manager with one item per step, in step order, and the delayed focus points the steps
// with two targets are shown over. Switched on at the end, so the manager starts with its items
// in place.
TutorialManager& BuildTutorialOverlay(HostObject& canvas,
                                      const std::vector<TutorialStepLayout>& steps,
                                      bool enabled = true);

}  // namespace pw
