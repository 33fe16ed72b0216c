/*
 * Checks the local file class against real files in the fixture's data and cache folders. Most
 * tests put bytes on disk or save through the class, then compare the returned text or status, the
 * files left behind and the log. Saves run in the background, so a test that looks at the disk
 * directly first waits for the writes or runs a frame, while LoadFile and DeleteFile do their own
 * waiting. A parameterized suite feeds several kinds of undecodable content through the same
 * move-aside check.
 */
#include "persistence/local_file_path_assistant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "host/log.h"
#include "persistence/save_file_codec.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

constexpr std::string_view kPassPhrase = "T3st-pass/phrase_of_30 chars!?";
// Mixes characters of one to four UTF-8 bytes, so a round trip also shows that multi-byte text
// survives. The key "wac" serves below as a marker that must not turn up in encrypted files or in
// the log.
constexpr std::string_view kSave = R"({"ps":{"name":"Zoë Ångström 李小龍 🎰","age":31},"wac":12})";

std::string Encoded(std::string_view text, std::string_view passPhrase) {
    const SaveFileEncodeResult encoded = SaveFileCodec::Encode(text, passPhrase);
    // EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(encoded.ok());
    return {encoded.bytes.begin(), encoded.bytes.end()};
}

// Paths are relative to the folder and include subfolders, so comparing two listings shows any
// file added or removed at any depth. The set makes the order of the directory walk irrelevant.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

class LocalFilePathAssistantTest : public testing::HostFixture {
  protected:
    // These must match the folders the fixture's host platform reports; the first test compares
    // them.
    fs::path data() const { return dir_->path() / "data"; }
    fs::path cache() const { return dir_->path() / "cache"; }
};

TEST_F(LocalFilePathAssistantTest, FoldersFollowTheHostAndFullPathsEndInDat) {
    EXPECT_EQ(LocalFilePathAssistant::GetFilePath(FilePath::SaveFolder), data().string());
    EXPECT_EQ(LocalFilePathAssistant::GetFilePath(FilePath::ContentFolder),
              LocalFilePathAssistant::GetFilePath(FilePath::SaveFolder));
    EXPECT_EQ(LocalFilePathAssistant::GetFilePath(FilePath::CacheFolder), cache().string());
    // 3 matches no case of the switch, so the call falls through to none.
    EXPECT_EQ(LocalFilePathAssistant::GetFilePath(static_cast<FilePath>(3)), std::nullopt);
    EXPECT_EQ(LocalFilePathAssistant::GetFullPath("mdata", FilePath::SaveFolder),
              data().string() + "/mdata.dat");
}

TEST_F(LocalFilePathAssistantTest, PlainTextRoundTripsByteForByte) {
    LocalFilePathAssistant::SaveFile("fsoc", "abc", FilePath::CacheFolder);
    // ReadBytes goes straight to the disk and knows nothing of the queue, so the write has to be
    // finished first.
    LocalFilePathAssistant::WaitForWrites();
    EXPECT_EQ(ReadBytes(cache() / "fsoc.dat"), "abc");
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("fsoc", FilePath::CacheFolder), "abc");
    EXPECT_EQ(Listing(cache()), std::set<std::string>{"fsoc.dat"});  // no temporary left
}

TEST_F(LocalFilePathAssistantTest, MissingFilesGiveNoneAndCreateNothing) {
    // Listings from before and after are compared because the data folder need not be empty at the
    // start.
    const auto dataBefore = Listing(data());
    const auto cacheBefore = Listing(cache());
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("fsoc", FilePath::CacheFolder), std::nullopt);
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("mdata", FilePath::SaveFolder, kPassPhrase),
              std::nullopt);
    LocalFilePathAssistant::DeleteFile("mdata", FilePath::SaveFolder);
    EXPECT_EQ(Listing(data()), dataBefore);
    EXPECT_EQ(Listing(cache()), cacheBefore);
    // A missing file is an ordinary result and must log nothing, with or without a pass phrase.
    EXPECT_TRUE(Log::Entries().empty());
}

TEST_F(LocalFilePathAssistantTest, AnEmptyPlainFileIsDeleted) {
    WriteBytes(cache() / "fsoc.dat", "");
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("fsoc", FilePath::CacheFolder), std::nullopt);
    EXPECT_FALSE(fs::exists(cache() / "fsoc.dat"));
}

TEST_F(LocalFilePathAssistantTest, PlainFilesAreReadAsUtf8Text) {
    // Decoding details are Utf8Text's; here: the file reaches the caller decoded, and a file
    // that decodes to nothing counts as empty.
    WriteBytes(cache() / "a.dat", "\xEF\xBB\xBFline\xFF");
    // The three bytes of the byte order mark are dropped, "line" stays, and the invalid byte FF
    // becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("a", FilePath::CacheFolder), "line\xEF\xBF\xBD");
    WriteBytes(cache() / "b.dat", "\xEF\xBB\xBF");
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("b", FilePath::CacheFolder), std::nullopt);
    EXPECT_FALSE(fs::exists(cache() / "b.dat"));
}

