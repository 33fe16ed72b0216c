#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace pw {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string text;
};

// The host's log: plain text lines at three levels. Safe to call from worker threads.
// Tests read what was logged through Entries() and Contains().
class Log {
  public:
    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Where lines go besides the kept list; the default echoes nothing.
    static void SetSink(std::function<void(LogLevel, std::string_view)> sink);
    static std::vector<LogEntry> Entries();
    static bool Contains(LogLevel level, std::string_view fragment);
    static void Clear();
    static const char* LevelName(LogLevel level);

  private:
    static std::mutex& Mutex();
};

}  // namespace pw
