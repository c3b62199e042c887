// The quick reading of a scene file's name: it must never answer where the
// JSON reader would not (a file the reader refuses is still refused, with
// its message), and where it answers, the name is the reader's.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/content_file.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/scene/scene_file.h"
#include "platform/scene/scene_name_skim.h"
#include "scene_fixture.h"

using namespace pb;
using pb::SceneFile::detail::skimDeclaredName;

namespace {

// The name as the full parse reads it ("" when it refuses the file).
std::string parsedName(const std::string& text) {
    std::string error;
    auto doc = ContentDoc::parse(text, "t.json", &error);
    if (!doc || !doc->root().is_object()) return "";
    auto it = doc->root().find("scene");
    return it != doc->root().end() && it->is_string() ? it->get<std::string>() : "";
}

}  // namespace

TEST(SceneNameSkim, AnswersForWellFormedFilesWithTheReadersName) {
    struct Case {
        const char* what;
        std::string text;
        std::string name;
    };
    const Case cases[] = {
        {"plain", R"({"scene": "Market", "objects": []})", "Market"},
        {"comments everywhere", "// a room\n/* two\nlines */{ // open\n \"scene\" /*k*/ : /*v*/ \"Shop\" // end\n}\n// after",
         "Shop"},
        {"name after the rest, nested scene keys ignored",
         R"({"objects": [{"name": "A", "scene": "Inner", "values": [1, -2.5, 3e2, 0, true, false, null, {}, []]}],
             "scene": "Outer"})",
         "Outer"},
        {"the last of two names", R"({"scene": "First", "scene": "Second"})", "Second"},
        {"emoji and escapes in other strings", "{\"scene\": \"Zoo 🦁\", \"a\": \"\\u00e9\\n\\\"\\/\", \"b\": \"🐰\"}",
         "Zoo 🦁"},
        {"a CR ends a line comment", "{\"scene\": \"R\" // note\r}", "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(parsedName(c.text), c.name) << "the case itself is wrong";
        EXPECT_EQ(skimDeclaredName(c.text, "scene"), c.name);
        EXPECT_EQ(SceneFile::declaredName(c.text, "t.json"), c.name);
    }
}

TEST(SceneNameSkim, LeavesToTheReaderWhatItIsNotSureOf) {
    // Each is refused by the reader, or needs the reader to say what the
    // name is: the skim gives no answer, and declaredName gives the
    // reader's name or the reader's message.
    const std::string cases[] = {
        "",
        "[]",
        R"({"objects": []})",
        R"({"scene": ""})",
        R"({"scene": 5})",
        R"({"scene": "A", "scene": {"x": 1}})",
        R"({"scene": "A",})",
        R"({"scene": "A", "o": [1,]})",
        R"({"scene" "A"})",
        R"({"scene": "A")",
        R"({"scene": "A"}})",
        R"({"scene": "A"} x)",
        R"({"scene": "A", "o": [01]})",
        R"({"scene": "A", "o": [1.]})",
        R"({"scene": "A", "o": [.5]})",
        R"({"scene": "A", "o": [-]})",
        R"({"scene": "A", "o": [1e]})",
        R"({"scene": "A", "o": [1e400]})",
        R"({"scene": "A", "o": [123456789012345678901234567890e300]})",
        R"({"scene": "A", "o": [tru]})",
        R"({"scene": "A", "o": [nulls]})",
        R"({"scene": "A", "o": "\x"})",
        R"({"scene": "A", "o": "\u12G4"})",
        R"({"scene": "A", "o": "\ud83d\ude00"})",
        R"({"scene": "A", "o": "\udc00"})",
        R"({"scene": "M\u0061rket"})",
        R"({"sc\u0065ne": "Market"})",
        "{\"scene\": \"A\", \"o\": \"tab\there\"}",
        "{\"scene\": \"A\", \"o\": \"\xC0\x80\"}",
        "{\"scene\": \"A\", \"o\": \"\xED\xA0\x80\"}",
        "{\"scene\": \"A\", \"o\": \"\xF5\x80\x80\x80\"}",
        "{\"scene\": \"A\", \"o\": \"\xE2\x82\"}",
        "{\"scene\": \"A\"} /* open",
        "{\"scene\": \"A\"} / ",
        "\xEF\xBB\xBF{\"scene\": \"A\"}",
        std::string("{\"scene\": \"A\"}\0", 15),
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(skimDeclaredName(text, "scene"), std::nullopt);
        std::string error;
        const std::string name = SceneFile::declaredName(text, "t.json", &error);
        EXPECT_EQ(name, parsedName(text));
        if (name.empty()) {
            EXPECT_TRUE(error.starts_with("t.json: ")) << error;
        }
    }
}

TEST(SceneNameSkim, ReadsEveryScene) {
    // Every scene the game registers at start is read by the skim, as the
    // reader reads it.
    for (auto& e : std::filesystem::directory_iterator(pb::test::repoPath("content/scenes"))) {
        if (e.path().extension() != ".json") continue;
        SCOPED_TRACE(e.path().string());
        auto text = Files::readText(e.path().string());
        ASSERT_TRUE(text);
        auto skimmed = skimDeclaredName(*text, "scene");
        ASSERT_TRUE(skimmed);
        EXPECT_EQ(*skimmed, parsedName(*text));
    }
}

class SceneFolderTest : public scene_test::SceneFixture {};

TEST_F(SceneFolderTest, AMalformedFileIsReportedAndLeftOutWhenTheFolderIsRegistered) {
    const auto dir = std::filesystem::path(scenario.dataDir()) / "scenes";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "good.json") << R"({"scene": "Good Room", "objects": []})";
    // Its name reads well, but the file does not.
    std::ofstream(dir / "bad.json") << "{\"scene\": \"Bad Room\",\n \"objects\": [1,]}";
    Log::clearRecorded();
    world().registerSceneFolder(dir.string());
    EXPECT_TRUE(world().hasScene("Good Room"));
    EXPECT_FALSE(world().hasScene("Bad Room"));
    EXPECT_TRUE(Log::contains("bad.json: line 2, column 16: not valid JSON")) << "the file's fault was not reported";
}
