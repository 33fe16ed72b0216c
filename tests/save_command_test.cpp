// The save-file tools, run as the operator runs them: the prizewheel executable.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "persistence/save_file_codec.h"
#include "persistence/save_object.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

// Starts the executable named by PW_PRIZEWHEEL as a child process and judges it by exit code,
// standard output, error text and the files it leaves. Each test gets its own temporary folder
// with a pass phrase file; Encode sends text through standard input into file(), and Decode prints
// a file's text. SaveFileCodec, called inside the test process, prepares input files and reads
// results back, so an encoder and decoder that merely agree with each other would not pass.
// Refusals must give exit code 1, a telling message and an untouched target.
constexpr std::string_view kPassPhrase = "T3st-pass/phrase_of_30 chars!?";
// Accented, Chinese and emoji characters take several bytes each in UTF-8, so the byte-for-byte
// comparisons notice a tool that re-encodes or reformats the text.
constexpr std::string_view kSave =
    R"({"ps":{"name":"Zoë Ångström 李小龍 🎰","age":31},"c":[],"wac":12})";

std::string Encoded(std::string_view text, std::string_view passPhrase) {
    const SaveFileEncodeResult encoded = SaveFileCodec::Encode(text, passPhrase);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns a string.
    EXPECT_TRUE(encoded.ok());
    return {encoded.bytes.begin(), encoded.bytes.end()};
}

SaveFileDecodeResult DecodeFile(const fs::path& path, std::string_view passPhrase) {
    // Held in a named variable because the span below does not own the bytes; they must live until
    // Decode returns.
    const std::string bytes = ReadBytes(path);
    return SaveFileCodec::Decode(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), passPhrase);
}

class SaveCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* exe = std::getenv("PW_PRIZEWHEEL");
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so nothing is
        // started with an empty program path.
        ASSERT_NE(exe, nullptr) << "PW_PRIZEWHEEL is not set";
        exe_ = exe;
        WriteBytes(passPhraseFile(), std::string(kPassPhrase) + "\n");
    }
    fs::path passPhraseFile() const { return dir_.path() / "pass"; }
    fs::path file() const { return dir_.path() / "mdata.dat"; }

    // Takes the arguments without the program, which is put in front here. Tests should start the
    // tool through this method, since the pass phrase check on both output streams is made here.
    testing::ProcessResult Run(std::vector<std::string> args, std::string_view input = {}) {
        args.insert(args.begin(), exe_);
        auto result = testing::RunProcess(args, input);
        // Whatever happens, the pass phrase is never shown.
        EXPECT_EQ(result.out.find(kPassPhrase), std::string::npos);
        EXPECT_EQ(result.err.find(kPassPhrase), std::string::npos);
        return result;
    }
    testing::ProcessResult Decode(const fs::path& path) {
        return Run(
            {"save", "decode", path.string(), "--passphrase-file", passPhraseFile().string()});
    }
    testing::ProcessResult Encode(std::string_view input) {
        return Run({"save", "encode", "--passphrase-file", passPhraseFile().string(), "-o",
                    file().string()},
                   input);
    }

    testing::TempDir dir_;
    std::string exe_;
};

TEST_F(SaveCommandTest, NewPrintsAFreshSaveObjectAsTheGameWritesIt) {
    const auto fresh = Run({"save", "new"});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    // The expected text is produced in the test process, so the command must print the same JSON
    // plus one newline. That newline also survives encoding, as the last check compares with the
    // whole output.
    EXPECT_EQ(fresh.out, WriteJson(SaveObject::CreateNew()) + "\n");
    auto read = ReadSaveObject(fresh.out);
    ASSERT_TRUE(read) << read.error;
    EXPECT_EQ(read.value->voucherAmountBeforeOfferWall, -1);
    EXPECT_EQ(read.value->playerProfile.email, "insert email");
    // Through the encoder it becomes a file the game reads.
    ASSERT_EQ(Encode(fresh.out).exitCode, 0);
    EXPECT_EQ(DecodeFile(file(), kPassPhrase).text, fresh.out);
}

