/*
 * Replaces a file's content by writing a temporary file beside it and renaming that over the
 * target. Replace first clears leftovers of earlier writes, then creates, writes, flushes, closes
 * and renames, and last flushes the folder. The order matters: a rename before the flush could
 * leave the new name pointing at content that never reached the disk. A failed step up to and
 * including the rename removes the temporary, where one was created.
 */
#include "persistence/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pw {
namespace {

constexpr std::size_t kRandomSuffix = 6;  // what mkstemp fills in

std::string Failure(const std::string& step, const std::string& path, int err) {
    return step + " " + path + ": " + std::strerror(err);
}

// write may take fewer bytes than asked: if 4 of 10 are taken, the pointer moves by 4 and the loop
// goes on with the other 6. An interrupted call is repeated, and empty content succeeds without
// any write.
bool WriteAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

int Fsync(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// A bare file name has an empty parent path, which cannot be opened as a folder, so "." stands in
// for it.
std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

// Both the length and the prefix must match: for "mdata.dat" the prefix has 14 characters, so a
// candidate needs exactly 20. The six random characters themselves are not checked.
bool AtomicFile::IsTemporaryOf(const std::string& path, const std::string& candidate) {
    const std::string prefix =
        std::filesystem::path(path).filename().string() + std::string(kTemporaryMarker);
    return candidate.size() == prefix.size() + kRandomSuffix &&
           candidate.compare(0, prefix.size(), prefix) == 0;
}

int AtomicFile::RemoveStaleTemporaries(const std::string& path) {
    std::error_code ec;
    std::filesystem::directory_iterator it(FolderOf(path), ec);
    if (ec) {
        return 0;
    }
    // Names are collected first and removed afterwards, so the folder does not change while it is
    // being iterated.
    std::vector<std::filesystem::path> stale;
    for (const auto& entry : it) {
        if (IsTemporaryOf(path, entry.path().filename().string()) && entry.is_regular_file(ec)) {
            stale.push_back(entry.path());
        }
    }
    int removed = 0;
    for (const auto& p : stale) {
        removed += std::filesystem::remove(p, ec) ? 1 : 0;
    }
    return removed;
}

bool AtomicFile::Replace(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [error](std::string reason) {
        if (error) {
            *error = std::move(reason);
        }
        return false;
    };
    // Writes of one path never overlap, so anything matching its temporary name is left over
    // from a write that was killed.
    RemoveStaleTemporaries(path);

    std::string temp = path + std::string(kTemporaryMarker) + std::string(kRandomSuffix, 'X');
    // mkostemp overwrites the X's in temp with the name it picked, so the later rename and unlink
    // calls refer to the real file.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail(Failure("cannot create a temporary file beside", path, errno));
    }
    auto abandon = [&](const std::string& step) {
        // close and unlink can change errno, so the cause is kept before the cleanup.
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(Failure(step, path, err));
    };
    if (!WriteAll(fd, bytes)) {
        return abandon("cannot write the new content of");
    }
    if (Fsync(fd) != 0) {
        return abandon("cannot flush the new content of");
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(Failure("cannot close the new content of", path, err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return fail(Failure("cannot replace", path, err));
    }
    // The new content is in place; without this the rename itself may not survive a power loss.
    const std::string folder = FolderOf(path);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // From here on false no longer means the old content is still there: the rename has happened,
    // which the "replaced, but" wording tells the caller.
    if (dir < 0) {
        return fail(Failure("replaced, but cannot open the folder of", path, errno));
    }
    const int rc = Fsync(dir);
    const int err = errno;
    ::close(dir);
    if (rc != 0) {
        return fail(Failure("replaced, but cannot flush the folder of", path, err));
    }
    return true;
}

}  // namespace pw
