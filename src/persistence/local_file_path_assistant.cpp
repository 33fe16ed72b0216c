/*
 * Turns a folder kind and a name into a path, and reads, saves, deletes or sets aside the file
 * there. Saving checks its input and queues a job, while reads and deletes first wait for the jobs
 * queued on that path, so they meet the disk as the last save left it. The path string is the
 * queue's key, so each side takes it from GetFullPath. A read that fails to decode is sorted by
 * cause: bad bytes are moved aside, and other causes leave the file in place. The class has no
 * data of its own; its state is the shared queue and the files.
 */
#include "persistence/local_file_path_assistant.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "host/frame_loop.h"
#include "host/log.h"
#include "persistence/atomic_file.h"
#include "persistence/encrypt_save_job.h"
#include "persistence/path_job_queue.h"
#include "persistence/save_file_codec.h"
#include "persistence/utf8_text.h"

namespace pw {
namespace {

// Statuses that say the file's bytes are bad. Others (no memory, a failing key derivation) say
// nothing about the file, and deleting it for them would throw away a good save.
bool IsDamage(SaveFileStatus status) {
    switch (status) {
        case SaveFileStatus::InvalidUtf8:
        case SaveFileStatus::GzipSignature:
        case SaveFileStatus::Truncated:
        case SaveFileStatus::BadCipherLength:
        case SaveFileStatus::BadPadding:
        case SaveFileStatus::BadLengthField:
        case SaveFileStatus::BadGzip:
        case SaveFileStatus::LengthMismatch:
            return true;
        // A status added to the codec later lands here, so its file stays in place until the
        // status is listed above.
        default:
            return false;
    }
}

void Remove(const std::string& path) {
    std::error_code ec;
    // The error_code form does not throw, and a file that is already gone is no error. A failure
    // is logged and not passed on, so callers carry on as if the file were removed.
    std::filesystem::remove(path, ec);
    if (ec) {
        Log::Warning("Could not delete " + path + ": " + ec.message());
    }
}

// 0, or the errno of the failed step.
int ReadAll(const std::string& path, std::string* bytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    char buffer[64 * 1024];
    for (;;) {
        // A read may give fewer bytes than asked for, so only a result of 0 marks the end of the
        // file.
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            // A signal cut the call short before it read anything; the same read is tried again.
            if (errno == EINTR) {
                continue;
            }
            // Saved first, because close may overwrite errno.
            const int err = errno;
            ::close(fd);
            return err;
        }
        bytes->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

// No key means plain text and is allowed; a key that is present but empty is the error case.
bool IsEmptyPassPhrase(const std::optional<std::string_view>& key) {
    return key && key->empty();
}

}  // namespace

std::optional<std::string> LocalFilePathAssistant::GetFilePath(FilePath filePath) {
    const HostPlatform& platform = FrameLoop::Current().platform();
    switch (filePath) {
        // Both kinds lead to the same folder, so one name under either kind is the same file on
        // disk.
        case FilePath::SaveFolder:
        case FilePath::ContentFolder:
            return platform.PersistentDataPath();
        case FilePath::CacheFolder:
            return platform.TemporaryCachePath();
    }
    // Reached for a number cast to FilePath that matches no case; GetFullPath passes the none on
    // and its callers stop there.
    return std::nullopt;
}

std::optional<std::string> LocalFilePathAssistant::GetFullPath(const std::string& i_fileName,
                                                               FilePath filePath) {
    auto folder = GetFilePath(filePath);
    if (!folder) {
        return std::nullopt;
    }
    return *folder + "/" + i_fileName + ".dat";
}

std::optional<std::string> LocalFilePathAssistant::LoadFile(
    const std::string& i_fileName, FilePath filePath, std::optional<std::string_view> i_cypherKey) {
    ReadResult read = ReadFile(i_fileName, filePath, i_cypherKey);
    // Missing, moved aside and failed all become none here; a caller that has to tell them apart
    // uses ReadFile.
    if (read.status != ReadStatus::Ok) {
        return std::nullopt;
    }
    return std::move(read.text);
}

LocalFilePathAssistant::ReadResult LocalFilePathAssistant::ReadFile(
    const std::string& i_fileName, FilePath filePath, std::optional<std::string_view> i_cypherKey) {
    const auto path = GetFullPath(i_fileName, filePath);
    if (!path) {
        return {ReadStatus::Failed, {}};
    }
    if (IsEmptyPassPhrase(i_cypherKey)) {
        // A missing setting, not a bad file: keep the file for when the pass phrase is back.
        Log::Error("Cannot read " + *path + ": the pass phrase is empty");
        return {ReadStatus::Failed, {}};
    }
    // This comes before the look at the disk: a first save still in the queue has no file yet, and
    // the read would report it as missing.
    PathJobQueue::Shared().WaitFor(*path);

    std::error_code ec;
    const auto status = std::filesystem::status(*path, ec);
    // Tested before ec, because status may set ec for a path that does not exist as well, and that
    // is an ordinary case with nothing to log.
    if (status.type() == std::filesystem::file_type::not_found) {
        return {ReadStatus::Missing, {}};
    }
    if (ec || status.type() != std::filesystem::file_type::regular) {
        // Opening a FIFO would block, a device may never end; neither is a file of ours.
        Log::Error("Cannot read " + *path + ": " +
                   (ec ? ec.message() : std::string("it is not a regular file")));
        return {ReadStatus::Failed, {}};
    }
    std::string bytes;
    if (const int err = ReadAll(*path, &bytes); err != 0) {
        // Unreadable is not damaged: the file stays.
        Log::Error("Cannot read " + *path + ": " + std::strerror(err));
        return {ReadStatus::Failed, {}};
    }

    if (!i_cypherKey) {
        std::string text = Utf8Text::Decode(bytes);
        // Emptiness is judged after decoding, so a file holding only a byte order mark is three
        // bytes long on disk and is still deleted.
        if (text.empty()) {
            Remove(*path);
            return {ReadStatus::Missing, {}};
        }
        return {ReadStatus::Ok, std::move(text)};
    }
    // This is a view into bytes, which must stay alive and unchanged until Decode returns.
    const auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    SaveFileDecodeResult decoded = SaveFileCodec::Decode(file, *i_cypherKey);
    if (decoded.ok()) {
        return {ReadStatus::Ok, std::move(decoded.text)};
    }
    if (!IsDamage(decoded.status)) {
        Log::Error("Could not read " + *path + ": " + SaveFileStatusName(decoded.status));
        return {ReadStatus::Failed, {}};
    }
    const auto aside = MoveAside(*path);
    // MoveAside has already logged why, so nothing more is logged here.
    if (!aside) {
        return {ReadStatus::Failed, {}};
    }
    Log::Warning(*path + " cannot be read back (" + SaveFileStatusName(decoded.status) +
                 "; a wrong pass phrase reads as damage); it was kept as " + *aside);
    return {ReadStatus::MovedAside, {}};
}

std::optional<std::string> LocalFilePathAssistant::MoveAside(const std::string& fullPath) {
    namespace fs = std::filesystem;
    const fs::path original(fullPath);
    const std::string prefix = original.filename().string() + ".unreadable-";
    // Earlier ones, by number; names that do not end in a number are not ours to remove.
    std::vector<std::pair<std::uint64_t, fs::path>> kept;
    std::error_code ec;
    for (fs::directory_iterator it(original.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // At least one character must follow the prefix, or there is no number to parse.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        std::uint64_t number = 0;
        const char* first = name.data() + prefix.size();
        const char* last = name.data() + name.size();
        const auto [ptr, err] = std::from_chars(first, last, number);
        // The whole rest of the name must be digits that fit 64 bits: "12" counts, while "12x",
        // "notes" and a number too large are passed over.
        if (err == std::errc() && ptr == last) {
            kept.emplace_back(number, it->path());
        }
    }
    // Sorts by the number and not by the name, so 10 comes after 9 and the last entry is the
    // newest.
    std::sort(kept.begin(), kept.end());
    const std::uint64_t next = kept.empty() ? 1 : kept.back().first + 1;
    const fs::path aside = original.parent_path() / (prefix + std::to_string(next));
    // The rename comes before any removal, so when it fails none of the earlier files has been
    // lost. Both paths are in one folder, so the bytes are not copied.
    fs::rename(original, aside, ec);
    if (ec) {
        Log::Error("Could not move " + fullPath + " aside: " + ec.message() +
                   "; it is left as it is");
        return std::nullopt;
    }
    // The new number is above all the others, so the list stays sorted without another sort.
    kept.emplace_back(next, aside);
    // With 1 to 5 already there, the new file is 6, the list has six entries, the surplus is 1 and
    // number 1 goes. The size test keeps the unsigned subtraction from wrapping when fewer than
    // kKeptAside are there.
    const std::size_t surplus =
        kept.size() > static_cast<std::size_t>(kKeptAside) ? kept.size() - kKeptAside : 0;
    for (std::size_t i = 0; i < surplus; ++i) {
        Remove(kept[i].second.string());
    }
    return aside.string();
}

void LocalFilePathAssistant::SaveFile(const std::string& i_fileName, std::string i_fileContent,
                                      FilePath filePath,
                                      std::optional<std::string_view> i_cypherKey) {
    const auto path = GetFullPath(i_fileName, filePath);
    if (!path) {
        Log::Error("Cannot save " + i_fileName + ": unknown folder kind " +
                   std::to_string(static_cast<int>(filePath)));
        return;
    }
    if (IsEmptyPassPhrase(i_cypherKey)) {
        Log::Error("Cannot save " + *path + ": the pass phrase is empty");
        return;
    }
    auto job = std::make_shared<EncryptSaveJob>();
    job->fullFilePath = *path;
    job->fileContent = std::move(i_fileContent);
    // The job's key is set only when a pass phrase was given, which is how a plain save differs
    // from an encrypted one.
    if (i_cypherKey) {
        job->cypherKey.emplace(*i_cypherKey);
    }
    PathJobQueue::Shared().Submit(*path, std::move(job));
}

void LocalFilePathAssistant::DeleteFile(const std::string& i_fileName, FilePath filePath) {
    const auto path = GetFullPath(i_fileName, filePath);
    if (!path) {
        return;
    }
    // A write still queued would otherwise put the file back after the delete.
    PathJobQueue::Shared().WaitFor(*path);
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) {
        Remove(*path);
    }
    // Runs even when the file itself did not exist.
    AtomicFile::RemoveStaleTemporaries(*path);
}

void LocalFilePathAssistant::WaitForWrites() {
    PathJobQueue::Shared().WaitForAll();
}

void LocalFilePathAssistant::WaitForWrites(const std::string& i_fileName, FilePath filePath) {
    // An unknown folder kind has no path, so there is nothing to wait for.
    if (const auto path = GetFullPath(i_fileName, filePath)) {
        PathJobQueue::Shared().WaitFor(*path);
    }
}

}  // namespace pw
