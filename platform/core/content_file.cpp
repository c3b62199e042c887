// Content files: parsing with the JSON library, then one pass of a small
// scanner over the same text that notes where every value starts, matched to
// the parsed values by their place in the document.
//
// The scanner runs only on text the parser accepted (or, for a number too
// large, up to the fault), so it only needs to know where values begin and
// end: strings with their escapes, comments, brackets, and the run of
// characters of a number or literal. It keeps its own stack, as the parser
// does, so deep nesting cannot overflow the call stack.
#include "platform/core/content_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/core/files.h"

namespace pb {
namespace {

using Json = ContentDoc::Json;

// One value of the text, in document order.
struct Entry {
    size_t offset = 0;     // its first character
    std::string_view key;  // its key as written (escapes kept), inside an object
    uint32_t end = 0;      // the index just past its own values
};

class Scanner {
public:
    explicit Scanner(std::string_view text) : t_(text) {}

    std::vector<Entry> scan() {
        skipSpace();
        if (i_ < t_.size()) startValue({});
        while (!open_.empty()) {
            skipSpace();
            if (i_ >= t_.size()) break;
            if (t_[i_] == ',') {
                ++i_;
                skipSpace();
                if (i_ >= t_.size()) break;
            }
            if (t_[i_] == '}' || t_[i_] == ']') {
                ++i_;
                close();
                continue;
            }
            if (t_[out_[open_.back()].offset] == '{') {
                if (t_[i_] != '"') break;  // not JSON: stop here
                std::string_view key = string();
                skipSpace();
                if (i_ < t_.size() && t_[i_] == ':') ++i_;
                skipSpace();
                if (i_ >= t_.size()) break;
                startValue(key);
            } else {
                startValue({});
            }
        }
        while (!open_.empty()) close();
        return std::move(out_);
    }

private:
    void startValue(std::string_view key) {
        uint32_t index = static_cast<uint32_t>(out_.size());
        out_.push_back({i_, key, 0});
        char c = t_[i_];
        if (c == '{' || c == '[') {
            ++i_;
            open_.push_back(index);
            return;
        }
        if (c == '"') {
            string();
        } else {
            size_t from = i_;
            while (i_ < t_.size() && !std::strchr(",]}: \t\r\n/", t_[i_])) ++i_;
            if (i_ == from) ++i_;  // a stray character: step over it
        }
        out_[index].end = index + 1;
    }

    void close() {
        out_[open_.back()].end = static_cast<uint32_t>(out_.size());
        open_.pop_back();
    }

    // At an opening quote: the characters up to the closing one.
    std::string_view string() {
        size_t from = ++i_;
        while (i_ < t_.size() && t_[i_] != '"') i_ += t_[i_] == '\\' ? 2 : 1;
        std::string_view s = t_.substr(from, std::min(i_, t_.size()) - from);
        if (i_ < t_.size()) ++i_;
        return s;
    }

    void skipSpace() {
        while (i_ < t_.size()) {
            char c = t_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i_;
            } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '/') {
                size_t nl = t_.find('\n', i_);
                i_ = nl == std::string_view::npos ? t_.size() : nl + 1;
            } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '*') {
                size_t close = t_.find("*/", i_ + 2);
                i_ = close == std::string_view::npos ? t_.size() : close + 2;
            } else {
                return;
            }
        }
    }

    std::string_view t_;
    size_t i_ = 0;
    std::vector<Entry> out_;
    std::vector<uint32_t> open_;
};

// Turns increasing byte offsets into lines and columns in one pass.
class Cursor {
public:
    explicit Cursor(std::string_view text) : t_(text) {}
    TextPos at(size_t offset) {
        offset = std::min(offset, t_.size());
        for (; i_ < offset; ++i_) {
            char c = t_[i_];
            if (c == '\n') {
                ++pos_.line;
                pos_.column = 1;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // not a UTF-8 continuation byte
                ++pos_.column;
            }
        }
        return pos_;
    }

private:
    std::string_view t_;
    size_t i_ = 0;
    TextPos pos_;
};

std::string unescapedKey(std::string_view raw) {
    if (raw.find('\\') == std::string_view::npos) return std::string(raw);
    std::string quoted(raw.size() + 2, '"');
    raw.copy(quoted.data() + 1, raw.size());
    Json k = Json::parse(quoted, nullptr, false);
    return k.is_string() ? k.get<std::string>() : std::string(raw);
}

bool sameKey(std::string_view raw, const std::string& key) {
    return raw.find('\\') == std::string_view::npos ? raw == key : unescapedKey(raw) == key;
}

