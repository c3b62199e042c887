// The sound synthesizer: what each part of a description does to the samples.
#include "platform/audio/synth.h"

#include <gtest/gtest.h>

#include <string>

#include "sound_measure.h"

namespace pb::test {
namespace {

// Renders a library of one sound named "s"; fails the test on an error.
std::vector<int16_t> renderOne(const std::string& soundJson, bool* loop = nullptr) {
    std::string error;
    auto r = Synth::render(R"({"sounds": {"s": )" + soundJson + "}}", "s", error);
    EXPECT_TRUE(r) << error;
    if (!r) return {};
    if (loop) *loop = r->loop;
    return r->samples;
}

std::string renderError(const std::string& libraryJson, const std::string& name = "s") {
    std::string error;
    auto r = Synth::render(libraryJson, name, error);
    EXPECT_FALSE(r) << "rendered although it should not: " << libraryJson;
    return error;
}

TEST(Synth, LengthIsHeldTimePlusReleaseOrTheExactLoopLength) {
    struct Case {
        const char* json;
        size_t samples;
    } cases[] = {
        // 0.1 s held, 0.05 s release.
        {R"({"layers": [{"duration": 0.1, "envelope": {"release": 0.05}}]})", 6615},
        // A later layer decides: starts at 0.5, 0.2 held, 0.1 release (the defaults).
        {R"({"layers": [{"duration": 0.1}, {"start": 0.5}]})", 35280},
        // Four beats at 120 bpm; the last note's release is cut by nothing.
        {R"({"bpm": 120, "layers": [{"notes": "C4 D4 E4 F4", "gate": 0.5, "envelope": {"release": 0.25}}]})",
         static_cast<size_t>((1.5 + 0.25 + 0.25) * kRate)},
        // Loops: the given length, or the note sequence's, to the sample.
        {R"({"loop": true, "length": 0.5, "layers": [{"drone": true}]})", 22050},
        {R"({"loop": true, "bpm": 90, "layers": [{"notes": "C4 D4:2 | -:1"}]})", 117600},
        {R"({"loop": true, "bpm": 120, "layers": [{"notes": "C4 D4", "repeat": 3}]})", 132300},
    };
    for (auto& c : cases) EXPECT_EQ(renderOne(c.json).size(), c.samples) << c.json;
}

TEST(Synth, WavesPlayAtTheirPitch) {
    struct Case {
        const char* wave;
        double freq;
    } cases[] = {{"sine", 440}, {"triangle", 330}, {"softsquare", 220}, {"pluck", 196}, {"sine", 1046.5}};
    for (auto& c : cases) {
        auto s = renderOne(std::string(R"({"layers": [{"wave": ")") + c.wave + R"(", "freq": )" +
                           std::to_string(c.freq) + R"(, "duration": 0.3, "envelope": {"sustain": 1}}]})");
        EXPECT_NEAR(pitch(s, 2000, 4096), c.freq, c.freq * 0.01) << c.wave;
    }
}

TEST(Synth, GlideBendAndNotesMoveThePitch) {
    // A chirp from 300 to 1200 Hz over the held time: low at the start, high at the end.
    auto chirp = renderOne(
        R"({"layers": [{"freq": 300, "glideTo": 1200, "glideTime": 0.4, "duration": 0.6, "envelope": {"sustain": 1}}]})");
    EXPECT_NEAR(pitch(chirp, 200, 1024), 300, 20);
    EXPECT_NEAR(pitch(chirp, static_cast<size_t>(0.45 * kRate), 2048), 1200, 12);

    // A bend starts an octave low and arrives at the note.
    auto bend = renderOne(
        R"({"layers": [{"freq": 880, "bend": -12, "glideTime": 0.2, "duration": 0.5, "envelope": {"sustain": 1}}]})");
    double start = pitch(bend, 0, 600);
    EXPECT_GT(start, 430);
    EXPECT_LT(start, 480);
    EXPECT_NEAR(pitch(bend, static_cast<size_t>(0.3 * kRate), 2048), 880, 9);

    // A sequence at 60 bpm: A4, a rest, A5, then E5 from "x" being the layer's own 659.25 Hz.
    auto seq = renderOne(R"({"bpm": 60, "layers": [{"freq": 659.25, "notes": "A4 - A5:1:0.5 x",
        "envelope": {"attack": 0.01, "sustain": 1, "release": 0.05}}]})");
    auto second = [&](double t) { return static_cast<size_t>(t * kRate); };
    EXPECT_NEAR(pitch(seq, second(0.3), 4096), 440, 4);
    EXPECT_LT(rms(seq, second(1.3), 4096), 0.001);  // the rest
    EXPECT_NEAR(pitch(seq, second(2.3), 4096), 880, 9);
    EXPECT_NEAR(pitch(seq, second(3.3), 4096), 659.25, 7);
    EXPECT_NEAR(rms(seq, second(2.3), 4096) / rms(seq, second(0.3), 4096), 0.5, 0.02);  // velocity
}

