/*
 * Builds the game's two scenes as object trees in code and registers the builders with the frame
 * loop, which runs them when a scene is loaded. The startup scene makes one object per service;
 * the main menu makes the canvas, a window per screen, the factories and the tutorial.
 * SaveManager::isOnline is read while the startup scene is built, so it must be set before that
 * scene loads. In the main menu the order of creation matters: later siblings lie over earlier
 * ones, and some parts need pointers gathered while the windows were built. ServicesReady polls
 * the resulting singletons.
 */
#include "app/game_scenes.h"

#include "analytics/tracking_manager.h"
#include "app/main_menu_tutorial.h"
#include "app/splash_screen.h"
#include "cards/cards_screen.h"
#include "cards/rate_manager.h"
#include "cards/reward_generator.h"
#include "core/animation_curve_holder.h"
#include "core/game_debug_console.h"
#include "core/localization_manager.h"
#include "core/runtime_scene_manager.h"
#include "economy/csv_loading_manager.h"
#include "host/widgets.h"
#include "monetization/adjoe_manager.h"
#include "monetization/ads_manager.h"
#include "monetization/face_verification_manager.h"
#include "online/game_payout_manager.h"
#include "online/no_internet_listener.h"
#include "online/online_manager.h"
#include "online/payout_status_visual_container.h"
#include "online/welcome_bonus_manager.h"
#include "persistence/adjoe_save_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/game_wallet_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/lucky_spin_save_manager.h"
#include "persistence/player_profile_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/save_manager.h"
#include "slots/slots_screen.h"
#include "ui/adjoe_permissions_popup.h"
#include "ui/canvas.h"
#include "ui/local_notifications_manager.h"
#include "ui/menu_header_layout.h"
#include "ui/popup_factory.h"
#include "ui/profile_window.h"
#include "ui/redeem_popups.h"
#include "ui/runtime_values.h"
#include "ui/screen_window.h"
#include "ui/settings_submenu.h"
#include "ui/sound_manager.h"
#include "ui/sprite_downloader.h"
#include "ui/victory_popup_behaviour.h"
#include "ui/window_factory.h"
#include "wheel/wheel_screen.h"

