#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/routine.h"

namespace pw {

class FrameLoop;
class HostObject;

struct Vec2 {
    float x = 0, y = 0;
    bool operator==(const Vec2&) const = default;
};
struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
};

// Position and size of an object relative to its parent's rectangle.
struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
    Vec2 pivot{0.5f, 0.5f};
    Vec3 localScale{1, 1, 1};
    float rotationZ = 0;  // degrees, counter-clockwise
};

// Base of everything attached to a host object. The hooks run in the order an engine calls
// them: Awake once when first active, OnEnable/OnDisable as the component or its object
// switches, Start before the first Update, OnDestroy once.
class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    HostObject& gameObject() const { return *owner_; }
    FrameLoop& loop() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    // Starts a routine now (it runs to its first wait before this returns). It ends when this
    // component's object is switched off or destroyed.
    RoutineId StartRoutine(FrameRoutine routine);
    void StopRoutine(RoutineId id);
    void StopAllRoutines();
    std::size_t RunningRoutines() const;

    // Only components that need it are stepped each frame; a component with an Update turns it
    // off while it has nothing to do, so idle frames stay cheap.
    void SetUpdateEnabled(bool on);
    bool updateEnabled() const { return wantsUpdate_; }
    // For an Update that only watches state which other work changes: while the loop has
    // nothing else to do, up to `seconds` may pass between its calls instead of one frame, so
    // a host that skips idle frames can skip them (0, the default: every frame).
    void SetIdleUpdateInterval(double seconds) { idleUpdateInterval_ = seconds; }

    template <class T>
    T* GetComponent() const;

    // Expires when the component is released; see ComponentRef.
    std::weak_ptr<void> lifeToken() const { return life_; }

  protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

  private:
    friend class HostObject;
    friend class FrameLoop;
    HostObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool active_ = false;  // OnEnable ran without a matching OnDisable
    bool destroyed_ = false;
    bool wantsUpdate_ = false;
    bool inUpdateList_ = false;
    double idleUpdateInterval_ = 0;
    std::vector<RoutineId> routines_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// A reference to a component that knows when the component is gone (destroyed, or released
// with its object), so a service slot or a popup reference never dangles.
template <class T>
class ComponentRef {
  public:
    ComponentRef() = default;
    ComponentRef(T* c) : ptr_(c), life_(c != nullptr ? c->lifeToken() : std::weak_ptr<void>{}) {}
    T* get() const {
        if (ptr_ == nullptr || life_.expired() ||
            static_cast<const Component*>(ptr_)->destroyed()) {
            return nullptr;
        }
        return ptr_;
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    // The raw pointer even when it is gone: only for identity checks.
    const T* address() const { return ptr_; }

  private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

// A node of the scene graph.
class HostObject : public std::enable_shared_from_this<HostObject> {
  public:
    HostObject(FrameLoop& loop, std::string name);
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;
    ~HostObject();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    FrameLoop& loop() const { return *loop_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool destroyed() const { return destroyed_; }

    RectTransform& rect() { return rect_; }
    const RectTransform& rect() const { return rect_; }

    HostObject* parent() const { return parent_; }
    // Reparents (nullptr: a root of the scene); the object is drawn last among its new siblings.
    void SetParent(HostObject* parent);
    const std::vector<std::shared_ptr<HostObject>>& children() const { return children_; }
    std::size_t childCount() const { return children_.size(); }
    HostObject* GetChild(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // Drawing order among siblings: later siblings draw above earlier ones.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // A descendant by name, depth first; "a/b" walks children by name.
    HostObject* Find(std::string_view path) const;
    std::string Path() const;

    // Survives scene loads (only a root object can).
    void KeepAcrossSceneLoads();
    bool keptAcrossSceneLoads() const { return keep_; }

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Destroys the object, its children and components; they are released at the end of the
    // frame, so pointers taken earlier in the frame stay valid until then.
    void Destroy();
    void DestroyComponent(Component& c);

  private:
    friend class FrameLoop;
    friend class Component;
    void Attach(std::unique_ptr<Component> c, bool hasUpdate);
    void RefreshActive(bool parentActive);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void DestroyRecursive();
    void DispatchPause(bool paused);
    void DispatchQuit();

    FrameLoop* loop_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool keep_ = false;
    RectTransform rect_;
    HostObject* parent_ = nullptr;
    std::vector<std::shared_ptr<HostObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
constexpr bool HasOwnUpdate() {
    if constexpr (requires { &T::Update; }) {
        return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    } else {
        return false;
    }
}

template <class T, class... Args>
T& HostObject::AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c), HasOwnUpdate<T>());
    return ref;
}

template <class T>
T* HostObject::GetComponent() const {
    for (const auto& c : components_) {
        if (!c->destroyed_) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
    }
    return nullptr;
}

template <class T>
T* HostObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) {
        return nullptr;
    }
    if (auto* t = GetComponent<T>()) {
        return t;
    }
    for (const auto& child : children_) {
        if (auto* t = child->GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <class T>
std::vector<T*> HostObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (!includeInactive && !activeInHierarchy_) {
        return out;
    }
    for (const auto& c : components_) {
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) {
            out.push_back(t);
        }
    }
    for (const auto& child : children_) {
        auto more = child->GetComponentsInChildren<T>(includeInactive);
        out.insert(out.end(), more.begin(), more.end());
    }
    return out;
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

}  // namespace pw
