// The game's sound library (content/sounds.json and content/sounds/) as the
// player hears it:
// every sound there, soft at its edges, loops without a seam, and effects not
// much louder than the music.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/audio/audio.h"
#include "platform/audio/synth.h"
#include "platform/assets/assets.h"
#include "scenario.h"
#include "sound_measure.h"

namespace pb::test {
namespace {

// Checks the shipped sounds by measuring their rendered samples, with no sound device opened here.
// Before each test the fixture gathers the declared names from the JSON libraries; the tests then
// turn a name into a clip and its samples and compare level, length and edges with fixed limits.
// The content directory and the loaded sounds are state shared by the whole suite, set up once
// before the first test. The two tracks here are the reference level for effects and must be long,
// seamless loops.
const char* const kMusic[] = {"music_menu", "music_building"};

// The library is rendered once for all of these checks.
class SoundLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Assets::setContentDir(repoPath("content"));
        Assets::detail::clearSounds();
    }
    static void TearDownTestSuite() { Assets::detail::clearSounds(); }
    // The test framework builds a new fixture for each test, so the list starts empty and is
    // filled again. A failed assertion here skips the test body.
    void SetUp() override {
        std::vector<std::filesystem::path> files{repoPath("content/sounds.json")};
        std::error_code ec;
        // With the error code passed in, a missing directory gives an empty walk instead of an
        // exception.
        for (auto& e : std::filesystem::directory_iterator(repoPath("content/sounds"), ec))
            if (e.path().extension() == ".json") files.push_back(e.path());
        for (auto& f : files) {
            std::string error;
            auto library = ContentDoc::read(f.string(), f.filename().string(), &error);
            ASSERT_TRUE(library) << error;
            for (auto& n : Synth::names(*library)) names.push_back(n);
        }
        ASSERT_FALSE(names.empty()) << "content/sounds.json declares no sounds";
    }

    const std::vector<int16_t>& samples(const std::string& name) {
        auto c = Assets::clip("synth:" + name);
        EXPECT_FALSE(c->missing) << name;
        const auto* s = Audio::samplesOf(*c);
        // Static, so the returned reference stays valid when a clip has no samples.
        static const std::vector<int16_t> none;
        return s ? *s : none;
    }
    static bool isMusic(const std::string& n) { return n.rfind("music_", 0) == 0; }

    std::vector<std::string> names;
};

TEST_F(SoundLibrary, HasASoundForEveryKindOfInteraction) {
    const char* needed[] = {"pickup", "drop",          "placed",  "door_creak", "door_chime",
                            "switch", "machine_hum",   "pouring", "coin",       "scanner",
                            "cheer",  "shaker",        "tap",     "slide",      "whoosh",
                            "squeak", "cash_register", "button",  "music_menu", "music_building"};
    for (const char* n : needed)
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << "no sound \"" << n << "\"";
}

TEST_F(SoundLibrary, EverySoundRendersWithItsLengthKnownAndNothingBent) {
    for (auto& n : names) {
        auto c = Assets::clip("synth:" + n);
        ASSERT_FALSE(c->missing) << n;
        const auto& s = samples(n);
        ASSERT_FALSE(s.empty()) << n;
        // The tolerance is under half a sample (1/44100 s is about 2.3e-5 s), so a length off by
        // one sample fails.
        EXPECT_NEAR(c->length, s.size() / kRate, 1e-5) << n;
        EXPECT_LT(peak(s), 0.9) << n << " reaches the soft limiter";
        EXPECT_GT(loudest(s), 0.02) << n << " is too quiet to hear";
    }
}

TEST_F(SoundLibrary, OneShotsStartAndEndInSilenceAndLoopsJoin) {
    for (auto& n : names) {
        auto c = Assets::clip("synth:" + n);
        const auto& s = samples(n);
        // The edge checks index the last sample, and on an empty vector size() - 1 would wrap
        // around.
        if (s.empty()) continue;
        if (Audio::isSeamlessLoop(*c)) {
            EXPECT_TRUE(joinsSeamlessly(s)) << n << " jumps where it repeats";
        } else {
            EXPECT_LT(std::abs(at(s, 0)), 0.005) << n;
            EXPECT_LT(std::abs(at(s, s.size() - 1)), 0.005) << n;
        }
    }
    for (const char* m : kMusic) {
        auto c = Assets::clip(std::string("synth:") + m);
        EXPECT_TRUE(Audio::isSeamlessLoop(*c)) << m;
        EXPECT_GT(c->length, 8.f) << m << ": a few bars, not a jingle";
    }
}

TEST_F(SoundLibrary, EffectsAreAtMostSixDecibelsLouderThanTheMusic) {
    double music = 1;
    // Keeps the quieter track, so effects are held to the stricter limit.
    for (const char* m : kMusic) music = std::min(music, loudest(samples(m)));
    for (auto& n : names) {
        if (isMusic(n)) continue;
        // Twice the amplitude is about 6 dB: if the quieter track measures 0.1, an effect may
        // reach 0.2.
        EXPECT_LE(loudest(samples(n)), 2 * music) << n;
    }
}

}  // namespace
}  // namespace pb::test
