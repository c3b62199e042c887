// The canonical layout of content files: what each rule writes, that laying
// out twice changes nothing, that every content file keeps its values, and
// that broken text is refused with its line and column.
#include "platform/core/content_layout.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace pb {
namespace {

namespace fs = std::filesystem;

// A string token of `n` characters.
std::string wide(size_t n, const std::string& ch = "x") {
    // The count leaves out the quotes, so wide(108) fills 110 columns. The character is a string
    // because "é" takes two bytes in UTF-8, which makes the byte length differ from the width.
    std::string s = "\"";
    for (size_t i = 0; i < n; ++i) s += ch;
    return s + "\"";
}

// For text the layout must accept. A refusal is recorded with its error and the input, and the
// caller goes on with an empty string instead of an empty optional.
std::string layOut(std::string_view text) {
    std::string error;
    std::optional<std::string> out = layOutContent(text, error);
    EXPECT_TRUE(out.has_value()) << error << "\nin:\n" << text;
    return out.value_or("");
}

// One layout rule: `name` labels its failures and `in` must give `out` byte for byte. `out` is
// also used as input, so it must be a text the layout leaves alone.
struct Case {
    std::string name;
    std::string in;
    std::string out;
};

// Expected texts are compared whole, so the raw strings start at column 0 and close after the last
// line break. The width cases sit on either side of the limit: after the 8 columns of `  "k": [`,
// wide(108) and `],` make 120 and stay inline, while wide(109) makes 121 and is broken. As the
// last member wide(109) has no comma, which brings it back to 120. A blank line inside a list goes
// when the list fits on one line, as "d" shows.
std::vector<Case> layoutCases() {
    return {
        {"short containers are inline, with one space after ':' and ','",
         R"({"a":{"b":1,"c":[ 1,2 ]},"d":[ ],"e":{}})",
         R"({
  "a": {"b": 1, "c": [1, 2]},
  "d": [],
  "e": {}
}
)"},
        // "  \"k\": [" + a string of 110 characters + "],": 120 columns.
        {"exactly 120 columns with the comma is inline", "{\"k\": [" + wide(108) + "], \"last\": 1}",
         "{\n  \"k\": [" + wide(108) + "],\n  \"last\": 1\n}\n"},
        {"121 columns with the comma is broken", "{\"k\": [" + wide(109) + "], \"last\": 1}",
         "{\n  \"k\": [\n    " + wide(109) + "\n  ],\n  \"last\": 1\n}\n"},
        {"the last member has no comma to count", "{\"first\": 1, \"k\": [" + wide(109) + "]}",
         "{\n  \"first\": 1,\n  \"k\": [" + wide(109) + "]\n}\n"},
        // "    \"key\": [" + a string of 108 characters + "]": 121 columns.
        {"indentation and key are counted", "{\"o\": {\"key\": [" + wide(106) + "]}}",
         "{\n  \"o\": {\n    \"key\": [\n      " + wide(106) + "\n    ]\n  }\n}\n"},
        {"width counts characters, not bytes", "{\"k\": [" + wide(108, "é") + "], \"last\": 1}",
         "{\n  \"k\": [" + wide(108, "é") + "],\n  \"last\": 1\n}\n"},
        {"a broken container keeps its short members inline",
         R"({"list": [{"name": "Shelf number one", "position": [1, 2]}, {"name": "Shelf number two", "position": [3, 4]}, {"name": "x"}]})",
         R"({
  "list": [
    {"name": "Shelf number one", "position": [1, 2]},
    {"name": "Shelf number two", "position": [3, 4]},
    {"name": "x"}
  ]
}
)"},
        {"objects, children and templates are broken when not empty, at any depth",
         R"({"objects": [{"name": "A"}], "x": {"children": [], "templates": {"T": {"name": "T"}}},
             "list": [{"deep": {"objects": [1]}}]})",
         R"({
  "objects": [
    {"name": "A"}
  ],
  "x": {"children": [], "templates": {
    "T": {"name": "T"}
  }},
  "list": [
    {
      "deep": {"objects": [
        1
      ]}
    }
  ]
}
)"},
        {"a short object opens its children at the end of its first line",
         R"({"objects": [{"name": "Room", "position": [0, 1], "children": [{"name": "Shelf", "position": [2, 1]},
             {"name": "Point 1", "position": [-0.5, 0.2]}], "active": false}]})",
         R"({
  "objects": [
    {"name": "Room", "position": [0, 1], "children": [
      {"name": "Shelf", "position": [2, 1]},
      {"name": "Point 1", "position": [-0.5, 0.2]}
    ], "active": false}
  ]
}
)"},
        // "    {\"name\": " + a string of 92 characters + ", \"children\": [": 120 columns.
        {"the short form's first line may take 120 columns",
         "{\"objects\": [{\"name\": " + wide(90) + ", \"children\": [{\"name\": \"A\"}]}]}",
         "{\n  \"objects\": [\n    {\"name\": " + wide(90) +
             ", \"children\": [\n      {\"name\": \"A\"}\n    ]}\n  ]\n}\n"},
        {"a first line too long breaks the object normally",
         "{\"objects\": [{\"name\": " + wide(91) + ", \"children\": [{\"name\": \"A\"}]}]}",
         "{\n  \"objects\": [\n    {\n      \"name\": " + wide(91) +
             ",\n      \"children\": [\n        {\"name\": \"A\"}\n      ]\n    }\n  ]\n}\n"},
        // "    ], \"about\": " + a string of 104 characters + "}": 121 columns.
        {"a closing line too long breaks the object normally",
         "{\"objects\": [{\"name\": \"R\", \"children\": [{\"name\": \"A\"}], \"about\": " + wide(102) +
             "}]}",
         "{\n  \"objects\": [\n    {\n      \"name\": \"R\",\n      \"children\": [\n        {\"name\": "
         "\"A\"}\n"
         "      ],\n      \"about\": " +
             wide(102) + "\n    }\n  ]\n}\n"},
        {"two forced members break the object normally",
         R"({"objects": [{"children": [1], "templates": {"T": 2}}]})",
         R"({
  "objects": [
    {
      "children": [
        1
      ],
      "templates": {
        "T": 2
      }
    }
  ]
}
)"},
        {"comments on their own lines, after members, before the closing bracket and around the file",
         R"(// about the file
{
    // the name
    "scene": "Room",   // kept after the comma
    "size": [1, 2] /* moved after the comma */ ,
    "list": [1, /* inside */ 2],
    "tail": 3
        // before the closing bracket
}   /* after */
)",
         R"(// about the file
{
  // the name
  "scene": "Room", // kept after the comma
  "size": [1, 2], /* moved after the comma */
  "list": [
    1, /* inside */
    2
  ],
  "tail": 3
  // before the closing bracket
}
/* after */
)"},
        {"comments after an opening bracket and between key and value; block comments move whole",
         R"({"a": { // opening
        "b": /* inner */ 1,
        "c": // inner line
          2,
        /* a block
           over lines */
        "d": 4}, "e": [ /* none yet */ ]})",
         R"({
  "a": { // opening
    "b": /* inner */ 1,
    "c": // inner line
      2,
    /* a block
       over lines */
    "d": 4
  },
  "e": [ /* none yet */
  ]
}
)"},
        {"a comment after the comma that follows a line comment gets its own line",
         "{\"a\": 1 // one\n, /* two */ \"b\": 2}", "{\n  \"a\": 1, // one\n  /* two */\n  \"b\": 2\n}\n"},
        {"a comment breaks a short container and the short form of its object",
         R"({"p": [1, 2 // two
], "objects": [{"name": "R", "children": [1] /* one */}]})",
         R"({
  "p": [
    1,
    2 // two
  ],
  "objects": [
    {
      "name": "R",
      "children": [
        1
      ] /* one */
    }
  ]
}
)"},
        {"at most one blank line, none after an opening bracket or before a closing one",
         "{\n\n\n  \"a\": 1,\n\n\n\n  \"b\": 2,\n  // group\n\n  \"c\": 3,\n\n  \"d\": [1,\n\n  2]\n\n}",
         "{\n  \"a\": 1,\n\n  \"b\": 2,\n  // group\n\n  \"c\": 3,\n\n  \"d\": [1, 2]\n}\n"},
        {"blank lines between comments around the file are kept",
         "// one\n\n\n// two\n\n{\"a\": 1}\n\n// three\n",
         "// one\n\n// two\n\n{\n  \"a\": 1\n}\n\n// three\n"},
        {"number texts and string escapes are kept as written",
         R"({"n":[0.50,1E+2,-0.0,1e-07,100],"s":"tab\there \"q\" \u00e9 \/ é","t":true,"f":false,"z":null})",
         R"({
  "n": [0.50, 1E+2, -0.0, 1e-07, 100],
  "s": "tab\there \"q\" \u00e9 \/ é",
  "t": true,
  "f": false,
  "z": null
}
)"},
        {"tabs, carriage returns and trailing spaces go; one line break ends the file",
         "\xEF\xBB\xBF{\r\n\t\"a\": 1,   \r\n\t// note\t \r\n\t\"b\": [\t1 ]\r\n}\n\n\n",
         "{\n  \"a\": 1,\n  // note\n  \"b\": [1]\n}\n"},
        {"an empty file object stays on one line", "  {  }", "{}\n"},
        {"a top-level array is broken too", "[1,[2]]", "[\n  1,\n  [2]\n]\n"},
        {"a top-level comment is moved to column 0", "  /* a */ {\"a\": 1} // b",
         "/* a */\n{\n  \"a\": 1\n}\n// b\n"},
    };
}

