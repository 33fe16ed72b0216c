/*
 * Tests the atomic replacement on real files in temporary folders, checking both the content of
 * the target and the full list of names left beside it. Failures are provoked through the
 * operating system, with a file size limit for the write and a folder in the target's place for
 * the rename. The last test goes through LocalFilePathAssistant, to show that a leftover temporary
 * is not loaded and disappears with the next save or delete.
 */
#include "persistence/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "persistence/local_file_path_assistant.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class AtomicFileTest : public ::testing::Test {
  protected:
    testing::TempDir dir_;
    std::string path() const { return (dir_.path() / "mdata.dat").string(); }
};

TEST_F(AtomicFileTest, ReplacesOrCreatesTheFileWithExactlyTheBytes) {
    std::string error;
    // The explicit length 3 keeps the zero byte and the "b" after it; built from the literal
    // alone, the string would end at "a".
    ASSERT_TRUE(AtomicFile::Replace(path(), std::string("a\0b", 3), &error)) << error;
    EXPECT_EQ(ReadBytes(path()), std::string("a\0b", 3));
    ASSERT_TRUE(AtomicFile::Replace(path(), "", &error)) << error;
    EXPECT_EQ(ReadBytes(path()), "");
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"mdata.dat"});
}

TEST_F(AtomicFileTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    WriteBytes(path(), "old");
    // A file size limit makes the write of the new content fail half way (EFBIG).
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit is lowered, so it can be raised again afterwards. Of the 14 new bytes 4
    // fit, and the write of the rest fails.
    small.rlim_cur = 4;
    // By default SIGXFSZ ends the process; ignored, it lets write return the error instead.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool replaced = AtomicFile::Replace(path(), "new and longer", &error);
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Limit and signal handler are restored before the expectations, so these run under normal
    // conditions even when one fails.
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(replaced);
    EXPECT_NE(error.find("cannot write the new content of " + path()), std::string::npos) << error;
    EXPECT_EQ(ReadBytes(path()), "old");
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"mdata.dat"});
}

TEST_F(AtomicFileTest, ARenameThatFailsRemovesItsTemporary) {
    // A folder in the file's place: everything up to the rename works, the rename does not.
    fs::create_directories(fs::path(path()) / "inside");
    std::string error;
    EXPECT_FALSE(AtomicFile::Replace(path(), "new", &error));
    EXPECT_NE(error.find("cannot replace " + path()), std::string::npos) << error;
    EXPECT_EQ(Names(dir_.path()), std::set<std::string>{"mdata.dat"});
    EXPECT_TRUE(fs::is_directory(path()));
}

TEST_F(AtomicFileTest, LeftoverTemporariesAreRecognisedAndOnlyTheirsRemoved) {
    EXPECT_TRUE(AtomicFile::IsTemporaryOf(path(), "mdata.dat.tmp-a1B2c3"));
    // In turn: the file itself, a marker without random characters, one character too many,
    // another file's temporary, and a name that only contains the right one further in.
    for (const char* other : {"mdata.dat", "mdata.dat.tmp-", "mdata.dat.tmp-a1B2c3d",
                              "fsoc.dat.tmp-a1B2c3", "xmdata.dat.tmp-a1B2c3"}) {
        EXPECT_FALSE(AtomicFile::IsTemporaryOf(path(), other)) << other;
    }
    WriteBytes(dir_.path() / "mdata.dat.tmp-a1B2c3", "torn");
    // This one belongs to a different target in the same folder, so replacing mdata.dat must leave
    // it alone.
    WriteBytes(dir_.path() / "fsoc.dat.tmp-a1B2c3", "another file's");
    std::string error;
    ASSERT_TRUE(AtomicFile::Replace(path(), "new", &error)) << error;
    EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"fsoc.dat.tmp-a1B2c3", "mdata.dat"}));
}

// Through the assistant: a crashed write's temporary is never read as the save, and the next
// write or delete of that file clears it.
class LeftoverTemporaryTest : public testing::HostFixture {};

TEST_F(LeftoverTemporaryTest, IsNeitherReadNorKept) {
    const fs::path cache = dir_->path() / "cache";
    WriteBytes(cache / "fsoc.dat.tmp-Qw3rTy", "half a wr");
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("fsoc", FilePath::CacheFolder), std::nullopt);
    LocalFilePathAssistant::SaveFile("fsoc", "events", FilePath::CacheFolder);
    // The folder is inspected only after pending writes are done; otherwise the listing could come
    // too early.
    LocalFilePathAssistant::WaitForWrites();
    EXPECT_EQ(Names(cache), std::set<std::string>{"fsoc.dat"});

    // A new leftover is planted beside the saved file, so the delete has to clear both for the
    // folder to end up empty.
    WriteBytes(cache / "fsoc.dat.tmp-Qw3rTz", "half a wr");
    LocalFilePathAssistant::DeleteFile("fsoc", FilePath::CacheFolder);
    EXPECT_TRUE(Names(cache).empty());
}

}  // namespace
}  // namespace pw
