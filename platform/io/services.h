#pragma once
// Platform services: stored settings, the persistent data folder, files
// (the plain file functions of platform/core/files.h come with it),
// internet reachability, opening a URI and quitting.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/files.h"

namespace pb {

// Integer key/value settings kept across runs (a small JSON file in the
// persistent data folder, "settings.json"). Values are read from the file
// on first use (and again when the data folder changes) and written through
// on every change.
namespace Settings {
bool hasKey(const std::string& key);
int getInt(const std::string& key, int fallback = 0);
void setInt(const std::string& key, int value);
void deleteKey(const std::string& key);
void save();    // also done on every set
void reload();  // reads the file again, dropping values that were never saved
}  // namespace Settings

namespace Files {
// The app's persistent data folder. Order: setPersistentDataPath() (the
// --data-dir option), then PEBBLE_DATA_DIR in the environment, then SDL's
// preference path. Created on first use. An empty dir forgets the override.
const std::string& persistentDataPath();
void setPersistentDataPath(std::string dir);
}  // namespace Files

namespace Device {
enum class Reachability { NotReachable, ViaCarrier, ViaLocalArea };
Reachability internetReachability();
void setOnline(bool online);  // the --offline option and tests
// Opens a store page or web address with the platform's handler; never
// through a shell. Web addresses (http, https) go to the desktop's browser;
// anything else (a "market://" store page) has no handler on the desktop and
// is logged. Every URI asked for is kept in openedUris().
void openUri(const std::string& uri);
const std::vector<std::string>& openedUris();
// Whether web addresses are handed to the browser. Off by default when there
// is no real display (the offscreen or dummy video driver: tests, headless
// runs), where they are only logged.
void setExternalOpening(bool on);
// Asks the frame loop to end the program after this frame.
void quit();
bool quitRequested();
void resetQuit();
}  // namespace Device

}  // namespace pb
