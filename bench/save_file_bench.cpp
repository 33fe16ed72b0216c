// The save file codec on a typical save text: the whole Encode and Decode beside the key
// derivation alone (OpenSSL's PBKDF2 with the same parameters, which dominates by design), each
// step on its own, and our Rijndael-256-CBC beside libmcrypt's on the same bytes. The disk
// write on its own: the crash-safe replacement (temporary file, fsync, rename, folder fsync)
// beside a plain overwrite without fsync, on the same bytes in the same folder (PW_BENCH_DIR,
// else the system temp folder: the numbers are those of its file system). A hostile save's huge
// inventory list beside the JSON parse of the same text.
#include "persistence/atomic_file.h"
#include "persistence/encrypt_save_job.h"
#include "persistence/rijndael256.h"
#include "persistence/save_file_codec.h"
#include "persistence/save_object.h"

#include <benchmark/benchmark.h>
#include <mcrypt.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pw::Rijndael256;
using pw::SaveFileCodec;

// A save object as the game writes it: every currency, ten prize cards, a long name with
// non-ASCII letters, one reward counter per table row for each feature (16 rows per tier).
std::string TypicalSaveJson() {
    std::string json;
    // Formats one piece into a fixed 512-byte buffer. snprintf cuts off whatever does not fit
    // without an error here, so a piece must stay under 512 bytes; long lists are added entry by
    // entry, and long fixed text is appended to json directly.
    auto add = [&json](const char* format, auto... args) {
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, format, args...);
        json += buffer;
    };
    // Leaves the feature's object open after "discovered", so the caller must append that
    // feature's own fields and the closing brace. With rows at 0 the counter list comes out as an
    // empty array.
    auto feature = [&](const char* key, int played, int rows, long long refresh) {
        add(R"("%s":{"type":0,"played":%d,"rewardCount":[)", key, played);
        for (int i = 0; i < rows; ++i) {
            // Spreads the counters over 0 to 22 so that they vary yet are the same on every run:
            // played 412 gives 21, 5, 12 for the first three rows.
            add(i == 0 ? "%d" : ",%d", (i * 7 + played) % 23);
        }
        add(R"(],"refresh":%lld,"generalReset":%lld,"discovered":true)", refresh,
            refresh - 864000000000LL);
    };
    json += R"({"countryIso":"AT","fraudStatus":0,"wb":true,"c":[],"iv":{"it":[)";
    for (int currency = 0; currency < 12; ++currency) {
        // The comma goes in front of every entry but the first, so the list needs no trimming at
        // the end. All branches of the value are doubles, as %.2f requires: currency 2 gives 7.00
        // and currency 11 gives 34.00.
        add(currency == 0 ? R"({"currency":%d,"value":%.2f})" : R"(,{"currency":%d,"value":%.2f})",
            currency,
            currency == 0   ? 12.75
            : currency == 1 ? 1843250.0
                            : 3.0 * currency + 1);
    }
    json += R"(]},"ps":{"ts":12,"s":true,"fb":true,"gender":1,"age":34,)";
    json += R"("name":"Ðorđe Łukasz Müller-Ångström Søren Ñúñez Ἀλέξανδρος Владимирович 李小龍",)";
    json += R"("email":"dorde.lukasz.mueller@example.org","screenTime":184233,"soundOn":true},)";
    feature("lsl", 412, 48, 638412345678900000LL);
    json += R"(,"miniGameSymbol":3,"jackpot":125000},)";
    feature("basic", 2931, 160, 638412349999900000LL);
    json += R"(,"available":4,"tier":7,"hasShownTutorial":true,"luckyIndex":17,)"
            R"("luckyIsFTUE":false},)";
    feature("prizes", 10, 0, 0);
    json += R"(,"items":[)";
    for (int i = 0; i < 10; ++i) {
        // Integer division puts two cards on each tier: index 0 and 1 get tier 1, index 9 gets
        // tier 5 with 2500 units, state 5 and back 1.
        add(R"(%s{"index":%d,"tier":%d,"units":%d,"state":%d,"back":%d})", i == 0 ? "" : ",", i,
            1 + i / 2, 250 * (i + 1), 1 + i % 5, i % 4);
    }
    json += R"(],"haveBad":false},)";
    feature("adjoe", 0, 0, 0);
    json += R"(,"availableItems":[]},"adjoeInternal":{"tv":0},)";
    json += R"("RateSave":{"hr":false,"da":false,"ls":1718000000},)";
    feature("luckySpin", 2931, 160, 638412351234500000LL);
    // The first brace closes the luckySpin object that feature left open, the last one the whole
    // save.
    json += R"(},"mpo":true,"snd":true,"ifsrc":[true,true,false],"afs":{"s":7},"vam":-1,)"
            R"("wac":318})";
    return json;
}