TEST_F(LocalFilePathAssistantTest, DeleteRemovesTheFile) {
    WriteBytes(data() / "mdata.dat", "x");
    // The file is deleted through ContentFolder to show that this kind reaches the data folder
    // too.
    LocalFilePathAssistant::DeleteFile("mdata", FilePath::ContentFolder);
    EXPECT_FALSE(fs::exists(data() / "mdata.dat"));
}

TEST_F(LocalFilePathAssistantTest, EncryptedSavesRoundTripAndAreNotPlainOnDisk) {
    LocalFilePathAssistant::SaveFile("mdata", std::string(kSave), FilePath::SaveFolder,
                                     kPassPhrase);
    LocalFilePathAssistant::WaitForWrites("mdata", FilePath::SaveFolder);
    const std::string onDisk = ReadBytes(data() / "mdata.dat");
    EXPECT_EQ(onDisk.find("wac"), std::string::npos);
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(onDisk.data()), onDisk.size());
    // Decoding the raw bytes with the codec checks the format on disk apart from LoadFile's own
    // path.
    EXPECT_EQ(SaveFileCodec::Decode(bytes, kPassPhrase).text, kSave);
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("mdata", FilePath::SaveFolder, kPassPhrase), kSave);
    // A successful read must leave the file where it is.
    EXPECT_TRUE(fs::exists(data() / "mdata.dat"));
}

struct Unreadable {
    const char* name;
    std::string bytes;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of dumping
// its bytes when a test fails.
void PrintTo(const Unreadable& c, std::ostream* os) {
    *os << c.name;
}

class UnreadableSaveTest : public LocalFilePathAssistantTest,
                           public ::testing::WithParamInterface<Unreadable> {};

TEST_P(UnreadableSaveTest, IsMovedAsideWithAWarningAndGivesNone) {
    WriteBytes(data() / "mdata.dat", GetParam().bytes);
    const auto read = LocalFilePathAssistant::ReadFile("mdata", FilePath::SaveFolder, kPassPhrase);
    EXPECT_EQ(read.status, LocalFilePathAssistant::ReadStatus::MovedAside);
    // The file has already been moved by the call above, so this read finds it missing, which also
    // comes back as none.
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("mdata", FilePath::SaveFolder, kPassPhrase),
              std::nullopt);
    EXPECT_FALSE(fs::exists(data() / "mdata.dat"));
    // Nothing of the player's is lost: the bytes are kept as they were.
    EXPECT_EQ(ReadBytes(data() / "mdata.dat.unreadable-1"), GetParam().bytes);
    EXPECT_TRUE(Log::Contains(LogLevel::Warning,
                              "kept as " + (data() / "mdata.dat.unreadable-1").string()));
}

// Seven files are moved aside with a limit of five. The sixth move removes number 1 and the
// seventh removes number 2, which leaves 3 to 7. The "notes" file has no number after the prefix,
// so it is neither counted nor removed.
TEST_F(LocalFilePathAssistantTest, OnlyTheLastFewFilesMovedAsideAreKept) {
    const std::string damaged = Encoded(kSave, "another pass phrase, 30 chars..");
    WriteBytes(data() / "mdata.dat.unreadable-notes", "someone else's");
    for (int i = 1; i <= LocalFilePathAssistant::kKeptAside + 2; ++i) {
        // The digit at the end makes each file's bytes different, so the last check can tell that
        // number 7 holds the newest one.
        WriteBytes(data() / "mdata.dat", damaged + std::to_string(i));
        ASSERT_EQ(
            LocalFilePathAssistant::ReadFile("mdata", FilePath::SaveFolder, kPassPhrase).status,
            LocalFilePathAssistant::ReadStatus::MovedAside);
    }
    // The "device_id" entry is in the data folder without this test writing it, so the full
    // listing has to include it.
    std::set<std::string> expected{"device_id", "mdata.dat.unreadable-notes"};
    for (int i = 3; i <= LocalFilePathAssistant::kKeptAside + 2; ++i) {
        expected.insert("mdata.dat.unreadable-" + std::to_string(i));
    }
    EXPECT_EQ(Listing(data()), expected);
    EXPECT_EQ(ReadBytes(data() / "mdata.dat.unreadable-7"), damaged + "7");
}

TEST_F(LocalFilePathAssistantTest, ASaveThatCannotBeReadFailsAndStaysWhereItIs) {
    // A folder in the file's place exists but is not a regular file, so the read stops before
    // opening it and nothing is moved.
    fs::create_directories(data() / "mdata.dat" / "inside");
    const auto read = LocalFilePathAssistant::ReadFile("mdata", FilePath::SaveFolder, kPassPhrase);
    EXPECT_EQ(read.status, LocalFilePathAssistant::ReadStatus::Failed);
    EXPECT_TRUE(fs::is_directory(data() / "mdata.dat" / "inside"));
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "it is not a regular file"));
    EXPECT_EQ(Listing(data()),
              (std::set<std::string>{"device_id", "mdata.dat", "mdata.dat/inside"}));
}

std::string Flipped(std::string bytes, std::size_t at) {
    // XOR with 0x40 flips one bit, so the byte is sure to change while the length stays the same.
    // The index must lie inside the string.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
    return bytes;
}

