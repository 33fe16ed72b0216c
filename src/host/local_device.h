#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "host/host_platform.h"

namespace pw {

class FrameLoop;

// A device identifier is made once and kept in the data folder, like a phone's.
std::string LoadOrCreateDeviceId(const std::string& dataPath);

// The file of resource `path` ("Data/Items") under `root`, or under the folder its first part
// is mapped to ("Data" to "/tables" gives "/tables/Items").
std::filesystem::path MappedResourceFile(const std::string& root,
                                         const std::map<std::string, std::string>& folders,
                                         const std::string& path);

// A sound clip from a "file:" address of a readable local file, checked off the main thread;
// nothing is downloaded. The clip is named by its address; `length` gives its length.
std::shared_ptr<const AudioClipRequest> LoadLocalClipAsync(
    FrameLoop& loop, const std::string& address, std::function<double(const std::string&)> length);

}  // namespace pw
