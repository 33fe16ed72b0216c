#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/service_singleton.h"
#include "host/image.h"
#include "host/routine.h"

namespace pw {

// Pictures from addresses (payout provider logos), kept in memory and in the content folder's
// "imageCache/" under the file name of the address.
class SpriteDownloader : public ServiceSingleton<SpriteDownloader> {
  public:
    // The cache file name of `url`: its path's last segment without the extension. None for a
    // name that could leave the cache folder or is not a plain file name (empty, ".", "..",
    // anything but letters, digits, '-', '_' and '.', or longer than 64 characters).
    static std::optional<std::string> CacheFileName(const std::string& url);
    // The cache folder, ending in "/".
    static std::string CacheFolder();

    std::shared_ptr<const Sprite> GetLocalCachedImage(const std::string& url);
    bool IsCachedImageDownloaded(const std::string& url) const;
    // Reports true once the picture is cached, false when it could not be had.
    void StartDownloadImage(const std::string& url, std::function<void(bool)> finished);

    static constexpr std::size_t kMaxNameLength = 64;

  protected:
    void OnCreated() override {}

  private:
    FrameRoutine DownloadRoutine(std::string url, std::function<void(bool)> finished);
    FrameRoutine Download(std::string url, std::shared_ptr<bool> result);

    std::map<std::string, std::shared_ptr<bool>> ongoingDownloadsDict;  // URL -> done
    std::map<std::string, std::shared_ptr<const Sprite>> cachedDownloadedSprites;
};

}  // namespace pw
