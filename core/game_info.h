#pragma once
// The game's name and version, shown by --help and in the log.
namespace pb::GameInfo {
constexpr const char* kName = "Pebble Street";
constexpr const char* kVersion = "0.1.0";
// The package name of the app on the store ("market://details?id=" + this).
constexpr const char* kPackageName = "com.pebblestudio.pebblestreet";
void logBuild();
}  // namespace pb::GameInfo
