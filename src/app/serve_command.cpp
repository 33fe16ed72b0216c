// The browser host: the game on the real-time clock, drawn by a page on loopback.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "app/command_line.h"
#include "app/commands.h"
#include "app/game_scenes.h"
#include "app/headless_player.h"
#include "app/session_setup.h"
#include "app/splash_screen.h"
#include "cards/basic_scratch_card.h"
#include "cards/card_container.h"
#include "cards/feature_played_result.h"
#include "cards/scratch_area.h"
#include "cards/scratch_card.h"
#include "core/global_callbacks.h"
#include "core/runtime_scene_manager.h"
#include "core/timer_utility.h"
#include "host/browser/browser_host.h"
#include "host/child_process.h"
#include "online/online_manager.h"
#include "persistence/basic_card_save_manager.h"
#include "persistence/inventory_manager.h"
#include "persistence/local_file_path_assistant.h"
#include "persistence/save_manager.h"
#include "slots/lucky_slots_machine.h"
#include "ui/base_popup.h"
#include "ui/canvas.h"
#include "ui/popup_factory.h"
#include "ui/window_factory.h"
#include "wheel/spinning_wheel.h"

namespace pw::app {
namespace {

// The option parser writes straight into these fields, and their initial values are the defaults.
// Run works on its own copy, in which it fills in the backend address.
struct ServeOptions {
    int port = 0;
    bool offline = false;
    std::string backend;  // "" online: the reference backend is started as a child
    std::string serverBinary = PW_SERVER_BINARY;
    std::string dataDir = "Data";
    std::string webDir = "web";
    std::string saveDir = ".prizewheel/save";
    std::string settingsPath = "config/settings.local.json";
    std::uint64_t seed = 0;  // 0: a fresh one each run
    bool scratchCards = false;
};

// The drawn roots: the UI canvases and the splash.
bool DrawnRoot(const HostObject& root) {
    return root.GetComponent<Canvas>() != nullptr || root.GetComponent<SplashScreen>() != nullptr;
}

// The mask a scratch surface shows over its picture: on the card's own object and on the
// surface object it chose. A card's mask is made when the card starts (which also switches its
// updates on), so one not started yet has none to show.
RenderTarget* ScratchMaskOn(const HostObject& object) {
    // The object itself is tried first, then its parent, whose card counts only if this object is
    // its surface. With a card on A whose surface is the child B, both A and B give the mask,
    // while another child C gives null. A root object has no parent, hence the null test.
    for (const HostObject* holder : {&object, static_cast<const HostObject*>(object.parent())}) {
        ScratchCard* card = holder != nullptr ? holder->GetComponent<ScratchCard>() : nullptr;
        if (card == nullptr || !card->updateEnabled()) {
            continue;
        }
        // An expired surface locks to null, which cannot equal the object's address, so it matches
        // nothing.
        const auto surface = card->Surface.lock();
        if (holder == &object || surface.get() == &object) {
            return &card->MaskTarget();
        }
    }
    return nullptr;
}

// A signal handler takes no context of its own, so the host is reached through this pointer. It is
// set before the handlers are installed and cleared after they are removed.
BrowserHost* g_host = nullptr;

// Only asks the host to quit. The waiting for writes and the closing message happen in Run once
// the loop returns, outside the handler.
extern "C" void OnStopSignal(int) {
    if (g_host != nullptr) {
        g_host->RequestQuit();
    }
}

// Keeps what the page's player (and its tests) may ask about: the last plays as the game
// paid them.
class PlayRecord : public Component {
  public:
    // Counts from the moment the main menu is shown, since Listen is called then.
    int spins = 0;
    FeaturePlayedResult lastSpin;
    int slotsSpins = 0;
    // Stays -1 until the menu is shown, and is reported to the page as it is.
    double menuShownAt = -1;  // real seconds from the loop's start
    FeaturePlayedResult lastSlots;
    // The value from the last frame that had a machine; the frame hook compares it with the
    // current one to see a spin end.
    bool slotsWasSpinning = false;

