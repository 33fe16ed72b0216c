#include "persistence/save_manager.h"

#include "core/build_settings.h"
#include "economy/csv_loading_manager.h"
#include "host/log.h"
#include "persistence/local_file_path_assistant.h"

namespace pw {

bool SaveManager::exists() {
    auto* self = instance();
    return self != nullptr && self->saveObject_ != nullptr;
}

std::string SaveManager::localCypher() {
    if (localCypherOverride_) {
        return *localCypherOverride_;
    }
    return BuildSettings::IsLoaded() ? BuildSettings::Current().savePassphrase : std::string();
}

void SaveManager::OnCreated() {
    StartRoutine(Startup());
}

FrameRoutine SaveManager::Startup() {
    co_await EndOfFrame{};
    if (isOnline) {
        co_return;  // the online manager hands over the downloaded profile
    }
    co_await Until{[] {
        auto* csv = CsvLoadingManager::instance();
        return csv != nullptr && csv->loadingFinished;
    }};
    LoadLocal();
}

void SaveManager::LoadLocal() {
    const std::string cypher = localCypher();
    if (cypher.empty()) {
        Log::Error(
            "SaveManager: no save pass phrase is set; the local save is not read or written");
        return;
    }
    auto file = LocalFilePathAssistant::ReadFile(localFile, FilePath::SaveFolder, cypher);
    using ReadStatus = LocalFilePathAssistant::ReadStatus;
    if (file.status == ReadStatus::Failed) {
        // Starting over would let the next write replace a save that may be fine.
        Log::Error("SaveManager: the save file cannot be read; the game does not start without it");
        return;
    }
    if (file.status != ReadStatus::Ok || file.text.empty()) {
        Hold(SaveObject::CreateNew());
        return;
    }
    auto read = ReadSaveObject(file.text);
    if (!read) {
        // The file decrypts but is not a save the game can use; keep it aside rather than let the
        // next write replace the player's data.
        Log::Error("SaveManager: " + read.error);
        if (auto path = LocalFilePathAssistant::GetFullPath(localFile, FilePath::SaveFolder)) {
            if (auto aside = LocalFilePathAssistant::MoveAside(*path)) {
                Log::Warning("SaveManager: the unreadable save was kept as " + *aside);
            } else {
                return;  // logged; the file stays where it is, and so does the game
            }
        }
        Hold(SaveObject::CreateNew());
        return;
    }
    Hold(std::move(*read.value));
}

void SaveManager::LoadSaveFromServer(SaveObject serverSave) {
    if (saveObject_ != nullptr) {
        return;
    }
    Hold(std::move(serverSave));
}

void SaveManager::Hold(SaveObject save) {
    saveObject_ = std::make_unique<SaveObject>(std::move(save));
    StartRoutine(SaveLoop());
}

FrameRoutine SaveManager::SaveLoop() {
    co_await Until{[this] { return saveObject_ != nullptr && (!isOnline || UploaderReady()); }};
    for (;;) {
        if (isOnline) {
            co_await Until{[this] { return UploaderReady(); }};
        }
        co_await Until{[this] { return saveCounter > 0; }};
        saveCounter = 0;
        if (isOnline) {
            ++persistCount_;
            Task<> upload = uploader->UploadSaveObject();
            co_await TaskCompletion{upload};
        } else {
            WriteLocal();
        }
        co_await RealSeconds{static_cast<double>(saveCooldownSeconds)};
    }
}

void SaveManager::WriteLocal() {
    if (saveObject_ == nullptr) {
        return;
    }
    const std::string cypher = localCypher();
    if (cypher.empty()) {
        Log::Error("SaveManager: no save pass phrase is set; the save was not written");
        return;
    }
    ++persistCount_;
    // The text is made here on the main thread; only the finished text goes to the worker.
    LocalFilePathAssistant::SaveFile(localFile, WriteJson(*saveObject_), FilePath::SaveFolder,
                                     cypher);
}

void SaveManager::PersistNow() {
    if (!exists()) {
        return;
    }
    if (isOnline) {
        if (uploader != nullptr) {
            ++persistCount_;
            (void)uploader->UploadSaveObject();
        }
    } else {
        WriteLocal();
    }
}

void SaveManager::OnApplicationPause(bool paused) {
    if (paused) {
        PersistNow();
    }
}

void SaveManager::OnApplicationQuit() {
    PersistNow();
    if (!isOnline) {
        LocalFilePathAssistant::WaitForWrites();
    }
}

}  // namespace pw
