// Reading clip files: values of each property, defaults, and what a bad
// file, clip, track or event reports. Also checks the game's own clips.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness/scenario.h"
#include "platform/anim/animation.h"

namespace pb {
namespace {

// Feeds clip text to the animation library and looks at the clips and error messages that come
// back. Most tests go through parse(), which gathers both lists in one value, so a file can be
// checked for what was kept as well as for what was reported. Good input is verified by sampling
// its tracks at chosen times, bad input by comparing the first error. The last two tests leave the
// inline samples: one reads the game's clip files, the other asks the asset store for a clip that
// does not exist.
struct Parsed {
    std::vector<AnimationClipPtr> clips;
    std::vector<std::string> errors;
    // The pointer is borrowed from the clips list, so it is valid only while this value lives. A
    // missing name gives null, and the first match wins.
    const AnimationClip* clip(const std::string& name) const {
        for (auto& c : clips)
            if (c->name == name) return c.get();
        return nullptr;
    }
};

// The name passed here is the one error messages begin with, so the expected texts in
// FaultsNameLineAndColumn depend on it.
Parsed parse(const std::string& text) {
    Parsed p;
    AnimationLibrary::parse(text, "test.json", p.clips, p.errors);
    return p;
}

TEST(AnimationFile, ReadsEveryKindOfValue) {
    Parsed p = parse(R"({"clips": {"Wave": {
        "loop": true,
        "tracks": [
          {"property": "scale", "keys": [[0, 1.5], [0.5, [2, 3]], [1, [1, 1, 4]]]},
          {"path": "Arm", "property": "colour", "keys": [[0, "#FF800080"], [1, [0, 0, 1]]]},
          {"path": "Face", "property": "sprite", "keys": [[0.8, null], [0.2, "emoji:🙂"]]},
          {"path": "Lamp", "property": "active", "keys": [[0, false]]}
        ],
        "events": [{"time": 0.9, "function": "Wink", "argument": "left"},
                   {"time": 0.1, "function": "Breathe"}]
    }}})");
    // The streamed message is evaluated only on failure, so errors[0] is not touched when the list
    // is empty.
    ASSERT_TRUE(p.errors.empty()) << p.errors[0];
    const AnimationClip* c = p.clip("Wave");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->loop);
    EXPECT_FLOAT_EQ(c->length, 1);  // no length given: the last key or event
    const auto& tracks = c->data->tracks;
    ASSERT_EQ(tracks.size(), 4u);

    // The three times fall exactly on keys, so the values are those in the file without blending.
    // At 0.5 the key gives two numbers, and z falls back to 1.
    AnimKey s0 = tracks[0].sample(0), s1 = tracks[0].sample(0.5f), s2 = tracks[0].sample(1);
    EXPECT_EQ(Vec3(s0.v[0], s0.v[1], s0.v[2]), Vec3(1.5f, 1.5f, 1));  // one number: x and y
    EXPECT_EQ(Vec3(s1.v[0], s1.v[1], s1.v[2]), Vec3(2, 3, 1));
    EXPECT_EQ(Vec3(s2.v[0], s2.v[1], s2.v[2]), Vec3(1, 1, 4));

    // The digits run red, green, blue, alpha: in FF800080 green and alpha are both hexadecimal 80,
    // that is 128 of 255, or about 0.502.
    AnimKey hex = tracks[1].sample(0), rgb = tracks[1].sample(1);
    EXPECT_NEAR(hex.v[1], 128 / 255.f, 1e-6f);
    EXPECT_NEAR(hex.v[3], 128 / 255.f, 1e-6f);
    EXPECT_FLOAT_EQ(rgb.v[3], 1);  // three channels: opaque

    // Keys are put in time order; before the first the first one holds.
    EXPECT_EQ(tracks[2].spriteAt(0)->picture, "emoji:🙂");
    // The file lists the key at 0.8 before the one at 0.2. After sorting, 0.9 lies past the null
    // key, which gives an empty picture.
    EXPECT_EQ(tracks[2].spriteAt(0.9f)->picture, "");
    // A time long after the single key still gives that key's value; false is stored as 0 in the
    // first channel.
    EXPECT_EQ(tracks[3].sample(5).v[0], 0);

    // Events are sorted by time too: Breathe at 0.1 comes first although it is written second.
    ASSERT_EQ(c->data->events.size(), 2u);
    EXPECT_EQ(c->data->events[0].function, "Breathe");
    EXPECT_EQ(c->data->events[1].argument.text, "left");
}

struct BadCase {
    const char* what;
    const char* json;
    const char* errorMentions;
    // With a bad length, clip A is dropped and B stays, so one is kept. A bad track or event costs
    // only itself, and its clip still counts.
    size_t clipsKept;
};

class AnimationFileErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(AnimationFileErrors, ReportsTheProblemAndLeavesOutOnlyWhatIsBroken) {
    const BadCase c = GetParam();
    Parsed p = parse(c.json);
    // Must be an ASSERT, because the next line reads the first error.
    ASSERT_FALSE(p.errors.empty()) << c.what;
    EXPECT_NE(p.errors[0].find(c.errorMentions), std::string::npos) << c.what << ": " << p.errors[0];
    EXPECT_EQ(p.clips.size(), c.clipsKept) << c.what;
}