TEST_F(SaveCommandTest, DecodePrintsExactlyTheTextInsideTheFile) {
    WriteBytes(file(), Encoded(kSave, kPassPhrase));
    const auto result = Decode(file());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // kSave has no final newline, so this also fails if decode adds one.
    EXPECT_EQ(result.out, kSave);
}

TEST_F(SaveCommandTest, EncodeThenDecodeGivesTheInputBack) {
    const std::string input = std::string(kSave) + "\n";
    const auto encoded = Encode(input);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    EXPECT_EQ(DecodeFile(file(), kPassPhrase).text, input);  // readable by the game
    const auto decoded = Decode(file());
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, input);
    // The pass phrase and the save file must be the sole entries left; a temporary file from the
    // write would show up here.
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
        EXPECT_TRUE(entry.path() == file() || entry.path() == passPhraseFile()) << entry.path();
    }
}

TEST_F(SaveCommandTest, EncodeRefusesInvalidJsonAndKeepsTheFile) {
    WriteBytes(file(), Encoded(kSave, kPassPhrase));
    const std::string before = ReadBytes(file());
    // Empty input, a cut-off object, text after a complete value and plain words: each must be
    // refused before the existing save is replaced.
    for (const std::string input : {"", "{\"a\":", "{\"a\":1} trailing", "not json"}) {
        const auto result = Encode(input);
        EXPECT_EQ(result.exitCode, 1) << input;
        EXPECT_NE(result.err.find("not valid JSON"), std::string::npos) << result.err;
        EXPECT_EQ(ReadBytes(file()), before);
    }
}

struct Damage {
    const char* name;
    std::string bytes;
};

// Prints the case name in failure messages, where GoogleTest would otherwise dump the struct as
// raw bytes.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class SaveDecodeDamageTest : public SaveCommandTest,
                             public ::testing::WithParamInterface<Damage> {};

TEST_P(SaveDecodeDamageTest, IsUndecodableAndTheFileStays) {
    WriteBytes(file(), GetParam().bytes);
    const auto result = Decode(file());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("undecodable"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadBytes(file()), GetParam().bytes);
}

// Works on its own copy. XOR with 1 flips the lowest bit, so the byte is sure to change, for
// example 0x41 to 0x40. `at` must be smaller than the size, as the index is not checked.
std::string Flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// A whole file under another pass phrase must be reported just like a damaged one. The OldGzipFile
// bytes need the explicit length 8, because a string built from the bare literal would end at the
// first zero and keep 3 bytes. The case names become test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveDecodeDamageTest,
    ::testing::Values(Damage{"FlippedByte", Flipped(Encoded(kSave, kPassPhrase), 80)},
                      Damage{"Truncated", Encoded(kSave, kPassPhrase).substr(0, 100)},
                      Damage{"OtherPassPhrase", Encoded(kSave, "another pass phrase of 30 chars")},
                      Damage{"OldGzipFile", std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8)},
                      Damage{"Empty", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SaveCommandTest, DecodeOfAMissingFileSaysSo) {
    const auto result = Decode(dir_.path() / "none.dat");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("none.dat"), std::string::npos) << result.err;
    // A failed decode must not create the file it was asked to read.
    EXPECT_FALSE(fs::exists(dir_.path() / "none.dat"));
}

TEST_F(SaveCommandTest, PassPhraseFilesMayEndInANewlineOrNot) {
    WriteBytes(file(), Encoded(kSave, kPassPhrase));
    // The first line alone counts, without its line ending, carriage return included; a second
    // line is ignored.
    for (const std::string ending : {"", "\n", "\r\n", "\nsecond line\n"}) {
        WriteBytes(passPhraseFile(), std::string(kPassPhrase) + ending);
        const auto result = Decode(file());
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, kSave);
    }
    // The first line is empty here, which must be refused rather than used as an empty pass
    // phrase.
    WriteBytes(passPhraseFile(), "\n");
    const auto empty = Decode(file());
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("holds no pass phrase"), std::string::npos) << empty.err;
    const auto missing =
        Run({"save", "decode", file().string(), "--passphrase-file", "/nonexistent/pass"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("/nonexistent/pass"), std::string::npos) << missing.err;
}