// No pass phrase literal even here: a fresh 30-character printable one per run.
std::string RandomPassPhrase() {
    unsigned char raw[30];
    // Anything but 1 means OpenSSL did not fill the buffer, and the phrase would then be made of
    // uninitialised bytes.
    if (RAND_bytes(raw, sizeof raw) != 1) {
        throw std::runtime_error("RAND_bytes failed");
    }
    std::string phrase;
    for (const unsigned char c : raw) {
        // Maps each byte to the 94 printable ASCII characters from '!' (33) to '~' (126), without
        // the space: byte 255 leaves 67 and becomes 'd' (100).
        phrase.push_back(static_cast<char>('!' + c % 94));
    }
    return phrase;
}

// The typical save as a live save object, and its text exactly as the game writes it.
pw::SaveObject TypicalSaveObject() {
    auto read = pw::ReadSaveObject(TypicalSaveJson());
    if (!read) {
        throw std::runtime_error("typical save does not read: " + read.error);
    }
    // The read result is local and ends here, so the object is moved out of it rather than copied.
    return std::move(*read.value);
}

// The inputs and the intermediate results of one encoding, so that a step can be measured from the
// middle of the chain without running the steps before it. Member order matters: text is written
// from object, so object must be declared first.
struct Fixture {
    pw::SaveObject object = TypicalSaveObject();
    std::string text = pw::WriteJson(object);
    std::string passPhrase = RandomPassPhrase();
    SaveFileCodec::Salt salt{};
    SaveFileCodec::Iv iv{};
    SaveFileCodec::Key key{};
    std::vector<std::uint8_t> plain;
    std::vector<std::uint8_t> sealed;
    std::vector<std::uint8_t> file;

    Fixture() {
        RAND_bytes(salt.data(), static_cast<int>(salt.size()));
        RAND_bytes(iv.data(), static_cast<int>(iv.size()));
        // Gzip data begins with the byte 0x1F, so a first byte of 0 cannot match it. This has to
        // come before DeriveKey, because the key depends on the salt as it stands then.
        salt[0] = 0;  // never the gzip signature
        SaveFileCodec::DeriveKey(passPhrase, salt, key);
        plain = SaveFileCodec::BuildPlainBlock(text).bytes;
        sealed = Rijndael256(key).EncryptCbc(plain, iv);
        // EncodeWith takes the salt and IV from the caller, unlike the Encode call in the
        // benchmarks, so the file is built from the same values as key and sealed.
        file = SaveFileCodec::EncodeWith(text, passPhrase, salt, iv).bytes;
        // One full decode up front, so that the read benchmarks do not time an early error return
        // instead of the real work.
        if (file.empty() || !SaveFileCodec::Decode(file, passPhrase).ok()) {
            throw std::runtime_error("save file fixture does not round-trip");
        }
    }
};

// Built on the first call and shared by the benchmarks from then on. It is const, so code that
// needs to change a value must work on its own copy.
const Fixture& Data() {
    static const Fixture fixture;
    return fixture;
}

// Called after the timing loop, so it adds nothing to the measured time. The sizes are plain
// counters, reported as they are and not divided by time or iterations.
void Counters(benchmark::State& state) {
    state.counters["text_bytes"] = static_cast<double>(Data().text.size());
    state.counters["file_bytes"] = static_cast<double>(Data().file.size());
}

// --- a whole write and read of the save object, in memory ---

void BM_WriteSave(benchmark::State& state) {
    for (auto _ : state) {
        // Serialising is inside the loop here, which is what sets this apart from BM_Encode, where
        // the text is ready beforehand.
        auto encoded = SaveFileCodec::Encode(pw::WriteJson(Data().object), Data().passPhrase);
        benchmark::DoNotOptimize(encoded.bytes.data());
    }
    Counters(state);
}
BENCHMARK(BM_WriteSave)->Unit(benchmark::kMicrosecond);

