#include "ui/alpha_hit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/screen_space.h"
#include "host/widgets.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

// A round button drawn over a square one: the round one's rectangle overlaps the square one's,
// and its picture is a disc whose rim fades out.
class AlphaHitTest : public testing::HostFixture {
  protected:
    void SetUp() override {
        HostFixture::SetUp();
        Picture disc{20, 20, std::vector<std::uint8_t>(400, 0)};
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                const float dx = static_cast<float>(x) - 9.5f, dy = static_cast<float>(y) - 9.5f;
                const float r2 = dx * dx + dy * dy;
                // Opaque inside, a rim just under the threshold, clear corners.
                disc.alpha[static_cast<std::size_t>(y * 20 + x)] = r2 <= 64    ? 255
                                                                   : r2 <= 100 ? 20
                                                                               : 0;
            }
        }
        host().SetPicture("round_button", disc);
        screen_ = &loop().CreateObject("Screen");
        screen_->rect().sizeDelta = loop().screenSize();
        Add("Square", "square_button", {-100, 0});
        round_ = &Add("Round", "round_button", {0, 0});
    }
    HostObject& Add(const std::string& name, const std::string& sprite, Vec2 at) {
        HostObject& o = loop().CreateObject(name, screen_);
        o.rect().anchoredPosition = at;
        o.rect().sizeDelta = {200, 200};
        o.AddComponent<Image>().sprite = sprite;
        o.AddComponent<Button>().onClick.AddListener([this, name] { clicks_.push_back(name); });
        return o;
    }
    // A point of the round button's rectangle, 0..1 from its lower-left corner.
    std::string TapRound(float u, float v) {
        clicks_.clear();
        const ScreenRect r = ScreenRectOf(*round_);
        host().ClickAt(r.toScreen.Apply({r.min.x + r.size.x * u, r.min.y + r.size.y * v}));
        host().RunFrames(2);
        return clicks_.empty() ? "" : clicks_.back();
    }

    HostObject* screen_ = nullptr;
    HostObject* round_ = nullptr;
    std::vector<std::string> clicks_;
};

TEST_F(AlphaHitTest, TapsOnClearPixelsMissTheButton) {
    // Without it the whole rectangle is the button.
    EXPECT_EQ(TapRound(0.05f, 0.5f), "Round");
    round_->AddComponent<AlphaHit>();
    host().RunFrames(1);
    EXPECT_EQ(TapRound(0.5f, 0.5f), "Round");
    EXPECT_EQ(TapRound(0.2f, 0.5f), "Round");    // well inside the disc
    EXPECT_EQ(TapRound(0.05f, 0.5f), "Square");  // the faint rim: through to the one below
    EXPECT_EQ(TapRound(0.95f, 0.95f), "");       // a clear corner over nothing else
}

TEST_F(AlphaHitTest, APictureWithoutKnownPixelsTakesTapsOnItsWholeRectangle) {
    round_->GetComponent<Image>()->sprite = "unknown_button";
    round_->AddComponent<AlphaHit>();
    host().RunFrames(1);
    EXPECT_EQ(TapRound(0.05f, 0.05f), "Round");
}

}  // namespace
}  // namespace pw
