/*
 * Drives the save manager through whole frames and seconds of simulated host time and checks what
 * ends up in the save object, the save file and the log. The tests start the services, let a few
 * frames pass so that startup can finish, and then touch the save object. Offline tests read the
 * outcome from the file on disk, while the online one stands in for the backend client and decides
 * by hand when an upload finishes. Persisting is counted with persistCount, and requests still
 * waiting are seen in saveCounter.
 */
#include "persistence/save_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/log.h"
#include "persistence/persistence_fixture.h"
#include "persistence/save_file_codec.h"
#include "testing/host_fixture.h"

namespace pw {
namespace {

class SaveManagerTest : public testing::PersistenceFixture {};

// Without the configuration tables startup stays pending, so three frames yield no save object.
// Once they are supplied, two more frames suffice, and creating the new save does not itself write
// a file.
TEST_F(SaveManagerTest, AMissingFileGivesANewSaveAfterTheTablesAreLoaded) {
    loop().CreateObject("SaveManager").AddComponent<SaveManager>();
    host().RunFrames(3);
    EXPECT_FALSE(SaveManager::exists());  // waits for the configuration
    loop().CreateObject("Csv").AddComponent<CsvLoadingManager>().UseConfiguration({}, {});
    host().RunFrames(2);
    ASSERT_TRUE(SaveManager::exists());
    EXPECT_EQ(saves().saveObject()->playerProfile.name, "insert name");
    EXPECT_EQ(saves().saveObject()->voucherAmountBeforeOfferWall, -1);
    EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));  // nothing asked for a save yet
}

// The first request finds no cooldown running and is served in the next frame, which also sets the
// counter from 10 back to 0. The later request then waits: 59 s is too early, 59 + 1.1 = 60.1 s is
// past the cooldown.
TEST_F(SaveManagerTest, ManyRequestsInOneCooldownWriteOnceAtTheEndOfTheWait) {
    StartServices();
    host().RunFrames(3);
    ASSERT_TRUE(SaveManager::exists());
    for (int i = 0; i < 10; ++i) {
        saves().RequestSave();
    }
    host().RunFrames(1);
    EXPECT_EQ(saves().persistCount(), 1);
    EXPECT_EQ(saves().saveCounter, 0);
    // Changed after the first write, so the file text tells the two writes apart: it holds the old
    // name until the second one.
    saves().saveObject()->playerProfile.name = "Zoë";
    saves().RequestSave();
    host().RunFor(59);
    EXPECT_EQ(saves().persistCount(), 1);  // the 60 s real-time cooldown holds it back
    EXPECT_NE(FileText().find("\"insert name\""), std::string::npos);
    host().RunFor(1.1);
    EXPECT_EQ(saves().persistCount(), 2);
    EXPECT_NE(FileText().find("\"Zoë\""), std::string::npos);
    host().RunFor(600);  // no request, no write
    EXPECT_EQ(saves().persistCount(), 2);
}

// At a time scale of 0.1, 61 real seconds are about 6 game seconds. A cooldown measured in game
// time would still be holding the second write back.
TEST_F(SaveManagerTest, TheCooldownIgnoresTheTimeScale) {
    StartServices();
    host().RunFrames(3);
    loop().SetTimeScale(0.1f);
    saves().RequestSave();
    host().RunFrames(1);
    saves().RequestSave();
    host().RunFor(61);
    EXPECT_EQ(saves().persistCount(), 2);
}

// Pause and quit persist directly instead of waiting for the save loop, so the second write comes
// inside the cooldown and the request stays counted.
TEST_F(SaveManagerTest, PauseAndQuitWriteAtOnceWithoutTouchingTheCounter) {
    StartServices();
    host().RunFrames(3);
    saves().RequestSave();
    host().RunFrames(1);
    saves().saveObject()->fraudStatus = 7;
    saves().RequestSave();
    host().Pause();
    EXPECT_EQ(saves().persistCount(), 2);
    // The request made before the pause is still pending, although the pause has already written
    // its data.
    EXPECT_EQ(saves().saveCounter, 1);
    EXPECT_NE(FileText().find("\"fraudStatus\":7"), std::string::npos);
    host().Resume();
    saves().saveObject()->fraudStatus = 8;
    host().Quit();
    // A quit returns only once the background write is on disk.
    std::ifstream in(SaveFilePath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto text =
        SaveFileCodec::Decode(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), kPassphrase);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text.text.find("\"fraudStatus\":8"), std::string::npos);
}

// No save is requested here: the write made by quitting is what carries the name and the coins
// over. The coins are read through the inventory manager, which shows that the loaded save reaches
// the game and not just the save object.
TEST_F(SaveManagerTest, ASecondRunContinuesWhereTheFirstStopped) {
    StartServices();
    host().RunFrames(3);
    saves().saveObject()->inventory.items[Currency::Coin] = ProtectedDouble(1234.5);
    saves().saveObject()->playerProfile.name = "Łukasz Ñandú";
    host().Quit();
    Restart();
    StartServices();
    host().RunFrames(3);
    ASSERT_TRUE(SaveManager::exists());
    EXPECT_EQ(saves().saveObject()->playerProfile.name, "Łukasz Ñandú");
    EXPECT_EQ(InventoryManager::instance()->GetAmount(Currency::Coin), 1234.5);
}