    void OnCardPlayed(FeaturePlayedResult result) {
        ++spins;
        lastSpin = std::move(result);
    }
    // Stop has to name the same object and method to undo this, and must run before the record is
    // destroyed, or the callback would point at a dead object. Run calls Stop even if the menu
    // never came up and nothing was registered.
    void Listen() { GlobalCallbacks::BasicCardPlayedDlg.Register(this, &PlayRecord::OnCardPlayed); }
    void Stop() { GlobalCallbacks::BasicCardPlayedDlg.Unregister(this, &PlayRecord::OnCardPlayed); }
};

// Looked up afresh on each call; null as long as there is no canvas or no machine under it.
LuckySlotsMachine* SlotsMachine(FrameLoop& loop) {
    HostObject* canvas = loop.Find("Canvas");
    return canvas != nullptr ? canvas->GetComponentInChildren<LuckySlotsMachine>(true) : nullptr;
}

// Builds the whole report anew on each call and may run before the game's managers exist. Plain
// values then fall back to 0 or false, but "cooldownEnd", "screen", "splash", "online" and
// "topCard" are left out altogether, so a reader must test for them.
std::string State(BrowserHost& host, const PlayRecord& record, bool menu) {
    FrameLoop& loop = host.loop();
    nlohmann::ordered_json s;
    auto* inventory = InventoryManager::instance();
    auto* basic = BasicCardSaveManager::instance();
    s["menu"] = menu;
    s["menuShownAtSeconds"] = record.menuShownAt;
    s["coins"] = inventory != nullptr ? inventory->GetAmount(Currency::Coin) : 0.0;
    s["slotsSpinsLeft"] = inventory != nullptr ? inventory->GetCount(Currency::LuckySlots) : 0;
    s["available"] = basic != nullptr ? basic->GetAvailable() : 0;
    s["tier"] = basic != nullptr ? basic->GetTier() : 0;
    if (basic != nullptr && basic->GetAvailable() <= 0) {
        s["cooldownEnd"] = DateTime(basic->GetRefreshTimeInTicks()).ToIso8601Short();
    }
    SpinningWheel* wheel = SpinningWheel::instance();
    s["wheelShown"] = wheel != nullptr && wheel->gameObject().activeInHierarchy();
    s["wheelSpinning"] = wheel != nullptr && wheel->spinInProgress();
    s["autoSpin"] = SpinningWheel::IsAutoSpin();
    s["spins"] = record.spins;
    s["lastSpin"] = {{"rewardIndex", record.lastSpin.rewardIndex},
                     {"rewards", Rewards(record.lastSpin.rewardList)}};
    auto popups = nlohmann::ordered_json::array();
    if (auto* factory = PopupFactory::instance()) {
        for (BasePopup* popup : factory->activePopups()) {
            popups.push_back({{"name", popup->gameObject().name()}, {"hiding", popup->hiding()}});
        }
    }
    s["popups"] = popups;
    if (auto* windows = WindowFactory::instance()) {
        s["screen"] = static_cast<int>(windows->lastActiveScreen);
    }
    LuckySlotsMachine* machine = SlotsMachine(loop);
    s["slots"] = {{"shown", machine != nullptr && machine->gameObject().activeInHierarchy()},
                  {"spinning", machine != nullptr && machine->spinning()},
                  {"spins", record.slotsSpins},
                  {"lastRewards", Rewards(record.lastSlots.rewardList)}};
    if (HostObject* splash = loop.Find("SplashScreen")) {
        const auto* screen = splash->GetComponent<SplashScreen>();
        s["splash"] = {{"shown", splash->activeInHierarchy()},
                       {"progress", screen != nullptr ? screen->progress() : 0.0f},
                       {"finished", screen != nullptr && screen->finished()}};
    }
    if (OnlineManager* online = OnlineManager::instance()) {
        s["online"] = {{"initialized", online->isInitialized()},
                       {"wallet", online->WalletAmount()},
                       {"vault", online->VaultAmount()}};
    }
    // The first place can hold an empty reference even when the list is not empty, so it is tested
    // before the card is used.
    if (CardContainer* container = CardContainer::instance();
        container != nullptr && !container->cards.empty() && container->cards[0].get() != nullptr) {
        BasicScratchCard& card = *container->cards[0].get();
        auto areas = nlohmann::ordered_json::array();
        for (const auto& ref : card.progressScratchAreas) {
            const ScratchArea* area = ref.get();
            const EraseProgress* progress =
                area != nullptr && area->manager ? area->manager->Progress.get() : nullptr;
            // One entry for each reference, missing areas included, so that an index here is the
            // same index in progressScratchAreas.
            areas.push_back(progress != nullptr ? progress->GetProgress() : 0.0f);
        }
        s["topCard"] = {{"scratching", card.scratchingEnabled},
                        {"unlocked", card.unlocked()},
                        {"revealed", card.revealed()},
                        {"areas", areas}};
    }
    s["opened"] = host.links().opened();
    s["time"] = TimerUtility::CurrentTime().ToIso8601Short();
    // The JSON library throws here if a string is not valid UTF-8, so names and links put into the
    // report must be.
    return s.dump();
}

// Options and folders are checked before the backend is started or the host is made, so a mistyped
// path ends the command with nothing to undo. After that the order is settings, host, frame hook,
// scenes, signal handlers and the loop; what follows the loop takes down the handlers and the
// record.
void Run(ServeOptions opt) {
    if (opt.offline && !opt.backend.empty()) {
        Fail("serve: give --offline or --backend URL, not both");
    }
    namespace fs = std::filesystem;
    const fs::path data = fs::absolute(opt.dataDir).lexically_normal();
    if (const std::string problem = TablesFolderProblem(data); !problem.empty()) {
        Fail("--data: " + problem);
    }
    if (!fs::is_directory(opt.webDir)) {
        Fail("serve: no page folder at " + fs::absolute(opt.webDir).string() +
             " (the repository's web/, or --web DIR)");
    }
    CheckSaveFolder(opt.saveDir);
    const LogToStderr echo;
    BuildSettings settings = opt.offline ? LoadSettingsOrFail(opt.settingsPath)
                                         : LoadSettingsFileOrFail(opt.settingsPath);
    // Declared before the host, so it is destroyed after it and the backend's process object
    // outlives the game that talks to it. It stays unused with --offline or a given --backend.
    ChildProcess backend;
    if (!opt.offline) {
        if (opt.backend.empty()) {
            // The address of the started backend takes the place of the empty option, so the step
            // below is the same for a given and a started backend.
            opt.backend = StartReferenceBackend(backend, opt.serverBinary, opt.saveDir,
                                                opt.settingsPath, "serve");
            std::printf("backend started at %s\n", opt.backend.c_str());
        }
        PointAtBackend(settings, opt.backend);
    }
    // Comes after the backend address has been put in and before the host and the scenes are made.
    BuildSettings::SetCurrent(settings);
    SaveManager::isOnline = !opt.offline;

    BrowserHostOptions ho;
    // The root is the folder above the tables, while the name "Data" is mapped to the folder
    // itself, whatever it is called. With --data /x/tables the root is /x and "Data" leads to
    // /x/tables.
    ho.resourceRoot = data.parent_path().string();
    ho.resourceFolders["Data"] = data.string();
    ho.dataPath = fs::absolute(opt.saveDir).string();
    ho.cachePath = (fs::absolute(opt.saveDir) / "cache").string();
    ho.webRoot = fs::absolute(opt.webDir).string();
    ho.port = opt.port;
    // With --seed 7 the host gets 7. A 0 is replaced by a drawn number, so it cannot be used to
    // ask for the seed 0 itself.
    ho.seed = opt.seed != 0 ? opt.seed : std::random_device{}();
    ho.appVersion = settings.appVersion;
    ho.packageName = settings.packageName;
    BrowserHost host(ho, &DrawnRoot);
    host.stream().SetMaskSource(&ScratchMaskOn);
    std::string why;
    if (!host.Start(&why)) {
        Fail("serve: " + why);
    }

    // The frame hook and the state reporter hold references to these locals, so neither may be
    // called once this function has returned.
    PlayRecord record;
    bool menu = false;
    FrameLoop& loop = host.loop();
    // Online, the splash opens the main menu when every service is ready.
    bool menuPushed = !opt.offline;
    // Two flags take the start-up forward one step at a time: first the menu is pushed, then it is
    // seen on the screen. Each step happens once. Online the first flag is already set, so the
    // hook only waits for the menu to show.
    host.SetFrameHook([&] {
        // The offline start-up: the main menu once the tables, the save and the records are in.
        if (!menuPushed && ServicesReady()) {
            menuPushed = true;
            RuntimeSceneManager::instance()->Push(SceneIndex::MainMenu);
        }
        // Runs in a single frame, which keeps Listen to one registration and the recorded time to
        // the first showing.
        if (menuPushed && !menu && MainMenuShown()) {
            menu = true;
            record.menuShownAt = loop.realtimeSinceStartup();
            record.Listen();
            if (CardContainer* container = CardContainer::instance();
                container != nullptr && opt.scratchCards) {
                PlayCardsByScratching(*container);
            }
        }
        // A spin is counted when the machine goes from spinning to not spinning between two
        // frames: false, true, true, false counts one. The result is read in the frame that sees
        // the stop. Before the menu is up the machine is not looked for.
        if (LuckySlotsMachine* machine = menu ? SlotsMachine(loop) : nullptr) {
            if (record.slotsWasSpinning && !machine->spinning()) {
                ++record.slotsSpins;
                record.lastSlots = machine->playResult;
            }
            record.slotsWasSpinning = machine->spinning();
        }
    });
    host.SetStateReporter([&] { return State(host, record, menu); });
    // The hook and the reporter are in place by now, so they miss none of the frames in which the
    // scenes start.
    LoadGameScenes(loop);

    g_host = &host;
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::printf("prizewheel is at %s\n", host.server().Address().c_str());
    // Output to a pipe is held back in a buffer, so without the flush a script waiting for the
    // address would not see it while the loop runs.
    std::fflush(stdout);
    host.Run();
    // The default handling comes back before the pointer is cleared and the host is destroyed, so
    // the handler can no longer reach it.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    g_host = nullptr;
    record.Stop();
    // Blocks until the pending file writes are done; the closing message and the end of the
    // process must not come before that.
    LocalFilePathAssistant::WaitForWrites();  // the save written on quit
    std::fprintf(stderr, "prizewheel: stopped, the game is saved\n");
}

}  // namespace

void AddServeCommand(CLI::App& root) {
    // Held by the callback as well, since the fields bound below are written during parsing, after
    // this function has returned.
    auto opt = std::make_shared<ServeOptions>();
    auto* cmd = root.add_subcommand(
        "serve", "Play the game in a browser: serves a page on 127.0.0.1 and prints its address");
    cmd->add_option("--port", opt->port, "Port on 127.0.0.1 (0: any free one)")
        ->type_name("P")
        ->capture_default_str()
        ->check(WholeNumber(0, 65535));
    AddStartupOptions(*cmd, opt->offline, opt->backend, opt->serverBinary);
    // Found from the executable's checkout when the working folder has none.
    opt->dataDir = ProjectFile(opt->dataDir);
    opt->webDir = ProjectFile(opt->webDir);
    opt->settingsPath = ProjectFile(opt->settingsPath);
    cmd->add_option("--save-dir", opt->saveDir, "Folder of the save file")->capture_default_str();
    cmd->add_option("--data", opt->dataDir, "Folder of the game tables")->capture_default_str();
    cmd->add_option("--web", opt->webDir, "Folder of the page and its art")->capture_default_str();
    cmd->add_option("--settings", opt->settingsPath, "Settings file")->capture_default_str();
    cmd->add_option("--seed", opt->seed, "Seed of the random source (0: a fresh one)")
        ->capture_default_str();
    cmd->add_flag("--scratch-cards", opt->scratchCards,
                  "Deal cards that are played by scratching them open");
    cmd->callback([opt] { Run(*opt); });
}

}  // namespace pw::app
