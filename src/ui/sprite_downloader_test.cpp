/*
 * Checks the sprite downloader against a scripted local web server and the real cache folder. The
 * name test needs no game loop; the others run on a fixture that creates the component and drives
 * frames until the callbacks have reported. DownloadTogether is their common path: it starts all
 * requests before a frame runs, then drains the workers so that the cache files can be checked.
 * The server's request count shows when the cache answered instead of the network.
 */
#include "ui/sprite_downloader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/core_fixture.h"
#include "testing/test_web_server.h"

namespace pw {
namespace {

using testing::ScriptedAnswer;
using testing::TestWebServer;
namespace fs = std::filesystem;

// Makes a real PNG of the given size with every pixel byte the same, so tests can pick dimensions
// that the decoder accepts or refuses.
std::string Png(int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image), 0x7f);
    png_alloc_size_t size = 0;
    // With no buffer, libpng only reports the size needed in `size`; the second call then writes
    // into a string of that length.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr);
    out.resize(size);
    return out;
}

TEST(SpriteCacheNameTest, StaysInsideTheCacheFolder) {
    // Each row pairs an address with its expected name. In the second, the query and fragment go
    // first, then the folders, then ".png", which leaves "logo.v2". Rows with '%', a backslash or
    // a space give none because those characters are not allowed, encoded or not.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"http://127.0.0.1:1/payout/v1/images/paypal.png", "paypal"},
        {"http://127.0.0.1:1/a/logo.v2.png?size=3#x", "logo.v2"},
        {"http://127.0.0.1:1/a/noext", "noext"},
        {"http://127.0.0.1:1/a/..", std::nullopt},
        {"http://127.0.0.1:1/a/...png", std::nullopt},  // ".." once the extension goes
        {"http://127.0.0.1:1/a/", std::nullopt},
        {"http://127.0.0.1:1", std::nullopt},
        {"http://127.0.0.1:1/a/..%2f..%2fmdata.png", std::nullopt},
        {"http://127.0.0.1:1/a/x\\..\\y.png", std::nullopt},
        {"/etc/passwd", "passwd"},  // only the last segment is ever used
        {"http://127.0.0.1:1/a/b%00c.png", std::nullopt},
        {"http://127.0.0.1:1/a/white space.png", std::nullopt},
    };
    for (const auto& [url, name] : cases) {
        EXPECT_EQ(SpriteDownloader::CacheFileName(url), name) << url;
    }
    // The limit is tested from both sides: 65 letters are refused, 64 pass. The ".png" does not
    // count, since it is cut before the length is checked.
    const std::string longName(SpriteDownloader::kMaxNameLength + 1, 'a');
    EXPECT_EQ(SpriteDownloader::CacheFileName("http://127.0.0.1:1/" + longName + ".png"),
              std::nullopt);
    const std::string longest(SpriteDownloader::kMaxNameLength, 'a');
    EXPECT_EQ(SpriteDownloader::CacheFileName("http://127.0.0.1:1/" + longest + ".png"), longest);
}

class SpriteDownloaderTest : public testing::CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        // sprites() dereferences the singleton, so the component has to exist before a test body
        // runs.
        loop().CreateObject("SpriteDownloader").AddComponent<SpriteDownloader>();
    }
    SpriteDownloader& sprites() { return *SpriteDownloader::instance(); }
    std::vector<bool> DownloadTogether(const std::vector<std::string>& urls) {
        // An empty optional means "not reported yet", which a plain bool could not tell from a
        // reported failure. The callbacks write into this vector by reference and by index, so
        // results keep the order of `urls`.
        std::vector<std::optional<bool>> got(urls.size());
        for (std::size_t i = 0; i < urls.size(); ++i) {
            sprites().StartDownloadImage(urls[i], [&got, i](bool ok) { got[i] = ok; });
        }
        host().RunUntil(
            [&] {
                for (const auto& g : got) {
                    if (!g) {
                        return false;
                    }
                }
                return true;
            },
            60);
        // The file write is queued on a worker and may still be pending when the callback reports
        // true; without the drain, checks on the folder would race with it.
        loop().workers().Drain();
        std::vector<bool> out;
        for (const auto& g : got) {
            EXPECT_TRUE(g.has_value());
            out.push_back(g.value_or(false));
        }
        return out;
    }
    fs::path Cached(const std::string& name) { return SpriteDownloader::CacheFolder() + name; }
    TestWebServer server_;
};

