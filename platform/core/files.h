#pragma once
// Plain files on disk (POSIX and the standard library only), and the folder
// the game's content is read from. The app's persistent data folder, which
// needs the platform layer, is in platform/io/services.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pb::Files {

bool exists(const std::string& path);
std::optional<std::vector<uint8_t>> readAll(const std::string& path);
std::optional<std::string> readText(const std::string& path);
// Writes through a temporary file and renames it over the old one, so a crash
// or a full disk never leaves a half-written file in its place.
// Returns false (and logs why) when the new contents could not be written;
// the old file is then untouched.
bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes);
bool writeText(const std::string& path, const std::string& text);
// Where writeAll puts the new contents before renaming them into place.
std::string temporaryPathFor(const std::string& path);
// The pieces of that write, for writers that do more between them (the save
// files keep the previous copy): the bytes written to `path` and flushed to
// the disk ("" or why not; a failed file is removed), and a flush of the
// folder that makes a rename in it durable.
std::string writeDurably(const std::string& path, const std::vector<uint8_t>& bytes);
void syncFolderOf(const std::string& path);
std::string join(const std::string& dir, const std::string& name);

// The content folder (default: the one the build was made with, overridable
// by PEBBLE_CONTENT_DIR in the environment). Assets::setContentDir() also
// empties the asset caches; call that one when assets may be loaded.
const std::string& contentDir();
void setContentDir(std::string dir);

}  // namespace pb::Files
