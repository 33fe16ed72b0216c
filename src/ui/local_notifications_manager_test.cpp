/*
 * Checks the reminder table against a recorded phone: what is registered at creation, what a pause
 * sends, and what a resume cancels. The tests pause and resume the host and compare the phone's
 * pending list with the manager's table, because the two differ on purpose: sent reminders stay in
 * the table, and a resume empties only the phone.
 */
#include "ui/local_notifications_manager.h"

#include <gtest/gtest.h>

#include "core/timer_utility.h"
#include "ui/runtime_values.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class LocalNotificationsTest : public testing::ShellFixture {
  protected:
    LocalNotificationsManager& CreateManager() {
        auto& manager = loop()
                            .CreateObject("LocalNotificationsManager")
                            .AddComponent<LocalNotificationsManager>();
        // Runs one frame so that the manager has started before a test uses it.
        host().RunFrames(1);
        return manager;
    }
    RecordedNotifications& phone() { return host().notifications(); }
};

TEST_F(LocalNotificationsTest, RegistersItsChannelAndClearsTheOldOnes) {
    CreateManager();
    ASSERT_EQ(phone().channels().size(), 1u);
    EXPECT_EQ(phone().channels()[0].id, "channel_id");
    EXPECT_EQ(phone().channels()[0].name, "Default Channel");
    EXPECT_EQ(phone().channels()[0].description, "Generic notifications");
    EXPECT_EQ(phone().channels()[0].importance, 3);
    // Creation alone accounts for this one cancellation, as the test neither pauses nor resumes.
    EXPECT_EQ(phone().cancellations(), 1);
}

TEST_F(LocalNotificationsTest, SchedulingBeforeTheManagerExistsDoesNothing) {
    LocalNotificationsManager::ScheduleLocalNotificationWithUtcTimestamp(
        "a", "b", TimerUtility::CurrentTs() + 100, NotificationGroup::All);
    // The early call is dropped and not queued, so a manager created later starts with an empty
    // table.
    auto& manager = CreateManager();
    EXPECT_TRUE(manager.ScheduledNotifications.empty());
}

TEST_F(LocalNotificationsTest, PauseHandsOverFutureRemindersAndDropsThePastOnes) {
    auto& manager = CreateManager();
    const std::int64_t now = TimerUtility::CurrentTs();
    using M = LocalNotificationsManager;
    // Three cases: one reminder a minute ahead, one due at this very second, and one removed again
    // before the pause. Only the first may reach the phone, since a reminder must lie strictly in
    // the future to be sent.
    M::ScheduleLocalNotificationWithUtcTimestamp("later", "soon", now + 60, NotificationGroup::All);
    M::ScheduleLocalNotificationWithUtcTimestamp("now", "this second", now, NotificationGroup::All);
    M::ScheduleLocalNotificationWithUtcTimestamp("gone", "x", now + 5, NotificationGroup::All);
    M::RemoveNotification("gone");
    // Removing a title that was never scheduled must be harmless.
    M::RemoveNotification("never there");

    host().Pause();
    ASSERT_EQ(phone().pending().size(), 1u);
    const PhoneNotification& sent = phone().pending()[0];
    EXPECT_EQ(sent.title, "later");
    EXPECT_EQ(sent.text, "soon");
    EXPECT_EQ(sent.channelId, "channel_id");
    EXPECT_EQ(sent.smallIcon, "small_icon");
    EXPECT_EQ(sent.largeIcon, "large_icon");
    EXPECT_EQ(TimerUtility::ConvertToTimestamp(sent.fireTime), now + 60);
    // The one due this very second is dropped from the table; the handed-over one stays.
    EXPECT_EQ(manager.ScheduledNotifications.count("now"), 0u);
    EXPECT_EQ(manager.ScheduledNotifications.count("later"), 1u);

    // Coming back cancels everything on the phone, shown or pending; the table is kept.
    host().RunFor(120);
    // 120 seconds have passed, so the reminder set for 60 is overdue, yet it stays in the table
    // because only a pause prunes it.
    host().Resume();
    EXPECT_TRUE(phone().pending().empty());
    EXPECT_EQ(manager.ScheduledNotifications.count("later"), 1u);
    // Its time is past by the next pause.
    host().Pause();
    EXPECT_TRUE(phone().pending().empty());
    EXPECT_TRUE(manager.ScheduledNotifications.empty());
}

TEST_F(LocalNotificationsTest, EachPauseMovesTheOneReminderToTwoDaysAfterIt) {
    LoadShell();
    CreateManager();
    // RuntimeValues supplies the reminder here; the test itself schedules none.
    loop().CreateObject("RuntimeValues").AddComponent<RuntimeValues>();
    host().RunFrames(2);

    host().Pause();
    const std::int64_t firstPause = TimerUtility::CurrentTs();
    ASSERT_EQ(phone().pending().size(), 1u);
    host().Resume();
    host().RunFor(3600);
    host().Pause();
    const std::int64_t secondPause = TimerUtility::CurrentTs();
    // The resume cancelled the first reminder, so only the one from the second pause is pending.
    ASSERT_EQ(phone().pending().size(), 1u);
    const PhoneNotification& reminder = phone().pending()[0];
    EXPECT_EQ(reminder.title, "Win real money!");
    EXPECT_EQ(reminder.text, "Spin the wheel and win big prizes!");
    // Two days are 172800 seconds, counted from the second pause. With the hour in between, that
    // is at least 176400 seconds after the first one, so a reminder left over from the first pause
    // would fail here.
    EXPECT_EQ(TimerUtility::ConvertToTimestamp(reminder.fireTime), secondPause + 2 * 86400);
    EXPECT_GE(secondPause - firstPause, 3600);
    // Both pauses used the same title, so the second replaced the first entry in the table.
    EXPECT_EQ(LocalNotificationsManager::instance()->ScheduledNotifications.size(), 1u);
}

}  // namespace
}  // namespace pw
