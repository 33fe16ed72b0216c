/*
 * Builds a two-wheel screen from bare objects and checks where the wheels, titles, arrow and
 * backdrop colour end up after a slide. Positions are compared with the marker objects, so the
 * final checks hold whatever easing curve is used. The run times follow from the default duration
 * of 0.6: the second half begins at 0.3 s and ends at about 0.9 s.
 */
#include "wheel/spin_transition.h"

#include <gtest/gtest.h>

#include <string>

#include "core/core_fixture.h"

namespace pw {
namespace {

class SpinTransitionTest : public testing::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        HostObject& root = loop().CreateObject("TwoWheels");
        // Creates a named child at a position; wheels, titles and markers all come from here, so
        // they share one parent and their positions compare directly.
        auto at = [&](const std::string& name, Vec2 position) {
            HostObject& o = loop().CreateObject(name, &root);
            o.rect().anchoredPosition = position;
            return o.weak_from_this();
        };
        transition_ = &root.AddComponent<SpinTransition>();
        SpinTransition& t = *transition_;
        t.middlePosition = at("Middle", {0, 0});
        t.leftPosition = at("Left", {-1080, 0});
        t.rightPosition = at("Right", {1080, 0});
        t.luckySpin = at("LuckyWheel", {0, 0});
        // The starting state is the lucky wheel in the middle and the super wheel parked on the
        // right marker.
        t.superSpin = at("SuperWheel", {1080, 0});
        t.luckyTitle = at("LuckyTitle", {0, 800});
        t.superTitle = at("SuperTitle", {0, 1200});
        t.luckyPosIn = at("LuckyTitleIn", {0, 800});
        t.luckyPosOut = at("LuckyTitleOut", {0, 1200});
        t.superPosIn = at("SuperTitleIn", {0, 800});
        t.superPosOut = at("SuperTitleOut", {0, 1200});
        t.luckyArrow = at("LuckyArrow", {0, 500});
        t.superArrow = at("SuperArrow", {0, 500});
        // Matches a screen that shows the lucky wheel: the other wheel's arrow starts hidden.
        t.superArrow.lock()->rect().localScale = {0, 0, 1};
        HostObject& backdrop = loop().CreateObject("Backdrop", &root);
        backdrop_ = &backdrop.AddComponent<Image>();
        backdrop_->color = t.luckyColor;
        t.imagesToFade.emplace_back(backdrop_);
        host().RunFrames(1);
    }

    static Vec2 At(const std::weak_ptr<HostObject>& o) { return o.lock()->rect().anchoredPosition; }
    static float ScaleOf(const std::weak_ptr<HostObject>& o) {
        return o.lock()->rect().localScale.x;
    }

    static void ExpectColor(const Color& actual, const Color& expected) {
        EXPECT_NEAR(actual.r, expected.r, 1e-6f);
        EXPECT_NEAR(actual.g, expected.g, 1e-6f);
        EXPECT_NEAR(actual.b, expected.b, 1e-6f);
        EXPECT_NEAR(actual.a, expected.a, 1e-6f);
    }

    SpinTransition* transition_ = nullptr;
    Image* backdrop_ = nullptr;
};

TEST_F(SpinTransitionTest, MovingToTheSuperWheelSlidesBothWheelsAndSwapsTheTitlesAfterHalfTheTime) {
    SpinTransition& t = *transition_;
    t.MoveToSuper();
    // Before the 0.3 s mark, so the first half is moving while the incoming title and arrow still
    // wait.
    host().RunFor(0.2);
    // The arrow of the incoming wheel is hidden at first; the incoming title has not moved.
    EXPECT_FLOAT_EQ(ScaleOf(t.superArrow), 0);
    EXPECT_EQ(At(t.superTitle), (Vec2{0, 1200}));
    EXPECT_NE(At(t.luckySpin), (Vec2{0, 0}));
    // Brings the total to 1.2 s, past the end of the second half.
    host().RunFor(1.0);
    EXPECT_EQ(At(t.luckySpin), At(t.leftPosition));
    EXPECT_EQ(At(t.superSpin), At(t.middlePosition));
    EXPECT_EQ(At(t.luckyTitle), At(t.luckyPosOut));
    EXPECT_EQ(At(t.superTitle), At(t.superPosIn));
    EXPECT_FLOAT_EQ(ScaleOf(t.superArrow), 1);
    ExpectColor(backdrop_->color, t.superColor);
}

TEST_F(SpinTransitionTest, MovingBackToTheLuckyWheelIsTheMirrorImage) {
    SpinTransition& t = *transition_;
    t.MoveToSuper();
    // Lets the first slide finish, so the way back starts from settled positions.
    host().RunFor(1.5);
    t.MoveToLucky();
    host().RunFor(0.1);
    EXPECT_FLOAT_EQ(ScaleOf(t.luckyArrow), 0);
    host().RunFor(1.5);
    EXPECT_EQ(At(t.luckySpin), At(t.middlePosition));
    EXPECT_EQ(At(t.superSpin), At(t.rightPosition));
    EXPECT_EQ(At(t.superTitle), At(t.superPosOut));
    EXPECT_EQ(At(t.luckyTitle), At(t.luckyPosIn));
    EXPECT_FLOAT_EQ(ScaleOf(t.luckyArrow), 1);
    ExpectColor(backdrop_->color, t.luckyColor);
}

TEST_F(SpinTransitionTest, ASlideStartedMidWayTakesOverFromWhereThingsAre) {
    SpinTransition& t = *transition_;
    t.MoveToSuper();
    // Stops short of the 0.3 s mark, so the first slide is replaced while its wheels are moving
    // and its second half is still pending.
    host().RunFor(0.25);
    t.MoveToLucky();
    host().RunFor(1.5);
    // The end state is that of a full slide to the lucky wheel, with nothing left over from the
    // one it replaced.
    EXPECT_EQ(At(t.luckySpin), At(t.middlePosition));
    EXPECT_EQ(At(t.superSpin), At(t.rightPosition));
    ExpectColor(backdrop_->color, t.luckyColor);
}

}  // namespace
}  // namespace pw
