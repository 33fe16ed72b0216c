#pragma once

#include "core/global_callbacks.h"
#include "core/timer_utility.h"
#include "testing/host_fixture.h"

namespace pw::testing {

// A headless host with the game's static state (events, clock) fresh for each test.
class CoreFixture : public HostFixture {
  protected:
    void SetUp() override {
        GlobalCallbacks::UnregisterAll();
        TimerUtility::Reset();
        HostFixture::SetUp();
    }
    void TearDown() override {
        HostFixture::TearDown();
        GlobalCallbacks::UnregisterAll();
        TimerUtility::Reset();
    }
};

}  // namespace pw::testing
