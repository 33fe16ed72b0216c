/*
 * Runs the life cycle of the scene tree: switching objects and components on and off, moving
 * objects between parents, and destroying them. A change to an object's state or parent goes
 * through RefreshActive, which works out whether the object is active and passes the result down
 * to components and children. The frame loop holds the roots, the update list, the queue of
 * pending Starts and the graveyard for destroyed pieces. Hooks may call back into this code, so
 * flags are set before a hook runs and checked again after Awake and OnEnable.
 */
#include "host/host_object.h"

#include <algorithm>

#include "host/frame_loop.h"

namespace pw {

// --- Component ------------------------------------------------------------------------------

Component::~Component() = default;

// Needs an owner, which Attach sets after construction, so a component's constructor must not call
// this.
FrameLoop& Component::loop() const {
    return owner_->loop();
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && owner_ != nullptr && owner_->activeInHierarchy_;
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled || destroyed_) {
        return;
    }
    enabled_ = enabled;
    // On an inactive object only the flag changes; ActivateComponent reads it when the object is
    // next switched on.
    if (!owner_->activeInHierarchy_) {
        return;
    }
    if (enabled) {
        owner_->ActivateComponent(*this);
    } else {
        owner_->DeactivateComponent(*this);
    }
}

RoutineId Component::StartRoutine(FrameRoutine routine) {
    // Only the object's state counts here, so a disabled component on an active object can still
    // start routines.
    if (destroyed_ || owner_ == nullptr || !owner_->activeInHierarchy_) {
        return {};  // an inactive object runs no routines
    }
    return loop().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
    // Ids that are not in this component's own list are ignored, so it cannot stop another
    // component's routine.
    if (std::find(routines_.begin(), routines_.end(), id) != routines_.end()) {
        loop().StopRoutine(id);
    }
}

void Component::StopAllRoutines() {
    // A copy, so the walk holds even if stopping a routine changes `routines_`.
    auto ids = routines_;
    for (auto id : ids) {
        loop().StopRoutine(id);
    }
}

std::size_t Component::RunningRoutines() const {
    std::size_t n = 0;
    for (auto id : routines_) {
        n += loop().IsRoutineRunning(id) ? 1 : 0;
    }
    return n;
}

// The wish is stored even while the component is off, and ActivateComponent acts on it later.
// Attach sets the flag itself, so a call made before attaching does not last.
void Component::SetUpdateEnabled(bool on) {
    wantsUpdate_ = on;
    if (owner_ == nullptr) {
        return;
    }
    if (on && active_) {
        loop().AddToUpdate(this);
    } else if (!on) {
        loop().RemoveFromUpdate(this);
    }
}

// --- HostObject -----------------------------------------------------------------------------

HostObject::HostObject(FrameLoop& loop, std::string name) : loop_(&loop), name_(std::move(name)) {}

HostObject::~HostObject() = default;

// Takes ownership and sets the owner before any hook can run. On an inactive object Awake waits
// for the first activation; on a destroyed one it never comes.
void HostObject::Attach(std::unique_ptr<Component> c, bool hasUpdate) {
    Component& ref = *c;
    ref.owner_ = this;
    ref.wantsUpdate_ = hasUpdate;
    components_.push_back(std::move(c));
    if (destroyed_) {
        return;
    }
    if (activeInHierarchy_) {
        ActivateComponent(ref);
    }
}

// Awake runs even for a disabled component, since `enabled_` is checked only afterwards.
void HostObject::ActivateComponent(Component& c) {
    if (!c.awoken_) {
        c.awoken_ = true;
        c.Awake();
        // Awake may have destroyed the object (a duplicate service does).
        if (c.destroyed_ || destroyed_ || !activeInHierarchy_) {
            return;
        }
    }
    // If Awake calls SetEnabled(false) and then SetEnabled(true), the nested call has already run
    // OnEnable, and `active_` stops a second one here.
    if (!c.enabled_ || c.active_) {
        return;
    }
    // Set before OnEnable, so a component that disables itself there gets its OnDisable and then
    // leaves at the check below.
    c.active_ = true;
    c.OnEnable();
    if (c.destroyed_ || !c.active_) {
        return;
    }
    if (c.wantsUpdate_) {
        loop_->AddToUpdate(&c);
    }
    if (!c.started_) {
        loop_->QueueStart(&c);
    }
}

