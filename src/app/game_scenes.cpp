#include "app/game_scenes.h"

#include "cards/reward_generator.h"
#include "core/animation_curve_holder.h"
#include "core/game_debug_console.h"
#include "core/localization_manager.h"
#include "core/runtime_scene_manager.h"
#include "economy/csv_loading_manager.h"
#include "host/widgets.h"
#include "persistence/adjoe_save_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/game_wallet_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/lucky_slots_save_manager.h"
#include "persistence/lucky_spin_save_manager.h"
#include "persistence/player_profile_manager.h"
#include "persistence/prize_card_save_manager.h"
#include "persistence/save_manager.h"
#include "ui/sound_manager.h"

namespace pw::app {
namespace {
template <class T>
void Service(FrameLoop& loop, const char* name) {
    loop.CreateObject(name).AddComponent<T>();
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
}

bool ServicesReady() {
    auto* csv = CsvLoadingManager::instance();
    return csv != nullptr && csv->loadingFinished && SaveManager::exists() &&
           InventoryManager::instance() != nullptr && InventoryManager::instance()->isLoaded() &&
           BasicCardSaveManager::exists() && BasicCardSaveManager::instance()->isLoaded() &&
           PrizeCardSaveManager::exists() && PrizeCardSaveManager::instance()->isLoaded() &&
           LuckySpinSaveManager::exists() && LuckySpinSaveManager::instance()->isLoaded();
}

}  // namespace pw::app
