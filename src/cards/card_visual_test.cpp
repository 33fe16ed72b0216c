/*
 * Checks how looks are drawn and worn. The first tests call the holder directly and track which
 * index comes back; the dressing tests build a small card by hand, let its handler run and compare
 * the sprites with the look; the last one inspects a card from the stack. The tests bring the
 * holder into a known state by replacing a tier's looks in its public map and by resetting its
 * list of recent indices.
 */
#include "cards/card_visual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "cards/card_visual_holder.h"
#include "cards/scratch_fixture.h"
#include "host/log.h"

namespace pw {
namespace {

using testing::ScratchFixture;

class CardVisualTest : public ScratchFixture {
  protected:
    void SetUp() override {
        ScratchFixture::SetUp();
        StartScratching();
        holder_ = CardVisualHolder::instance();
        ASSERT_NE(holder_, nullptr);
        // Cards dressed during the start may already have pushed indices, which would block draws
        // in the tests.
        holder_->lastIndices.clear();
    }
    // Builds a look whose picture names carry both the look's name and the field, so a sprite put
    // in the wrong slot shows up as a different string.
    static CardVisual Look(const std::string& name, bool longIcon = false) {
        CardVisual v;
        v.background = name + "_background";
        v.winningBack = name + "_winning_back";
        v.winningFront = name + "_winning_front";
        v.yourNumbersBack = name + "_numbers_back";
        v.yourNumbersFront = name + "_numbers_front";
        v.icons = {name + "_icon_a", name + "_icon_b"};
        v.winningIcons = {name + "_winning_icon"};
        v.multipliers = {name + "_x2", name + "_x5"};
        v.isLongIcon = longIcon;
        return v;
    }
    void SetLooks(std::int32_t tier, std::vector<CardVisual> looks) {
        // Writes to the map the holder draws from; visualsPerTier is read just once, in OnCreated,
        // and would have no effect by now.
        holder_->visualsPerTierDict[tier] = std::move(looks);
    }
    int IndexOf(std::int32_t tier, const CardVisual& look) {
        const auto& looks = holder_->visualsPerTierDict[tier];
        for (std::size_t i = 0; i < looks.size(); ++i) {
            // Compares addresses, since GetRandomVisual returns a reference into this same vector;
            // a copied look would give -1.
            if (&looks[i] == &look) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    // A card with one picture of each kind, dressed when it starts.
    HostObject& DressedCard(const std::vector<VisualCardElementType>& kinds) {
        HostObject& card = loop().CreateObject("Card", loop().Find("Canvas"));
        // The card stays inactive while it is put together, so the handler starts with the
        // elements already in place.
        card.SetActive(false);
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            HostObject& o = loop().CreateObject("Element" + std::to_string(i), &card);
            // A sprite that still reads "printed" afterwards shows that the element was not given
            // a new one.
            o.AddComponent<Image>().sprite = "printed";
            o.AddComponent<VisualCardElement>().type = kinds[i];
        }
        card.AddComponent<CardVisualHandler>();
        card.SetActive(true);
        host().RunFrames(2);
        return card;
    }
    static Image& PictureOf(HostObject& card, std::size_t i) {
        return *card.Find("Element" + std::to_string(i))->GetComponent<Image>();
    }

    CardVisualHolder* holder_ = nullptr;
};

struct RepeatCase {
    int looks;
    std::size_t recent;  // how many of the last looks never come again
};

// Over many cards a look never comes back while it is among the last count / 2 shown, and
// every look of the tier still shows.
TEST_F(CardVisualTest, ALookDoesNotRepeatWhileItIsAmongTheRecentOnes) {
    // The recent count is looks / 2 rounded down: 7 / 2 gives 3, and a single look gives 0, so it
    // may repeat at once.
    for (const RepeatCase c :
         {RepeatCase{1, 0}, RepeatCase{2, 1}, RepeatCase{6, 3}, RepeatCase{7, 3}}) {
        SCOPED_TRACE(c.looks);
        std::vector<CardVisual> looks;
        for (int i = 0; i < c.looks; ++i) {
            looks.push_back(Look("look" + std::to_string(i)));
        }
        SetLooks(0, looks);
        holder_->lastIndices.clear();
        std::vector<int> shown;
        // At most half of the indices are recent, so 20 failed draws in a row have a chance of
        // about one in a million per card.
        for (int n = 0; n < 300; ++n) {
            shown.push_back(IndexOf(0, holder_->GetRandomVisual(0)));
            EXPECT_LE(holder_->lastIndices.size(), c.recent);
        }
        for (std::size_t n = 1; n < shown.size(); ++n) {
            for (std::size_t back = 1; back <= c.recent && back <= n; ++back) {
                EXPECT_NE(shown[n], shown[n - back]) << "card " << n;
            }
        }
        EXPECT_EQ(std::set<int>(shown.begin(), shown.end()).size(),
                  static_cast<std::size_t>(c.looks));
    }
}

TEST_F(CardVisualTest, TheRecentLooksAreSharedByAllTiersAndTheDrawsAreBounded) {
    SetLooks(0, {Look("a0"), Look("a1"), Look("a2"), Look("a3")});
    SetLooks(1, {Look("b0"), Look("b1"), Look("b2"), Look("b3")});
    const int first = IndexOf(0, holder_->GetRandomVisual(0));
    // Tier 1 avoids the index tier 0 showed last.
    for (int n = 0; n < 20; ++n) {
        // The list is set back to the one index in each turn, so later draws of tier 1 do not add
        // to what is avoided.
        holder_->lastIndices = {first};
        EXPECT_NE(IndexOf(1, holder_->GetRandomVisual(1)), first);
    }
    // Every index recent: the twentieth draw is taken anyway, and the list stays bounded.
    holder_->lastIndices = {0, 1, 2, 3};
    // All 20 draws fail here; the push makes five entries, which is over 4 / 2, so one is dropped
    // and four remain with the new index last.
    const int taken = IndexOf(0, holder_->GetRandomVisual(0));
    EXPECT_GE(taken, 0);
    EXPECT_EQ(holder_->lastIndices.back(), taken);
    EXPECT_THROW(holder_->GetRandomVisual(42), std::out_of_range);
}

struct DressCase {
    std::string name;
    bool longIcon;
};

class CardDressTest : public CardVisualTest, public ::testing::WithParamInterface<DressCase> {};

TEST_P(CardDressTest, EveryPictureTakesItsPartOfTheLook) {
    const bool longIcon = GetParam().longIcon;
    const CardVisual look = Look("gold", longIcon);
    // With a single look in the tier the expected names are known in advance, though icon and
    // multiplier are still drawn from two.
    SetLooks(0, {look});
    using T = VisualCardElementType;
    HostObject& card =
        DressedCard({T::Background, T::Icon, T::Multiplier, T::ScratchFront, T::ScratchBack,
                     T::WinningIcon, T::WinFront, T::WinBack, T::LuckyIcon, T::LongWinningIcon});
    const auto sprite = [&](std::size_t i) { return PictureOf(card, i).sprite; };
    EXPECT_EQ(sprite(0), look.background);
    EXPECT_NE(std::find(look.icons.begin(), look.icons.end(), sprite(1)), look.icons.end());
    EXPECT_NE(std::find(look.multipliers.begin(), look.multipliers.end(), sprite(2)),
              look.multipliers.end());
    EXPECT_EQ(sprite(3), look.yourNumbersFront);
    EXPECT_EQ(sprite(4), look.yourNumbersBack);
    EXPECT_EQ(sprite(6), look.winningFront);
    EXPECT_EQ(sprite(7), look.winningBack);
    EXPECT_EQ(sprite(8), "printed");  // the lucky icon keeps its own picture
    // One of the two winning-icon slots shows the icon, the other turns clear.
    const std::size_t shows = longIcon ? 9 : 5, clear = longIcon ? 5 : 9;
    // 5 and 9 are the places of WinningIcon and LongWinningIcon in the list of kinds above.
    EXPECT_EQ(sprite(shows), look.winningIcons[0]);
    EXPECT_EQ(PictureOf(card, shows).color.a, 1);
    EXPECT_EQ(sprite(clear), "printed");
    EXPECT_EQ(PictureOf(card, clear).color, (Color{1, 1, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Slots, CardDressTest,
                         ::testing::Values(DressCase{"NarrowWinningIcon", false},
                                           DressCase{"WideWinningIcon", true}),
                         [](const auto& info) { return info.param.name; });

// A look without icons is a broken asset: the pictures before the icon are dressed, the rest
// keep what they had, and the card goes on.
TEST_F(CardVisualTest, ABrokenLookLeavesThePicturesItDidNotReach) {
    CardVisual broken = Look("broken");
    broken.icons.clear();
    SetLooks(0, {broken});
    Log::Clear();
    using T = VisualCardElementType;
    // The order of the kinds matters: Icon throws, so WinFront after it is not reached.
    HostObject& card = DressedCard({T::Background, T::Icon, T::WinFront});
    EXPECT_EQ(PictureOf(card, 0).sprite, broken.background);
    EXPECT_EQ(PictureOf(card, 1).sprite, "printed");
    EXPECT_EQ(PictureOf(card, 2).sprite, "printed");
    EXPECT_TRUE(std::any_of(Log::Entries().begin(), Log::Entries().end(), [](const auto& e) {
        return e.text.find("Card look") != std::string::npos;
    }));

    // An empty tier makes GetRandomVisual throw before an element is touched.
    SetLooks(0, {});
    HostObject& another = DressedCard({T::Background});
    EXPECT_EQ(PictureOf(another, 0).sprite, "printed");
}

// A scratchable card of the stack wears one look of its tier throughout, surfaces included.
TEST_F(CardVisualTest, AScratchableCardWearsOneLookOfItsTier) {
    BasicScratchCard& card = ScratchableTopCard();
    const std::string face = card.gameObject().GetComponent<Image>()->sprite;
    ASSERT_EQ(face.rfind("card_face_t0_", 0), 0u) << face;
    // From "card_face_t0_3" this keeps "_t0_3", the ending that the other pictures of the same
    // look share.
    const std::string at = face.substr(std::string("card_face").size());
    EXPECT_EQ(AreaOf(card, "OwnRow0").surfaceImage->sprite, "numbers_front" + at);
    EXPECT_EQ(AreaOf(card, "WinningArea").surfaceImage->sprite, "winning_front" + at);
    // The surface shows the look's picture once the card is unlocked.
    EXPECT_EQ(SurfaceOf(AreaOf(card, "OwnRow1")).SurfaceSprite, "numbers_front" + at);
    EXPECT_EQ(card.gameObject().Find("Numbers/YourNumbersBack")->GetComponent<Image>()->sprite,
              "numbers_back" + at);
}

}  // namespace
}  // namespace pw
