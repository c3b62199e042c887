#pragma once
// The engine's log. Diagnostics go here, never to the player. Tests read the
// recorded lines back.
#include <string>
#include <vector>

namespace pb {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace Log {
void write(LogLevel level, std::string text);
inline void debug(std::string t) { write(LogLevel::Debug, std::move(t)); }
inline void info(std::string t) { write(LogLevel::Info, std::move(t)); }
inline void warning(std::string t) { write(LogLevel::Warning, std::move(t)); }
inline void error(std::string t) { write(LogLevel::Error, std::move(t)); }
// Lines at or above this level are printed to stderr (default: Info).
void setPrintLevel(LogLevel level);
// Lines may be written from any thread. Every line written since the last
// clear (kept for tests and diagnostics); read it while no other thread
// writes.
const std::vector<LogLine>& recorded();
void clearRecorded();
bool contains(const std::string& needle);
}  // namespace Log

}  // namespace pb
