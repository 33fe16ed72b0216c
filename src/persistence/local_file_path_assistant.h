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

    // None when the file is missing. An empty plain file, or an encrypted file that cannot be
    // read back (wrong pass phrase, damage, an old unencrypted gzip file), is deleted and gives
    // none. A write still under way for the file is waited for, so a read sees the last save.
    static std::optional<std::string> LoadFile(
        const std::string& i_fileName, FilePath filePath,
        std::optional<std::string_view> i_cypherKey = std::nullopt);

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
