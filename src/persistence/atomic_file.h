#pragma once

#include <string>
#include <string_view>

namespace pw {

// Replacing a file so that a crash or power loss at any moment leaves either the old content or
// the new one, never a torn or empty file: the bytes go to a temporary file in the same folder,
// which is flushed to disk, renamed over the old file, and then the folder itself is flushed so
// the rename survives a power loss.
class AtomicFile {
  public:
    // False with a reason (naming the path and the failed step, never the content) when the
    // file could not be replaced; the old file is then left as it was.
    static bool Replace(const std::string& path, std::string_view bytes, std::string* error);

    // Temporary files of `path` are named `path` + kTemporaryMarker + six random characters,
    // so they never carry the ".dat" ending of a real file.
    static constexpr std::string_view kTemporaryMarker = ".tmp-";
    static bool IsTemporaryOf(const std::string& path, const std::string& candidate);
    // Removes temporary files of `path` that a crashed write left behind; returns how many.
    static int RemoveStaleTemporaries(const std::string& path);
};

}  // namespace pw
