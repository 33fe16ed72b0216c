/*
 * Keeps a history of scenes and loads whichever is on top. Push and Pop change the stack first and
 * then call LoadTop, which reads the new top through GetCurrent; Reload loads the same top again.
 */
#include "core/runtime_scene_manager.h"

namespace pw {

void RuntimeSceneManager::OnCreated() {
    // The stack starts with the scene already running, so the first Pop after a Push returns to
    // it. A negative index counts as scene 0.
    const int active = loop().activeSceneIndex();
    sceneStack_.push_back(static_cast<SceneIndex>(active < 0 ? 0 : active));
}

void RuntimeSceneManager::Push(SceneIndex newIndex) {
    sceneStack_.push_back(newIndex);
    LoadTop();
}

void RuntimeSceneManager::Pop() {
    if (!sceneStack_.empty()) {
        sceneStack_.pop_back();
    }
    if (sceneStack_.empty()) {
        sceneStack_.push_back(SceneIndex::MainMenu);
    }
    LoadTop();
}

void RuntimeSceneManager::Reload() {
    LoadTop();
}

SceneIndex RuntimeSceneManager::GetCurrent() const {
    return sceneStack_.empty() ? SceneIndex::Preloader : sceneStack_.back();
}

void RuntimeSceneManager::LoadTop() {
    loop().LoadScene(static_cast<int>(GetCurrent()));
}

}  // namespace pw
