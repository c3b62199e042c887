#pragma once
// Platform services: stored settings, the persistent data folder, files,
// internet reachability, opening a URI and quitting.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pb {

// Integer key/value settings kept across runs (a small JSON file in the
// persistent data folder).
namespace Settings {
bool hasKey(const std::string& key);
int getInt(const std::string& key, int fallback = 0);
void setInt(const std::string& key, int value);
void deleteKey(const std::string& key);
void save();  // also done on every set
void reload();
}  // namespace Settings

namespace Files {
// The app's persistent data folder. Order: setPersistentDataPath() (the
// --data-dir option), then PEBBLE_DATA_DIR in the environment, then SDL's
// preference path. Created on first use.
const std::string& persistentDataPath();
void setPersistentDataPath(std::string dir);
bool exists(const std::string& path);
std::optional<std::vector<uint8_t>> readAll(const std::string& path);
std::optional<std::string> readText(const std::string& path);
// Writes through a temporary file and renames it over the old one, so a crash
// or a full disk never leaves a half-written file in its place.
bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes);
bool writeText(const std::string& path, const std::string& text);
std::string join(const std::string& dir, const std::string& name);
}  // namespace Files

namespace Device {
enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };
Reachability internetReachability();
void setOnline(bool online);  // the --offline option and tests
// Opens a store page or web address with the platform's handler; never
// through a shell. Where there is none (desktop without a handler, tests),
// the URI is logged.
void openUri(const std::string& uri);
const std::vector<std::string>& openedUris();
void quit();
bool quitRequested();
void resetQuit();
}  // namespace Device

}  // namespace pb
