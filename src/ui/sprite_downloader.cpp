/*
 * Fetches pictures over the web and keeps them as sprites in memory and as files on disk. A
 * download request starts DownloadRoutine, which answers from the cache, waits for a running fetch
 * of the same URL, or runs Download itself and passes on its result. Running fetches are keyed by
 * the full URL, cached sprites by the name CacheFileName derives from it. Download stores the
 * sprite in memory before it queues the disk write, so the picture is usable while the file is
 * still being written.
 */
#include "ui/sprite_downloader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

#include "host/frame_loop.h"
#include "host/log.h"
#include "persistence/atomic_file.h"
#include "persistence/local_file_path_assistant.h"

namespace pw {
namespace {

namespace fs = std::filesystem;

std::shared_ptr<const Sprite> MakeSprite(Texture texture) {
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::make_shared<const Texture>(std::move(texture));
    return sprite;
}

// An empty file gives an empty string, not none; turning that down is left to DecodeImage.
std::optional<std::string> ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<std::string> SpriteDownloader::CacheFileName(const std::string& url) {
    std::string path = url;
    if (const std::size_t scheme = path.find("://"); scheme != std::string::npos) {
        const std::size_t slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? std::string() : path.substr(slash);
    }
    path = path.substr(0, path.find_first_of("?#"));
    std::string name =
        path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
    // Only the last extension goes: "logo.v2.png" gives "logo.v2". A dot at index 0 stays, so
    // ".png" is kept whole.
    if (const std::size_t dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) {
        name = name.substr(0, dot);
    }
    // Checked after the extension is cut, because the cut can produce a bad name: "...png" turns
    // into "..".
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxNameLength) {
        return std::nullopt;
    }
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain) {
            return std::nullopt;
        }
    }
    return name;
}

std::string SpriteDownloader::CacheFolder() {
    return LocalFilePathAssistant::GetFilePath(FilePath::ContentFolder).value_or(".") +
           "/imageCache/";
}

std::shared_ptr<const Sprite> SpriteDownloader::GetLocalCachedImage(const std::string& url) {
    const std::optional<std::string> name = CacheFileName(url);
    if (!name) {
        return nullptr;
    }
    // Memory comes first, then the disk. A file that decodes is kept in memory for the next call;
    // a failure is not remembered, so the next call reads the file again.
    if (auto it = cachedDownloadedSprites.find(*name); it != cachedDownloadedSprites.end()) {
        return it->second;
    }
    const std::optional<std::string> bytes = ReadWhole(CacheFolder() + *name);
    if (!bytes) {
        return nullptr;
    }
    std::optional<Texture> texture = DecodeImage(*bytes);
    if (!texture) {
        return nullptr;
    }
    auto sprite = MakeSprite(std::move(*texture));
    cachedDownloadedSprites[*name] = sprite;
    return sprite;
}

bool SpriteDownloader::IsCachedImageDownloaded(const std::string& url) const {
    const std::optional<std::string> name = CacheFileName(url);
    if (!name) {
        return false;
    }
    // Only looks for the file and does not decode it, so true here can still mean a null sprite
    // from GetLocalCachedImage. The error code form keeps a file system error from throwing.
    std::error_code error;
    return cachedDownloadedSprites.contains(*name) ||
           fs::is_regular_file(CacheFolder() + *name, error);
}

void SpriteDownloader::StartDownloadImage(const std::string& url,
                                          std::function<void(bool)> finished) {
    StartRoutine(DownloadRoutine(url, std::move(finished)));
}

FrameRoutine SpriteDownloader::DownloadRoutine(std::string url,
                                               std::function<void(bool)> finished) {
    for (;;) {
        if (IsCachedImageDownloaded(url)) {
            co_await EndOfFrame{};
            finished(true);
            co_return;
        }
        if (auto it = ongoingDownloadsDict.find(url); it != ongoingDownloadsDict.end()) {
            // Holding the flag keeps its address from being reused, so the wait below can tell
            // this fetch from a later one for the same URL by pointer alone.
            const std::shared_ptr<bool> running = it->second;
            const std::string* key = &url;
            const bool* mark = running.get();
            co_await Until{[this, key, mark] {
                auto now = ongoingDownloadsDict.find(*key);
                return now == ongoingDownloadsDict.end() || now->second.get() != mark;
            }};
            // Back to the top: after a success the cache answers, after a failure the first waiter
            // to get here fetches anew and the others wait for that one.
            continue;
        }
        auto result = std::make_shared<bool>(false);
        ongoingDownloadsDict[url] = result;
        auto download = Download(url, result);
        co_await download;
        // Erased before the callback, so a callback that asks for the same URL again does not find
        // this finished fetch.
        ongoingDownloadsDict.erase(url);
        finished(*result);
        co_return;
    }
}

// Each early return leaves `result` false; it turns true only after the sprite is in memory.
FrameRoutine SpriteDownloader::Download(std::string url, std::shared_ptr<bool> result) {
    const std::optional<std::string> name = CacheFileName(url);
    if (!name) {
        Log::Warning("Image not downloaded: no safe cache name in " + url);
        co_return;
    }
    WebRequest request;
    request.url = url;
    request.timeoutSeconds = 30;
    auto operation = FrameLoop::Current().web().Send(std::move(request));
    const WebRequestOperation* pending = operation.get();
    co_await Until{[pending] { return pending->isDone(); }};
    const WebResponse& response = operation->response();
    if (response.status < 200 || response.status >= 300 || !response.error.empty()) {
        co_return;
    }
    std::optional<Texture> texture = DecodeImage(response.text);
    if (!texture) {
        Log::Warning("Image not downloaded: not a picture of a sane size: " + url);
        co_return;
    }
    cachedDownloadedSprites[*name] = MakeSprite(std::move(*texture));
    // Path and bytes are copied into the job, so the worker touches neither this component nor the
    // response.
    FrameLoop::Current().workers().Enqueue([path = CacheFolder() + *name, bytes = response.text] {
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        std::string why;
        (void)AtomicFile::Replace(path, bytes, &why);  // a cache: a failed write is no loss
    });
    *result = true;
}

}  // namespace pw
