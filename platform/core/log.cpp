#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace pb::Log {
namespace {
LogLevel g_print = LogLevel::Info;
std::vector<LogLine>& lines() {
    static std::vector<LogLine> l;
    return l;
}
// Lines may come from the loader, the picture makers and the synthesizer
// while the main thread opens the window: one line at a time. Never
// destroyed, as a maker finishing while the program ends may still log.
std::mutex& lock() {
    static std::mutex* m = new std::mutex;
    return *m;
}
constexpr size_t kMaxRecorded = 10000;
const char* name(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void write(LogLevel level, std::string text) {
    std::lock_guard hold(lock());
    if (level >= g_print) std::fprintf(stderr, "[%s] %s\n", name(level), text.c_str());
    auto& l = lines();
    if (l.size() >= kMaxRecorded) l.erase(l.begin(), l.begin() + kMaxRecorded / 2);
    l.push_back({level, std::move(text)});
}
void setPrintLevel(LogLevel level) { g_print = level; }
const std::vector<LogLine>& recorded() { return lines(); }
void clearRecorded() {
    std::lock_guard hold(lock());
    lines().clear();
}
bool contains(const std::string& needle) {
    std::lock_guard hold(lock());
    for (auto& l : lines())
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}
}  // namespace pb::Log