// These values are built while the tests are registered, outside any test body. The gzip case
// gives its length, 23, because the zero in its fourth byte would otherwise end the string. The
// empty case shows that an empty encrypted file is moved aside, whereas an empty plain one is
// deleted. The names become part of the test names, so they must be unique and keep to letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableSaveTest,
    ::testing::Values(
        Unreadable{"WrongPassPhrase", Encoded(kSave, "another pass phrase, 30 chars..")},
        Unreadable{"DamagedCipherText", Flipped(Encoded(kSave, kPassPhrase), 70)},
        Unreadable{"Truncated", Encoded(kSave, kPassPhrase).substr(0, 96)},
        Unreadable{"OldGzipFile", std::string("\x1F\x8B\x08\x00rest-of-an-old-file", 23)},
        Unreadable{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LocalFilePathAssistantTest, AnEmptyPassPhraseKeepsTheFileAndWritesNothing) {
    // An empty pass phrase is a missing setting, not a damaged file.
    const std::string file = Encoded(kSave, kPassPhrase);
    WriteBytes(data() / "mdata.dat", file);
    // The empty literal gives a key that is present but empty, which is not the same as leaving
    // the argument out.
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("mdata", FilePath::SaveFolder, ""), std::nullopt);
    LocalFilePathAssistant::SaveFile("mdata", "{}", FilePath::SaveFolder, "");
    LocalFilePathAssistant::WaitForWrites();
    EXPECT_EQ(ReadBytes(data() / "mdata.dat"), file);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "pass phrase is empty"));
}

TEST_F(LocalFilePathAssistantTest, QuickWritesOfOneFileEndWithTheLastContent) {
    // The headless loop waits for outstanding writes before its next frame.
    for (int i = 0; i < 20; ++i) {
        LocalFilePathAssistant::SaveFile("mdata", "{\"n\":" + std::to_string(i) + "}",
                                         FilePath::SaveFolder, kPassPhrase);
        LocalFilePathAssistant::SaveFile("fsoc", std::string(static_cast<std::size_t>(i), 'x'),
                                         FilePath::CacheFolder);
    }
    host().RunFrames(1);
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("mdata", FilePath::SaveFolder, kPassPhrase),
              "{\"n\":19}");
    EXPECT_EQ(ReadBytes(cache() / "fsoc.dat"), std::string(19, 'x'));
}

TEST_F(LocalFilePathAssistantTest, ReadsAndDeletesComeAfterTheWritesBeforeThem) {
    LocalFilePathAssistant::SaveFile("fsoc", "queued events", FilePath::CacheFolder);
    // No wait comes before this on purpose: LoadFile itself has to wait for the queued save.
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("fsoc", FilePath::CacheFolder), "queued events");
    LocalFilePathAssistant::SaveFile("fsoc", "more events", FilePath::CacheFolder);
    LocalFilePathAssistant::DeleteFile("fsoc", FilePath::CacheFolder);
    // Gives a late write the chance to bring the file back before the check.
    host().RunFrames(1);
    EXPECT_FALSE(fs::exists(cache() / "fsoc.dat"));
}

TEST_F(LocalFilePathAssistantTest, AFailedWriteIsLoggedWithoutContentOrPassPhrase) {
    // Without its folder the file cannot be written, so both saves fail in the background job and
    // not in SaveFile itself.
    fs::remove_all(data());
    LocalFilePathAssistant::SaveFile("mdata", std::string(kSave), FilePath::SaveFolder,
                                     kPassPhrase);
    LocalFilePathAssistant::SaveFile("mdata", "{\"second\":1}", FilePath::SaveFolder, kPassPhrase);
    host().RunFrames(2);  // the loop goes on; the second write was not held up by the first
    LocalFilePathAssistant::WaitForWrites();
    EXPECT_TRUE(
        Log::Contains(LogLevel::Error, "Could not write " + data().string() + "/mdata.dat"));
    int failures = 0;
    for (const auto& entry : Log::Entries()) {
        EXPECT_EQ(entry.text.find(kPassPhrase), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find("wac"), std::string::npos) << entry.text;
        EXPECT_EQ(entry.text.find("second"), std::string::npos) << entry.text;
        failures += entry.level == LogLevel::Error ? 1 : 0;
    }
    // One error for each failed save: the first failure neither hides the second nor is logged
    // twice.
    EXPECT_EQ(failures, 2);
}

TEST_F(LocalFilePathAssistantTest, AnUnknownFolderKindReadsAndWritesNothing) {
    const auto kind = static_cast<FilePath>(9);
    // The load and the delete return quietly for an unknown kind; the save logs an error, because
    // the caller's text is dropped.
    EXPECT_EQ(LocalFilePathAssistant::LoadFile("x", kind), std::nullopt);
    LocalFilePathAssistant::SaveFile("x", "abc", kind);
    LocalFilePathAssistant::DeleteFile("x", kind);
    host().RunFrames(1);
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "unknown folder kind 9"));
}

}  // namespace
}  // namespace pw
