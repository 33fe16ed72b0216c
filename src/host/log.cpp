/*
 * Keeps recent log lines in memory and passes each one to an optional sink. One mutex guards both
 * the list and the sink, which is what lets several threads write and read at once.
 */
#include "host/log.h"

namespace pw {
namespace {
std::vector<LogEntry>& Kept() {
    static std::vector<LogEntry> entries;
    return entries;
}
std::function<void(LogLevel, std::string_view)>& Sink() {
    static std::function<void(LogLevel, std::string_view)> sink;
    return sink;
}
// A long run must not grow the kept list without bound.
constexpr std::size_t kMaxKept = 20000;
}  // namespace

std::mutex& Log::Mutex() {
    static std::mutex mutex;
    return mutex;
}

void Log::Write(LogLevel level, std::string_view text) {
    std::lock_guard lock(Mutex());
    auto& kept = Kept();
    if (kept.size() >= kMaxKept) {
        // At 20000 entries the oldest 10000 go in one step, so the costly shift of the vector
        // happens once per 10000 writes.
        kept.erase(kept.begin(), kept.begin() + kMaxKept / 2);
    }
    kept.push_back({level, std::string(text)});
    if (Sink()) {
        // The sink runs with the mutex held, so it must not call a Log method that locks;
        // std::mutex is not recursive.
        Sink()(level, text);
    }
}

void Log::SetSink(std::function<void(LogLevel, std::string_view)> sink) {
    std::lock_guard lock(Mutex());
    Sink() = std::move(sink);
}

std::vector<LogEntry> Log::Entries() {
    std::lock_guard lock(Mutex());
    return Kept();
}

bool Log::Contains(LogLevel level, std::string_view fragment) {
    std::lock_guard lock(Mutex());
    for (const auto& e : Kept()) {
        if (e.level == level && e.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void Log::Clear() {
    std::lock_guard lock(Mutex());
    Kept().clear();
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

}  // namespace pw
