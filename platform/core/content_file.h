#pragma once
// Reading the game's JSON content files (scenes, templates, shapes, sounds,
// animations, settings) in one way: through Files::readText, with `//` and
// `/* */` comments allowed anywhere, keys kept in file order, and every
// message naming the file, the line and the column:
//
//   shapes.json: line 12, column 17: shape "shelf": fill: expected a colour: ...
//
// A parsed document also knows where each of its values sits in the text,
// so a loader that finds a bad value can point at it.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pb {

// A place in a text: 1-based line, and 1-based column counted in characters
// (UTF-8 code points), a tab counting as one.
struct TextPos {
    int line = 1;
    int column = 1;
    bool operator==(const TextPos&) const = default;
};

// "LABEL: line L, column C: what".
std::string contentMessage(const std::string& label, TextPos pos, const std::string& what);

// The line and column of a byte offset of `text` (offsets past the end give
// the place just after the last character).
TextPos textPosAt(std::string_view text, size_t offset);

// A parsed content file. It is not changed after parsing, so its values can
// be named by address; moving a ContentDoc keeps them where they are.
class ContentDoc {
public:
    using Json = nlohmann::ordered_json;

    // Parses `text`; `label` names the file in messages ("scenes/playroom.json").
    // On a fault returns nothing and puts "LABEL: line L, column C: not valid
    // JSON: ..." in `error`.
    static std::optional<ContentDoc> parse(std::string_view text, std::string label, std::string* error);
    // Reads the file at `path` through Files::readText and parses it; a file
    // that cannot be read gives "LABEL: cannot read PATH".
    static std::optional<ContentDoc> read(const std::string& path, std::string label, std::string* error);

    const Json& root() const { return *root_; }
    const std::string& label() const { return label_; }
    // Where a value of this document starts (the opening bracket or quote, or
    // the first character of a number or literal); nothing for a value of
    // another document.
    std::optional<TextPos> where(const Json& node) const;
    // "LABEL: line L, column C: what" for a value of this document, or
    // "LABEL: what" when it is not one.
    std::string message(const Json& node, const std::string& what) const;

private:
    ContentDoc() = default;
    std::string label_;
    std::unique_ptr<Json> root_;
    std::vector<std::pair<const Json*, TextPos>> places_;  // sorted by address
};

// Thrown by the loaders' value readers: what is wrong, and the value it is
// about (null when it is not a value of the document), so the loader can
// turn it into a message with ContentDoc::message.
struct ContentError {
    const ContentDoc::Json* node = nullptr;
    std::string what;
};

}  // namespace pb
