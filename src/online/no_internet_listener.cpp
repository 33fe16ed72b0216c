/*
 * Covers the main scene with a blocking popup while the game cannot work online, and tells
 * listeners when that state changes. Update polls the online manager and the offerwall at a
 * reduced rate; the cover is set on each pass, but the notification goes out only when
 * hasInternet_ flips. BuildNoInternetListener creates the objects and links the cover to the
 * listener.
 */
#include "online/no_internet_listener.h"

#include "core/global_callbacks.h"
#include "host/widgets.h"
#include "online/online_manager.h"
#include "persistence/offerwall_service.h"
#include "persistence/save_manager.h"

namespace pw {

void NoInternetListener::Awake() {
    SaveManager::isOnline = true;
    // It only watches state that calls and answers change, and those frames run anyway.
    SetIdleUpdateInterval(0.5);
}

void NoInternetListener::Start() {
    // The cover is a child of this object, so both outlast a scene change.
    gameObject().KeepAcrossSceneLoads();
    if (auto cover = blockingPopupRef.lock()) {
        cover->SetActive(false);
    }
}

void NoInternetListener::Update() {
    OnlineManager* online = OnlineManager::instance();
    // Outside the main scene, or before the services exist, the cover and hasInternet_ keep their
    // last state.
    if (online == nullptr || !OfferwallService::IsLive() ||
        loop().activeSceneName() != mainSceneName) {
        return;
    }
    // HasInternet is reachability by carrier data or local network.
    const bool offline = !online->isInitialized() || !online->HasInternet() ||
                         !online->IsCurrentTimeValid() ||
                         !OfferwallService::Current().IsOfferwallInitialized();
    // Held weakly, as the cover can be destroyed on its own; notifications still go out then.
    auto cover = blockingPopupRef.lock();
    if (offline) {
        if (cover) {
            cover->SetActive(true);
            // Repeated on each pass so that siblings added later do not end up above the cover.
            cover->SetAsLastSibling();
        }
        // Acts on the change alone: three offline passes in a row send one true, and the first
        // online pass after them sends one false.
        if (hasInternet_) {
            hasInternet_ = false;
            GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(true);
        }
    } else {
        if (cover) {
            cover->SetActive(false);
        }
        if (!hasInternet_) {
            hasInternet_ = true;
            GlobalCallbacks::CoverScratchAreaDlg.NotifyAction(false);
        }
    }
}

NoInternetListener& BuildNoInternetListener(FrameLoop& loop) {
    HostObject& root = loop.CreateObject("NoInternet");
    HostObject& cover = loop.CreateObject("NoInternetPopup", &root);
    cover.rect().sizeDelta = loop.screenSize();
    cover.AddComponent<Image>().color = {0, 0, 0, 0.8f};
    HostObject& text = loop.CreateObject("Description", &cover);
    text.AddComponent<Label>().text = "No internet connection. Waiting for the network...";
    auto& listener = root.AddComponent<NoInternetListener>();
    // Start and Update reach the cover through this reference alone; without it nothing would be
    // shown or hidden.
    listener.blockingPopupRef = cover.weak_from_this();
    return listener;
}

}  // namespace pw
