#pragma once
// Things that are slow to make and never change for the same description
// (a synthesized sound's samples, a drawn picture's pixels), kept in files
// of the data folder so that the next start reads them instead of making
// them again. Each file holds the full description it was made from and a
// checksum of its contents: a file written for another description (a
// changed sound, a new version of the game) or damaged in any way is not
// used, and the caller makes the thing afresh and stores it again.
//
// Safe to call from any thread; `folder` is given by the caller (taken on
// the main thread when the thing is loaded), so nothing here reads the data
// folder's setting while a test or the game changes it.
#include <optional>
#include <string>
#include <string_view>

namespace pb::DiskCache {

// The folder for things of one kind ("sounds", "pictures") under the data
// folder (Files::persistentDataPath()); empty when there is no data folder.
std::string folderFor(std::string_view kind);

// The bytes stored for `description` in `folder`, or nothing when there are
// none, they were stored for another description, or the file is damaged
// (then it is removed).
std::optional<std::string> read(const std::string& folder, std::string_view description);

// Stores `bytes` for `description` (written to a file of its own and moved
// into place, so that a reader never sees half of one). False when it could
// not be written; the game goes on without the cached copy.
bool write(const std::string& folder, std::string_view description, std::string_view bytes);

// The file that holds (or would hold) `description`.
std::string pathFor(const std::string& folder, std::string_view description);

}  // namespace pb::DiskCache
