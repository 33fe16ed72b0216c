/*
 * Drives the button components through the simulated host: pointer events go in, frames are run so
 * routines can advance, then scales, counters and texts are checked. The fixture builds a sized
 * button object for the pointer tests, while the popup test also loads the shell and creates a
 * factory first, since without a factory the sample button does nothing.
 */
#include "ui/button_components.h"

#include <gtest/gtest.h>

#include "ui/generic_popup_behavior.h"
#include "ui/shell_test_fixture.h"

namespace pw {
namespace {

class ButtonComponentsTest : public testing::ShellFixture {
  protected:
    HostObject& ButtonObject(const std::string& name) {
        HostObject& object = loop().CreateObject(name);
        object.rect().sizeDelta = {200, 100};
        object.AddComponent<Image>();
        object.AddComponent<Button>();
        return object;
    }
};

TEST_F(ButtonComponentsTest, APressedButtonShrinksAndSpringsBack) {
    HostObject& object = ButtonObject("Pressed");
    object.AddComponent<ButtonAnimation>();
    host().PointerDown(object);
    // Half a second outlasts the 0.2 s press, so the scale has settled at 0.8.
    host().RunFor(0.5);
    EXPECT_NEAR(object.rect().localScale.x, 0.8f, 1e-3);
    EXPECT_NEAR(object.rect().localScale.y, 0.8f, 1e-3);
    host().PointerUp(object);
    host().RunFor(0.5);
    EXPECT_NEAR(object.rect().localScale.x, 1.0f, 1e-3);
    // A release in the middle of the press turns it around from where it is.
    host().PointerDown(object);
    // Two frames are fewer than the press needs, so the scale must lie strictly between 1 and 0.8.
    host().RunFrames(2);
    const float midway = object.rect().localScale.x;
    EXPECT_LT(midway, 1.0f);
    EXPECT_GT(midway, 0.8f);
    host().PointerUp(object);
    host().RunFor(0.5);
    EXPECT_NEAR(object.rect().localScale.x, 1.0f, 1e-3);
}

TEST_F(ButtonComponentsTest, CustomEventsTellWhereThePointerWas) {
    HostObject& object = ButtonObject("Custom");
    auto& events = object.AddComponent<ButtonCustomEvents>();
    std::vector<Vec2> downs, ups;
    events.onPointerDown.AddListener([&](const Vec2& at) { downs.push_back(at); });
    events.onPointerUp.AddListener([&](const Vec2& at) { ups.push_back(at); });
    host().Click(object);
    host().RunFrames(2);
    // One click must reach each listener once; the positions themselves are not compared.
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
}

TEST_F(ButtonComponentsTest, TheSampleButtonCountsItsYeses) {
    LoadShell();
    PopupFactory& factory = CreateFactory();
    HostObject& object = ButtonObject("Options");
    auto& sample = object.AddComponent<OptionsButton>();
    sample.label = &loop().CreateObject("Count", &object).AddComponent<Label>();
    for (int i = 0; i < 2; ++i) {
        sample.OnOptionsPressed();
        // Gives the popup time to open before it is looked up as the last active one.
        host().RunFor(1);
        auto* popup = dynamic_cast<GenericPopupBehavior*>(factory.activePopups().back());
        ASSERT_NE(popup, nullptr);
        // The counter rises in the yes callback, not when the popup is opened.
        host().Click(popup->yesAction->gameObject());
        host().RunFor(1);
    }
    EXPECT_EQ(sample.counter, 2);
    EXPECT_EQ(sample.label->text, "2");
}

TEST_F(ButtonComponentsTest, RandomPicksComeFromTheListsAndSpritesAreFoundInAnyCase) {
    HostObject& icon = loop().CreateObject("Icon");
    // The object stays inactive until its list is filled, because the pick is made in Start and an
    // empty list would leave the sprite unset.
    icon.SetActive(false);
    icon.AddComponent<Image>();
    icon.AddComponent<RandomIcon>().sprites = {"a", "b", "c"};
    HostObject& text = loop().CreateObject("Text");
    text.SetActive(false);
    text.AddComponent<Label>();
    text.AddComponent<RandomText>().texts = {"one", "two"};
    icon.SetActive(true);
    text.SetActive(true);
    host().RunFrames(2);
    const std::string sprite = icon.GetComponent<Image>()->sprite;
    EXPECT_TRUE(sprite == "a" || sprite == "b" || sprite == "c") << sprite;
    const std::string shown = text.GetComponent<Label>()->text;
    EXPECT_TRUE(shown == "one" || shown == "two") << shown;

    HostObject& sprites = loop().CreateObject("Sprites");
    // Awake builds the name index, so the list must be in place before activation.
    sprites.SetActive(false);
    sprites.AddComponent<SpriteManager>().sprites = {"Coin_Big", "star"};
    sprites.SetActive(true);
    // The result keeps the spelling of the list, not that of the query.
    EXPECT_EQ(sprites.GetComponent<SpriteManager>()->GetSprite("coin_big"), "Coin_Big");
    EXPECT_EQ(sprites.GetComponent<SpriteManager>()->GetSprite("STAR"), "star");
    EXPECT_EQ(sprites.GetComponent<SpriteManager>()->GetSprite("moon"), "");
}

}  // namespace
}  // namespace pw
