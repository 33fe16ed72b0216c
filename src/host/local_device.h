#pragma once

#include <functional>
#include <memory>
#include <string>

#include "host/host_platform.h"

namespace pw {

class FrameLoop;

// A device identifier is made once and kept in the data folder, like a phone's.
std::string LoadOrCreateDeviceId(const std::string& dataPath);

// A sound clip from a "file:" address of a readable local file, checked off the main thread;
// nothing is downloaded. The clip is named by its address; `length` gives its length.
std::shared_ptr<const AudioClipRequest> LoadLocalClipAsync(
    FrameLoop& loop, const std::string& address, std::function<double(const std::string&)> length);

}  // namespace pw