void BM_ReadSave(benchmark::State& state) {
    for (auto _ : state) {
        auto decoded = SaveFileCodec::Decode(Data().file, Data().passPhrase);
        // Parses the text just decoded, so the time covers the way from file bytes to save object.
        auto read = pw::ReadSaveObject(decoded.text);
        benchmark::DoNotOptimize(read.value);
    }
    Counters(state);
}
BENCHMARK(BM_ReadSave)->Unit(benchmark::kMicrosecond);

void BM_Step_WriteJson(benchmark::State& state) {
    for (auto _ : state) {
        auto text = pw::WriteJson(Data().object);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_Step_WriteJson)->Unit(benchmark::kMicrosecond);

void BM_Step_ReadJson(benchmark::State& state) {
    for (auto _ : state) {
        auto read = pw::ReadSaveObject(Data().text);
        benchmark::DoNotOptimize(read.value);
    }
}
BENCHMARK(BM_Step_ReadJson)->Unit(benchmark::kMicrosecond);

// --- a hostile save: an inventory list of distinct currency numbers filling the given size ---
// Reading it is linear in the entries; the peer is the JSON parse of the same text alone.

std::string HostileInventory(std::size_t bytes) {
    std::string text = R"({"iv":{"it":[)";
    // Every generated entry ends in a comma, so this final entry must follow to keep the list
    // valid JSON; it also closes the array and both objects.
    const std::string last = R"({"currency":1,"value":7.5}]}})";
    // Counting from 100 keeps the numbers distinct from each other and from currency 1 in the
    // closing entry. Only the size check below ends the loop.
    for (std::int64_t n = 100;; ++n) {
        std::string entry = R"({"currency":)" + std::to_string(n) + R"(,"value":0},)";
        // Counts the closing part too, so the result stays within the limit. For 100 bytes: 13
        // opening, 27 per entry and 29 closing allow two entries, 96 bytes in all. Under 42 bytes
        // the opening and closing parts alone are returned.
        if (text.size() + entry.size() + last.size() > bytes) {
            break;
        }
        text += entry;
    }
    return text + last;
}

void BM_ReadJson_HostileInventory(benchmark::State& state) {
    const std::string text = HostileInventory(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto read = pw::ReadSaveObject(text);
        benchmark::DoNotOptimize(read.value);
    }
    // Uses the real text length, which can fall a few bytes short of the requested size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Each size is four times the one before, so linear reading shows as about four times the time and
// a steady byte rate.
BENCHMARK(BM_ReadJson_HostileInventory)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

void BM_Peer_ParseJson_HostileInventory(benchmark::State& state) {
    const std::string text = HostileInventory(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::string error;
        auto json = pw::ParseJsonText(text, error);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
// Must keep the same sizes as BM_ReadJson_HostileInventory, or the two cannot be compared row by
// row.
BENCHMARK(BM_Peer_ParseJson_HostileInventory)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond);

// --- whole codec, in memory ---

void BM_Encode(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveFileCodec::Encode(d.text, d.passPhrase));
    }
    Counters(state);
}
BENCHMARK(BM_Encode)->Unit(benchmark::kMicrosecond);

void BM_Decode(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveFileCodec::Decode(d.file, d.passPhrase));
    }
    Counters(state);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMicrosecond);