TEST(Synth, EnvelopeStartsAndEndsSoftly) {
    // Even a "click" with no attack or release asked for starts and ends at
    // silence and never jumps: the shortest ramps are enforced.
    auto s = renderOne(R"({"layers": [{"wave": "softsquare", "freq": 500, "duration": 0.05,
        "envelope": {"attack": 0, "decay": 0, "sustain": 1, "release": 0}}]})");
    ASSERT_GT(s.size(), 100u);
    EXPECT_EQ(s.front(), 0);
    EXPECT_LT(std::abs(at(s, s.size() - 1)), 0.002);
    for (size_t i = 1; i < 30; ++i) EXPECT_LT(std::abs(at(s, i) - at(s, i - 1)), 0.05) << "sample " << i;

    // Attack, decay to the sustain level, release to nothing.
    auto adsr = renderOne(R"({"layers": [{"freq": 1000, "duration": 0.5,
        "envelope": {"attack": 0.1, "decay": 0.1, "sustain": 0.5, "release": 0.2}}]})");
    auto level = [&](double t) { return rms(adsr, static_cast<size_t>(t * kRate), 441); };
    EXPECT_LT(level(0.0), level(0.05));
    EXPECT_NEAR(level(0.095), 0.707, 0.03);  // top of the attack
    EXPECT_NEAR(level(0.35), 0.354, 0.02);   // sustain 0.5
    EXPECT_LT(level(0.6), level(0.52));      // releasing
    EXPECT_LT(level(0.69), 0.01);
}

TEST(Synth, ModulationAndFiltersShapeTheSound) {
    // Tremolo: the level dips by its depth at its rate.
    auto trem = renderOne(R"({"layers": [{"freq": 2000, "duration": 1, "envelope": {"sustain": 1},
        "tremolo": {"rate": 5, "depth": 0.8}}]})");
    auto level = [&](double t) { return rms(trem, static_cast<size_t>(t * kRate), 220); };
    EXPECT_NEAR(level(0.2), 0.707, 0.02);        // a whole cycle in: full
    EXPECT_NEAR(level(0.3), 0.707 * 0.2, 0.02);  // half a cycle: down by 0.8

    // Vibrato: the pitch swings by its depth.
    auto vib = renderOne(R"({"layers": [{"freq": 440, "duration": 1, "envelope": {"sustain": 1},
        "vibrato": {"rate": 1, "depth": 2}}]})");
    EXPECT_NEAR(pitch(vib, static_cast<size_t>(0.23 * kRate), 1500), 440 * std::pow(2, 2 / 12.0), 10);
    EXPECT_NEAR(pitch(vib, static_cast<size_t>(0.73 * kRate), 1500), 440 / std::pow(2, 2 / 12.0), 10);

    // Noise is white until a low-pass softens it; a high-pass keeps only hiss.
    auto white = renderOne(R"({"layers": [{"wave": "noise", "duration": 0.5}]})");
    auto dark = renderOne(R"({"layers": [{"wave": "noise", "duration": 0.5, "lowpass": 400}]})");
    auto hiss =
        renderOne(R"({"layers": [{"wave": "noise", "duration": 0.5, "lowpass": 400, "highpass": 8000}]})");
    EXPECT_GT(roughness(white), 0.9);
    EXPECT_LT(roughness(dark), 0.1);
    EXPECT_LT(rms(hiss), rms(dark) * 0.1);

    // A low-pass sweep opens the sound up as it goes.
    auto sweep = renderOne(R"({"layers": [{"wave": "noise", "duration": 1, "lowpass": 200, "lowpassTo": 6000,
        "envelope": {"sustain": 1}}]})");
    std::vector<int16_t> early(sweep.begin() + 2000, sweep.begin() + 10000);
    std::vector<int16_t> late(sweep.begin() + 36000, sweep.begin() + 44000);
    EXPECT_GT(roughness(late), 3 * roughness(early));
}

