// The canonical layout of content files (docs/content-layout.md).
//
// Three steps: the text is cut into tokens (comments are tokens too, and each
// token knows how many line breaks came before it); the tokens are read into a
// tree in which every comment hangs on the member it belongs to; the tree is
// written out, each container inline when it fits and holds nothing that must
// be broken. Scalars, keys and comments are copied from the input text, so the
// writer only ever chooses whitespace and line breaks.
#include "platform/core/content_layout.h"

#include <cstdint>
#include <vector>

namespace pb {
namespace {

// Deeper nesting than this is refused rather than risk the stack.
constexpr int kMaxDepth = 500;

// Width in characters of UTF-8 text: every byte that does not continue a
// character starts one.
size_t widthOf(std::string_view s) {
    size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string at(int line, int column, const std::string& what) {
    return std::string("line ") + std::to_string(line) + ", column " + std::to_string(column) + ": " + what;
}

// Text in single quotes, for messages.
std::string quoted(std::string_view s) {
    std::string q(1, '\'');
    q += s;
    q += '\'';
    return q;
}

// --- tokens ------------------------------------------------------------------

enum class Kind : uint8_t {
    OpenObject,
    CloseObject,
    OpenArray,
    CloseArray,
    Colon,
    Comma,
    String,
    Scalar,  // a number, true, false or null
    Comment,
    End,
};

struct Token {
    Kind kind;
    std::string_view text;
    int line;
    int column;
    int breaksBefore;  // line breaks between the previous token and this one
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isWordChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-' || c == '_';
}

// A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(std::string_view s) {
    size_t i = 0, n = s.size();
    auto digits = [&] {
        size_t from = i;
        while (i < n && isDigit(s[i])) ++i;
        return i > from;
    };
    if (i < n && s[i] == '-') ++i;
    if (i < n && s[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < n && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

// How a character of the input is named in a message.
std::string describeChar(std::string_view text, size_t pos) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
    if (c < 0x80) return std::string("the control character ") + std::to_string(c);
    size_t end = pos + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    return quoted(text.substr(pos, end - pos));
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    bool run(std::vector<Token>& out, std::string& error) {
        // A byte order mark says nothing the layout keeps.
        if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
        for (;;) {
            int breaks = skipSpace();
            Token t{Kind::End, {}, line_, column_, breaks};
            if (pos_ >= text_.size()) {
                out.push_back(t);
                return true;
            }
            size_t start = pos_;
            if (!readToken(t.kind, error)) return false;
            t.text = text_.substr(start, pos_ - start);
            out.push_back(t);
        }
    }

private:
    // Moves the cursor to `end`, keeping line and column up to date.
    void moveTo(size_t end) {
        for (; pos_ < end; ++pos_) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                column_ = 1;
            } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
                ++column_;
            }
        }
    }

    int skipSpace() {
        int breaks = 0;
        size_t end = pos_;
        for (; end < text_.size(); ++end) {
            char c = text_[end];
            if (c == '\n') {
                ++breaks;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                break;
            }
        }
        moveTo(end);
        return breaks;
    }

    bool fail(std::string& error, const std::string& what) {
        error = at(line_, column_, what);
        return false;
    }

    bool readToken(Kind& kind, std::string& error) {
        char c = text_[pos_];
        switch (c) {
            case '{':
                kind = Kind::OpenObject;
                break;
            case '}':
                kind = Kind::CloseObject;
                break;
            case '[':
                kind = Kind::OpenArray;
                break;
            case ']':
                kind = Kind::CloseArray;
                break;
            case ':':
                kind = Kind::Colon;
                break;
            case ',':
                kind = Kind::Comma;
                break;
            case '"':
                kind = Kind::String;
                return readString(error);
            case '/':
                kind = Kind::Comment;
                return readComment(error);
            default:
                kind = Kind::Scalar;
                return readWord(error);
        }
        moveTo(pos_ + 1);
        return true;
    }

