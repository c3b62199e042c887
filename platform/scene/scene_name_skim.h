#pragma once
// A quick reading of the name a scene or template file declares, without
// building its document: the game registers every file of its scene folder
// and names every shared template at start, and parsing them all whole cost
// as much as loading the menu.
//
// The skim walks the text once with a stack of open brackets, checking it as
// the JSON reader does (comments allowed, strings, escapes, UTF-8, numbers,
// literals, nothing after the top-level value). It answers only for text that
// reader accepts; for anything it is not sure of (a fault anywhere, a key or
// name written with escapes, a number that may overflow, a byte-order mark)
// it answers nothing, and the caller parses the file whole, which gives the
// same name or the same message as before.
#include <optional>
#include <string>
#include <string_view>

namespace pb::SceneFile::detail {

// The value of the top-level `key` ("scene", "template"; the last one if
// written twice) when the text is a well-formed JSON object whose `key` is a
// non-empty string; nothing when the full parse has to decide.
std::optional<std::string> skimDeclaredName(std::string_view text, std::string_view key);

}  // namespace pb::SceneFile::detail
