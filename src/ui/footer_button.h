#pragma once

#include "host/host_object.h"

namespace pw {

// Marks the buttons of the bottom bar; no behaviour of its own.
class FooterButton : public Component {};

}  // namespace pw
