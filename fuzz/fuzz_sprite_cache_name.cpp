// Picture addresses: a cache name is either refused or a plain file name inside the cache
// folder, and the picture decoder survives any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/image.h"
#include "ui/sprite_downloader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    if (const auto name = pw::SpriteDownloader::CacheFileName(input)) {
        if (name->empty() || *name == "." || *name == ".." ||
            name->size() > pw::SpriteDownloader::kMaxNameLength ||
            name->find_first_of("/\\\0", 0, 3) != std::string::npos) {
            std::abort();
        }
    }
    if (const auto texture = pw::DecodeImage(input)) {
        if (texture->rgba.size() != static_cast<std::size_t>(texture->width) *
                                        static_cast<std::size_t>(texture->height) * 4) {
            std::abort();
        }
    }
    return 0;
}
