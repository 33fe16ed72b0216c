#include "online/api_keys.h"

#include "core/build_settings.h"
#include "host/frame_loop.h"

namespace pw::Online {

const ApiKeys& ApiKeys::Default() {
    static const ApiKeys keys = [] {
        const BuildSettings& settings = BuildSettings::Current();
        const HostPlatform& host = FrameLoop::Current().platform();
        return ApiKeys{settings.apiKey, settings.appToken, host.PackageName(), host.AppVersion()};
    }();
    return keys;
}

}  // namespace pw::Online
