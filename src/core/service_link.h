#pragma once

#include "core/callbacks.h"

namespace pw {

// How a lower layer calls a service built above it. The service's interface derives from
// ServiceLink<Interface> and gives every operation a do-nothing body; the service implements
// the interface, attaches itself when it is created and detaches when it goes. Callers use
// `Interface::Current()`, which is the live service or, while there is none, the interface's
// own do-nothing defaults, as the game expects of a service that does not exist yet.
template <class Interface>
class ServiceLink {
  public:
    static Interface& Current() {
        static Interface absent;
        return live_ != nullptr ? *live_ : absent;
    }
    static bool IsLive() { return live_ != nullptr; }
    static void Attach(Interface* service) {
        live_ = service;
        Changed.NotifyAction();
    }
    // Only the attached service can detach itself: a newer one stays.
    static void Detach(Interface* service) {
        if (live_ == service && service != nullptr) {
            live_ = nullptr;
            Changed.NotifyAction();
        }
    }

    // Attaches a stand-in for the lifetime of a scope (tests, tools).
    class Scope {
      public:
        explicit Scope(Interface* service) : service_(service) { Attach(service_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope() { Detach(service_); }

      private:
        Interface* service_;
    };

    // Raised whenever a service attaches or detaches.
    static inline EmptyVoidDelegate Changed;

  protected:
    ServiceLink() = default;
    ~ServiceLink() = default;

  private:
    static inline Interface* live_ = nullptr;
};

}  // namespace pw
