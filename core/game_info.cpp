#include "core/game_info.h"

#include "platform/core/log.h"

namespace pb::GameInfo {
// Keeps the game library from being empty before any component exists, and
// gives the log a first line naming the build.
void logBuild() { Log::info(std::string(kName) + " " + kVersion); }
}  // namespace pb::GameInfo