// The peer: key derivation alone, called directly with the same parameters.
void BM_Peer_OpenSslPbkdf2(benchmark::State& state) {
    const auto& d = Data();
    unsigned char key[32];
    for (auto _ : state) {
        // SHA-1 yields 20 bytes per PBKDF2 block, so a 32-byte key takes two blocks of 1000 rounds
        // each. The length comes from sizeof, so key must remain an array and not become a
        // pointer.
        PKCS5_PBKDF2_HMAC(d.passPhrase.data(), static_cast<int>(d.passPhrase.size()), d.salt.data(),
                          static_cast<int>(d.salt.size()), 1000, EVP_sha1(), sizeof key, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_Peer_OpenSslPbkdf2)->Unit(benchmark::kMicrosecond);

// --- the steps ---

void BM_Step_RandomSaltAndIv(benchmark::State& state) {
    unsigned char bytes[64];
    for (auto _ : state) {
        RAND_bytes(bytes, sizeof bytes);
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_Step_RandomSaltAndIv)->Unit(benchmark::kMicrosecond);

void BM_Step_DeriveKey(benchmark::State& state) {
    const auto& d = Data();
    SaveFileCodec::Key key;
    for (auto _ : state) {
        SaveFileCodec::DeriveKey(d.passPhrase, d.salt, key);
        benchmark::DoNotOptimize(key);
    }
}
BENCHMARK(BM_Step_DeriveKey)->Unit(benchmark::kMicrosecond);

void BM_Step_LengthAndGzip(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SaveFileCodec::BuildPlainBlock(d.text));
    }
    // The rate counts uncompressed text, as in BM_Step_GunzipAndUtf8Check, so both directions can
    // be compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_Step_LengthAndGzip)->Unit(benchmark::kMicrosecond);

void BM_Step_GunzipAndUtf8Check(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        // Starts from the block BuildPlainBlock made in the fixture, so no key derivation or
        // decryption is included.
        benchmark::DoNotOptimize(SaveFileCodec::ReadPlainBlock(d.plain));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.text.size()));
}
BENCHMARK(BM_Step_GunzipAndUtf8Check)->Unit(benchmark::kMicrosecond);

// Key schedule included: the codec expands it once per file.
void BM_Step_CipherEncrypt(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        const Rijndael256 cipher(d.key);
        benchmark::DoNotOptimize(cipher.EncryptCbc(d.plain, d.iv));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.plain.size()));
}
BENCHMARK(BM_Step_CipherEncrypt)->Unit(benchmark::kMicrosecond);

void BM_Step_CipherDecrypt(benchmark::State& state) {
    const auto& d = Data();
    for (auto _ : state) {
        const Rijndael256 cipher(d.key);
        // Uses the key and IV that sealed was encrypted with, so the padding found at the end is
        // valid.
        benchmark::DoNotOptimize(cipher.DecryptCbc(d.sealed, d.iv));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * d.sealed.size()));
}
BENCHMARK(BM_Step_CipherDecrypt)->Unit(benchmark::kMicrosecond);

// --- the disk write ---

