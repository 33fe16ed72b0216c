#pragma once

#include <cstdint>
#include <string>

#include "core/service_singleton.h"
#include "persistence/player_profile_save.h"

namespace pw {

// The player's age, gender, name and e-mail, and whether they make a complete profile.
class PlayerProfileManager : public ServiceSingleton<PlayerProfileManager> {
  public:
    bool isLoaded() const;
    PlayerProfileSave* profileSave() const;

    std::int32_t GetAge() const;
    void SetAge(std::int32_t age);
    std::int32_t GetGender() const;
    void SetGender(std::int32_t gender);
    std::string GetName() const;
    void SetName(const std::string& name);
    std::string GetEmail() const;
    void SetEmail(const std::string& email);
    void SetFb(bool fb);
    bool GetFb() const { return true; }

    bool IsAgeValid() const { return IsAgeValid(GetAge()) && GetAge() <= 109; }
    static bool IsAgeValid(std::int32_t age) { return age >= 13 && age < 110; }
    bool IsGenderValid() const;
    bool IsNameValid() const;
    bool IsEmailValid() const;
    // Age, gender and name; the e-mail is not needed.
    bool IsProfileComplete() const { return IsAgeValid() && IsGenderValid() && IsNameValid(); }

  protected:
    void OnCreated() override;

  private:
    FrameRoutine Load();
    bool loaded_ = false;
};

}  // namespace pw
