/*
 * Gives access to the profile inside the live save object, without keeping a copy. A routine
 * started on creation waits for the save manager, and until then getters return defaults and
 * setters do nothing. The validity checks go through the getters, so an unloaded profile counts as
 * invalid.
 */
#include "persistence/player_profile_manager.h"

#include "persistence/save_manager.h"

namespace pw {

void PlayerProfileManager::OnCreated() {
    StartRoutine(Load());
}

FrameRoutine PlayerProfileManager::Load() {
    co_await Until{[] { return SaveManager::exists(); }};
    loaded_ = true;
}

// The flag is never cleared, so the save manager is checked again here in case it has gone since
// loading.
bool PlayerProfileManager::isLoaded() const {
    return loaded_ && SaveManager::exists();
}

// Points into the save object, so fetch it anew for each use instead of storing it.
PlayerProfileSave* PlayerProfileManager::profileSave() const {
    return isLoaded() ? &SaveManager::instance()->saveObject()->playerProfile : nullptr;
}

std::int32_t PlayerProfileManager::GetAge() const {
    auto* p = profileSave();
    return p != nullptr ? p->age : 0;
}
// Stores any value without a range check; 7 is kept, and IsAgeValid then rejects it.
void PlayerProfileManager::SetAge(std::int32_t age) {
    if (auto* p = profileSave()) {
        p->age = age;
    }
}
std::int32_t PlayerProfileManager::GetGender() const {
    auto* p = profileSave();
    return p != nullptr ? p->gender : 0;
}
void PlayerProfileManager::SetGender(std::int32_t gender) {
    if (auto* p = profileSave()) {
        p->gender = gender;
    }
}
// The fallback is the record's own default, "insert name", which IsNameValid rejects just like an
// empty name.
std::string PlayerProfileManager::GetName() const {
    auto* p = profileSave();
    return p != nullptr ? p->name : PlayerProfileSave{}.name;
}
void PlayerProfileManager::SetName(const std::string& name) {
    if (auto* p = profileSave()) {
        p->name = name;
    }
}
std::string PlayerProfileManager::GetEmail() const {
    auto* p = profileSave();
    return p != nullptr ? p->email : PlayerProfileSave{}.email;
}
void PlayerProfileManager::SetEmail(const std::string& email) {
    if (auto* p = profileSave()) {
        p->email = email;
    }
}
void PlayerProfileManager::SetFb(bool fb) {
    if (auto* p = profileSave()) {
        p->fb = fb;
    }
}

bool PlayerProfileManager::IsGenderValid() const {
    const auto g = GetGender();
    return g == 1 || g == 2;
}
bool PlayerProfileManager::IsNameValid() const {
    const auto n = GetName();
    return !n.empty() && n != "insert name";
}
bool PlayerProfileManager::IsEmailValid() const {
    const auto e = GetEmail();
    return !e.empty() && e != "insert email";
}

}  // namespace pw
