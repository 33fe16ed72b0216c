#pragma once

#include <utility>

#include "host/task.h"

namespace pw::Online {

// For a FrameRoutine: `co_await WaitForTaskCompletion(task)` waits until the task has ended in
// any way; its fault is not rethrown, the routine looks at the task itself.
template <class T>
TaskCompletion<T> WaitForTaskCompletion(Task<T> task) {
    return TaskCompletion<T>(std::move(task));
}

}  // namespace pw::Online