TEST_F(SaveManagerTest, AnUndecodableFileIsKeptAsideAndThePlayerStartsAgain) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The gzip case passes an explicit length of 4 because its last byte is zero, where a plain C
    // string would end.
    const Case cases[] = {
        {"garbage", std::string(200, 'x')},
        {"old gzip", std::string("\x1f\x8b\x08\x00", 4) + std::string(60, '\0')},
        {"truncated", std::string(70, '\x42')},
    };
    // The directory outlives Restart, so the files kept by earlier rounds are still there and the
    // three rounds end up with the suffixes 1, 2 and 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        std::filesystem::create_directories(dir_->path() / "data");
        std::ofstream(SaveFilePath(), std::ios::binary) << c.bytes;
        StartServices();
        host().RunFrames(3);
        ASSERT_TRUE(SaveManager::exists());
        EXPECT_EQ(saves().saveObject()->playerProfile.name, "insert name");
        // The damaged file has been moved away and no save was requested since, so the path is
        // free.
        EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
        EXPECT_TRUE(Log::Contains(LogLevel::Warning, "cannot be read back"));
    }
    // One kept per damaged start, under a number of its own.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(std::filesystem::exists(SaveFilePath() + ".unreadable-" + std::to_string(i)));
    }
}

// A wrong pass phrase cannot be told from damage, so the file must survive byte for byte: with the
// right phrase it could still be read.
TEST_F(SaveManagerTest, AFileWithAnotherPassPhraseIsKeptAsideNotDeleted) {
    std::filesystem::create_directories(dir_->path() / "data");
    const auto bytes =
        SaveFileCodec::Encode(WriteJson(SaveObject::CreateNew()), "another pass phrase 0123456789");
    ASSERT_TRUE(bytes.ok());
    std::ofstream(SaveFilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.bytes.data()),
               static_cast<std::streamsize>(bytes.bytes.size()));
    StartServices();
    host().RunFrames(3);
    EXPECT_TRUE(SaveManager::exists());
    EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
    EXPECT_EQ(testing::ReadBytes(SaveFilePath() + ".unreadable-1"),
              std::string(bytes.bytes.begin(), bytes.bytes.end()));
    EXPECT_TRUE(Log::Contains(LogLevel::Warning, "a wrong pass phrase reads as damage"));
}

// A directory at the save file's path exists but cannot be read as a file, which differs from a
// missing save. Starting a new game here could overwrite real progress, so no save object is held,
// and quitting has nothing to write.
TEST_F(SaveManagerTest, ASaveFileThatCannotBeReadStartsNoNewGameOverIt) {
    std::filesystem::create_directories(std::filesystem::path(SaveFilePath()) / "inside");
    StartServices();
    host().RunFrames(3);
    EXPECT_FALSE(SaveManager::exists());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "the game does not start without it"));
    host().Quit();
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(SaveFilePath()) / "inside"));
}

// Decoding succeeds here and the JSON is well formed, but a field has the wrong type. That case
// must keep the file too, and the log names the field.
TEST_F(SaveManagerTest, ADecodableFileThatIsNoSaveIsKeptAsideNotOverwritten) {
    std::filesystem::create_directories(dir_->path() / "data");
    LocalFilePathAssistant::SaveFile("mdata", "{\"fraudStatus\":\"not a number\"}",
                                     FilePath::SaveFolder, std::string(kPassphrase));
    // SaveFile writes in the background, so without this wait the manager could start before the
    // file exists.
    LocalFilePathAssistant::WaitForWrites();
    StartServices();
    host().RunFrames(3);
    ASSERT_TRUE(SaveManager::exists());
    EXPECT_TRUE(Log::Contains(LogLevel::Error, "fraudStatus"));
    int kept = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_->path() / "data")) {
        // A find result of 0 means the name starts with the prefix. The number after it is left
        // open.
        kept += e.path().filename().string().find("mdata.dat.unreadable-") == 0 ? 1 : 0;
    }
    EXPECT_EQ(kept, 1);
}

// An upload runs until the test completes its task, which makes it possible to look at the manager
// while one is in progress.
TEST_F(SaveManagerTest, OnlineTheServerSaveIsTakenOnceAndUploadedThroughTheClient) {
    SaveManager::isOnline = true;
    struct FakeUploader : SaveUploader {
        bool ready = false;
        int uploads = 0;
        TaskCompletionSource<> running;
        bool IsReadyForUpload() const override { return ready; }
        Task<> UploadSaveObject() override {
            ++uploads;
            // A new source for this upload, since the previous one may already be completed and
            // would end the new upload at once.
            running = TaskCompletionSource<>();
            return running.GetTask();
        }
    } uploader;
    SaveManager::uploader = &uploader;
    StartServices();
    host().RunFrames(3);
    EXPECT_FALSE(SaveManager::exists());  // online, nothing is read from the file
    SaveObject first = SaveObject::CreateNew();
    first.countryIso = "DE";
    saves().LoadSaveFromServer(first);
    SaveObject second = SaveObject::CreateNew();
    second.countryIso = "FR";
    saves().LoadSaveFromServer(second);
    EXPECT_EQ(saves().saveObject()->countryIso, "DE");
    // The request stays pending while the uploader is not ready and is served within a second of
    // it becoming ready.
    saves().RequestSave();
    host().RunFor(5);
    EXPECT_EQ(uploader.uploads, 0);  // no valid server time yet
    uploader.ready = true;
    host().RunFor(1);
    EXPECT_EQ(uploader.uploads, 1);
    saves().RequestSave();  // made while the upload runs: served after the cooldown
    // Two full cooldowns pass, yet no second upload starts while the first is unfinished.
    host().RunFor(120);
    EXPECT_EQ(uploader.uploads, 1);
    uploader.running.SetResult();
    host().RunFor(61);
    EXPECT_EQ(uploader.uploads, 2);
    EXPECT_FALSE(std::filesystem::exists(SaveFilePath()));
    uploader.running.SetResult();
    // The pointer is static and the fake lives on this test's stack, so it must be cleared before
    // the scope ends.
    SaveManager::uploader = nullptr;
}

}  // namespace
}  // namespace pw
