// The save-file tools: what is inside a save file, and a save file from JSON text.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "app/command_line.h"
#include "app/commands.h"
#include "core/build_settings.h"
#include "persistence/atomic_file.h"
#include "persistence/save_file_codec.h"
#include "persistence/save_object.h"

namespace pw::app {
namespace {

struct PassPhraseOptions {
    std::string passPhraseFile;
    std::string settingsPath = "config/settings.local.json";
};

// From the pass phrase file's first line, else from the settings. Error texts never hold it.
std::string PassPhrase(const PassPhraseOptions& opt) {
    if (!opt.passPhraseFile.empty()) {
        std::ifstream in(opt.passPhraseFile, std::ios::binary);
        if (!in) {
            Fail("cannot read pass phrase file " + opt.passPhraseFile + ": " +
                 std::strerror(errno));
        }
        std::string line;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            Fail("pass phrase file " + opt.passPhraseFile +
                 " holds no pass phrase on its first line");
        }
        return line;
    }
    std::string error;
    auto settings = BuildSettings::Load(opt.settingsPath, &error);
    if (!settings) {
        Fail(error);
    }
    if (settings->savePassphrase.empty()) {
        Fail(opt.settingsPath + ": \"savePassphrase\" is empty");
    }
    return settings->savePassphrase;
}

void AddPassPhraseOptions(CLI::App* cmd, PassPhraseOptions& opt) {
    cmd->add_option("--passphrase-file", opt.passPhraseFile,
                    "File whose first line is the pass phrase (default: \"savePassphrase\" of "
                    "the settings)");
    opt.settingsPath = ProjectFile(opt.settingsPath);
    cmd->add_option("--settings", opt.settingsPath, "Settings file")
        ->type_name("FILE")
        ->capture_default_str();
}

std::string ReadAll(std::FILE* in) {
    std::string bytes;
    char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        bytes.append(buffer, n);
    }
    if (std::ferror(in)) {
        Fail(std::string("cannot read standard input: ") + std::strerror(errno));
    }
    return bytes;
}

struct DecodeOptions : PassPhraseOptions {
    std::string file;
};

// A save file is a few kilobytes; this bounds what a device or a pipe named by mistake can make
// us read.
constexpr std::size_t kMaxFileBytes = 2 * SaveFileCodec::kMaxTextBytes + 4096;

// The bytes of a save file; a folder, a read error or an endless source ends the command.
std::string ReadSaveFile(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        Fail("cannot read " + path + ": it is a folder, not a save file");
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) {
        Fail("cannot read " + path + ": " + std::strerror(errno));
    }
    std::string bytes;
    char buffer[64 * 1024];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        bytes.append(buffer, n);
        if (bytes.size() > kMaxFileBytes) {
            std::fclose(in);
            Fail("cannot read " + path + ": larger than any save file");
        }
    }
    const bool failed = std::ferror(in) != 0;
    const int err = errno;
    std::fclose(in);
    if (failed) {
        Fail("cannot read " + path + ": " + std::strerror(err));
    }
    return bytes;
}

// Only reads: a file it cannot decode is reported and left as it is.
void Decode(const DecodeOptions& opt) {
    const std::string bytes = ReadSaveFile(opt.file);
    const std::string passPhrase = PassPhrase(opt);
    const auto file = std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const SaveFileDecodeResult decoded = SaveFileCodec::Decode(file, passPhrase);
    if (!decoded.ok()) {
        Fail(opt.file + ": undecodable (" + SaveFileStatusName(decoded.status) +
             "; a wrong pass phrase reads as damage)");
    }
    // Exactly the text, without a newline of our own, so that encode gives it back unchanged.
    if (std::fwrite(decoded.text.data(), 1, decoded.text.size(), stdout) != decoded.text.size() ||
        std::fflush(stdout) != 0) {
        Fail(std::string("cannot write standard output: ") + std::strerror(errno));
    }
}

struct EncodeOptions : PassPhraseOptions {
    std::string output;
};

// Only a regular file is replaced: renaming over a device or a FIFO would destroy the node, and
// over a symbolic link would put the file where the link was.
void CheckEncodeTarget(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec && status.type() != std::filesystem::file_type::not_found) {
        Fail("cannot write " + path + ": " + ec.message() + ", nothing written");
    }
    switch (status.type()) {
        case std::filesystem::file_type::not_found:
        case std::filesystem::file_type::regular:
            return;
        case std::filesystem::file_type::directory:
            Fail("refusing to write " + path + ": it is a folder, not a save file");
        case std::filesystem::file_type::symlink:
            Fail("refusing to write " + path + ": it is a symbolic link; name the file itself");
        default:
            Fail("refusing to write " + path +
                 ": it exists and is not a regular file (a device, a FIFO or a socket)");
    }
}

void Encode(const EncodeOptions& opt) {
    CheckEncodeTarget(opt.output);
    const std::string text = ReadAll(stdin);
    // The game reads the file back as a save object; anything else would be moved aside.
    if (const auto read = ReadSaveObject(text); !read) {
        Fail("standard input is not a save object, nothing written: " + read.error);
    }
    const std::string passPhrase = PassPhrase(opt);
    const SaveFileEncodeResult encoded = SaveFileCodec::Encode(text, passPhrase);
    if (!encoded.ok()) {
        Fail(std::string("cannot encode the save text, nothing written: ") +
             SaveFileStatusName(encoded.status));
    }
    std::string error;
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.bytes.data()),
                                 encoded.bytes.size());
    if (!AtomicFile::Replace(opt.output, bytes, &error)) {
        Fail(error);
    }
}

}  // namespace

void AddSaveCommand(CLI::App& root) {
    auto* save = root.add_subcommand("save", "Save-file tools");
    save->require_subcommand(1);

    auto decode = std::make_shared<DecodeOptions>();
    auto* decodeCmd = save->add_subcommand(
        "decode", "Print the JSON text inside a save file; the file is never changed");
    decodeCmd->add_option("FILE", decode->file, "Save file")->required();
    AddPassPhraseOptions(decodeCmd, *decode);
    decodeCmd->callback([decode] { Decode(*decode); });

    auto encode = std::make_shared<EncodeOptions>();
    auto* encodeCmd = save->add_subcommand(
        "encode", "Write JSON text from standard input as a save file, replacing it crash-safely");
    encodeCmd->add_option("-o,--output", encode->output, "Save file to write")->required();
    AddPassPhraseOptions(encodeCmd, *encode);
    encodeCmd->callback([encode] { Encode(*encode); });

    auto* newCmd = save->add_subcommand(
        "new", "Print the JSON text of a fresh save object, as the game writes it");
    newCmd->callback([] {
        const std::string text = WriteJson(SaveObject::CreateNew());
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    });
}

}  // namespace pw::app