TEST(Synth, PartialsScatterAndVolumeAddUp) {
    // Partials: an octave above at half level adds its energy.
    auto pure = renderOne(
        R"({"layers": [{"freq": 300, "duration": 0.3, "volume": 0.5, "envelope": {"sustain": 1}}]})");
    auto rich =
        renderOne(R"({"layers": [{"freq": 300, "duration": 0.3, "volume": 0.5, "envelope": {"sustain": 1},
        "partials": [[1, 1], [2, 0.5]]}]})");
    EXPECT_NEAR(rms(rich, 4000, 8000) / rms(pure, 4000, 8000), std::sqrt(1.25), 0.01);

    // Scatter: that many separate blips, spread over the time given.
    auto blips =
        renderOne(R"({"layers": [{"freq": 1500, "duration": 0.005, "scatter": {"count": 5, "within": 2},
        "envelope": {"attack": 0.002, "decay": 0.005, "sustain": 0, "release": 0.005}}]})");
    int bursts = 0;
    bool inBurst = false;
    for (size_t i = 0; i < blips.size(); i += 64) {
        bool loud = rms(blips, i, 64) > 0.02;
        if (loud && !inBurst) ++bursts;
        inBurst = loud;
    }
    EXPECT_LE(bursts, 5);  // two may touch
    EXPECT_GE(bursts, 3);
    EXPECT_GT(blips.size(), static_cast<size_t>(0.5 * kRate));
    EXPECT_LE(blips.size(), static_cast<size_t>(2.02 * kRate));

    // Layer and sound volumes multiply; a loud mix bends instead of clipping.
    auto quiet = renderOne(R"({"volume": 0.5, "layers": [{"freq": 300, "duration": 0.3, "volume": 0.25,
        "envelope": {"sustain": 1}}]})");
    EXPECT_NEAR(rms(quiet, 4000, 8000) / rms(pure, 4000, 8000), 0.25, 0.005);
    auto loud =
        renderOne(R"({"volume": 3, "layers": [{"freq": 300, "duration": 0.3, "envelope": {"sustain": 1}}]})");
    EXPECT_LE(peak(loud), 1.0);
    EXPECT_GT(peak(loud), 0.95);
}

TEST(Synth, LoopsJoinWithoutASeam) {
    bool loop = false;
    // A drone whose pitch does not fit the loop, with vibrato, tremolo and
    // filtered noise: all fitted to join.
    auto drone = renderOne(R"({"loop": true, "length": 0.5, "layers": [
        {"freq": 443.3, "drone": true, "vibrato": {"rate": 3.3, "depth": 0.5}, "tremolo": {"rate": 2.7, "depth": 0.5}},
        {"wave": "noise", "drone": true, "lowpass": 300, "volume": 0.5}]})",
                           &loop);
    EXPECT_TRUE(loop);
    EXPECT_TRUE(joinsSeamlessly(drone));
    // The check itself notices a cut in the wrong place.
    std::vector<int16_t> cut(drone.begin(), drone.end() - 37);
    EXPECT_FALSE(joinsSeamlessly(cut));

    // A sequence whose last note rings past the end: its tail sounds over the
    // start (as when the loop repeats), so the loop starts in sound, not silence.
    auto seq = renderOne(R"({"loop": true, "bpm": 120, "layers": [{"notes": "C5 E5 G5 C6", "gate": 1,
        "envelope": {"attack": 0.01, "release": 0.3}}]})");
    EXPECT_TRUE(joinsSeamlessly(seq));
    EXPECT_GT(rms(seq, 0, 200), 0.05);
}

