/*
 * Keeps the process-wide list of holders that have callbacks, so one call can silence them all.
 */
#include "core/callbacks.h"

#include <algorithm>

namespace pw {

RemovableDelegate::~RemovableDelegate() = default;

std::vector<RemovableDelegate*>& CallbacksHolder::allDelegates() {
    // Never destroyed: static holders unregister from it while the process exits.
    static auto* holders = new std::vector<RemovableDelegate*>();
    return *holders;
}

void CallbacksHolder::RegisterDelegate(RemovableDelegate* holder) {
    allDelegates().push_back(holder);
}

void CallbacksHolder::UnregisterDelegate(RemovableDelegate* holder) {
    auto& all = allDelegates();
    auto it = std::find(all.begin(), all.end(), holder);
    if (it != all.end()) {
        all.erase(it);
    }
}

void CallbacksHolder::UnregisterAllDelegates() {
    // Works on a copy, because a DelegateHolder takes itself off the live list when emptied, which
    // would invalidate the iteration.
    auto holders = allDelegates();
    for (auto* h : holders) {
        h->UnregisterAll();
    }
    allDelegates().clear();
}

}  // namespace pw