TEST(ContentLayout, WritesEachRuleAndIsStable) {
    for (const Case& c : layoutCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(layOut(c.in), c.out);
        // Starts from the expected text and not from the first result, so it still tells something
        // of its own when the check above fails.
        EXPECT_EQ(layOut(c.out), c.out) << "laying out the layout again changed it";
    }
}

// The text without whitespace outside strings: what the layout must leave as
// it is (it may only change whitespace and line breaks).
std::string withoutWhitespace(const std::string& text) {
    std::string out;
    // True between the quotes of a string. `{"a b": 1}` becomes `{"a b":1}`: the space in the key
    // stays and the one after the colon goes. Comments stay in the result too, so a lost one would
    // show.
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            out += c;
            // Copies a backslash together with the character after it, so an escaped quote does
            // not end the string. In `"\\"` the second backslash goes with the first and the quote
            // after them does end it. The bound stops a backslash at the end of the text from
            // reading past it.
            if (c == '\\' && i + 1 < text.size()) {
                out += text[++i];
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
            out += c;
        } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
            out += c;
        }
    }
    return out;
}

TEST(ContentLayout, EveryContentFileKeepsItsValuesAndIsStable) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(PEBBLE_CONTENT_DIR)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // With no files the loop below would check nothing and the test would pass.
    ASSERT_FALSE(files.empty());
    for (const fs::path& path : files) {
        SCOPED_TRACE(path.string());
        // Binary mode hands over the line ends as stored, where a text-mode read on Windows would
        // drop the carriage returns.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // The file itself need not be in the canonical layout: this first pass may change it, and
        // only a second pass has to change nothing.
        std::string once = layOut(text.str());
        EXPECT_EQ(layOut(once), once);
        EXPECT_EQ(withoutWhitespace(once), withoutWhitespace(text.str()));
        // The arguments pass no callback, let errors throw and skip comments. The check above
        // cannot replace this one: `1 2` in place of `12` looks the same without whitespace, but
        // does not parse.
        EXPECT_EQ(nlohmann::json::parse(once, nullptr, true, true),
                  nlohmann::json::parse(text.str(), nullptr, true, true));
    }
}

