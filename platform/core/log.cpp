#include "platform/core/log.h"

#include <cstdio>

namespace pb::Log {
namespace {
LogLevel g_print = LogLevel::Info;
std::vector<LogLine>& lines() {
    static std::vector<LogLine> l;
    return l;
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
    if (level >= g_print) std::fprintf(stderr, "[%s] %s\n", name(level), text.c_str());
    auto& l = lines();
    if (l.size() >= kMaxRecorded) l.erase(l.begin(), l.begin() + kMaxRecorded / 2);
    l.push_back({level, std::move(text)});
}
void setPrintLevel(LogLevel level) { g_print = level; }
const std::vector<LogLine>& recorded() { return lines(); }
void clearRecorded() { lines().clear(); }
bool contains(const std::string& needle) {
    for (auto& l : lines())
        if (l.text.find(needle) != std::string::npos) return true;
    return false;
}
}  // namespace pb::Log
