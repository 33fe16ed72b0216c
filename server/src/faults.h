#pragma once

#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "wire.h"

namespace pw::server {

// Operator-set misbehaviour per path prefix, so the client's retries and failure paths meet a
// real server that fails: a share of error answers, a fixed delay, dropped connections and
// bodies that are not JSON. The first rule whose prefix matches a path decides.
class Faults {
  public:
    enum class Action { kNone, kError, kDrop, kGarbage };
    struct Decision {
        Action action = Action::kNone;
        int status = 0;
        int delay_ms = 0;
    };

    void Set(std::vector<FaultRule> rules);
    Json Get() const;
    Decision Decide(const std::string& path);

  private:
    mutable std::mutex mutex_;
    std::vector<FaultRule> rules_;
    std::mt19937_64 random_{std::random_device{}()};
};

}  // namespace pw::server