class BenchFolder {
  public:
    BenchFolder() {
        const char* env = std::getenv("PW_BENCH_DIR");
        const std::filesystem::path base =
            env != nullptr ? std::filesystem::path(env) : std::filesystem::temp_directory_path();
        // The random suffix gives each run a folder of its own, so runs sharing a base folder do
        // not overwrite each other's files.
        path_ = base / ("pw-bench-" + std::to_string(std::random_device{}()));
        // Creates missing parent folders as well and throws on failure. The destructor removes
        // only path_, so such parents remain.
        std::filesystem::create_directories(path_);
    }
    ~BenchFolder() {
        // With an error code remove_all reports failure instead of throwing; an exception leaving
        // a destructor would end the program.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // The object owns the folder on disk: a copy's destructor would delete it while the original
    // still uses it.
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    std::string File(const char* name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// One folder for all the disk benchmarks, created on first use and removed when the static is
// destroyed at normal program exit.
const BenchFolder& Folder() {
    static const BenchFolder folder;
    return folder;
}

// A view into the static fixture, without a copy; it stays valid because the fixture's file does
// not change after construction.
std::string_view FileBytes() {
    const auto& file = Data().file;
    return {reinterpret_cast<const char*>(file.data()), file.size()};
}

void BM_Disk_AtomicReplace(benchmark::State& state) {
    const std::string path = Folder().File("atomic.dat");
    std::string error;
    for (auto _ : state) {
        // The path is the same in every iteration, so from the second one on an existing file is
        // replaced.
        if (!pw::AtomicFile::Replace(path, FileBytes(), &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    Counters(state);
}
BENCHMARK(BM_Disk_AtomicReplace)->Unit(benchmark::kMicrosecond);

// The peer: what a plain overwrite costs, truncating the file in place and leaving the
// flushing to the kernel.
void BM_Peer_PlainOverwrite(benchmark::State& state) {
    const std::string path = Folder().File("plain.dat");
    const std::string_view bytes = FileBytes();
    for (auto _ : state) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the stream's buffer, so a write error may show only now. The check has
        // to come after it; the destructor would drop the error.
        out.close();
        if (!out) {
            state.SkipWithError("plain overwrite failed");
            break;
        }
    }
    Counters(state);
}
BENCHMARK(BM_Peer_PlainOverwrite)->Unit(benchmark::kMicrosecond);

// What a background save costs in all: encode, then the crash-safe replacement.
void BM_Job_EncryptSave(benchmark::State& state) {
    pw::EncryptSaveJob job;
    job.fullFilePath = Folder().File("job.dat");
    // The same text and pass phrase as BM_Encode and the same folder as BM_Disk_AtomicReplace, so
    // the time can be set beside the sum of those two.
    job.fileContent = Data().text;
    job.cypherKey = Data().passPhrase;
    for (auto _ : state) {
        job.ThreadFunction();
    }
    Counters(state);
}
BENCHMARK(BM_Job_EncryptSave)->Unit(benchmark::kMicrosecond);

// --- cipher throughput: ours beside libmcrypt's rijndael-256 CBC, same key, IV and bytes ---

std::vector<std::uint8_t> Message(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

// Owns one libmcrypt handle: the constructor opens the module and then sets key and IV, and the
// destructor undoes both in reverse order.
class McryptCbc {
  public:
    McryptCbc() {
        // libmcrypt takes these names as non-const char pointers, so they are local arrays and not
        // string literals.
        char algorithm[] = "rijndael-256";
        char mode[] = "cbc";
        td_ = mcrypt_module_open(algorithm, nullptr, mode, nullptr);
        // Throwing here means the destructor does not run, so the failed handle is not passed to
        // deinit or close.
        if (td_ == MCRYPT_FAILED) {
            throw std::runtime_error("libmcrypt has no rijndael-256");
        }
        auto key = Data().key;
        auto iv = Data().iv;
        mcrypt_generic_init(td_, key.data(), static_cast<int>(key.size()), iv.data());
    }
    ~McryptCbc() {
        mcrypt_generic_deinit(td_);
        mcrypt_module_close(td_);
    }
    McryptCbc(const McryptCbc&) = delete;
    McryptCbc& operator=(const McryptCbc&) = delete;
    MCRYPT td_;
};

void BM_Cipher_Encrypt_Ours(benchmark::State& state) {
    // The size must be a multiple of 32 and not 0. For 65536 the message is 65504 bytes, already
    // whole blocks, so PKCS#7 adds a full block of 32 and 65536 bytes are encrypted.
    const auto size = static_cast<std::size_t>(state.range(0));
    // One block less than the size, so PKCS#7 brings it to the same bytes libmcrypt gets.
    const std::vector<std::uint8_t> message = Message(size - 32);
    // Built outside the loop, so the key schedule is left out, just as libmcrypt's key setup is
    // done in the McryptCbc constructor.
    const Rijndael256 cipher(Data().key);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cipher.EncryptCbc(message, Data().iv));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Cipher_Encrypt_Ours)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_Cipher_Encrypt_Libmcrypt(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> buffer = Message(size);
    McryptCbc cbc;
    for (auto _ : state) {
        // Works in place and adds no padding, so the buffer must be whole 32-byte blocks. Each
        // round encrypts the output of the previous one; the amount of work stays the same.
        mcrypt_generic(cbc.td_, buffer.data(), static_cast<int>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Cipher_Encrypt_Libmcrypt)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_Cipher_Decrypt_Ours(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    const Rijndael256 cipher(Data().key);
    // Encrypted once before the loop: size - 32 bytes plus a full padding block give exactly size
    // bytes, with valid padding for DecryptCbc to remove.
    const std::vector<std::uint8_t> sealed = cipher.EncryptCbc(Message(size - 32), Data().iv);
    for (auto _ : state) {
        benchmark::DoNotOptimize(cipher.DecryptCbc(sealed, Data().iv));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Cipher_Decrypt_Ours)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

void BM_Cipher_Decrypt_Libmcrypt(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> buffer = Message(size);
    McryptCbc cbc;
    for (auto _ : state) {
        // Random bytes will do as input, because libmcrypt's decryption does not look at padding;
        // any whole blocks decrypt to something.
        mdecrypt_generic(cbc.td_, buffer.data(), static_cast<int>(buffer.size()));
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(BM_Cipher_Decrypt_Libmcrypt)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace. The BENCHMARK lines above have
// registered their functions during static initialisation, before main runs them.
BENCHMARK_MAIN();
