// The content file reader: comments, key order, the place of every value,
// messages naming line and column, and the shared colour and vector readers.
#include "platform/core/content_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/core/content_values.h"

namespace pb {

// Stands in pb itself because GoogleTest finds PrintTo through the namespace of its argument,
// TextPos; inside the unnamed namespace below it would not be found.
void PrintTo(const TextPos& p, std::ostream* os) { *os << "line " << p.line << ", column " << p.column; }

namespace {

using Json = ContentDoc::Json;

// For text that must parse. A failure is recorded with its reason and the document of "null" is
// returned instead, so the caller never gets an empty result to dereference.
ContentDoc parsed(const std::string& text) {
    std::string error;
    auto doc = ContentDoc::parse(text, "t.json", &error);
    EXPECT_TRUE(doc) << error;
    return doc ? std::move(*doc) : *ContentDoc::parse("null", "t.json", nullptr);
}

std::string parseError(const std::string& text) {
    std::string error;
    EXPECT_FALSE(ContentDoc::parse(text, "t.json", &error)) << text;
    return error;
}

TextPos at(const ContentDoc& doc, const Json& node) {
    auto p = doc.where(node);
    EXPECT_TRUE(p);
    return p.value_or(TextPos{0, 0});
}

TEST(ContentFile, CommentsAnywhereAndKeysInFileOrder) {
    ContentDoc doc = parsed(R"(// a file
/* before */ {"zebra": /* in between */ 1, // after a value
  "apple": [2, /* in a list */ 3] /* before the end */ } // last
)");
    std::vector<std::string> keys;
    // "apple" sorts before "zebra", so a container that orders its keys by name would fail here.
    for (auto& [k, v] : doc.root().items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"zebra", "apple"}));
    EXPECT_EQ(doc.root()["apple"][1], 3);
}

TEST(ContentFile, KnowsWhereEveryValueStarts) {
    const std::string text =
        "{\n"
        "  \"a\": 1,\n"
        "  \"s\": \"x}, // \\\"[\", \"n\": null,\n"
        "  /* {\"fake\": [1, 2]} */ \"list\": [true, -2.5e3, [ ], {\"k\": \"v\"}],\n"
        "  \"\\u00e9t\\u00e9\": \"é\", \"after\": false\n"
        "}";
    ContentDoc doc = parsed(text);
    const Json& r = doc.root();
    struct Case {
        // A reference, because the place belongs to the node in the tree; a copy would have none,
        // like `other` below.
        const Json& node;
        TextPos pos;
    } cases[] = {
        {r, {1, 1}},
        {r["a"], {2, 8}},
        {r["s"], {3, 8}},              // a string holding brackets, a comment and an escaped quote
        {r["n"], {3, 27}},             // after it, on the same line
        {r["list"], {4, 34}},          // after a comment that looks like values
        {r["list"][1], {4, 41}},       // a number
        {r["list"][2], {4, 49}},       // an empty list
        {r["list"][3]["k"], {4, 60}},  // inside an object inside a list
        {r["été"], {5, 20}},           // a key written with escapes
        {r["after"], {5, 34}},         // columns count characters, not bytes
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(at(doc, cases[i].node), cases[i].pos) << "case " << i;

    // Equal in value to r["a"], yet without a place: the lookup goes by which node it is, not by
    // what it holds. Its message then leaves out line and column.
    Json other = 1;
    EXPECT_FALSE(doc.where(other));  // not a value of this document
    EXPECT_EQ(doc.message(r["n"], "bad"), "t.json: line 3, column 27: bad");
    EXPECT_EQ(doc.message(other, "bad"), "t.json: bad");
}

TEST(ContentFile, ARepeatedKeyKeepsTheLastValueAndItsPlace) {
    ContentDoc doc = parsed("{\"a\": [1],\n \"b\": 2,\n \"a\": {\"x\": 3}}");
    const Json& a = doc.root()["a"];
    ASSERT_TRUE(a.is_object());
    EXPECT_EQ(at(doc, a), (TextPos{3, 7}));
    EXPECT_EQ(at(doc, a["x"]), (TextPos{3, 13}));
    EXPECT_EQ(at(doc, doc.root()["b"]), (TextPos{2, 7}));
}

TEST(ContentFile, PlacesSurviveMovingTheDocument) {
    std::vector<ContentDoc> docs;
    // Growing the vector relocates the documents already in it. Each has its 7 at another column,
    // so mixed-up places show: with i = 5 the bracket is column 1, the spaces are columns 2 to 6
    // and the 7 is column 7.
    for (int i = 0; i < 20; ++i) docs.push_back(parsed("\n[" + std::string(i, ' ') + "7]"));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(at(docs[i], docs[i].root()[0]), (TextPos{2, 2 + i}));
}

TEST(ContentFile, DeepNestingNeitherCrashesNorLosesPlaces) {
    const int depth = 20000;
    ContentDoc doc = parsed(std::string(depth, '[') + "5" + std::string(depth, ']'));
    // Walks down with a loop, as a recursive walk would use 20000 stack frames. The 5 follows
    // 20000 brackets, hence column 20001.
    const Json* n = &doc.root();
    while (n->is_array()) n = &(*n)[0];
    EXPECT_EQ(at(doc, *n), (TextPos{1, depth + 1}));
}

TEST(ContentFile, FaultsNameLineAndColumn) {
    // The column is where reading broke: in `{"é": tru}` the brace that cuts the word short, in
    // the unclosed comment one past its 23 characters. An overflowing number is placed at its
    // first digit.
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"{\n  \"a\": 1,\n  \"b\" 2\n}", "t.json: line 3, column 7: not valid JSON: syntax error"},
        {"{\"a\": [1, 2}", "t.json: line 1, column 12: not valid JSON: syntax error"},
        {"{\"a\": 1 /* never closed", "t.json: line 1, column 24: not valid JSON: syntax error"},
        // columns count characters, not bytes
        {"{\"é\": tru}", "t.json: line 1, column 10: not valid JSON: syntax error"},
        {"\n\n  {\"big\": 1e999}", "t.json: line 3, column 11: not valid JSON: number overflow"},
        {"", "t.json: line 1, column 1: not valid JSON:"},
    };
    // rfind from position 0 can match only at the start, so this tests a prefix and leaves the
    // rest of the parser's wording open.
    for (auto& c : cases) EXPECT_EQ(parseError(c.text).rfind(c.says, 0), 0u) << parseError(c.text);
}