TEST(ContentLayout, RefusesBrokenTextNamingLineAndColumn) {
    struct Bad {
        std::string in;
        // The complete message, compared for equality. It starts with the place and names no file,
        // since layOutContent is given only the text.
        std::string error;
    };
    const std::vector<Bad> cases = {
        {R"({"a": [1, 2})", "line 1, column 12: expected ',' or ']', found '}'"},
        {"{\n  \"a\": [1,\n", "line 2, column 8: '[' is never closed"},
        {R"({"a": 1)", "line 1, column 1: '{' is never closed"},
        {R"({"a": tru})", "line 1, column 7: bad token 'tru' (not a number, string, true, false or null)"},
        {R"({"a": [01, 1.]})",
         "line 1, column 8: bad token '01' (not a number, string, true, false or null)"},
        {R"({"é": @})", "line 1, column 7: unexpected '@'"},
        {"{\"a\": \"one\n\"}", "line 1, column 7: string is never closed"},
        {"{\"a\": \"x\ty\"}",
         "line 1, column 9: the control character 9 inside a string (write it as an escape)"},
        {R"({"a": "\u12g4"})", "line 1, column 8: bad escape in a string"},
        {R"({"a": 1,})", "line 1, column 9: expected a key after ',', found '}'"},
        {R"([1, ])", "line 1, column 5: expected a value after ',', found ']'"},
        {R"({"a" 1})", "line 1, column 6: expected ':' after the key, found '1'"},
        {R"({1: 2})", "line 1, column 2: expected a key (a string) or '}', found '1'"},
        {R"({"a": ,})", "line 1, column 7: expected a value, found ','"},
        {R"({"a": 1} {"b": 2})", "line 1, column 10: unexpected '{' after the value"},
        {"// only a comment\n", "line 2, column 1: no value in the text"},
        {"{\"a\": /* open\n", "line 1, column 7: comment is never closed"},
        {R"({"a": 1 / 2})", "line 1, column 9: unexpected '/' (comments start with // or /*)"},
        {std::string(600, '['), "line 1, column 501: nested more than 500 deep"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.in);
        // Made anew for each case, so a message left by the one before cannot satisfy the
        // comparison.
        std::string error;
        EXPECT_FALSE(layOutContent(c.in, error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace pb
