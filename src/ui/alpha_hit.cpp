/*
 * Sets the picture's alpha hit threshold, if there is one.
 */
#include "ui/alpha_hit.h"

#include "host/widgets.h"

namespace pw {

void AlphaHit::Awake() {
    if (Image* picture = GetComponent<Image>()) {
        picture->alphaHitTestMinimumThreshold = kMinimumAlpha;
    }
}

}  // namespace pw