TEST(ContentFile, ReadsThroughTheFilesModule) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("pebble-content-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // read() opens it.
    std::ofstream(dir / "ok.json") << "// note\n{\"v\": [1, 2]}";
    std::string error;
    auto doc = ContentDoc::read((dir / "ok.json").string(), "ok.json", &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(doc->label(), "ok.json");
    EXPECT_EQ(at(*doc, doc->root()["v"]), (TextPos{2, 7}));
    EXPECT_FALSE(ContentDoc::read((dir / "absent.json").string(), "absent.json", &error));
    EXPECT_EQ(error.rfind("absent.json: cannot read ", 0), 0u) << error;
    fs::remove_all(dir);
}

TEST(ContentValues, ColoursAndVectors) {
    ContentDoc doc =
        parsed(R"({"hex": "#FF8000", "hexa": "#ff800080", "rgb": [0, 0.5, 1], "rgba": [1, 1, 1, 0.25],
        "v2": [1, 2], "v3": [1, 2, 3]})");
    const Json& r = doc.root();
    // Two hex digits are divided by 255, so 80 gives 128 / 255, slightly over 0.5, while the
    // numbers in a list are fractions already. Without a fourth channel alpha is 1.
    EXPECT_EQ(readColour(r["hex"]), Colour(1, 128 / 255.f, 0, 1));
    EXPECT_EQ(readColour(r["hexa"]), Colour(1, 128 / 255.f, 0, 128 / 255.f));
    EXPECT_EQ(readColour(r["rgb"]), Colour(0, 0.5f, 1, 1));
    EXPECT_EQ(readColour(r["rgba"]), Colour(1, 1, 1, 0.25f));
    EXPECT_EQ(readVec2(r["v2"]), Vec2(1, 2));
    EXPECT_EQ(readVec3(r["v2"]), Vec3(1, 2, 0));
    EXPECT_EQ(readVec3(r["v2"], 1), Vec3(1, 2, 1));
    EXPECT_EQ(readVec3(r["v3"]), Vec3(1, 2, 3));
}

TEST(ContentValues, BadValuesPointAtTheFault) {
    ContentDoc doc = parsed(R"({"values": [
        "#12", "#GG0000", "red", [1, 1], [1, 1, 1, 1, 1], [1, 2, 0], [0, "a", 0], {"r": 1}
    ]})");
    const Json& v = doc.root()["values"];
    struct Case {
        const Json& value;
        const char* says;
        // The whole value's place when its form is wrong, but the single channel's when only that
        // is bad: [1, 2, 0] starts at column 59 and its 2 is at column 63.
        TextPos pos;
    } cases[] = {
        {v[0], kColourExpected, {2, 9}},
        {v[1], kColourExpected, {2, 16}},
        {v[2], kColourExpected, {2, 27}},
        {v[3], kColourExpected, {2, 34}},
        {v[4], kColourExpected, {2, 42}},
        {v[5], "from 0 to 1, got [1,2,0]", {2, 63}},  // the channel out of range
        {v[6], kColourExpected, {2, 74}},             // the channel that is not a number
        {v[7], kColourExpected, {2, 83}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        try {
            readColour(cases[i].value);
            ADD_FAILURE() << "case " << i << " was read";
        } catch (const ContentError& e) {
            EXPECT_NE(e.what.find(cases[i].says), std::string::npos) << i << ": " << e.what;
            ASSERT_NE(e.node, nullptr);
            EXPECT_EQ(at(doc, *e.node), cases[i].pos) << "case " << i;
        }
    }
    EXPECT_THROW(readVec2(v[5]), ContentError);  // three numbers
    EXPECT_THROW(readVec3(v[4]), ContentError);  // five
    try {
        readVec3(v[6]);
    } catch (const ContentError& e) {
        EXPECT_EQ(e.what, "expected [x, y] or [x, y, z]");
    }
}

}  // namespace
}  // namespace pb