TEST_F(SaveCommandTest, WithoutAPassPhraseFileTheSettingsGiveIt) {
    auto settings =
        nlohmann::json::parse(ReadBytes(testing::SourceDir() / "config" / "settings.example.json"));
    // The example settings supply the other keys; this one alone is replaced, so a correct decode
    // shows that the pass phrase came from the settings.
    settings["savePassphrase"] = kPassPhrase;
    const fs::path settingsFile = dir_.path() / "settings.json";
    WriteBytes(settingsFile, settings.dump());
    const auto encoded =
        Run({"save", "encode", "--settings", settingsFile.string(), "-o", file().string()}, kSave);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    EXPECT_EQ(DecodeFile(file(), kPassPhrase).text, kSave);
    const auto decoded =
        Run({"save", "decode", file().string(), "--settings", settingsFile.string()});
    EXPECT_EQ(decoded.out, kSave);

    const auto noSettings = Run(
        {"save", "decode", file().string(), "--settings", (dir_.path() / "none.json").string()});
    EXPECT_EQ(noSettings.exitCode, 1);
    EXPECT_NE(noSettings.err.find("none.json"), std::string::npos) << noSettings.err;
}

TEST_F(SaveCommandTest, EncodeAcceptsOnlyASaveObjectAndSaysWhy) {
    WriteBytes(file(), Encoded(kSave, kPassPhrase));
    const std::string before = ReadBytes(file());
    // These inputs are valid JSON, so they get past the syntax check and must fail on their shape.
    // Each pair holds the input and the reason expected in the message; the last lists currency 1
    // twice, with values 1 and 2, and must be refused instead of one value winning.
    const std::pair<const char*, const char*> cases[] = {
        {"[1,2]", "expected an object, found an array"},
        {R"("a save")", "expected an object, found a string"},
        {R"({"fraudStatus":"high"})", "at fraudStatus: expected an int32 number"},
        {R"({"iv":{"it":[{"currency":1,"value":1},{"currency":1,"value":2}]}})",
         "currency Coin is listed more than once"},
    };
    for (const auto& [input, why] : cases) {
        const auto result = Encode(input);
        EXPECT_EQ(result.exitCode, 1) << input;
        EXPECT_NE(result.err.find("is not a save object, nothing written"), std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(why), std::string::npos) << result.err;
        EXPECT_EQ(ReadBytes(file()), before);
    }
}

// Replacing goes through a rename, which would put a regular file where a device node, a FIFO or
// a link was (as root, "-o /dev/full" destroyed the device).
TEST_F(SaveCommandTest, EncodeRefusesATargetThatIsNoRegularFile) {
    const fs::path folder = dir_.path() / "folder";
    fs::create_directories(folder);
    const fs::path fifo = dir_.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const fs::path link = dir_.path() / "link";
    WriteBytes(dir_.path() / "linked", "the link's file");
    fs::create_symlink(dir_.path() / "linked", link);
    std::vector<fs::path> targets{folder, fifo, link};
    // A node with the numbers of /dev/null, where the test may make one.
    const fs::path device = dir_.path() / "device";
    // Making a device node needs privileges. Where mknod fails, the device case is left out and
    // the other three targets still run.
    if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) {
        targets.push_back(device);
    }
    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.string());
        // symlink_status looks at the link itself. Following it would report a regular file both
        // before and after, and a link replaced by a file would go unnoticed. Comparing types also
        // avoids opening the FIFO, which would block without a writer.
        const auto type = fs::symlink_status(target).type();
        const auto result = Run({"save", "encode", "--passphrase-file", passPhraseFile().string(),
                                 "-o", target.string()},
                                kSave);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("refusing to write " + target.string()), std::string::npos)
            << result.err;
        EXPECT_EQ(fs::symlink_status(target).type(), type);
    }
    // The link must survive and the file behind it must keep its content, so writing through the
    // link fails here too.
    EXPECT_EQ(ReadBytes(dir_.path() / "linked"), "the link's file");
}

TEST_F(SaveCommandTest, DecodeOfAFolderSaysSo) {
    const auto result = Decode(dir_.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("it is a folder, not a save file"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace pw