namespace pw::app {
namespace {
// Gives a service an object of its own and returns nothing; a service whose fields must be filled
// in, such as the debug console, is created by hand instead.
template <class T>
void Service(FrameLoop& loop, const char* name) {
    loop.CreateObject(name).AddComponent<T>();
}

// The UI shell's services: the run-time values and the reminders.
void BuildShellServices(FrameLoop& loop) {
    Service<LocalNotificationsManager>(loop, "LocalNotificationsManager");
    Service<RuntimeValues>(loop, "RuntimeValues");
    Service<RateManager>(loop, "RateManager");
}
}  // namespace

void BuildPreloader(FrameLoop& loop) {
    Service<LocalizationManager>(loop, "LocalizationManager");
    Service<RuntimeSceneManager>(loop, "RuntimeSceneManager");
    Service<AnimationCurveHolder>(loop, "AnimationCurveHolder");
    auto& consoleObj = loop.CreateObject("GameDebugConsole");
    consoleObj.AddComponent<GameDebugConsole>().console = &consoleObj.AddComponent<Label>();
    Service<CsvLoadingManager>(loop, "CsvLoadingManager");
    Service<SaveManager>(loop, "SaveManager");
    // With the flag off these objects do not exist, so code that runs in both modes has to test
    // their instance() for null. HeadlessPlayer::Start sets the flag before it registers the
    // scenes.
    if (SaveManager::isOnline) {
        Service<OnlineManager>(loop, "OnlineManager");
        Service<TrackingManager>(loop, "TrackingManager");
        Service<GamePayoutManager>(loop, "GamePayoutManager");
        Service<FaceVerificationManager>(loop, "FaceVerificationManager");
        Service<SpriteDownloader>(loop, "SpriteDownloader");
    }
    Service<InventoryManager>(loop, "InventoryManager");
    Service<PlayerProfileManager>(loop, "PlayerProfileManager");
    Service<GameWalletManager>(loop, "GameWalletManager");
    Service<BasicCardSaveManager>(loop, "BasicCardSaveManager");
    Service<PrizeCardSaveManager>(loop, "PrizeCardSaveManager");
    Service<LuckySlotsSaveManager>(loop, "LuckySlotsSaveManager");
    Service<LuckySpinSaveManager>(loop, "LuckySpinSaveManager");
    Service<AdjoeSaveManager>(loop, "AdjoeSaveManager");
    Service<RewardGenerator>(loop, "RewardGenerator");
    Service<SoundManager>(loop, "SoundManager");
    BuildShellServices(loop);
    Service<AdsManager>(loop, "AdsManager");
    if (SaveManager::isOnline) {
        Service<WelcomeBonusManager>(loop, "WelcomeBonusManager");
        Service<AdjoeManager>(loop, "AdjoeManager");
        BuildNoInternetListener(loop);
        // The splash is what opens the main menu in online play. It is not built offline, so there
        // the caller waits for ServicesReady and pushes the main menu itself, as
        // HeadlessPlayer::Start does.
        BuildSplashScreen(loop);
    }
}

void BuildMainMenu(FrameLoop& loop) {
    HostObject& canvasObject = loop.CreateObject("Canvas");
    canvasObject.rect().sizeDelta = loop.screenSize();
    canvasObject.AddComponent<Canvas>();
    canvasObject.AddComponent<MainMenuAdController>();

    // Under the windows, so no screen's button is covered by it.
    const MenuHeaderParts header = BuildMenuHeader(canvasObject);
    HostObject& windows = loop.CreateObject("Windows", &canvasObject);
    windows.rect().sizeDelta = loop.screenSize();
    HostObject& reset = loop.CreateObject("ResetTransform", &windows);
    std::vector<ComponentRef<ScreenWindow>> screenWindows;
    // These three are filled in by the loop below as it meets the Cards and LuckySlots screens,
    // and are used after it by the slots entry and the tutorial.
    HostObject* cardsPanel = nullptr;
    LuckySlotsMachine* slotsMachine = nullptr;
    SpinningWheel* wheel = nullptr;
    // Runs from Cards up to, but not including, MaxFeatures. A screen without a branch below still
    // gets a window with an empty panel, so the window list has no gaps.
    for (int i = static_cast<int>(ScreenEnum::Cards); i < static_cast<int>(ScreenEnum::MaxFeatures);
         ++i) {
        const auto screen = static_cast<ScreenEnum>(i);
        HostObject& root = loop.CreateObject("Window" + GetFeatureLabel(screen), &windows);
        // Switched off before ScreenWindow is added, so its panel and index are set while the
        // window is inactive. Nothing in this function switches a window on again.
        root.SetActive(false);
        root.rect().sizeDelta = windows.rect().sizeDelta;
        HostObject& panel = loop.CreateObject("MainPanel", &root);
        auto& window = root.AddComponent<ScreenWindow>();
        // A weak reference: the window does not keep its panel alive.
        window.mainPanel = panel.weak_from_this();
        window.index = screen;
        if (screen == ScreenEnum::Cards) {
            BuildCardsScreen(loop, panel);
            WheelLayout layout;
            layout.featureBar = false;  // the bar stays on screen whichever window is open
            // The wheel shares the Cards panel with the card screen; its pointer is kept for the
            // tutorial.
            wheel = BuildWheelScreen(loop, panel, layout).wheel;
            cardsPanel = &panel;
        } else if (screen == ScreenEnum::LuckySlots) {
            slotsMachine = BuildSlotsScreen(loop, panel).machine;
        } else if (screen == ScreenEnum::Payouts) {
            BuildPayoutsScreen(loop, panel);
        } else if (screen == ScreenEnum::PayoutStatus) {
            BuildPayoutStatusScreen(loop, panel);
        } else if (screen == ScreenEnum::Featured) {
            BuildOnboardingEntry(panel);
        }
        screenWindows.emplace_back(&window);
    }

    BuildFeatureBar(loop, canvasObject);
    // The main screen's entry to the slots (shown once the player has made a payout).
    if (cardsPanel != nullptr && slotsMachine != nullptr) {
        // Joins the panel of one window to the machine of another. The two are made in different
        // passes of the loop, so this can only follow it.
        BuildLuckySlotsEntry(loop, *cardsPanel, *slotsMachine);
    }

    // The factories are configured while switched off, then switched on.
    HostObject& windowFactoryObject = loop.CreateObject("WindowFactory", &canvasObject);
    windowFactoryObject.SetActive(false);
    auto& windowFactory = windowFactoryObject.AddComponent<WindowFactory>();
    // In ScreenEnum order, as the loop appended them.
    windowFactory.screenWindows = screenWindows;
    windowFactory.resetTransform = reset.weak_from_this();
    windowFactoryObject.SetActive(true);

    // The templates are registered before the popup factory is built, so the factory does not
    // exist at a time when one of these is still lacking.
    RegisterCardsPopupTemplates();
    RegisterSettingsSubmenuTemplate();
    RegisterProfileSubmenuTemplate();
    RegisterRedeemSubmenuTemplates();
    PopupFactory& popups = BuildPopupFactory(loop, canvasObject);
    PlaceAdJoePermissionsPopup(popups);
    // Last, so it lies over everything, the popups too.
    BuildMainMenuTutorial(canvasObject, {wheel, header.header, header.coins, &popups});
}

void RegisterGameScenes(FrameLoop& loop) {
    loop.RegisterScene(static_cast<int>(SceneIndex::Preloader), &BuildPreloader, "Preloader");
    // The scene's name comes from the listener's own constant, so the registration and the
    // listener cannot drift apart.
    loop.RegisterScene(static_cast<int>(SceneIndex::MainMenu), &BuildMainMenu,
                       NoInternetListener::mainSceneName);
}

// A poll that does not wait: it answers false until everything is there. In each pair the
// existence test stands before isLoaded, and && stops at the first false, so a service not yet
// created is not dereferenced.
bool ServicesReady() {
    auto* csv = CsvLoadingManager::instance();
    return csv != nullptr && csv->loadingFinished && SaveManager::exists() &&
           InventoryManager::instance() != nullptr && InventoryManager::instance()->isLoaded() &&
           BasicCardSaveManager::exists() && BasicCardSaveManager::instance()->isLoaded() &&
           PrizeCardSaveManager::exists() && PrizeCardSaveManager::instance()->isLoaded() &&
           LuckySpinSaveManager::exists() && LuckySpinSaveManager::instance()->isLoaded() &&
           LuckySlotsSaveManager::exists() && LuckySlotsSaveManager::instance()->isLoaded();
}

}  // namespace pw::app
