#pragma once
// The game's `--print-save FILE` option, for support and diagnostics.
#include <ostream>
#include <string>

namespace pb {

// Reads the save file at `path` and prints its record to `out` as JSON, with
// the member names as keys; returns 0. If the file can't be opened or read,
// prints why (what and at which byte offset) to `err` and returns 1.
int printSaveFile(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace pb