// The first two rows spoil the file as a whole and keep nothing. Tracks, keys and events are
// counted from 0 in messages, so the second key of a track is reported as key 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationFileErrors,
    ::testing::Values(
        BadCase{"not JSON", "{clips", "not valid JSON", 0},
        BadCase{"no clips object", R"({"clip": {}})", "expected {\"clips\"", 0},
        BadCase{"bad length", R"({"clips": {"A": {"length": -1}, "B": {}}})",
                "clip \"A\": \"length\" is negative", 1},
        BadCase{"unknown property",
                R"({"clips": {"A": {"tracks": [{"property": "size", "keys": [[0, 1]]}]}}})",
                "unknown property \"size\"", 1},
        BadCase{"key not a pair",
                R"({"clips": {"A": {"tracks": [{"property": "alpha", "keys": [[0, 1], [1]]}]}}})",
                "track 0: key 1: expected [time, value]", 1},
        BadCase{"wrong value",
                R"({"clips": {"A": {"tracks": [{"property": "position", "keys": [[0, 1]]}]}}})",
                "expected [x, y] or [x, y, z]", 1},
        BadCase{"bad colour",
                R"({"clips": {"A": {"tracks": [{"property": "colour", "keys": [[0, "#12"]]}]}}})",
                "expected a colour", 1},
        BadCase{"negative time",
                R"({"clips": {"A": {"tracks": [{"property": "rotation", "keys": [[-1, 0]]}]}}})",
                "the time is negative", 1},
        BadCase{
            "relative colour",
            R"({"clips": {"A": {"tracks": [{"property": "alpha", "relative": true, "keys": [[0, 1]]}]}}})",
            "only position, rotation and scale tracks can be relative", 1},
        BadCase{"event without a function", R"({"clips": {"A": {"events": [{"time": 0.5}]}}})",
                "event 0: needs a \"function\"", 1}));

// Lines and columns count from 1. In the first case column 21 is the brace after the stray comma;
// in the second, column 13 is where the value -1 begins. When something is absent, as with the
// event lacking a function, the place is the opening brace of the object that needs it.
TEST(AnimationFile, FaultsNameLineAndColumn) {
    struct Case {
        const char* json;
        const char* error;
    } cases[] = {
        {"{\"clips\": {\n  \"A\": {\"length\": 1,}}}", "test.json: line 2, column 21: not valid JSON"},
        {"{\"clips\": {\"A\": {\n  \"length\": -1}}}",
         "test.json: line 2, column 13: clip \"A\": \"length\" is negative"},
        {"{\"clips\": {\"A\": {\"tracks\": [\n  {\"property\": \"colour\", \"keys\": [[0, \"#12\"]]}]}}}",
         "test.json: line 2, column 39: clip \"A\": track 0: key 0: expected a colour"},
        {"{\"clips\": {\"A\": {\"tracks\": [{\"property\": \"position\", \"keys\": [[0, [1, \"y\"]]]}]}}}",
         "test.json: line 1, column 71: clip \"A\": track 0: key 0: expected [x, y] or [x, y, z]"},
        {"{\"clips\": {\"A\": {\"events\": [{\"time\": 0.5}]}}}",
         "test.json: line 1, column 29: clip \"A\": event 0: needs a \"function\""},
    };
    for (auto& c : cases) {
        Parsed p = parse(c.json);
        ASSERT_FALSE(p.errors.empty()) << c.json;
        // Only the beginning is compared, so the parser may add detail after the expected text.
        EXPECT_EQ(p.errors[0].rfind(c.error, 0), 0u) << p.errors[0];
    }
    Parsed p = parse(R"(// shared clips
        {"clips": {/* a nod */ "Nod": {"tracks": [{"property": "rotation", "keys": [[0, 0], [1, 10]]}]}}} // end)");
    EXPECT_TRUE(p.errors.empty()) << p.errors.front();
    EXPECT_NE(p.clip("Nod"), nullptr);
}

TEST(AnimationFile, TheGamesClipsReadWithoutErrors) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files{test::repoPath("content/animations.json")};
    fs::path dir = test::repoPath("content/animations");
    // The directory is optional, while the single file above must exist. Without this check the
    // iterator would throw on a missing directory.
    if (fs::is_directory(dir))
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".json") files.push_back(e.path());
    for (auto& f : files) {
        std::ifstream in(f);
        ASSERT_TRUE(in) << f << " is missing";
        std::stringstream ss;
        ss << in.rdbuf();
        // Errors from any file are labelled test.json here, which is why the messages below add
        // the real path.
        Parsed p = parse(ss.str());
        EXPECT_TRUE(p.errors.empty()) << f << ": " << p.errors.front();
        EXPECT_FALSE(p.clips.empty()) << f;
        for (auto& c : p.clips) EXPECT_GT(c->length, 0) << f << ": " << c->name;
    }
}

TEST(AnimationFile, AMissingClipIsLoggedOnceAndStandsInEmpty) {
    test::Scenario s;
    // Cleared after the scenario is set up, so lines logged during set-up cannot be counted.
    Log::clearRecorded();
    AnimationClipPtr a = Assets::animation("Test_NoSuchClip");
    AnimationClipPtr b = Assets::animation("Test_NoSuchClip");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name, "Test_NoSuchClip");
    int lines = 0;
    // The comparison yields 1 or 0, so the sum is the number of log lines that mention the clip.
    for (auto& l : Log::recorded()) lines += l.text.find("Test_NoSuchClip") != std::string::npos;
    EXPECT_EQ(lines, 1);
}

}  // namespace
}  // namespace pb
