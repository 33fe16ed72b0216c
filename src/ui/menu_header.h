#pragma once

#include <memory>

#include "economy/currency_value.h"
#include "host/host_object.h"
#include "host/routine.h"
#include "host/widgets.h"

namespace pw {

// The main menu's header: the card level, the progress toward the next one and its prize.
// It only reads the game's state and refreshes on the global notifications.
class MenuHeader : public Component {
  public:
    ComponentRef<Button> settingsButton;
    ComponentRef<Label> curLevel;
    ComponentRef<Label> nextLevel;
    ComponentRef<Label> untillNextLevel;  // optional
    ComponentRef<Label> nextLevelCoins;
    std::weak_ptr<HostObject> softCurrencyDivider;
    ComponentRef<Image> progressBar;
    ComponentRef<Label> nextPrize;
    std::weak_ptr<HostObject> nextLevelTopPrize;
    std::weak_ptr<HostObject> nextLevelTopPrizeMax;

    void ShowOptionsMenu();
    void GoToMainMenu();

    // Whether the first refresh has run (the services it reads were all there).
    bool shown() const { return shown_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

  private:
    FrameRoutine WaitAndShow();
    void OnLevelup();
    void OnCurrencyChanged(CurrencyValue value);
    void OnRefreshHUD();
    void UpdateProgressBar();
    void UpdateLevelInfo();

    bool shown_ = false;
};

}  // namespace pw
