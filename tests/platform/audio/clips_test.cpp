// Sound clips by name: synthesized from the library, or measured from files,
// their lengths known with no sound device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/audio/clip_data.h"
#include "platform/core/log.h"
#include "platform/io/services.h"
#include "scenario.h"

namespace pb::test {
namespace {

namespace fs = std::filesystem;

// A content folder of its own: the test data's files plus what a test writes.
class Clips : public ::testing::Test {
protected:
    // The process id in the folder's name keeps test processes running side by side apart, and
    // remove_all clears what an earlier run with the same id left behind. Sounds are cleared after
    // the content folder is changed, so names looked up before are read again from the new one.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("pebble-clips-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "sounds");
        fs::copy(repoPath("tests/platform/audio/data/sounds"), dir / "sounds", fs::copy_options::recursive);
        Assets::setContentDir(dir.string());
        Assets::detail::clearSounds();
        Log::clearRecorded();
    }
    // Clears the sounds again so that clips from this folder do not reach later tests, and points
    // the content folder back at the repository's before its files are deleted.
    void TearDown() override {
        Assets::detail::clearSounds();
        Assets::setContentDir(repoPath("content"));
        fs::remove_all(dir);
    }
    // A failed ASSERT in a helper returns from the helper only: the test is marked as failed but
    // runs on.
    void write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::writeText((dir / name).string(), text));
    }
    // A PCM WAV file of silence.
    void writeWav(const std::string& name, uint32_t rate, uint16_t channels, uint16_t bits, uint32_t frames) {
        // The whole product is formed before the division, so it has to fit in 32 bits. 11025
        // stereo frames of 16 bits give 44100 bytes.
        uint32_t bytes = frames * channels * bits / 8;
        std::vector<uint8_t> w;
        // Writes the lowest n bytes of v, least significant first, as WAV files require: 22050 in
        // four bytes is 22 56 00 00 in hexadecimal.
        auto put = [&](uint32_t v, int n) {
            for (int i = 0; i < n; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        // Byte by byte: GCC 12 misreads a range insert here (-Wstringop-overflow).
        auto tag = [&](const char* t) {
            for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(t[i]));
        };
        // The RIFF size counts everything after its own field: 36 more header bytes and the
        // samples. The format block is 16 bytes long, and format 1 is PCM.
        tag("RIFF"), put(36 + bytes, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(channels, 2);
        // Bytes per second and bytes per frame have to agree with the other fields: 22050 Hz in
        // 16-bit stereo gives 88200 and 4.
        put(rate, 4), put(rate * channels * bits / 8, 4), put(channels * bits / 8, 2), put(bits, 2);
        tag("data"), put(bytes, 4);
        // 8-bit WAV samples are unsigned, so silence is the middle value 128; 16-bit samples are
        // signed and silent at 0.
        w.resize(w.size() + bytes, bits == 8 ? 128 : 0);
        ASSERT_TRUE(Files::writeAll((dir / name).string(), w));
    }

    fs::path dir;
};

TEST_F(Clips, SynthesizedClipsAreRenderedOnceAndMeasuredBySamples) {
    write("sounds.json", R"({"sounds": {
        "beep": {"layers": [{"freq": 1000, "duration": 0.25, "envelope": {"release": 0.05}}]},
        "hum": {"loop": true, "length": 1.5, "layers": [{"freq": 100, "drone": true}]}}})");
    auto beep = Assets::clip("synth:beep");
    ASSERT_FALSE(beep->missing);
    EXPECT_EQ(beep->name, "synth:beep");
    EXPECT_NEAR(beep->length, 0.3f, 1e-4);
    ASSERT_NE(Audio::samplesOf(*beep), nullptr);
    // 0.25 s of sound and 0.05 s of release make 0.3 s, which at 44100 samples a second is 13230.
    EXPECT_EQ(Audio::samplesOf(*beep)->size(), 13230u);
    EXPECT_FALSE(Audio::isSeamlessLoop(*beep));
    EXPECT_EQ(Assets::clip("synth:beep"), beep);  // cached

    auto hum = Assets::clip("synth:hum");
    EXPECT_FLOAT_EQ(hum->length, 1.5f);
    EXPECT_TRUE(Audio::isSeamlessLoop(*hum));

    // Emptying the cache reads the library again: an edited sound changes.
    write("sounds.json", R"({"sounds": {"beep": {"layers": [{"duration": 0.5}]}}})");
    // The file has changed, but the cached clip is still handed out until the sounds are cleared.
    EXPECT_EQ(Assets::clip("synth:beep"), beep);
    Assets::detail::clearSounds();
    auto edited = Assets::clip("synth:beep");
    // The old clip is still held by beep, so a new one cannot turn up at the same address and look
    // equal by chance.
    EXPECT_NE(edited, beep);
    EXPECT_NEAR(edited->length, 0.6f, 1e-4);
}

