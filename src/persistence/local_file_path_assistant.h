#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "persistence/file_path.h"

namespace pw {

// The one place where the game reads, writes and deletes its own local files, named by a file
// name and a folder kind. A pass phrase (`i_cypherKey`) selects the compressed and encrypted
// format; without one the file is plain UTF-8 text. Reads and deletes happen at once on the
// calling thread; writes run in the background, one at a time per file, each on its own copy
// of the text.
class LocalFilePathAssistant {
  public:
    // SaveFolder and ContentFolder: the persistent data folder; CacheFolder: the temporary
    // cache folder; anything else: none.
    static std::optional<std::string> GetFilePath(FilePath filePath);
    // The folder + "/" + name + ".dat".
    static std::optional<std::string> GetFullPath(const std::string& i_fileName, FilePath filePath);

    // How a read went.
    enum class ReadStatus {
        Ok,          // `text` holds the content
        Missing,     // no such file
        MovedAside,  // it did not decode and was moved aside (see MoveAside)
        Failed,      // it could not be read, or not moved aside; it is left where it was
    };
    struct ReadResult {
        ReadStatus status = ReadStatus::Missing;
        std::string text;
    };

    // None when the file is missing. An empty plain file is deleted and gives none. An encrypted
    // file that cannot be decoded (wrong pass phrase, damage, an old unencrypted gzip file) is
    // moved aside with a warning and gives none. A write still under way for the file is waited
    // for, so a read sees the last save.
    static std::optional<std::string> LoadFile(
        const std::string& i_fileName, FilePath filePath,
        std::optional<std::string_view> i_cypherKey = std::nullopt);
    // The same read, telling a missing or moved-aside file from one that could not be read (a
    // folder, no permission, an I/O error), which a caller must not take for a new player.
    static ReadResult ReadFile(const std::string& i_fileName, FilePath filePath,
                               std::optional<std::string_view> i_cypherKey = std::nullopt);

    // How many files moved aside are kept beside each file.
    static constexpr int kKeptAside = 5;
    // Renames the file at `fullPath` to fullPath + ".unreadable-" + a number one above the
    // highest already there, and removes all but the newest kKeptAside such files. The new path,
    // or none (logged) when the rename failed.
    static std::optional<std::string> MoveAside(const std::string& fullPath);

    // Returns at once; the file is replaced in the background.
    static void SaveFile(const std::string& i_fileName, std::string i_fileContent,
                         FilePath filePath,
                         std::optional<std::string_view> i_cypherKey = std::nullopt);

    // Deletes the file if it exists, after any write of it still under way.
    static void DeleteFile(const std::string& i_fileName, FilePath filePath);

    // Blocks until every write started so far has finished (before the process exits), or
    // every write of one file.
    static void WaitForWrites();
    static void WaitForWrites(const std::string& i_fileName, FilePath filePath);
};

}  // namespace pw
