#include "ui/tutorial_manager.h"

#include "persistence/save_manager.h"

namespace pw {
namespace {
std::int32_t* SavedStep() {
    auto* saves = SaveManager::instance();
    SaveObject* object = saves != nullptr ? saves->saveObject() : nullptr;
    return object != nullptr ? &object->playerProfile.tutorialStep : nullptr;
}

TutorialFocusPoint* FindFocusPoint(FrameLoop& loop, TutorialStep step) {
    for (const auto& root : loop.roots()) {
        for (TutorialFocusPoint* point : root->GetComponentsInChildren<TutorialFocusPoint>()) {
            if (point->step == step) {
                return point;
            }
        }
    }
    return nullptr;
}

void SetShown(const std::weak_ptr<HostObject>& object, bool on) {
    if (auto o = object.lock()) {
        o->SetActive(on);
    }
}
}  // namespace

bool TutorialManager::IsPlaying() const {
    const std::int32_t* step = SavedStep();
    return isEnabled && step != nullptr && *step < static_cast<std::int32_t>(items.size());
}

std::int32_t TutorialManager::GetCurrentStep() const {
    const std::int32_t* step = SavedStep();
    return step != nullptr ? *step : 0;
}

void TutorialManager::CompleteStep(TutorialStep referenceStep) {
    std::int32_t* step = SavedStep();
    if (!isStepCompleted && step != nullptr && static_cast<std::int32_t>(referenceStep) == *step) {
        ++*step;
        SaveManager::instance()->RequestSave();
    }
    isStepCompleted = true;
}

TutorialItem* TutorialManager::currentItem() const {
    if (playing_ < 0 || playing_ >= static_cast<std::int32_t>(items.size())) {
        return nullptr;
    }
    return items[static_cast<std::size_t>(playing_)].get();
}

void TutorialManager::Start() {
    if (isEnabled) {
        StartRoutine(Begin());
    }
}

FrameRoutine TutorialManager::Begin() {
    co_await Until([] { return SaveManager::exists() && SavedStep() != nullptr; });
    PlayStep(GetCurrentStep());
}

void TutorialManager::PlayStep(std::int32_t k) {
    if (k < 0 || k >= static_cast<std::int32_t>(items.size())) {
        playing_ = -1;
        return;
    }
    playing_ = k;
    if (TutorialItem* item = items[static_cast<std::size_t>(k)].get()) {
        item->CancelDeactivate();
        item->gameObject().SetActive(true);
    }
    StartRoutine(ShowStep(k));
}

FrameRoutine TutorialManager::ShowStep(std::int32_t k) {
    co_await EndOfFrame{};
    TutorialItem* item = items[static_cast<std::size_t>(k)].get();
    if (item == nullptr) {
        co_return;
    }
    const ComponentRef<TutorialManager> self(this);
    item->ShowTutorial([self] { return self ? self->IsCompleted() : true; },
                       [self, k] {
                           if (TutorialManager* manager = self.get()) {
                               manager->OnStepDone(k);
                           }
                       });
}

void TutorialManager::OnStepDone(std::int32_t k) {
    if (TutorialItem* item = items[static_cast<std::size_t>(k)].get()) {
        item->Deactivate();
    }
    ResetStep();
    PlayStep(GetCurrentStep());
}

void TutorialItem::ShowTutorial(std::function<bool()> isCompleted,
                                std::function<void()> onCompleted) {
    SetShown(mask, false);
    isCompleted_ = std::move(isCompleted);
    onCompleted_ = std::move(onCompleted);
    StartRoutine(Show());
}

void TutorialItem::CompleteStep(TutorialStep reference) {
    if (auto* manager = TutorialManager::instance()) {
        manager->CompleteStep(reference);
    }
}

FrameRoutine TutorialItem::Show() {
    TutorialFocusPoint* point = nullptr;
    while ((point = FindFocusPoint(loop(), step)) == nullptr) {
        co_await Seconds{kLookAgainSeconds};
    }
    SetShown(noTouch, true);
    if (delay > 0) {
        co_await Seconds{delay};
    }
    if (auto m = mask.lock()) {
        point = FindFocusPoint(loop(), step);
        if (point != nullptr) {
            m->rect().anchoredPosition = point->gameObject().rect().anchoredPosition;
            m->rect().sizeDelta = point->gameObject().rect().sizeDelta;
        }
        m->SetActive(true);
    }
    co_await Seconds{0.5};
    SetShown(noTouch, false);
    waiting_ = true;
    co_await Until([this] { return isCompleted_ && isCompleted_(); });
    waiting_ = false;
    co_await Seconds{0.5};
    SetShown(mask, false);
    if (onCompleted_) {
        auto done = std::move(onCompleted_);
        done();
    }
}

void TutorialItem::Deactivate() {
    SetShown(noTouch, true);
    switchOff_ = StartRoutine(SwitchOffLater());
}

void TutorialItem::CancelDeactivate() {
    StopRoutine(switchOff_);
    SetShown(noTouch, false);
}

FrameRoutine TutorialItem::SwitchOffLater() {
    co_await Seconds{0.5};
    SetShown(noTouch, false);
    gameObject().SetActive(false);
}

}  // namespace pw
