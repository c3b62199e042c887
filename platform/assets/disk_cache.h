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
// the loading thread when the thing is loaded), so nothing here reads the
// data folder's setting while a test or the game changes it.
#include <cstddef>
#include <functional>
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

// The same, read straight into the caller's memory (a picture's pixels, a
// sound's samples), with no copy in between: `place(head, rest)` is given
// the first `headBytes` bytes of the contents and how many follow, and
// returns where those go (null: they are not wanted, e.g. a head that does
// not fit them). True when they were read there and their checksum holds;
// otherwise what `place` was given is to be thrown away.
using Place = std::function<char*(std::string_view head, size_t rest)>;
bool readInto(const std::string& folder, std::string_view description, size_t headBytes, const Place& place);

// Stores `bytes` for `description` (written to a file of its own and moved
// into place, so that a reader never sees half of one). False when it could
// not be written; the game goes on without the cached copy.
bool write(const std::string& folder, std::string_view description, std::string_view bytes);

// The file that holds (or would hold) `description`.
std::string pathFor(const std::string& folder, std::string_view description);

}  // namespace pb::DiskCache
