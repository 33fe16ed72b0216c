#pragma once

#include <functional>

#include "core/service_link.h"

namespace pw {

// The identity (face) check before a payout.
class IdentityCheck : public ServiceLink<IdentityCheck> {
  public:
    virtual ~IdentityCheck() = default;
    // Exactly one of the three outcomes is called back. Absent, none is.
    virtual void StartFaceVerification(std::function<void()> success, std::function<void()> pending,
                                       std::function<void()> tryAgain) {
        (void)success, (void)pending, (void)tryAgain;
    }
};

}  // namespace pw
