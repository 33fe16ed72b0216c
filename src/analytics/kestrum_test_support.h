#pragma once

#include <cstdint>
#include <string>

#include "analytics/event_object.h"
#include "analytics/kestrum_api.h"
#include "host/host_object.h"

namespace pw::Kestrum::testing {

// An event record as the tracking manager's are: the base ids, then its own fields.
struct SpinEvent : EventObject {
    std::int32_t coins = 0;
    std::string where;
    template <class Self, class V>
    static void Fields(Self& self, V& v) {
        EventObject::Fields(self, v);
        v("coins", self.coins);
        v("where", self.where);
    }
};

// Feeds the client its frame tick and the pause notifications, as its owner does.
class ApiDriver : public Component {
  public:
    Api* api = nullptr;

  protected:
    void Awake() override { SetUpdateEnabled(true); }
    void Update() override { api->Update(); }
    void OnApplicationPause(bool paused) override { api->OnApplicationPause(paused); }
};

}  // namespace pw::Kestrum::testing