void HostObject::DeactivateComponent(Component& c) {
    if (!c.active_) {
        return;
    }
    // Cleared first, so switching off again from inside OnDisable does nothing.
    c.active_ = false;
    loop_->RemoveFromUpdate(&c);
    c.OnDisable();
}

void HostObject::SetActive(bool active) {
    if (activeSelf_ == active || destroyed_) {
        return;
    }
    activeSelf_ = active;
    RefreshActive(parent_ == nullptr ? true : parent_->activeInHierarchy_);
}

// An unchanged result ends the walk. A child with `activeSelf_` false stays off when its parent
// comes on, and nothing below it is visited.
void HostObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && activeSelf_ && !destroyed_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    if (now) {
        // Walks by index because a hook may add components and move the vector's storage. Attach
        // has already activated such an addition, so reaching it here has no further effect.
        for (std::size_t i = 0; i < components_.size(); ++i) {
            if (!components_[i]->destroyed_) {
                ActivateComponent(*components_[i]);
            }
            if (destroyed_ || !activeInHierarchy_) {
                return;
            }
        }
    } else {
        for (std::size_t i = 0; i < components_.size(); ++i) {
            Component& c = *components_[i];
            // Runs for disabled components too, since they may own routines, and before OnDisable.
            c.StopAllRoutines();
            DeactivateComponent(c);
        }
    }
    auto kids = children_;
    for (auto& child : kids) {
        // Passes the current flag, not `now`, so a child's hook that switches this object off is
        // respected by the children after it.
        child->RefreshActive(activeInHierarchy_);
    }
}

void HostObject::SetParent(HostObject* parent) {
    if (parent == parent_ || parent == this || destroyed_) {
        return;
    }
    for (auto* p = parent; p != nullptr; p = p->parent_) {
        if (p == this) {
            return;  // would make a cycle
        }
    }
    // Holds the object while it is in neither list; otherwise erasing the old entry could free it.
    std::shared_ptr<HostObject> self;
    if (parent_ != nullptr) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
        self = std::move(*it);
        sib.erase(it);
    } else {
        self = loop_->TakeRoot(this);
    }
    parent_ = parent;
    if (parent != nullptr) {
        keep_ = false;
        parent->children_.push_back(std::move(self));
    } else {
        loop_->AttachRoot(std::move(self));
    }
    RefreshActive(parent == nullptr ? true : parent->activeInHierarchy_);
}

