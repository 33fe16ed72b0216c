/*
 * Tests the host's scene graph through a fixture that supplies the frame loop and runs frames on
 * demand. The cases build objects and components, drive them with activity changes, pointer events
 * or elapsed time, and compare what the components recorded. Many effects appear only once a frame
 * has run, so where RunFrames or RunFor stands between two checks is part of what is tested.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/screen_space.h"
#include "host/tween.h"
#include "host/widgets.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

using testing::HostFixture;

// Records its hooks into a shared log.
class Hooks : public Component {
  public:
    // While this is null, Note drops the hook, so hooks that run before a test sets the log leave
    // no trace.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override {
        // Only the first update is logged, which keeps the expected log the same however many
        // frames run. The counter still rises on each call.
        if (updates++ < 1) {
            Note("Update");
        }
    }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Note(const char* hook) {
        if (log != nullptr) {
            log->push_back(tag + "." + hook);
        }
    }
    int updates = 0;
};

// Overrides no Update, so adding it must not make the loop count per-frame work.
class Quiet : public Component {};

class SceneGraphTest : public HostFixture {
  protected:
    std::vector<std::string> log;
};

TEST_F(SceneGraphTest, HooksRunInEngineOrder) {
    auto& obj = loop().CreateObject("o");
    // Switched off before the component is added, so that log and tag are set by the time Awake
    // runs.
    obj.SetActive(false);
    auto& h = obj.AddComponent<Hooks>();
    h.log = &log;
    h.tag = "h";
    EXPECT_TRUE(log.empty());  // an inactive object wakes nothing
    obj.SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"h.Awake", "h.OnEnable"}));
    host().RunFrames(2);
    // Switching off and on again repeats OnDisable and OnEnable, but the expected log has no
    // second Awake or Start.
    obj.SetActive(false);
    obj.SetActive(true);
    // Disabling the component already brings its OnDisable, so the Destroy that follows adds only
    // OnDestroy.
    h.SetEnabled(false);
    obj.Destroy();
    EXPECT_EQ(
        log, (std::vector<std::string>{"h.Awake", "h.OnEnable", "h.Start", "h.Update",
                                       "h.OnDisable", "h.OnEnable", "h.OnDisable", "h.OnDestroy"}));
    EXPECT_EQ(h.updates, 2);
    host().RunFrames(1);  // released at the end of the frame without touching the hooks again
}

TEST_F(SceneGraphTest, OnlyComponentsWithUpdateAreStepped) {
    auto& obj = loop().CreateObject("o");
    obj.AddComponent<Quiet>();
    host().RunFrames(1);
    // A frame has run with Quiet in place, so the loop has had its chance to register it for
    // updates.
    EXPECT_FALSE(loop().HasPerFrameWork());
    auto& h = obj.AddComponent<Hooks>();
    h.log = &log;
    h.tag = "h";
    EXPECT_TRUE(loop().HasPerFrameWork());
    host().RunFrames(1);
    h.SetUpdateEnabled(false);
    EXPECT_FALSE(loop().HasPerFrameWork());
    const int before = h.updates;
    // Ten seconds pass with the object and its component still active; only the update switch
    // holds the calls back.
    host().RunFor(10);
    EXPECT_EQ(h.updates, before);
    h.SetUpdateEnabled(true);
    host().RunFrames(1);
    EXPECT_EQ(h.updates, before + 1);
}

TEST_F(SceneGraphTest, HierarchyActivityAndDrawingOrder) {
    auto& root = loop().CreateObject("Canvas");
    auto& a = loop().CreateObject("A", &root);
    auto& b = loop().CreateObject("B", &root);
    auto& c = loop().CreateObject("C", &a);
    // The loop is given the path from the root, while root.Find below reaches a grandchild by its
    // bare name.
    EXPECT_EQ(loop().Find("Canvas/A/C"), &c);
    EXPECT_EQ(root.Find("C"), &c);
    EXPECT_EQ(c.Path(), "Canvas/A/C");
    root.SetActive(false);
    EXPECT_FALSE(c.activeInHierarchy());
    // An object keeps its own flag when an ancestor is switched off, so it comes back by itself
    // once the ancestor does.
    EXPECT_TRUE(c.activeSelf());
    root.SetActive(true);
    EXPECT_TRUE(c.activeInHierarchy());
    EXPECT_EQ(a.GetSiblingIndex(), 0);
    // The children go from A, B to B, A, so B takes index 0 and A index 1.
    a.SetAsLastSibling();
    EXPECT_EQ(root.GetChild(0), &b);
    EXPECT_EQ(a.GetSiblingIndex(), 1);
    // From here C hangs under B. That is why switching off B makes C inactive, and why root under
    // C would close a loop.
    c.SetParent(&b);
    EXPECT_EQ(b.childCount(), 1u);
    EXPECT_EQ(a.childCount(), 0u);
    b.SetActive(false);
    EXPECT_FALSE(c.activeInHierarchy());
    root.SetParent(&c);  // a cycle is refused
    EXPECT_EQ(root.parent(), nullptr);
    // No frame runs before the checks: a destroyed object leaves the lookup and its parent's
    // children at once, and B alone remains.
    a.Destroy();
    EXPECT_EQ(loop().Find("Canvas/A"), nullptr);
    EXPECT_EQ(root.childCount(), 1u);
}

TEST_F(SceneGraphTest, DestroyedComponentsAndObjectsDoNotDangle) {
    auto& obj = loop().CreateObject("o");
    auto& label = obj.AddComponent<Label>();
    ComponentRef<Label> ref(&label);
    EXPECT_EQ(ref.get(), &label);
    // The reference must read null right away, and still do so after the frame in which the
    // component may be released.
    obj.DestroyComponent(label);
    EXPECT_EQ(ref.get(), nullptr);
    host().RunFrames(1);
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(obj.GetComponent<Label>(), nullptr);
    // A second component of the same type can follow the destroyed one. This time the whole object
    // goes, and the reference must notice that too.
    auto& other = obj.AddComponent<Label>();
    ComponentRef<Label> second(&other);
    obj.Destroy();
    host().RunFrames(1);
    EXPECT_EQ(second.get(), nullptr);
}

TEST_F(SceneGraphTest, APressReleasedOverItsButtonClicksOnceWithoutASecondPress) {
    auto& obj = loop().CreateObject("Spin");
    auto& button = obj.AddComponent<Button>();
    // Hides the fixture's log. One letter per event lets a single comparison check both the counts
    // and the order.
    std::string log;
    button.onClick.AddListener([&] { log += 'c'; });
    button.onPointerDown.AddListener([&] { log += 'd'; });
    button.onPointerUp.AddListener([&] { log += 'u'; });
    const Vec2 on = ScreenPosition(obj);
    loop().QueuePointer(on, FrameLoop::PointerEvent::Down);
    // Holding for three frames must not repeat the press, so the log has one d, and the u of the
    // release comes before the c of the click.
    host().RunFrames(3);
    loop().QueuePointer(on, FrameLoop::PointerEvent::Release);
    host().RunFrames(1);
    EXPECT_EQ(log, "duc");
    loop().QueuePointer(on, FrameLoop::PointerEvent::Down);
    host().RunFrames(1);
    // The button that took the press still hears the release, so d and u are added, but no c.
    loop().QueuePointer(Vec2{5, 5}, FrameLoop::PointerEvent::Release);  // let go elsewhere
    host().RunFrames(1);
    EXPECT_EQ(log, "ducdu");
    loop().QueuePointer(on, FrameLoop::PointerEvent::Release);  // no press: nothing
    host().RunFrames(1);
    EXPECT_EQ(log, "ducdu");
}

TEST_F(SceneGraphTest, ButtonsHearPointersOnlyWhenTheyCan) {
    auto& obj = loop().CreateObject("Spin");
    auto& button = obj.AddComponent<Button>();
    int clicks = 0, downs = 0, ups = 0;
    button.onClick.AddListener([&] { ++clicks; });
    button.onPointerDown.AddListener([&] { ++downs; });
    button.onPointerUp.AddListener([&] { ++ups; });
    host().Click(obj);
    host().RunFrames(1);
    EXPECT_EQ(clicks, 1);
    // The click is now ignored altogether: neither downs nor ups may rise, which the totals at the
    // end confirm.
    button.interactable = false;
    host().Click(obj);
    host().RunFrames(1);
    EXPECT_EQ(clicks, 1);
    button.interactable = true;
    // Interactable again but inactive, so this click must not arrive either.
    obj.SetActive(false);
    host().Click(obj);
    host().RunFrames(1);
    EXPECT_EQ(clicks, 1);
    obj.SetActive(true);
    host().PointerDown(obj);
    host().RunFrames(1);
    button.interactable = false;  // locked while held: the release still arrives
    host().PointerUp(obj);
    host().RunFrames(1);
    // One press from the first click and one from the held press make two. The two releases match
    // them, so no press is left without its end.
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(ups, 2);
    button.onClick.RemoveAllListeners();
    EXPECT_EQ(button.onClick.listenerCount(), 0u);
}

TEST_F(SceneGraphTest, RemovingOneListenerKeepsTheOthersInOrder) {
    Listeners listeners;
    std::vector<int> calls;
    const auto first = listeners.AddListener([&] { calls.push_back(1); });
    const auto second = listeners.AddListener([&] { calls.push_back(2); });
    listeners.AddListener([&] { calls.push_back(3); });
    // Listeners are removed by this id, so two of them must not share one.
    EXPECT_NE(first, second);
    listeners.RemoveListener(second);
    listeners.RemoveListener(second);  // already gone
    listeners.Invoke();
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    // An id is never reused, so a stale one cannot remove a newer listener.
    const auto fourth = listeners.AddListener([&] { calls.push_back(4); });
    EXPECT_NE(fourth, second);
    listeners.RemoveListener(second);
    // The first, third and fourth listeners remain; the stale id removed none of them.
    EXPECT_EQ(listeners.listenerCount(), 3u);
}

TEST_F(SceneGraphTest, TextInputKeepsToItsRules) {
    auto& input = loop().CreateObject("Age").AddComponent<TextInput>();
    input.digitsOnly = true;
    input.characterLimit = 3;
    std::vector<std::string> ended;
    input.onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
    input.Focus();
    // Letters and signs are dropped before the limit counts: 1, 2 and 3 fill it and the 4 is
    // refused. Cutting to three characters first would have left only 12.
    input.Type("1a2-34");
    EXPECT_EQ(input.text, "123");
    // Ending the edit gives up the focus and passes the final text to the listeners, once.
    input.EndEdit();
    EXPECT_FALSE(input.focused);
    EXPECT_EQ(ended, std::vector<std::string>{"123"});
}

TEST_F(SceneGraphTest, AudioPlayersStopAfterTheirClipAndAreRecorded) {
    host().SetClipLength("Ding", 0.5);
    auto& player = loop().CreateObject("sfx").AddComponent<AudioPlayer>();
    player.clip = "Ding";
    player.pitch = 2;
    player.volume = 0.7f;
    player.Play();
    EXPECT_TRUE(player.isPlaying());
    host().RunFor(0.3);  // half a second at double pitch lasts a quarter
    EXPECT_FALSE(player.isPlaying());
    // The same clip would end after 0.25 seconds, so still playing after five shows that it loops
    // until Stop.
    player.looping = true;
    player.Play();
    host().RunFor(5);
    EXPECT_TRUE(player.isPlaying());
    player.Stop();
    EXPECT_FALSE(player.isPlaying());
    // One entry for each Play, none for Stop. The assertion ends the test here if the count is
    // wrong, since the lines below index into the list.
    ASSERT_EQ(host().playedSounds().size(), 2u);
    EXPECT_EQ(host().playedSounds()[0].clip, "Ding");
    EXPECT_FLOAT_EQ(host().playedSounds()[0].pitch, 2);
    EXPECT_FLOAT_EQ(host().playedSounds()[0].volume, 0.7f);
    EXPECT_TRUE(host().playedSounds()[1].loop);
}

// A bare owner for the tween routines. It sits on another object than the panel, so destroying the
// panel does not switch off the owner.
class Animator : public Component {};

TEST_F(SceneGraphTest, TweensReachTheirTargetAndEndWithIt) {
    auto& owner = loop().CreateObject("owner").AddComponent<Animator>();
    auto& panel = loop().CreateObject("panel");
    auto& image = panel.AddComponent<Image>();
    loop().CreateObject("text", &panel).AddComponent<Label>();
    // The tweens get weak pointers, so a running one does not keep its target alive.
    owner.StartRoutine(Tween::Fade(panel.weak_from_this(), 1, 0, 0.3f));
    owner.StartRoutine(Tween::Scale(panel.weak_from_this(), {0, 0, 1}, {1, 1, 1}, 0.3f,
                                    EasingCurve(&EasingCurve::BackOut)));
    owner.StartRoutine(Tween::Fill(panel.weak_from_this(), 0, 0.75f, 0.3f));
    host().RunFor(0.15);
    // Half of the 0.3 seconds have passed. The wide bounds ask only that the fade is under way,
    // not for an exact value.
    EXPECT_GT(image.color.a, 0.2f);
    EXPECT_LT(image.color.a, 0.8f);
    host().RunFor(0.3);
    EXPECT_FLOAT_EQ(image.color.a, 0);
    // The label sits on a child object, so the fade has to reach below the panel itself.
    EXPECT_FLOAT_EQ(panel.GetComponentInChildren<Label>()->color.a, 0);
    // BackOut overshoots on its way, yet the scale must settle on exactly its target.
    EXPECT_FLOAT_EQ(panel.rect().localScale.x, 1);
    EXPECT_FLOAT_EQ(image.fillAmount, 0.75f);
    EXPECT_EQ(owner.RunningRoutines(), 0u);
    owner.StartRoutine(Tween::Move(panel.weak_from_this(), {0, 0}, {100, 0}, 1));
    host().RunFor(0.2);
    // The panel goes 0.2 seconds into a move of one second, so the routine has to end with its
    // target gone while its owner lives on.
    panel.Destroy();
    host().RunFor(1);
    EXPECT_EQ(owner.RunningRoutines(), 0u);
}

TEST(EasingCurves, StartAtZeroEndAtOneAndClampTheirInput) {
    // Pulse is left out because it returns to 0 at the end; it has its own checks below.
    const EasingCurve::Fn curves[] = {&EasingCurve::Linear,     &EasingCurve::QuadIn,
                                      &EasingCurve::QuadOut,    &EasingCurve::CubicIn,
                                      &EasingCurve::CubicOut,   &EasingCurve::SmoothStep,
                                      &EasingCurve::BackOut,    &EasingCurve::SoftBackOut,
                                      &EasingCurve::ElasticOut, &EasingCurve::BackIn};
    for (auto fn : curves) {
        const EasingCurve c(fn);
        EXPECT_NEAR(c.Evaluate(0), 0, 1e-5);
        EXPECT_NEAR(c.Evaluate(1), 1, 1e-5);
        // Inputs outside 0..1 give exactly the value at the nearer end, so a tween that runs past
        // its time stays on its target.
        EXPECT_EQ(c.Evaluate(-3), c.Evaluate(0));
        EXPECT_EQ(c.Evaluate(7), c.Evaluate(1));
    }
    // Only the input is clamped. The output may pass 1, which gives this curve its overshoot.
    EXPECT_GT(EasingCurve(&EasingCurve::BackOut).Evaluate(0.7f), 1.0f);
    EXPECT_NEAR(EasingCurve(&EasingCurve::Pulse).Evaluate(0.5f), 1, 1e-6);
    EXPECT_NEAR(EasingCurve(&EasingCurve::Pulse).Evaluate(1), 0, 1e-6);
}

}  // namespace
}  // namespace pw
