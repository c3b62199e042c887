#pragma once
// The canonical layout of content files (JSON with comments), described in
// docs/content-layout.md: one layout for every file under content/, so a file
// written by the game looks like one written by hand and diffs stay small.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pb {

// The widest line, in characters, that a container is written inline on.
inline constexpr size_t kContentLineWidth = 120;

// Lays `text` out in the canonical layout. Only whitespace and line breaks
// change: comments, key order, number texts and string escapes are kept as
// written. Laying out the result again gives it back unchanged.
// Returns nullopt when `text` is not JSON with comments, and sets `error` to
// "line L, column C: what is wrong" (columns count characters, from 1).
std::optional<std::string> layOutContent(std::string_view text, std::string& error);

}  // namespace pb