TEST_F(SpriteDownloaderTest, TwoDownloadsOfOneAddressFetchOnceAndCacheOnDisk) {
    server_.Answer("/img/logo.png", ScriptedAnswer(200, Png(3, 2), "image/png"));
    const std::string url = server_.base() + "/img/logo.png";
    EXPECT_EQ(DownloadTogether({url, url}), (std::vector<bool>{true, true}));
    // One request for two callers: the second found the first's entry, waited for it and was then
    // answered from the cache.
    EXPECT_EQ(server_.RequestCount(), 1u);
    auto sprite = sprites().GetLocalCachedImage(url);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->texture->width, 3);
    EXPECT_EQ(sprite->texture->height, 2);
    EXPECT_EQ(sprite->pixelsPerUnit, 100);
    EXPECT_TRUE(fs::is_regular_file(Cached("logo")));

    // A new run reads it from the folder, without a request.
    SpriteDownloader::instance()->gameObject().Destroy();
    // A frame passes between destroying the old component and creating the next, which starts with
    // an empty memory cache and so has to use the file.
    host().RunFrames(1);
    loop().CreateObject("SpriteDownloader2").AddComponent<SpriteDownloader>();
    EXPECT_TRUE(sprites().IsCachedImageDownloaded(url));
    ASSERT_NE(sprites().GetLocalCachedImage(url), nullptr);
    EXPECT_EQ(DownloadTogether({url}), (std::vector<bool>{true}));
    EXPECT_EQ(server_.RequestCount(), 1u);
}

TEST_F(SpriteDownloaderTest, RefusesWhatIsNoSanePictureAndUnsafeNames) {
    // The content type claims a picture, but only the bytes count: DecodeImage is what turns this
    // down.
    server_.Answer("/img/text.png", ScriptedAnswer(200, "<html>not a picture</html>", "image/png"));
    server_.Answer("/img/huge.png", ScriptedAnswer(200, Png(5000, 1), "image/png"));
    server_.Answer("/img/gone.png", ScriptedAnswer(404, "{}"));
    server_.Answer("/img/...png", ScriptedAnswer(200, Png(1, 1), "image/png"));
    const std::string base = server_.base();
    EXPECT_EQ(DownloadTogether({base + "/img/text.png", base + "/img/huge.png",
                                base + "/img/gone.png", base + "/img/...png"}),
              (std::vector<bool>{false, false, false, false}));
    // Four addresses but three requests: "...png" has no cache name, so Download returns before
    // sending anything.
    EXPECT_EQ(server_.RequestCount(), 3u) << "an unsafe name is never fetched";
    // The folder may be missing or empty; either way nothing refused was written.
    EXPECT_FALSE(fs::exists(SpriteDownloader::CacheFolder()) &&
                 !fs::is_empty(SpriteDownloader::CacheFolder()));
}

TEST_F(SpriteDownloaderTest, AFileThatDoesNotDecodeGivesNone) {
    fs::create_directories(SpriteDownloader::CacheFolder());
    testing::WriteBytes(Cached("broken"), "\x89PNG\r\n\x1a\n garbage");
    const std::string url = server_.base() + "/img/broken.png";
    // The two calls differ on purpose: the first only sees that a file exists, the second has to
    // decode it.
    EXPECT_TRUE(sprites().IsCachedImageDownloaded(url));
    EXPECT_EQ(sprites().GetLocalCachedImage(url), nullptr);
}

}  // namespace
}  // namespace pw