// Pairs every parsed value with its entry: the entries of a container's
// values follow it, each after the previous one's own values.
void matchValues(const Json& root, const std::vector<Entry>& entries, const std::vector<TextPos>& pos,
                 std::vector<std::pair<const Json*, TextPos>>& out) {
    if (entries.empty()) return;
    out.reserve(entries.size());
    std::vector<std::pair<const Json*, uint32_t>> todo{{&root, 0}};
    std::vector<uint32_t> children;
    while (!todo.empty()) {
        auto [node, index] = todo.back();
        todo.pop_back();
        out.emplace_back(node, pos[index]);
        if (!node->is_structured()) continue;
        children.clear();
        for (uint32_t c = index + 1; c < entries[index].end; c = entries[c].end) children.push_back(c);
        if (node->is_array()) {
            for (size_t k = 0; k < std::min(children.size(), node->size()); ++k)
                todo.emplace_back(&(*node)[k], children[k]);
            continue;
        }
        // An object: in file order, unless a key was given twice (the last
        // value is kept, at the first one's place in the order).
        bool inOrder = children.size() == node->size();
        if (inOrder) {
            size_t k = 0;
            for (auto it = node->begin(); it != node->end() && inOrder; ++it, ++k)
                inOrder = sameKey(entries[children[k]].key, it.key());
        }
        if (inOrder) {
            size_t k = 0;
            for (auto it = node->begin(); it != node->end(); ++it, ++k) todo.emplace_back(&*it, children[k]);
            continue;
        }
        std::unordered_map<std::string, uint32_t> last;
        for (uint32_t c : children) last[unescapedKey(entries[c].key)] = c;
        for (auto it = node->begin(); it != node->end(); ++it)
            if (auto found = last.find(it.key()); found != last.end()) todo.emplace_back(&*it, found->second);
    }
    std::sort(out.begin(), out.end(),
              [](const auto& a, const auto& b) { return std::less<const Json*>()(a.first, b.first); });
}

// The library's message without its own "[json.exception...] ... column N: " lead.
std::string parserWords(const std::string& what) {
    size_t col = what.find("column ");
    size_t colon = col == std::string::npos ? std::string::npos : what.find(": ", col);
    if (colon != std::string::npos) return what.substr(colon + 2);
    size_t close = what.find("] ");
    return close == std::string::npos ? what : what.substr(close + 2);
}

// Where the first number too large for a double is (the parser stops there
// without saying where).
std::optional<size_t> overflowingNumber(std::string_view text) {
    for (const Entry& e : Scanner(text).scan()) {
        char c = text[e.offset];
        if (c != '-' && (c < '0' || c > '9')) continue;
        size_t end = e.offset;
        while (end < text.size() && !std::strchr(",]}: \t\r\n/", text[end])) ++end;
        std::string number(text.substr(e.offset, end - e.offset));
        if (std::isinf(std::strtod(number.c_str(), nullptr))) return e.offset;
    }
    return std::nullopt;
}

}  // namespace

std::string contentMessage(const std::string& label, TextPos pos, const std::string& what) {
    return label + ": line " + std::to_string(pos.line) + ", column " + std::to_string(pos.column) + ": " +
           what;
}

TextPos textPosAt(std::string_view text, size_t offset) { return Cursor(text).at(offset); }

std::optional<ContentDoc> ContentDoc::parse(std::string_view text, std::string label, std::string* error) {
    ContentDoc doc;
    doc.label_ = std::move(label);
    auto fail = [&](std::optional<size_t> offset, const std::string& what) -> std::optional<ContentDoc> {
        if (error) {
            *error = offset ? contentMessage(doc.label_, textPosAt(text, *offset), "not valid JSON: " + what)
                            : doc.label_ + ": not valid JSON: " + what;
        }
        return std::nullopt;
    };
    try {
        doc.root_ = std::make_unique<Json>(Json::parse(text, nullptr, true, /*ignore_comments=*/true));
    } catch (const Json::parse_error& e) {
        // e.byte counts up to and including the character the parser stopped at.
        return fail(e.byte == 0 ? 0 : e.byte - 1, parserWords(e.what()));
    } catch (const Json::exception& e) {
        return fail(overflowingNumber(text), parserWords(e.what()));
    }
    std::vector<Entry> entries = Scanner(text).scan();
    std::vector<TextPos> pos;
    pos.reserve(entries.size());
    Cursor cursor(text);
    for (const Entry& e : entries) pos.push_back(cursor.at(e.offset));
    matchValues(*doc.root_, entries, pos, doc.places_);
    return doc;
}

std::optional<ContentDoc> ContentDoc::read(const std::string& path, std::string label, std::string* error) {
    auto text = Files::readText(path);
    if (!text) {
        if (error) *error = label + ": cannot read " + path;
        return std::nullopt;
    }
    return parse(*text, std::move(label), error);
}

std::optional<TextPos> ContentDoc::where(const Json& node) const {
    auto it = std::lower_bound(places_.begin(), places_.end(), &node,
                               [](const std::pair<const Json*, TextPos>& p, const Json* n) {
                                   return std::less<const Json*>()(p.first, n);
                               });
    if (it == places_.end() || it->first != &node) return std::nullopt;
    return it->second;
}

std::string ContentDoc::message(const Json& node, const std::string& what) const {
    auto at = where(node);
    return at ? contentMessage(label_, *at, what) : label_ + ": " + what;
}

}  // namespace pb