int HostObject::GetSiblingIndex() const {
    if (parent_ == nullptr) {
        const auto& roots = loop_->roots();
        for (std::size_t i = 0; i < roots.size(); ++i) {
            if (roots[i].get() == this) {
                return static_cast<int>(i);
            }
        }
        return 0;
    }
    const auto& sib = parent_->children_;
    for (std::size_t i = 0; i < sib.size(); ++i) {
        if (sib[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

void HostObject::SetSiblingIndex(int index) {
    if (parent_ == nullptr) {
        auto self = loop_->TakeRoot(this);
        loop_->AttachRoot(std::move(self), std::max(index, 0));
        return;
    }
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    auto self = std::move(*it);
    sib.erase(it);
    // The index counts positions after removal: moving a to 1 in a, b, c leaves b, c and gives b,
    // a, c.
    const auto pos = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(sib.size())));
    sib.insert(sib.begin() + static_cast<long>(pos), std::move(self));
}

void HostObject::SetAsLastSibling() {
    SetSiblingIndex(1 << 30);
}

// Each part before a slash must match a direct child, but the last part may match deeper: "a/b"
// tries the children of a first, then their descendants.
HostObject* HostObject::Find(std::string_view path) const {
    const auto slash = path.find('/');
    if (slash != std::string_view::npos) {
        const std::string_view head = path.substr(0, slash);
        for (const auto& c : children_) {
            if (!c->destroyed_ && c->name_ == head) {
                if (auto* found = c->Find(path.substr(slash + 1))) {
                    return found;
                }
            }
        }
        return nullptr;
    }
    for (const auto& c : children_) {
        if (!c->destroyed_ && c->name_ == path) {
            return c.get();
        }
    }
    for (const auto& c : children_) {
        if (auto* found = c->Find(path)) {
            return found;
        }
    }
    return nullptr;
}

std::string HostObject::Path() const {
    return parent_ == nullptr ? name_ : parent_->Path() + "/" + name_;
}

void HostObject::KeepAcrossSceneLoads() {
    if (parent_ == nullptr) {
        keep_ = true;
    }
}

void HostObject::Destroy() {
    if (destroyed_) {
        return;
    }
    // Detached before the hooks run, so they no longer find it among its siblings, while this
    // pointer keeps it alive. The children stay attached, so one graveyard entry holds the whole
    // subtree.
    std::shared_ptr<HostObject> self;
    if (parent_ != nullptr) {
        auto& sib = parent_->children_;
        auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
        if (it != sib.end()) {
            self = std::move(*it);
            sib.erase(it);
        }
    } else {
        self = loop_->TakeRoot(this);
    }
    DestroyRecursive();
    if (self) {
        loop_->Graveyard(std::move(self));
    }
}

void HostObject::DestroyRecursive() {
    if (destroyed_) {
        return;
    }
    // Off first (OnDisable, routines end), then OnDestroy, children before their parent.
    if (activeInHierarchy_) {
        RefreshActive(false);
        activeInHierarchy_ = false;
    }
    // Set before OnDestroy, so a nested Destroy returns at once and RefreshActive cannot switch
    // the object on again.
    destroyed_ = true;
    auto kids = children_;
    for (auto& child : kids) {
        child->DestroyRecursive();
    }
    for (auto& c : components_) {
        if (!c->destroyed_) {
            c->StopAllRoutines();
            c->destroyed_ = true;
            // A component that never woke gets no OnDestroy.
            if (c->awoken_) {
                c->OnDestroy();
            }
        }
    }
}

void HostObject::DestroyComponent(Component& c) {
    if (c.destroyed_) {
        return;
    }
    c.StopAllRoutines();
    DeactivateComponent(c);
    c.destroyed_ = true;
    if (c.awoken_) {
        c.OnDestroy();
    }
    // Looked up only after the hooks, which may have changed the list. The graveyard takes
    // ownership, so `c` outlives the erase.
    for (auto it = components_.begin(); it != components_.end(); ++it) {
        if (it->get() == &c) {
            loop_->Graveyard(std::move(*it));
            components_.erase(it);
            return;
        }
    }
}

// Parents hear of the pause before their children, the reverse of OnDestroy. The copied child list
// keeps the walk valid if a hook reparents or destroys a child.
void HostObject::DispatchPause(bool paused) {
    if (destroyed_) {
        return;
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.isActiveAndEnabled()) {
            c.OnApplicationPause(paused);
        }
    }
    auto kids = children_;
    for (auto& child : kids) {
        child->DispatchPause(paused);
    }
}

void HostObject::DispatchQuit() {
    if (destroyed_) {
        return;
    }
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component& c = *components_[i];
        if (c.isActiveAndEnabled()) {
            c.OnApplicationQuit();
        }
    }
    auto kids = children_;
    for (auto& child : kids) {
        child->DispatchQuit();
    }
}

}  // namespace pw
