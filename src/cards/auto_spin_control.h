#pragma once

#include "core/service_link.h"

namespace pw {

// The spinning wheel as the card flow reaches it: its shared auto-spin flag, the spin in
// progress and the next automatic spin after a card play. Absent, there is no auto-spin.
class AutoSpinControl : public ServiceLink<AutoSpinControl> {
  public:
    virtual ~AutoSpinControl() = default;
    virtual bool IsAutoSpin() const { return false; }
    virtual void SetAutoSpin(bool on) { (void)on; }
    virtual bool IsWheelSpinning() const { return false; }
    virtual void TryAutoSpin() {}
};

}  // namespace pw
