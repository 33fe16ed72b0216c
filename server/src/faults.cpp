/*
 * Decides per request path whether to inject a fault and which, from a rule list that is replaced
 * whole. One mutex guards the rules, their remaining counts and the random generator, since a
 * decision changes the last two.
 */
#include "faults.h"

namespace pw::server {

void Faults::Set(std::vector<FaultRule> rules) {
    std::lock_guard lock(mutex_);
    rules_ = std::move(rules);
}

Json Faults::Get() const {
    std::lock_guard lock(mutex_);
    return FaultRulesJson(rules_);
}

Faults::Decision Faults::Decide(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto& rule : rules_) {
        if (path.compare(0, rule.prefix.size(), rule.prefix) != 0 || rule.limit == 0) {
            continue;
        }
        // A negative limit never runs out; a positive one is used up by each match, even when the
        // draw picks no fault.
        if (rule.limit > 0) {
            --rule.limit;
        }
        Decision d;
        d.delay_ms = rule.delay_ms;
        const double u = std::uniform_real_distribution<double>(0.0, 1.0)(random_);
        if (u < rule.drop_rate) {
            d.action = Action::kDrop;
        } else if (u < rule.drop_rate + rule.error_rate) {
            d.action = Action::kError;
            d.status = rule.status;
        } else if (u < rule.drop_rate + rule.error_rate + rule.garbage_rate) {
            d.action = Action::kGarbage;
        }
        return d;
    }
    return {};
}

}  // namespace pw::server
