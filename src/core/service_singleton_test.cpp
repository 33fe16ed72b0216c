/*
 * Tests how services and persistent components live through duplicates, destruction and scene
 * loads, then the scene stack and the debug console's text limit. The two small classes at the top
 * count their OnCreated calls, which shows whether a new object was accepted or gave way. Scene
 * tests register builder functions, request a load and run one frame before looking at the result.
 */
#include "core/service_singleton.h"

#include <gtest/gtest.h>

#include "core/core_fixture.h"
#include "core/game_debug_console.h"
#include "core/runtime_scene_manager.h"

namespace pw {
namespace {

// The id is the creation count at the time, so it tells a replacement from the first instance.
class CounterService : public ServiceSingleton<CounterService> {
  public:
    static inline int created = 0;
    int id = 0;

  protected:
    void OnCreated() override { id = ++created; }
};

// The counterpart without a duplicate check: each new one counts.
class KeptThing : public PersistentBehaviour {
  public:
    static inline int created = 0;

  protected:
    void OnCreated() override { ++created; }
};

class ServiceTest : public testing::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // The counters are static and would otherwise carry over from the previous test.
        CounterService::created = 0;
        KeptThing::created = 0;
    }
};

TEST_F(ServiceTest, TheOldestInstanceWinsAndTheNewcomerRemovesItself) {
    EXPECT_FALSE(CounterService::exists());
    EXPECT_EQ(CounterService::instance(), nullptr);
    auto& first = loop().CreateObject("first").AddComponent<CounterService>();
    auto& secondObj = loop().CreateObject("second");
    // Awake finds the first instance live, destroys the second object and returns before
    // OnCreated, so the count stays at 1.
    secondObj.AddComponent<CounterService>();
    EXPECT_EQ(CounterService::created, 1);
    EXPECT_EQ(CounterService::instance(), &first);
    EXPECT_TRUE(secondObj.destroyed());
    EXPECT_TRUE(first.gameObject().keptAcrossSceneLoads());
}

TEST_F(ServiceTest, ADestroyedInstanceCountsAsNoneAndTheNextTakesTheSlot) {
    auto& first = loop().CreateObject("first").AddComponent<CounterService>();
    first.gameObject().Destroy();
    // The slot reads as empty right after Destroy, before a frame has run.
    EXPECT_FALSE(CounterService::exists());
    host().RunFrames(1);  // the old object is released; the slot must not dangle
    EXPECT_EQ(CounterService::instance(), nullptr);
    CounterService::SpawnInstance();
    ASSERT_TRUE(CounterService::exists());
    // Id 2 proves that OnCreated ran again for a fresh instance.
    EXPECT_EQ(CounterService::instance()->id, 2);
    EXPECT_EQ(CounterService::instance()->gameObject().name(), "CounterService");
    // With an instance live this does nothing, so the count below is still 2.
    CounterService::SpawnInstance();
    EXPECT_EQ(CounterService::created, 2);
}

TEST_F(ServiceTest, AServiceUnderAnotherObjectEndsWithItsScene) {
    loop().RegisterScene(0, [](FrameLoop& l) {
        auto& canvas = l.CreateObject("Canvas");
        // The canvas as parent makes the service a nested object, which goes away with the scene.
        l.CreateObject("Factory", &canvas).AddComponent<CounterService>();
    });
    loop().RegisterScene(1, [](FrameLoop& l) { l.CreateObject("Other"); });
    loop().LoadScene(0);
    host().RunFrames(1);
    ASSERT_TRUE(CounterService::exists());
    loop().LoadScene(1);
    host().RunFrames(1);
    EXPECT_FALSE(CounterService::exists());
    loop().LoadScene(0);
    host().RunFrames(1);
    EXPECT_TRUE(CounterService::exists());
    // One creation for each of the two loads of scene 0.
    EXPECT_EQ(CounterService::created, 2);
}