    bool readString(std::string& error) {
        int line = line_, column = column_;
        size_t i = pos_ + 1;
        for (; i < text_.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text_[i]);
            if (c == '"') {
                moveTo(i + 1);
                return true;
            }
            if (c < 0x20) {
                if (c == '\n') break;
                moveTo(i);
                return fail(error, describeChar(text_, i) + " inside a string (write it as an escape)");
            }
            if (c != '\\') continue;
            char e = i + 1 < text_.size() ? text_[i + 1] : '\0';
            bool ok =
                e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't';
            if (e == 'u') {
                ok = i + 5 < text_.size();
                for (size_t k = i + 2; ok && k < i + 6; ++k) ok = isHex(text_[k]);
            }
            if (!ok) {
                moveTo(i);
                return fail(error, "bad escape in a string");
            }
            ++i;
        }
        error = at(line, column, "string is never closed");
        return false;
    }

    bool readComment(std::string& error) {
        std::string_view rest = text_.substr(pos_);
        if (rest.starts_with("//")) {
            size_t end = rest.find('\n');
            moveTo(end == std::string_view::npos ? text_.size() : pos_ + end);
            return true;
        }
        if (rest.starts_with("/*")) {
            size_t end = rest.find("*/", 2);
            if (end == std::string_view::npos) return fail(error, "comment is never closed");
            moveTo(pos_ + end + 2);
            return true;
        }
        return fail(error, "unexpected '/' (comments start with // or /*)");
    }

    bool readWord(std::string& error) {
        size_t end = pos_;
        while (end < text_.size() && isWordChar(text_[end])) ++end;
        std::string_view word = text_.substr(pos_, end - pos_);
        if (word.empty()) return fail(error, std::string("unexpected ") + describeChar(text_, pos_));
        if (word != "true" && word != "false" && word != "null" && !isJsonNumber(word)) {
            return fail(error, std::string("bad token ") + quoted(word) +
                                   " (not a number, string, true, false or null)");
        }
        moveTo(end);
        return true;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    int column_ = 1;
};

// --- the tree ----------------------------------------------------------------

struct Comment {
    std::string_view text;
    int column;  // where it started in the input, to shift the lines of a block comment with it
    bool blankBefore;
    bool isLine() const { return text[1] == '/'; }
};

struct Entry;

struct Node {
    Kind kind = Kind::Scalar;      // OpenObject, OpenArray, String or Scalar
    std::string_view text;         // a scalar's text
    std::vector<Comment> opening;  // on the line of the opening bracket
    std::vector<Entry> entries;
    std::vector<Comment> closing;  // on lines of their own before the closing bracket
    bool forced = false;           // the non-empty value of "objects", "children" or "templates"
    bool inlinable = true;         // nothing forced and no comment anywhere inside
    size_t width = 0;              // of the inline form
    bool isContainer() const { return kind == Kind::OpenObject || kind == Kind::OpenArray; }
};

struct Entry {
    std::vector<Comment> leading;  // on lines of their own before the member
    bool blankBefore = false;      // a blank line before the member's own line
    std::string_view key;          // objects only, as written (with its quotes)
    std::vector<Comment> inner;    // between the key and the value
    Node value;
    std::vector<Comment> trailing;  // after the member, on its last line
};

struct Document {
    std::vector<Comment> before;
    bool blankBeforeRoot = false;
    Node root;
    std::vector<Comment> after;
};

bool isForcedKey(std::string_view key) {
    return key == "\"objects\"" || key == "\"children\"" || key == "\"templates\"";
}

// Whether a container can be written inline and how wide that is, worked out
// once its entries are read.
void measure(Node& n) {
    n.inlinable = n.opening.empty() && n.closing.empty();
    n.width = 2;
    for (size_t i = 0; i < n.entries.size(); ++i) {
        const Entry& e = n.entries[i];
        n.inlinable =
            n.inlinable && e.leading.empty() && e.inner.empty() && e.trailing.empty() && e.value.inlinable;
        if (!e.key.empty()) n.width += widthOf(e.key) + 2;
        n.width += e.value.width + (i > 0 ? 2 : 0);
    }
}

class Parser {
public:
    explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

