#include "host/browser/browser_host.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/screen_space.h"
#include "host/widgets.h"

namespace pw {
namespace {

class BrowserHostTest : public ::testing::Test {
  protected:
    BrowserHostTest() {
        root = std::filesystem::temp_directory_path() /
               ("pw-browser-host-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        BrowserHostOptions o;
        o.dataPath = (root / "data").string();
        o.cachePath = (root / "cache").string();
        o.webRoot = (root / "web").string();
        host = std::make_unique<BrowserHost>(o, [](const HostObject&) { return true; });
    }
    ~BrowserHostTest() override {
        host.reset();
        std::filesystem::remove_all(root);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            host->Frame(1.0 / 60);
        }
    }
    std::filesystem::path root;
    std::unique_ptr<BrowserHost> host;
};

// A drag on the page reaches the pointers the game polls (what scratching reads), one change
// a frame, with the moves that came in between merged into the newest.
TEST_F(BrowserHostTest, ADragReachesThePolledPointers) {
    const PointerInput& pointers = host->loop().pointers();
    host->PostPointer(100, 200, "down");
    host->PostPointer(110, 205, "move");
    host->PostPointer(150, 220, "move");
    host->PostPointer(160, 230, "release");
    Frames(1);
    ASSERT_EQ(pointers.touchCount(), 1);
    EXPECT_EQ(pointers.touches()[0].phase, TouchPhase::Began);
    EXPECT_EQ(pointers.touches()[0].position, (Vec2{100, 200}));
    EXPECT_TRUE(pointers.GetMouseButtonDown());
    Frames(1);
    ASSERT_EQ(pointers.touchCount(), 1);
    EXPECT_EQ(pointers.touches()[0].phase, TouchPhase::Moved);
    EXPECT_EQ(pointers.touches()[0].position, (Vec2{150, 220}));
    EXPECT_TRUE(pointers.GetMouseButton());
    Frames(2);
    EXPECT_EQ(pointers.mousePosition(), (Vec2{160, 230}));
    Frames(2);
    EXPECT_EQ(pointers.touchCount(), 0);
    EXPECT_FALSE(pointers.GetMouseButton());
}

// The same finger presses what lies under it: a tap at a button's middle clicks it.
TEST_F(BrowserHostTest, APressAndReleaseOnAButtonClicksIt) {
    FrameLoop& loop = host->loop();
    HostObject& object = loop.CreateObject("Button");
    int clicks = 0;
    object.AddComponent<Button>().onClick.AddListener([&] { ++clicks; });
    Frames(1);
    const Vec2 middle = ScreenPosition(object);
    host->PostPointer(middle.x, middle.y, "down");
    host->PostPointer(middle.x, middle.y, "release");
    Frames(4);
    EXPECT_EQ(clicks, 1);
    host->PostPointer(middle.x, middle.y, "down");
    host->PostPointer(5, 5, "up");  // given up: no click
    Frames(4);
    EXPECT_EQ(clicks, 1);
}

TEST_F(BrowserHostTest, OutsideLinksGoToThePage) {
    host->Links()->OpenURL("mailto:help@example.com");
    EXPECT_EQ(host->links().opened(), std::vector<std::string>{"mailto:help@example.com"});
    const std::string msg = host->stream().Capture();
    EXPECT_NE(msg.find(R"("open":["mailto:help@example.com"])"), std::string::npos) << msg;
}

// The login page of a loopback server is framed through the page server; the page's report of
// a finished page reaches the game with the server's own address.
TEST_F(BrowserHostTest, AWebViewFramesLoopbackPagesOnThePageOrigin) {
    std::unique_ptr<EmbeddedWebView> view = host->CreateWebView();
    std::vector<std::string> finished;
    view->OnPageFinished([&](long status, const std::string& url) {
        EXPECT_EQ(status, 200);
        finished.push_back(url);
    });
    view->SetFrame({0, 0, 1080, 1920});
    view->Load("http://127.0.0.1:4567/payout/v1/paypal/login?session=abc");
    view->Show(0.4);
    const std::string msg = host->stream().Capture();
    EXPECT_NE(msg.find(R"("load":"/payout/v1/paypal/login?session=abc")"), std::string::npos)
        << msg;
    EXPECT_NE(msg.find(R"("frame":[0.0,0.0,1080.0,1920.0])"), std::string::npos) << msg;
    EXPECT_NE(msg.find(R"("show":1)"), std::string::npos) << msg;

    auto* page = host->webViews().at(1);
    page->PageFinished("/payout/v1/paypal/finished?status=success");
    EXPECT_EQ(finished, std::vector<std::string>{
                            "http://127.0.0.1:4567/payout/v1/paypal/finished?status=success"});
    // Elsewhere is framed as it is.
    view->Load("https://example.com/page");
    EXPECT_NE(host->stream().Capture().find(R"("load":"https://example.com/page")"),
              std::string::npos);
    bool askedToClose = false;
    view->OnShouldClose([&] { return askedToClose = true; });
    page->CloseAsked();
    EXPECT_TRUE(askedToClose);
    EXPECT_FALSE(page->shown());
    view.reset();
    EXPECT_TRUE(host->webViews().empty());
}

}  // namespace
}  // namespace pw