// With no sound device nothing is synthesized: loading a scene's sounds
// reads their descriptions only. Asking for the samples renders them.
TEST_F(Clips, WithoutADeviceSoundsAreRenderedOnlyWhenTheirSamplesAreAskedFor) {
    write("sounds.json", R"({"sounds": {
        "tune": {"loop": true, "bpm": 97, "layers": [{"notes": "C4 E4 G4 C5", "repeat": 3}]}}})");
    auto tune = Assets::clip("synth:tune");
    auto* data = audio_detail::dataOf(*tune);
    ASSERT_TRUE(data && data->synth);
    // Four notes of one beat, three times over, are 12 beats; at 97 beats a minute that is about
    // 7.42 s.
    EXPECT_NEAR(tune->length, 12 * 60 / 97.0, 1e-4) << "known before it is rendered";
    EXPECT_TRUE(Audio::isSeamlessLoop(*tune));
    // Has to be checked before samplesOf() is called, since that call does the rendering.
    EXPECT_FALSE(data->synth->ready());
    ASSERT_NE(Audio::samplesOf(*tune), nullptr);
    EXPECT_TRUE(data->synth->ready());
    // 12 * 60 / 97 * 44100 is 327340.2, rounded to 327340 samples.
    EXPECT_EQ(Audio::samplesOf(*tune)->size(), size_t(std::llround(12 * 60 / 97.0 * 44100)));
}

TEST_F(Clips, FilesAreMeasuredFromTheirHeaders) {
    // Frames divided by rate give the length: 11025 / 22050 is 0.5 s, 10000 / 8000 is 1.25 s and
    // 4800 / 48000 is 0.1 s. Rate, channels and sample size vary, so a reader that took any of
    // them as fixed would measure wrongly.
    writeWav("sounds/stereo.wav", 22050, 2, 16, 11025);
    writeWav("sounds/bytes.wav", 8000, 1, 8, 10000);
    writeWav("sounds/high.wav", 48000, 1, 16, 4800);
    struct Case {
        const char* name;
        float seconds;
    } cases[] = {{"sounds/stereo.wav", 0.5f},
                 {"sounds/bytes.wav", 1.25f},
                 {"sounds/high.wav", 0.1f},
                 // Made by an Ogg Vorbis encoder: 0.75 s at 44.1 kHz mono, 1.5 s at 22.05 kHz stereo.
                 {"sounds/chime.ogg", 0.75f},
                 {"sounds/stereo.ogg", 1.5f}};
    for (auto& c : cases) {
        auto clip = Assets::clip(c.name);
        EXPECT_FALSE(clip->missing) << c.name;
        EXPECT_NEAR(clip->length, c.seconds, 1e-3) << c.name;
        EXPECT_EQ(Audio::samplesOf(*clip), nullptr) << c.name;  // the device decodes files itself
    }
}

TEST_F(Clips, ARoomKeepsItsOwnSoundsInAFileOfTheSoundsFolder) {
    write("sounds.json", R"({"sounds": {"beep": {"layers": [{"duration": 0.5}]}}})");
    write("sounds/market.json", R"({"sounds": {"till": {"layers": [{"duration": 0.25}]},
                                             "beep": {"layers": [{"duration": 2}]}}})");
    // Each ends with the default release's tail of 0.1 s.
    EXPECT_NEAR(Assets::clip("synth:till")->length, 0.35, 1e-3);
    // The shared library's 0.5 s plus the tail; the market's own "beep" would have given 2.1.
    EXPECT_NEAR(Assets::clip("synth:beep")->length, 0.6, 1e-3) << "the shared library keeps its name";
    EXPECT_TRUE(Log::contains("sound \"beep\" declared twice (sounds/market.json)"));
}

TEST_F(Clips, WhatCannotBeLoadedIsMissingWithOneError) {
    write("sounds.json", R"({"sounds": {"bad": {"layers": [{"wave": "saw"}]}}})");
    write("sounds/broken.ogg", "OggS but not really");
    struct Case {
        const char* name;
        const char* logged;
    } cases[] = {{"synth:nothing", "no sound \"nothing\""},
                 {"synth:bad", "unknown wave \"saw\""},
                 {"sounds/absent.wav", "no file"},
                 {"sounds/broken.ogg", "cannot read the sound file"},
                 {"pictures/apple.png", "not a sound name"}};
    for (auto& c : cases) {
        Log::clearRecorded();
        auto clip = Assets::clip(c.name);
        // A failed load still gives a clip, marked missing and of length 0, and not null.
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->missing) << c.name;
        EXPECT_EQ(clip->length, 0.f) << c.name;
        EXPECT_TRUE(Log::contains(c.logged)) << c.name;
        // Emptied between the two requests, so that anything logged by the second one shows. The
        // missing clip itself is cached, which is why the same pointer comes back.
        Log::clearRecorded();
        EXPECT_EQ(Assets::clip(c.name), clip);
        EXPECT_TRUE(Log::recorded().empty()) << c.name << " is reported again";
    }
    // An empty name means no sound at all, so it gives null and not a missing clip.
    EXPECT_EQ(Assets::clip(""), nullptr);

    fs::remove(dir / "sounds.json");
    // Without this the library read earlier would still answer and the removed file would go
    // unnoticed.
    Assets::detail::clearSounds();
    EXPECT_TRUE(Assets::clip("synth:beep")->missing);
    EXPECT_TRUE(Log::contains("sounds.json"));
}

}  // namespace
}  // namespace pb::test