    bool run(Document& doc, std::string& error) {
        takeComments(nullptr, doc.before);
        if (tok().kind == Kind::End) return fail(error, tok(), "no value in the text");
        doc.blankBeforeRoot = !doc.before.empty() && tok().breaksBefore >= 2;
        if (!parseValue(doc.root, 0, error)) return false;
        takeComments(nullptr, doc.after);
        if (tok().kind != Kind::End)
            return fail(error, tok(), std::string("unexpected ") + describe(tok()) + " after the value");
        return true;
    }

private:
    const Token& tok() const { return tokens_[i_]; }

    static bool fail(std::string& error, const Token& t, const std::string& what) {
        error = at(t.line, t.column, what);
        return false;
    }

    static std::string describe(const Token& t) {
        if (t.kind == Kind::End) return "the end of the text";
        if (t.kind != Kind::String) return quoted(t.text);
        std::string_view s = t.text;
        if (s.size() <= 24) return std::string("string ").append(s);
        size_t cut = 20;  // not inside a character
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        return std::string("string ").append(s.substr(0, cut)).append("...\"");
    }

    // Takes the comments at the cursor. Those on the line of the token before
    // them go to `sameLine`; from the first one that starts a line (or all of
    // them, without `sameLine`) they go to `ownLines`.
    void takeComments(std::vector<Comment>* sameLine, std::vector<Comment>& ownLines) {
        bool own = sameLine == nullptr;
        for (; tok().kind == Kind::Comment; ++i_) {
            const Token& t = tok();
            // Nothing follows a line comment on its line.
            own = own || t.breaksBefore > 0 || (!sameLine->empty() && sameLine->back().isLine());
            (own ? ownLines : *sameLine).push_back({t.text, t.column, t.breaksBefore >= 2});
        }
    }

    bool parseValue(Node& n, int depth, std::string& error) {
        const Token& t = tok();
        switch (t.kind) {
            case Kind::OpenObject:
            case Kind::OpenArray:
                if (depth >= kMaxDepth)
                    return fail(error, t,
                                std::string("nested more than ") + std::to_string(kMaxDepth) + " deep");
                return parseContainer(n, depth, error);
            case Kind::String:
            case Kind::Scalar:
                n.kind = t.kind;
                n.text = t.text;
                n.width = widthOf(t.text);
                ++i_;
                return true;
            default:
                return fail(error, t, std::string("expected a value, found ") + describe(t));
        }
    }

    // An error where `expected` was wanted; at the end of the text, the open
    // bracket is what is wrong.
    bool unexpected(std::string& error, const Token& open, const std::string& expected) {
        if (tok().kind == Kind::End) return fail(error, open, quoted(open.text) + " is never closed");
        return fail(error, tok(), std::string("expected ") + expected + ", found " + describe(tok()));
    }

