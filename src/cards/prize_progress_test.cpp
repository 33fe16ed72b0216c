/*
 * Checks the bonus meter on a real payouts screen with a fake ad service. The fixture builds the
 * screen and keeps each ad's completion callback, and the test decides when an ad counts as
 * watched. One test then walks the meter from the bottom to the top and one step beyond.
 */
#include "cards/prize_progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cards/cards_fixture.h"
#include "persistence/inventory_manager.h"
#include "testing/service_fakes.h"

namespace pw {
namespace {

class PrizeProgressTest : public testing::CardsFixture {
  protected:
    void SetUp() override {
        CardsFixture::SetUp();
        // The fake never finishes an ad by itself, which lets the test look at the meter between
        // start and completion.
        ads.watch = [this](const std::string& placement, std::function<void()> completed,
                           std::function<void()>) {
            placements.push_back(placement);
            completedAds.push_back(std::move(completed));
        };
        StartCards();
        HostObject& window = loop().CreateObject("PayoutsWindow", factory_->gameObject().parent());
        meter = BuildPayoutsScreen(loop(), window).meter;
        // The labels are filled by a routine that waits first, so frames must pass before they are
        // read.
        host().RunFrames(3);
    }
    float ExplosionAlpha(std::size_t i) {
        return meter->positions[i].explosion.lock()->GetComponent<Image>()->color.a;
    }

    testing::FakeAds ads;
    PrizeProgress* meter = nullptr;
    std::vector<std::string> placements;
    std::vector<std::function<void()>> completedAds;
};

TEST_F(PrizeProgressTest, EachWatchedAdMovesTheMeterOneStepUntilTheTop) {
    std::vector<std::string> percents;
    for (const auto& position : meter->positions) {
        percents.push_back(position.percentText->text);
    }
    EXPECT_EQ(percents, (std::vector<std::string>{"0%", "+5%", "+10%", "+15%"}));
    EXPECT_EQ(meter->buttonText->text, "Watch 1/3 <sprite index=2>");
    EXPECT_FLOAT_EQ(ExplosionAlpha(0), 0);

    meter->WatchAd();
    EXPECT_EQ(placements, (std::vector<std::string>{"bonus_progress"}));
    EXPECT_EQ(meter->currentIndex, 0);  // nothing until the ad was watched to its end
    completedAds.back()();
    // Half a second outlasts the 0.4 second fade-in, so the alpha has reached 1.
    host().RunFor(0.5);
    EXPECT_EQ(meter->currentIndex, 1);
    EXPECT_FLOAT_EQ(ExplosionAlpha(1), 1);
    EXPECT_EQ(meter->buttonText->text, "Watch 2/3 <sprite index=2>");

    meter->StepUp();
    meter->StepUp();
    EXPECT_EQ(meter->currentIndex, 3);
    EXPECT_EQ(meter->buttonText->text, "Come back soon!");
    EXPECT_FALSE(meter->watchButton->interactable);
    // A step at the top must leave the index at 3.
    meter->StepUp();
    EXPECT_EQ(meter->currentIndex, 3);
    // The meter pays nothing.
    EXPECT_EQ(InventoryManager::instance()->GetCount(Currency::Coin), 0);
}

}  // namespace
}  // namespace pw
