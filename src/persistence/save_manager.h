#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/service_singleton.h"
#include "host/task.h"
#include "persistence/save_object.h"

namespace pw {

// What the save manager needs of the backend client in online mode; the online manager
// registers itself when it is created.
class SaveUploader {
  public:
    virtual ~SaveUploader() = default;
    // The client exists, is initialized and knows a valid server time.
    virtual bool IsReadyForUpload() const = 0;
    // Uploads the save object as the player's profile; asking while an upload runs returns
    // the running one.
    virtual Task<> UploadSaveObject() = 0;
};

// Owns the player's one save object and decides when it is persisted: at most once per
// cooldown while saves are requested, and at once when the app is paused or quits. Online, the
// object comes from and goes to the backend; offline, it lives in the encrypted local file.
class SaveManager : public ServiceSingleton<SaveManager> {
  public:
    static inline bool isOnline = true;
    static inline SaveUploader* uploader = nullptr;

    static constexpr std::int32_t saveCooldownSeconds = 60;
    static inline const std::string localFile = "mdata";

    // The save manager exists and holds a save object.
    static bool exists();

    SaveObject* saveObject() { return saveObject_.get(); }
    std::int32_t saveCounter = 0;

    void RequestSave() { ++saveCounter; }
    // The profile download's result; ignored once a save object is held.
    void LoadSaveFromServer(SaveObject serverSave);

    // The pass phrase of the local file; the build setting unless a test or tool sets another.
    static void SetLocalCypher(std::string passphrase) {
        localCypherOverride_ = std::move(passphrase);
    }
    static std::string localCypher();

    // How many times the save object has been persisted (file writes or uploads started).
    std::int32_t persistCount() const { return persistCount_; }

  protected:
    void OnCreated() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

  private:
    FrameRoutine Startup();
    FrameRoutine SaveLoop();
    void Hold(SaveObject save);
    void LoadLocal();
    void PersistNow();
    void WriteLocal();
    bool UploaderReady() const { return uploader != nullptr && uploader->IsReadyForUpload(); }

    std::unique_ptr<SaveObject> saveObject_;
    std::int32_t persistCount_ = 0;
    static inline std::optional<std::string> localCypherOverride_;
};

}  // namespace pw
