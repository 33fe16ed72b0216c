#pragma once

#include "host/host_object.h"

namespace pw {

// The prize card on the super-win popup. Its picture is the designed one whatever back the
// card got; the back's index is kept for whoever wants to show it.
class SuperWin : public Component {
  public:
    int iconIndex = -1;
    void InitIcon(int index) { iconIndex = index; }
};

}  // namespace pw
