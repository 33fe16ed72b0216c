#include "cards/basic_scratch_card.h"

namespace pw {

void BasicScratchCard::Start() {
    gameObject().SetActive(false);
}

}  // namespace pw
