#pragma once

#include <cstdint>

namespace pw {

// Where a local file lives. The numbers are stored by callers; keep them.
enum class FilePath : std::int32_t {
    SaveFolder = 0,
    ContentFolder = 1,
    CacheFolder = 2,
};

}  // namespace pw
