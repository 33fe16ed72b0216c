#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "economy/csv_data.h"
#include "economy/currency_value.h"
#include "host/host_object.h"
#include "host/widgets.h"

namespace pw {

class PopupFactory;

enum class AdJoePermissionStepState : std::int32_t { Inactive = 0, Active = 1, Claimed = 2 };

// One step of the offerwall onboarding: its pictures, its button and its reward labels.
class AdJoePermissionsStepControls : public Component {
  public:
    std::weak_ptr<HostObject> tapHintImage;
    std::weak_ptr<HostObject> inactiveImage;  // optional
    std::weak_ptr<HostObject> activeImage;
    std::weak_ptr<HostObject> claimedImage;  // optional
    ComponentRef<Button> activationButton;
    std::string rewardSpriteImageText = "<sprite index=1>";
    std::vector<ComponentRef<Label>> valueTexts;
    ComponentRef<Label> valueText;
    AdJoePermissionStepState stepState = AdJoePermissionStepState::Inactive;

    // A negative index keeps the sprite text as it is.
    void Init(double rewardValue, int rewardSpriteImageIndex);
    void DisableStep();
    void EnableStep();
    void ClaimStep();

  private:
    void Show(bool inactive, bool active, bool hint, bool claimed, bool interactable);
};

// The offerwall onboarding: grant the usage permission, earn a first offerwall reward, claim
// the welcome bonus. A pre-placed panel that stays enabled while its content is hidden, so it
// follows currency changes and pauses even when nobody looks at it.
class AdJoePermissionsPopup : public Component {
  public:
    static constexpr const char* rewardsSheet = "Data/AdJoePermissionRewards";
    static constexpr int stepCount = 3;

    std::weak_ptr<HostObject> content;
    std::weak_ptr<HostObject> debugText;
    std::weak_ptr<HostObject> cheatButtons;
    std::vector<ComponentRef<AdJoePermissionsStepControls>> steps;
    std::vector<std::int32_t> coinRewards;
    std::vector<std::int32_t> voucherRewards;
    bool acceptedPermission = false;
    std::int32_t installedApps = 0;
    bool rewardsClaimed = false;

    void OpenPopup();
    void ClosePopup();
    void GrantAdJoePermission();
    void OpenOfferwall();
    void ClaimWelcomeBonus();
    void RefreshUI();
    // Inert in this game.
    void Cheat_DoStep1() {}
    void Cheat_DoStep2() {}
    void ResetAdJoePermissionSaveData() {}

    bool shown() const;
    bool bonusClaimRunning() const { return bonusClaimRunning_; }

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

  private:
    void LoadRewards(const std::vector<CSVData>& rows);
    void OnCurrencyChanged(CurrencyValue value);
    void CloseIfShown();
    FrameRoutine WelcomeBonusTransfer(std::int32_t vouchers, std::int32_t coins);
    void FinishWelcomeBonus(bool transferred, std::int32_t vouchers, std::int32_t coins);

    bool bonusClaimRunning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The panel as the main menu places it: hidden content over a backdrop, the three steps in a
// column, each with its pictures, reward label and button, and a close button.
AdJoePermissionsPopup& BuildAdJoePermissionsPopup(HostObject& parent);
// Builds the panel under the factory's object, below the popups the factory opens, switched
// on, and hands it to the factory.
AdJoePermissionsPopup& PlaceAdJoePermissionsPopup(PopupFactory& factory);
// The vouchers window's way in: a button that opens the onboarding (or, once it is done, the
// offerwall).
Button& BuildOnboardingEntry(HostObject& parent);

}  // namespace pw