TEST_F(ServiceTest, RootServicesAndPersistentBehavioursSurviveSceneLoads) {
    loop().RegisterScene(0, [](FrameLoop& l) {
        l.CreateObject("svc").AddComponent<CounterService>();
        l.CreateObject("kept").AddComponent<KeptThing>();
        // A control object without any persistence; it must vanish with scene 0.
        l.CreateObject("plain");
    });
    loop().RegisterScene(1, [](FrameLoop& l) { l.CreateObject("menu"); });
    loop().LoadScene(0);
    host().RunFrames(1);
    loop().LoadScene(1);
    host().RunFrames(1);
    EXPECT_TRUE(CounterService::exists());
    EXPECT_NE(loop().Find("kept"), nullptr);
    EXPECT_EQ(loop().Find("plain"), nullptr);
    EXPECT_NE(loop().Find("menu"), nullptr);
    // Loading the first scene again makes duplicates that give way; the persistent one does not
    // check for duplicates.
    loop().LoadScene(0);
    host().RunFrames(1);
    // The second "svc" gave way before OnCreated, while the second "kept" was created next to the
    // first.
    EXPECT_EQ(CounterService::created, 1);
    EXPECT_EQ(KeptThing::created, 2);
}

TEST_F(ServiceTest, SceneStackPushPopReload) {
    // Scenes 0 to 4 cover every SceneIndex value, so any of them can be loaded.
    for (int i = 0; i <= 4; ++i) {
        loop().RegisterScene(i, [](FrameLoop&) {});
    }
    // Loaded before the service exists, because OnCreated takes the active scene, here 0, as the
    // bottom of the stack.
    loop().LoadScene(0);
    host().RunFrames(1);
    RuntimeSceneManager::SpawnInstance();
    auto* scenes = RuntimeSceneManager::instance();
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->GetCurrent(), SceneIndex::Preloader);
    scenes->Push(SceneIndex::MainMenu);
    host().RunFrames(1);
    EXPECT_EQ(loop().activeSceneIndex(), 1);
    scenes->Push(SceneIndex::SurpriseGift);
    host().RunFrames(1);
    // The stack goes from Preloader, MainMenu, SurpriseGift back to Preloader, MainMenu, so scene
    // 1 is loaded.
    scenes->Pop();
    host().RunFrames(1);
    EXPECT_EQ(loop().activeSceneIndex(), 1);
    scenes->Pop();
    host().RunFrames(1);
    EXPECT_EQ(loop().activeSceneIndex(), 0);
    EXPECT_EQ(scenes->sceneStack(), std::vector<SceneIndex>{SceneIndex::Preloader});
    // Popping the last entry falls back to the main menu.
    scenes->Pop();
    host().RunFrames(1);
    EXPECT_EQ(scenes->sceneStack(), std::vector<SceneIndex>{SceneIndex::MainMenu});
    EXPECT_EQ(loop().activeSceneIndex(), 1);
    // A reload leaves the active index unchanged, so the number of loads is what shows that it
    // happened.
    const auto loads = loop().sceneLoads();
    scenes->Reload();
    host().RunFrames(1);
    EXPECT_EQ(loop().sceneLoads(), loads + 1);
    EXPECT_EQ(loop().activeSceneIndex(), 1);
}

TEST_F(ServiceTest, DebugConsoleKeepsTheNewestFiveThousandCharacters) {
    auto& obj = loop().CreateObject("console");
    auto& label = obj.AddComponent<Label>();
    auto& console = obj.AddComponent<GameDebugConsole>();
    console.console = &label;
    console.WriteLine("first");
    console.WriteLine("second");
    // New lines go in front of the older ones.
    EXPECT_EQ(label.text, "second\nfirst\n");
    // With its newline each line is 1000 characters. Ten of them come on top of the 13 already
    // there, which is enough to exceed the limit.
    const std::string line(999, 'x');
    for (int i = 0; i < 10; ++i) {
        console.WriteLine(line);
    }
    EXPECT_EQ(console.text().size(), GameDebugConsole::kMaxCharacters);
    // The newest line is still whole at the front, so the cut is made at the old end.
    EXPECT_EQ(console.text().substr(0, 1000), line + "\n");
    // Multi-byte letters count as one character each and are never cut in half.
    const std::string wide = "\xC3\xA9";  // é
    std::string many;
    for (int i = 0; i < 6000; ++i) {
        many += wide;
    }
    console.WriteLine(many);
    // Each letter takes two bytes, so a text cut to kMaxCharacters letters is twice that many
    // bytes long.
    EXPECT_EQ(console.text().size(), 2 * GameDebugConsole::kMaxCharacters);
    EXPECT_EQ(console.text().substr(0, 2), wide);
}

}  // namespace
}  // namespace pw
