#pragma once

#include <cstdint>
#include <string>

namespace pw {

// Who the player is and a few of their choices.
struct PlayerProfileSave {
    std::int32_t tutorialStep = 0;
    // The persisted copy of `soundOn`, refreshed before each write; reading restores soundOn from
    // it.
    mutable bool savedSoundOn = true;
    bool fb = true;
    std::int32_t gender = 0;  // 1 male, 2 female
    std::int32_t age = 0;     // valid from 13 to 109
    std::string name = "insert name";
    std::string email = "insert email";
    std::int32_t screenTime = 0;  // seconds of play
    bool soundOn = true;          // the sound setting the game uses

    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        v("ts", self.tutorialStep);
        v("s", self.savedSoundOn);
        v("fb", self.fb);
        v("gender", self.gender);
        v("age", self.age);
        v("name", self.name);
        v("email", self.email);
        v("screenTime", self.screenTime);
        v("soundOn", self.soundOn);
    }

    void BeforeWrite() const { savedSoundOn = soundOn; }
    void AfterRead() { soundOn = savedSoundOn; }
};

}  // namespace pw
