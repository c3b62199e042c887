/*
 * Walks JSON text once and yields the string held by one top-level key, or nothing at all. The
 * main loop in run tracks nesting with a stack of brackets, while item consumes one value, or a
 * key with its value, through the string, literal and number helpers. They share the cursor i_: a
 * helper moves it past what it accepted, and a false result ends the whole pass wherever the
 * cursor stands. The cursor and stack are not reset, so a Skim serves one run, and name() means
 * something only after run() returned true.
 */
#include "platform/scene/scene_name_skim.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace pb::SceneFile::detail {
namespace {

// Keeps views of the text and key, so both must outlive the object; name() hands out a copy.
class Skim {
public:
    Skim(std::string_view text, std::string_view key) : t_(text), key_(key) {}

    // False when the text is not surely well-formed, or its name not surely read.
    bool run() {
        if (!t_.empty() && byte(0) == 0xEF) return false;  // a byte-order mark: the reader's to judge
        if (!space() || !at('{')) return false;
        ++i_;
        open_.push_back('{');
        Want want = Want::ItemOrClose;
        while (!open_.empty()) {
            if (!space() || i_ >= t_.size()) return false;
            const char closer = open_.back() == '{' ? '}' : ']';
            // A closer is refused straight after a comma: in [1,] the state is Item, so ']' goes
            // to item(), which finds no value there and fails. Empty {} and [] pass because an
            // opening bracket leaves ItemOrClose.
            if (want != Want::Item && t_[i_] == closer) {
                ++i_;
                open_.pop_back();
                want = Want::CommaOrClose;
                continue;
            }
            if (want == Want::CommaOrClose) {
                if (t_[i_] != ',') return false;
                ++i_;
                want = Want::Item;
                continue;
            }
            if (!item()) return false;
            // Only an opening bracket makes the stack grow. In {"a":[1]} the '[' takes it from 1
            // to 2, so a closer may follow; the 1 leaves it at 2, so a comma or closer must.
            want = open_.size() > depthBefore_ ? Want::ItemOrClose : Want::CommaOrClose;
        }
        return space() && i_ == t_.size() && named_ && !name_.empty();
    }

    std::string name() const { return std::string(name_); }

private:
    enum class Want { ItemOrClose, Item, CommaOrClose };

    // Plain char may be signed, which would make bytes from 0x80 up negative and break the range
    // checks.
    unsigned char byte(size_t at) const { return static_cast<unsigned char>(t_[at]); }
    bool at(char c) const { return i_ < t_.size() && t_[i_] == c; }

    // A value, or in an object a key, its colon and its value. An opened
    // bracket stays on the stack for the main loop.
    bool item() {
        depthBefore_ = open_.size();
        bool nameKey = false;
        if (open_.back() == '{') {
            std::string_view key;
            bool escaped = false;
            if (!at('"') || !string(key, escaped)) return false;
            // With one bracket open the key belongs to the outermost object; the same key deeper
            // down is ignored.
            const bool topLevel = open_.size() == 1;
            if (topLevel && escaped) return false;  // the key's meaning needs the reader
            nameKey = topLevel && key == key_;
            if (!space() || !at(':')) return false;
            ++i_;
            if (!space()) return false;
        }
        if (i_ >= t_.size()) return false;
        const char c = t_[i_];
        if (c == '{' || c == '[') {
            ++i_;
            open_.push_back(c);
            // A later duplicate that is not a string cancels an earlier name:
            // {"scene":"A","scene":[]} yields nothing.
            if (nameKey) named_ = false;
            return true;
        }
        if (c == '"') {
            std::string_view value;
            bool escaped = false;
            if (!string(value, escaped)) return false;
            // The view is raw text, so an escaped name would come out with its backslashes.
            if (nameKey && escaped) return false;
            if (nameKey) named_ = true, name_ = value;
            return true;
        }
        if (nameKey) named_ = false;
        return literal("true") || literal("false") || literal("null") || number();
    }