TEST(Synth, SameDescriptionSameSound) {
    const char* json = R"({"layers": [{"wave": "noise", "duration": 0.2, "lowpass": 900},
                                       {"wave": "pluck", "freq": 220, "scatter": {"count": 3, "spread": 5}}]})";
    EXPECT_EQ(renderOne(json), renderOne(json));
    auto other = renderOne(R"({"layers": [{"wave": "noise", "duration": 0.2, "lowpass": 900, "seed": 7},
                                           {"wave": "pluck", "freq": 220, "scatter": {"count": 3, "spread": 5}}]})");
    EXPECT_NE(renderOne(json), other);
}

TEST(Synth, BadDescriptionsSayWhatIsWrong) {
    struct Case {
        const char* library;
        const char* says;
    } cases[] = {
        {"not json", "not valid JSON"},
        {R"({"noise": {}})", "no \"sounds\""},
        {R"({"sounds": {"other": {"layers": [{}]}}})", "no sound \"s\""},
        {R"({"sounds": {"s": {"layers": []}}})", "layers"},
        {R"({"sounds": {"s": {"layers": [{"frequency": 3}]}}})", "s.layers[0]: unknown key \"frequency\""},
        {R"({"sounds": {"s": {"layers": [{"wave": "square"}]}}})", "unknown wave \"square\""},
        {R"({"sounds": {"s": {"layers": [{"freq": "high"}]}}})", "\"freq\" must be a number"},
        {R"({"sounds": {"s": {"layers": [{"freq": 30000}]}}})", "\"freq\""},
        {R"({"sounds": {"s": {"layers": [{"envelope": {"sustain": 2}}]}}})", "\"sustain\""},
        {R"({"sounds": {"s": {"layers": [{"notes": "C4 H4"}]}}})", "bad note \"H4\""},
        {R"({"sounds": {"s": {"layers": [{"notes": "C4:0"}]}}})", "bad note \"C4:0\""},
        {R"({"sounds": {"s": {"layers": [{"repeat": 2}]}}})", "\"repeat\""},
        {R"({"sounds": {"s": {"layers": [{"lowpassTo": 900}]}}})", "give both"},
        {R"({"sounds": {"s": {"layers": [{"drone": true}]}}})", "looping"},
        {R"({"sounds": {"s": {"loop": true, "layers": [{"drone": true, "glideTo": 200}]}}})", "drone"},
        {R"({"sounds": {"s": {"loop": true, "layers": [{"duration": 1}]}}})", "\"length\""},
    };
    for (auto& c : cases) EXPECT_NE(renderError(c.library).find(c.says), std::string::npos) << c.library;
}

TEST(Synth, LibraryFaultsNameLineAndColumn) {
    struct Case {
        const char* library;
        const char* error;
    } cases[] = {
        {"{\"sounds\": {\n  \"s\": {\"layers\": [}\n}}", "sounds.json: line 2, column 20: not valid JSON"},
        {"{\"noise\": {}}", "sounds.json: line 1, column 1: the sound library has no \"sounds\""},
        {"{\"sounds\": {\"s\": {\"layers\": [\n    {\"wave\": \"sine\", \"freq\": \"high\"}]}}}",
         "sounds.json: line 2, column 30: s.layers[0]: \"freq\" must be a number"},
        {"{\"sounds\": {\"s\": {\"layers\": [{}, {\"frequency\": 3}]}}}",
         "sounds.json: line 1, column 48: s.layers[1]: unknown key \"frequency\""},
        {"{\"sounds\": {\"s\": {\"layers\": [{\"notes\": \"C4 H4\"}]}}}",
         "sounds.json: line 1, column 40: s.layers[0]: bad note \"H4\""},
        {"{\"sounds\": {\"s\": {\"loop\": true, \"layers\": [{\"duration\": 1}]}}}",
         "sounds.json: line 1, column 18: a looping sound needs a \"length\""},
    };
    for (auto& c : cases) {
        std::string error = renderError(c.library);
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string error;
    EXPECT_TRUE(
        Synth::render("// effects\n{\"sounds\": {/* short */ \"s\": {\"layers\": [{}]}}} // end", "s", error))
        << error;
}

}  // namespace
}  // namespace pb::test