    bool parseContainer(Node& n, int depth, std::string& error) {
        const Token& open = tok();
        bool object = open.kind == Kind::OpenObject;
        Kind close = object ? Kind::CloseObject : Kind::CloseArray;
        std::string closeText = object ? "'}'" : "']'";
        n.kind = open.kind;
        ++i_;
        std::vector<Comment> pending;  // on their own lines, for the next member or the closing bracket
        takeComments(&n.opening, pending);
        if (tok().kind != close) {
            for (;;) {
                Entry& e = n.entries.emplace_back();
                e.leading = std::move(pending);
                pending.clear();
                e.blankBefore = tok().breaksBefore >= 2;
                if (object) {
                    if (tok().kind != Kind::String)
                        return unexpected(error, open, "a key (a string) or " + closeText);
                    e.key = tok().text;
                    ++i_;
                    takeComments(nullptr, e.inner);
                    if (tok().kind != Kind::Colon) return unexpected(error, open, "':' after the key");
                    ++i_;
                    takeComments(nullptr, e.inner);
                }
                if (tok().kind == Kind::End) return unexpected(error, open, "a value");
                if (!parseValue(e.value, depth + 1, error)) return false;
                if (object && isForcedKey(e.key) && !e.value.entries.empty()) {
                    e.value.forced = true;
                    e.value.inlinable = false;
                }
                takeComments(&e.trailing, pending);
                if (tok().kind == close) break;
                if (tok().kind != Kind::Comma) return unexpected(error, open, "',' or " + closeText);
                ++i_;
                takeComments(pending.empty() ? &e.trailing : nullptr, pending);
                if (tok().kind == close)
                    return fail(error, tok(),
                                std::string("expected ") + (object ? "a key" : "a value") +
                                    " after ',', found " + closeText);
            }
        }
        n.closing = std::move(pending);
        ++i_;
        measure(n);
        return true;
    }

    const std::vector<Token>& tokens_;
    size_t i_ = 0;
};

// --- writing -----------------------------------------------------------------

class Writer {
public:
    explicit Writer(size_t sizeHint) { out_.reserve(sizeHint + sizeHint / 4 + 16); }

    std::string take() { return std::move(out_); }

    void document(const Document& doc) {
        for (size_t i = 0; i < doc.before.size(); ++i) {
            if (i > 0 && doc.before[i].blankBefore) out_ += '\n';
            comment(doc.before[i]);
            newline(0);
        }
        if (doc.blankBeforeRoot) out_ += '\n';
        if (doc.root.isContainer() && (!doc.root.entries.empty() || !doc.root.inlinable)) {
            broken(doc.root, 0);
        } else {
            inlineForm(doc.root);
        }
        for (const Comment& c : doc.after) {
            newline(0, c.blankBefore);
            comment(c);
        }
        out_ += '\n';
    }

private:
    void text(std::string_view s) {
        out_ += s;
        column_ += widthOf(s);
    }

    void newline(int level, bool blank = false) {
        out_ += blank ? "\n\n" : "\n";
        out_.append(2 * static_cast<size_t>(level), ' ');
        column_ = 2 * static_cast<size_t>(level);
    }

    // A comment without spaces at the ends of its lines and without tabs; the
    // later lines of a block comment move with its first.
    void comment(const Comment& c) {
        long shift = static_cast<long>(column_) - (c.column - 1);
        std::string_view rest = c.text;
        for (bool first = true;; first = false) {
            size_t eol = rest.find('\n');
            std::string_view line = rest.substr(0, eol);
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
                line.remove_suffix(1);
            }
            std::string fixed(line);
            for (char& ch : fixed) ch = ch == '\t' ? ' ' : ch;
            if (!first && !fixed.empty()) {
                size_t spaces = fixed.find_first_not_of(' ');
                if (shift > 0) fixed.insert(0, static_cast<size_t>(shift), ' ');
                if (shift < 0) fixed.erase(0, std::min(spaces, static_cast<size_t>(-shift)));
            }
            if (!first) {
                out_ += '\n';
                column_ = 0;
            }
            text(fixed);
            if (eol == std::string_view::npos) break;
            rest.remove_prefix(eol + 1);
        }
    }

    void comments(const std::vector<Comment>& list) {
        for (const Comment& c : list) {
            text(" ");
            comment(c);
        }
    }

    // A value starting at the current column, on a line at `level`, followed
    // by `suffix` characters on the same line (the comma).
    void value(const Node& n, int level, size_t suffix) {
        if (!n.isContainer() || (n.inlinable && column_ + n.width + suffix <= kContentLineWidth)) {
            inlineForm(n);
        } else if (!shortObject(n, level, suffix)) {
            broken(n, level);
        }
    }