    // Matches a prefix only; for "truex" the main loop then fails at the x.
    bool literal(std::string_view word) {
        if (t_.compare(i_, word.size(), word) != 0) return false;
        i_ += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?, and not too large for a double.
    bool number() {
        const size_t from = i_;
        auto digits = [&] {
            size_t start = i_;
            while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
            return i_ - start;
        };
        if (at('-')) ++i_;
        // A leading zero stands alone: in 012 the scan stops after the 0 and the main loop rejects
        // the 1.
        if (at('0'))
            ++i_;
        else if (digits() == 0)
            return false;
        if (at('.')) {
            ++i_;
            if (digits() == 0) return false;
        }
        bool exponent = false;
        if (at('e') || at('E')) {
            exponent = true;
            ++i_;
            if (at('+') || at('-')) ++i_;
            if (digits() == 0) return false;
        }
        // At most 20 characters without an exponent stay below 1e20, far inside a double's range,
        // so the copy and conversion are skipped.
        if (!exponent && i_ - from <= 20) return true;
        // strtod needs a terminated string, which a view does not promise. 1e400 becomes infinity
        // and is refused; 1e-400 only underflows and passes.
        std::string written(t_.substr(from, i_ - from));
        return !std::isinf(std::strtod(written.c_str(), nullptr));
    }

    // At an opening quote: the string up to its closing quote (as written).
    bool string(std::string_view& out, bool& escaped) {
        const size_t from = ++i_;
        while (i_ < t_.size()) {
            const unsigned char b = byte(i_);
            if (b == '"') {
                out = t_.substr(from, i_ - from);
                ++i_;
                return true;
            }
            if (b < 0x20) return false;
            if (b == '\\') {
                escaped = true;
                // Consumes the backslash together with what follows, so an escaped quote does not
                // end the string.
                if (!escape()) return false;
            } else if (b < 0x80) {
                ++i_;
            } else if (!utf8()) {
                return false;
            }
        }
        return false;
    }

    bool escape() {
        if (++i_ >= t_.size()) return false;
        const char e = t_[i_++];
        if (e != 'u') return std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos;
        unsigned unit = 0;
        for (int k = 0; k < 4; ++k, ++i_) {
            if (i_ >= t_.size()) return false;
            const char h = t_[i_];
            const int v = h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            if (v < 0) return false;
            unit = unit * 16 + static_cast<unsigned>(v);
        }
        return unit < 0xD800 || unit > 0xDFFF;  // surrogate pairs: the reader's to judge
    }

    // One UTF-8 sequence of two to four bytes, as the reader accepts them
    // (no overlong forms, no surrogates, nothing past U+10FFFF).
    bool utf8() {
        const unsigned char b = byte(i_);
        // These bounds narrow only the first continuation byte: E0 80 80 fails because E0 needs at
        // least A0 next. Later ones use 80 to BF.
        unsigned char lo = 0x80, hi = 0xBF;
        int more = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        ++i_;
        for (int k = 0; k < more; ++k, ++i_) {
            if (i_ >= t_.size()) return false;
            const unsigned char c = byte(i_);
            if (c < (k == 0 ? lo : 0x80) || c > (k == 0 ? hi : 0xBF)) return false;
        }
        return true;
    }

    // Whitespace and comments; false at a comment that is not one.
    bool space() {
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i_;
                continue;
            }
            if (c != '/') return true;
            if (i_ + 1 >= t_.size()) return false;
            if (t_[i_ + 1] == '/') {
                i_ += 2;
                while (i_ < t_.size() && t_[i_] != '\n' && t_[i_] != '\r') ++i_;
            } else if (t_[i_ + 1] == '*') {
                const size_t close = t_.find("*/", i_ + 2);
                if (close == std::string_view::npos) return false;
                i_ = close + 2;
            } else {
                return false;
            }
        }
        // The end of the text counts as success here, so callers test i_ themselves before
        // reading.
        return true;
    }

    std::string_view t_;
    std::string_view key_;
    size_t i_ = 0;
    std::vector<char> open_;
    size_t depthBefore_ = 0;
    bool named_ = false;  // the last top-level key_ so far is a string
    std::string_view name_;
};

}  // namespace

std::optional<std::string> skimDeclaredName(std::string_view text, std::string_view key) {
    Skim skim(text, key);
    if (!skim.run()) return std::nullopt;
    return skim.name();
}

}  // namespace pb::SceneFile::detail
