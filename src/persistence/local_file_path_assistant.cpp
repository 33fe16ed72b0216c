#include "persistence/local_file_path_assistant.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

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
        default:
            return false;
    }
}

void Remove(const std::string& path) {
    std::error_code ec;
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
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int err = errno;
            ::close(fd);
            return err;
        }
        bytes->append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}

bool IsEmptyPassPhrase(const std::optional<std::string_view>& key) {
    return key && key->empty();
}

}  // namespace

std::optional<std::string> LocalFilePathAssistant::GetFilePath(FilePath filePath) {
    const HostPlatform& platform = FrameLoop::Current().platform();
    switch (filePath) {
        case FilePath::SaveFolder:
        case FilePath::ContentFolder:
            return platform.PersistentDataPath();
        case FilePath::CacheFolder:
            return platform.TemporaryCachePath();
    }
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
    const auto path = GetFullPath(i_fileName, filePath);
    if (!path) {
        return std::nullopt;
    }
    if (IsEmptyPassPhrase(i_cypherKey)) {
        // A missing setting, not a bad file: keep the file for when the pass phrase is back.
        Log::Error("Cannot read " + *path + ": the pass phrase is empty");
        return std::nullopt;
    }
    PathJobQueue::Shared().WaitFor(*path);

    std::error_code ec;
    if (!std::filesystem::exists(*path, ec)) {
        return std::nullopt;
    }
    std::string bytes;
    if (const int err = ReadAll(*path, &bytes); err != 0) {
        // Unreadable is not damaged: the file stays.
        Log::Warning("Could not read " + *path + ": " + std::strerror(err));
        return std::nullopt;
    }

    if (!i_cypherKey) {
        std::string text = Utf8Text::Decode(bytes);
        if (text.empty()) {
            Remove(*path);
            return std::nullopt;
        }
        return text;
    }
    const auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    SaveFileDecodeResult decoded = SaveFileCodec::Decode(file, *i_cypherKey);
    if (decoded.ok()) {
        return std::move(decoded.text);
    }
    if (IsDamage(decoded.status)) {
        Log::Warning("Deleted " + *path +
                     ", which cannot be read back: " + SaveFileStatusName(decoded.status));
        Remove(*path);
    } else {
        Log::Error("Could not read " + *path + ": " + SaveFileStatusName(decoded.status));
    }
    return std::nullopt;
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
    PathJobQueue::Shared().WaitFor(*path);
    std::error_code ec;
    if (std::filesystem::exists(*path, ec)) {
        Remove(*path);
    }
    AtomicFile::RemoveStaleTemporaries(*path);
}

void LocalFilePathAssistant::WaitForWrites() {
    PathJobQueue::Shared().WaitForAll();
}

void LocalFilePathAssistant::WaitForWrites(const std::string& i_fileName, FilePath filePath) {
    if (const auto path = GetFullPath(i_fileName, filePath)) {
        PathJobQueue::Shared().WaitFor(*path);
    }
}

}  // namespace pw
