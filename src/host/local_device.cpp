/*
 * Gives a host that runs on local files its resource paths, a lasting device id and sound clip
 * requests. A clip is checked on a worker of the frame loop, and the result is posted back, so the
 * request's fields are written only in the posted step.
 */
#include "host/local_device.h"

#include <filesystem>
#include <fstream>
#include <random>

#include "host/file_url.h"
#include "host/frame_loop.h"

namespace pw {

std::filesystem::path MappedResourceFile(const std::string& root,
                                         const std::map<std::string, std::string>& folders,
                                         const std::string& path) {
    const auto slash = path.find('/');
    if (slash != std::string::npos) {
        const auto folder = folders.find(path.substr(0, slash));
        // A first folder without a mapping falls through to `root` with its path whole.
        if (folder != folders.end()) {
            return std::filesystem::path(folder->second) / path.substr(slash + 1);
        }
    }
    return std::filesystem::path(root) / path;
}

std::string LoadOrCreateDeviceId(const std::string& dataPath) {
    const auto file = std::filesystem::path(dataPath) / "device_id";
    {
        std::ifstream in(file);
        std::string id;
        // A missing, unreadable or cut-short file fails this test, and a new id then overwrites
        // it.
        if (in && std::getline(in, id) && id.size() == 32) {
            return id;
        }
    }
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i) {
        id.push_back(kHex[rd() % 16]);
    }
    std::ofstream out(file, std::ios::trunc);
    out << id << "\n";
    return id;
}

std::shared_ptr<const AudioClipRequest> LoadLocalClipAsync(
    FrameLoop& loop, const std::string& address, std::function<double(const std::string&)> length) {
    auto request = std::make_shared<AudioClipRequest>();
    loop.BeginAsyncIo();
    // The job holds `loop` by reference, so the loop must outlive it; the request is shared with
    // the caller and stays alive by itself.
    loop.workers().Enqueue([&loop, request, address, length = std::move(length)] {
        std::string error;
        if (const auto path = LocalPathFromFileUrl(address)) {
            std::error_code ec;
            const bool isFile = std::filesystem::is_regular_file(*path, ec);
            if (!isFile || !std::ifstream(*path, std::ios::binary).good()) {
                error = "no readable file at " + address;
            }
        } else {
            error = "not a local file address: " + address;
        }
        // Posted before EndAsyncIo, so the completion is already handed over when the I/O is
        // reported as ended.
        loop.PostFromAnyThread([request, address, length, error = std::move(error)]() mutable {
            if (error.empty()) {
                request->clip = address;
                request->length = length(address);
            }
            request->error = std::move(error);
            request->isDone = true;
        });
        loop.EndAsyncIo();
    });
    return request;
}

}  // namespace pw
