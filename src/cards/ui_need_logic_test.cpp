/*
 * Exercises the gate with a small widget that sets a flag once UiNeedLogic::Wait lets it through.
 * One test supplies the missing services step by step, the other leaves the gate out.
 */
#include "cards/ui_need_logic.h"

#include <gtest/gtest.h>

#include "testing/service_fakes.h"
#include "ui/local_notifications_manager.h"
#include "ui/runtime_values.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class UiNeedLogicTest : public testing::ShellFixture {
  protected:
    // A widget that starts once its object's gate lets it.
    class Waiter : public Component {
      public:
        bool started = false;

      protected:
        void Start() override { StartRoutine(Run()); }

      private:
        FrameRoutine Run() {
            co_await UiNeedLogic::Wait(*this);
            started = true;
        }
    };
};

TEST_F(UiNeedLogicTest, TheGateWaitsForTheRunTimeValuesThenEachServiceAskedFor) {
    LoadShell();
    HostObject& object = loop().CreateObject("Widget");
    // Kept inactive while the gate is set up, so that its check starts on activation with the
    // final list of needs.
    object.SetActive(false);
    auto& gate = object.AddComponent<UiNeedLogic>();
    gate.items.save = true;
    gate.items.notifications = true;
    gate.items.online = true;  // adds no wait
    auto& waiter = object.AddComponent<Waiter>();
    object.SetActive(true);
    host().RunFor(1);
    EXPECT_FALSE(gate.IsDone());
    EXPECT_FALSE(waiter.started);

    // This ends the first wait only; the gate now stands at the notifications.
    CreateManager<RuntimeValues>("RuntimeValues");
    host().RunFor(1);
    EXPECT_FALSE(gate.IsDone()) << "the notifications service is still missing";
    CreateManager<LocalNotificationsManager>("LocalNotificationsManager");
    host().RunFor(1);
    EXPECT_TRUE(gate.IsDone());
    EXPECT_TRUE(waiter.started);

    // Disabling clears the flag, so a later activation has to pass the checks again.
    object.SetActive(false);
    EXPECT_FALSE(gate.IsDone());
}

TEST_F(UiNeedLogicTest, WithoutAGateAWidgetWaitsOneFrame) {
    HostObject& object = loop().CreateObject("Widget");
    auto& waiter = object.AddComponent<Waiter>();
    // The widget is still held after the first frame; two more are enough for its start and the
    // one-frame wait.
    host().RunFrames(1);
    EXPECT_FALSE(waiter.started);
    host().RunFrames(2);
    EXPECT_TRUE(waiter.started);
}

}  // namespace
}  // namespace pw
