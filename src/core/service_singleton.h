#pragma once

#include <string>
#include <typeinfo>

#include "host/frame_loop.h"
#include "host/host_object.h"

namespace pw {

std::string ServiceTypeName(const std::type_info& type);

// Base of every long-lived service: one live instance per type, reached through the type. The
// oldest instance wins: a newcomer created while one is live removes its own object and never
// runs OnCreated.
template <class T>
class ServiceSingleton : public Component {
  public:
    // The live instance, or none (also once its object has been destroyed).
    static T* instance() { return slot_.get(); }
    static bool exists() { return instance() != nullptr; }
    // Creates a host object named after the type with a new T on it, unless one is live.
    static void SpawnInstance() {
        if (exists()) {
            return;
        }
        FrameLoop::Current().CreateObject(ServiceTypeName(typeid(T))).template AddComponent<T>();
    }

  protected:
    virtual void OnCreated() = 0;

    void Awake() final {
        if (exists()) {
            gameObject().Destroy();
            return;
        }
        slot_ = ComponentRef<T>(static_cast<T*>(this));
        // Only a root object can outlive its scene; a service nested under a canvas ends with
        // it and is made again with the next scene that holds it.
        gameObject().KeepAcrossSceneLoads();
        OnCreated();
    }

  private:
    static inline ComponentRef<T> slot_;
};

// Base of components that are not services but outlive scene changes; no slot, no duplicate
// check.
class PersistentBehaviour : public Component {
  protected:
    virtual void OnCreated() = 0;
    void Awake() final {
        gameObject().KeepAcrossSceneLoads();
        OnCreated();
    }
};

}  // namespace pw