    void inlineForm(const Node& n) {
        if (!n.isContainer()) return text(n.text);
        bool object = n.kind == Kind::OpenObject;
        text(object ? "{" : "[");
        for (size_t i = 0; i < n.entries.size(); ++i) {
            if (i > 0) text(", ");
            member(n.entries[i]);
        }
        text(object ? "}" : "]");
    }

    void member(const Entry& e) {
        if (!e.key.empty()) {
            text(e.key);
            text(": ");
        }
        inlineForm(e.value);
    }

    // Opening bracket, one member a line at level + 1, closing bracket on a
    // line of its own at `level`.
    void broken(const Node& n, int level) {
        bool object = n.kind == Kind::OpenObject;
        text(object ? "{" : "[");
        comments(n.opening);
        bool first = true;
        auto line = [&](bool blank) {
            newline(level + 1, blank && !first);
            first = false;
        };
        for (size_t i = 0; i < n.entries.size(); ++i) {
            const Entry& e = n.entries[i];
            bool last = i + 1 == n.entries.size();
            for (const Comment& c : e.leading) {
                line(c.blankBefore);
                comment(c);
            }
            line(e.blankBefore);
            int valueLevel = level + 1;
            if (!e.key.empty()) {
                text(e.key);
                text(": ");
            }
            for (const Comment& c : e.inner) {
                comment(c);
                if (c.isLine()) {
                    valueLevel = level + 2;
                    newline(valueLevel);
                } else {
                    text(" ");
                }
            }
            value(e.value, valueLevel, last ? 0 : 1);
            if (!last) text(",");
            comments(e.trailing);
        }
        for (const Comment& c : n.closing) {
            line(c.blankBefore);
            comment(c);
        }
        newline(level);
        text(object ? "}" : "]");
    }

    // An object whose one forced member is broken while its other members stay
    // inline on the first and the closing line:
    //   {"name": "Room", "children": [
    //     ...
    //   ], "active": false}
    // Returns false, having written nothing, when the object is not like that
    // or those lines do not fit.
    bool shortObject(const Node& n, int level, size_t suffix) {
        if (n.kind != Kind::OpenObject || !n.opening.empty() || !n.closing.empty()) return false;
        size_t forced = n.entries.size();
        for (size_t i = 0; i < n.entries.size(); ++i) {
            const Entry& e = n.entries[i];
            if (!e.leading.empty() || !e.inner.empty() || !e.trailing.empty()) return false;
            if (e.value.forced) {
                if (forced != n.entries.size()) return false;
                forced = i;
            } else if (!e.value.inlinable) {
                return false;
            }
        }
        if (forced == n.entries.size()) return false;
        size_t firstLine = column_ + 1, closingLine = 2 * static_cast<size_t>(level) + 2 + suffix;
        for (size_t i = 0; i < n.entries.size(); ++i) {
            const Entry& e = n.entries[i];
            size_t keyed = widthOf(e.key) + 2;
            if (i < forced) firstLine += keyed + e.value.width + 2;
            if (i == forced) firstLine += keyed + 1;
            if (i > forced) closingLine += 2 + keyed + e.value.width;
        }
        if (firstLine > kContentLineWidth || closingLine > kContentLineWidth) return false;
        text("{");
        for (size_t i = 0; i < forced; ++i) {
            member(n.entries[i]);
            text(", ");
        }
        text(n.entries[forced].key);
        text(": ");
        broken(n.entries[forced].value, level);
        for (size_t i = forced + 1; i < n.entries.size(); ++i) {
            text(", ");
            member(n.entries[i]);
        }
        text("}");
        return true;
    }

    std::string out_;
    size_t column_ = 0;
};

}  // namespace

std::optional<std::string> layOutContent(std::string_view text, std::string& error) {
    std::vector<Token> tokens;
    tokens.reserve(text.size() / 4 + 8);
    if (!Lexer(text).run(tokens, error)) return std::nullopt;
    Document doc;
    if (!Parser(tokens).run(doc, error)) return std::nullopt;
    Writer writer(text.size());
    writer.document(doc);
    return writer.take();
}

}  // namespace pb
