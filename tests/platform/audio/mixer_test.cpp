// The SDL_mixer backend on SDL's dummy sound device (which plays in real
// time into nothing): channels per source, loops, overlapping one-shots,
// finished sounds released, and the fall back to silence without a device.
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/audio/clip_data.h"
#include "platform/core/log.h"
#include "platform/io/services.h"
#include "scenario.h"

namespace pb::test {
namespace {

class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);  // never make a noise on the machine running the tests
        s = std::make_unique<Scenario>();
        if (!Audio::openDevice()) GTEST_SKIP() << "SDL's dummy sound device cannot be opened here";
    }
    void TearDown() override {
        s.reset();  // sources go first, then the device
        Audio::closeDevice();
    }
    AudioSource& source() { return *s->world().createObject("Speaker")->addComponent<AudioSource>(); }
    // Frames until `done` or `seconds` of real time.
    template <class F>
    bool within(double seconds, F done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            s->step();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::unique_ptr<Scenario> s;
};

TEST_F(Mixer, PlaysLoopsAndStopsOnTheDevice) {
    AudioSource& music = source();
    music.clip = Assets::clip("synth:machine_hum");
    music.loop = true;
    music.volume = 0.4f;
    music.play();
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FALSE(within(0.3, [&] { return !music.isPlaying(); }));
    music.stop();
    EXPECT_FALSE(music.isPlaying());

    // A loop of one second keeps going round.
    music.clip = Assets::clip("synth:shaker");
    music.play();
    EXPECT_FALSE(within(1.5, [&] { return !music.isPlaying(); }));

    // Swapping the clip ends the main sound.
    music.clip = Assets::clip("synth:pouring");
    EXPECT_FALSE(music.isPlaying());
    s->step();
    music.play();
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(Mixer, ShortSoundsEndAndManyOverlap) {
    AudioSource& fx = source();
    fx.clip = Assets::clip("synth:tap");
    fx.play();
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_TRUE(within(2, [&] { return !fx.isPlaying(); }));

    // More one-shots at once than the mixer starts with channels for: the
    // backend makes room and no sound is dropped.
    Log::clearRecorded();
    auto pop = Assets::clip("synth:pop");
    for (int i = 0; i < 80; ++i) fx.playOneShot(pop, 0.2f);
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_FALSE(Log::contains("no free channel"));
    EXPECT_TRUE(within(2, [&] { return !fx.isPlaying(); }));

    // Recorded files play too (decoded by the mixer).
    Assets::setContentDir(repoPath("tests/platform/audio/data"));
    auto chime = Assets::clip("sounds/chime.ogg");
    Assets::setContentDir(repoPath("content"));
    ASSERT_FALSE(chime->missing);
    fx.playOneShot(chime);
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_FALSE(Log::contains("cannot decode"));
}

TEST_F(Mixer, DisabledAndDestroyedSourcesFallSilent) {
    GameObject* go = s->world().createObject("Speaker");
    auto* a = go->addComponent<AudioSource>();
    a->clip = Assets::clip("synth:machine_hum");
    a->loop = true;
    a->play();
    a->playOneShot(Assets::clip("synth:coin"));
    go->setActive(false);
    EXPECT_FALSE(a->isPlaying());
    go->setActive(true);
    a->play();
    EXPECT_TRUE(a->isPlaying());

    // Once destroyed, its channels are free: the next source can use them all.
    s->world().destroy(go);
    s->step();
    AudioSource& b = source();
    b.clip = Assets::clip("synth:machine_hum");
    b.loop = true;
    b.play();
    EXPECT_TRUE(b.isPlaying());
}

TEST_F(Mixer, WithoutADeviceTheGamePlaysSilently) {
    Audio::closeDevice();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Log::clearRecorded();
    EXPECT_FALSE(Audio::openDevice());
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_TRUE(Log::contains("playing silently"));

    // The silent backend still times what plays.
    AudioSource& a = source();
    a.clip = Assets::clip("synth:tap");
    a.play();
    EXPECT_TRUE(a.isPlaying());
    s->run(0.2f);
    EXPECT_FALSE(a.isPlaying());
}

// A long sound asked to play before it is rendered waits for its samples
// (they are made on the synthesizer's thread, behind a longer one here) and
// starts on the first frame they are there, looping from its beginning.
TEST_F(Mixer, ASoundPlayedBeforeItIsRenderedStartsWhenItIsReady) {
    auto dir = std::filesystem::temp_directory_path() / ("pebble-mixer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Files::writeText((dir / "sounds.json").string(), R"({"sounds": {
        "long": {"loop": true, "length": 40, "layers": [{"drone": true, "freq": 93, "partials": [[1, 1], [2, 0.5], [3, 0.3], [4, 0.2]]}]},
        "tune": {"loop": true, "length": 4, "layers": [{"drone": true, "freq": 311, "vibrato": {"depth": 0.3}}]}}})"));
    Assets::setContentDir(dir.string());
    auto first = Assets::clip("synth:long");
    auto tune = Assets::clip("synth:tune");
    Assets::setContentDir(repoPath("content"));
    std::filesystem::remove_all(dir);
    auto* pending = audio_detail::dataOf(*tune)->synth.get();
    ASSERT_FALSE(pending->ready()) << "queued behind the long one";

    AudioSource& music = source();
    music.clip = tune;
    music.loop = true;
    music.play();
    EXPECT_TRUE(music.isPlaying()) << "it is the source's sound, waiting";
    AudioSource& stopped = source();  // stopped while it waits: it never starts
    stopped.clip = tune;
    stopped.play();
    stopped.stop();
    EXPECT_FALSE(stopped.isPlaying());
    EXPECT_EQ(Mix_Playing(-1), 0);

    ASSERT_TRUE(within(60, [&] { return pending->ready(); }));
    s->step();
    EXPECT_EQ(Mix_Playing(-1), 1);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FALSE(within(0.3, [&] { return !music.isPlaying(); })) << "and it goes on";
    EXPECT_NE(first, nullptr);
}

// The game says a device is coming before it loads the first scene: the
// scene's sounds are made (or read from the cache) meanwhile, not when the
// device opens. Without that word, nothing is made before a device wants it.
TEST_F(Mixer, SoundsLoadedWhileADeviceIsExpectedAreMadeAhead) {
    Audio::closeDevice();
    auto dir = std::filesystem::temp_directory_path() / ("pebble-expect-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(Files::writeText((dir / "sounds.json").string(), R"({"sounds": {
        "ahead": {"loop": true, "length": 0.5, "layers": [{"drone": true, "freq": 187}]},
        "later": {"loop": true, "length": 0.5, "layers": [{"drone": true, "freq": 193}]}}})"));
    Assets::setContentDir(dir.string());
    Audio::expectDevice();
    auto ahead = Assets::clip("synth:ahead");
    Audio::closeDevice();  // no device after all: the word is withdrawn
    auto later = Assets::clip("synth:later");
    Assets::setContentDir(repoPath("content"));
    std::filesystem::remove_all(dir);
    auto* made = audio_detail::dataOf(*ahead)->synth.get();
    auto* waiting = audio_detail::dataOf(*later)->synth.get();
    EXPECT_TRUE(within(60, [&] { return made->ready(); })) << "made while no device is open";
    EXPECT_FALSE(within(0.3, [&] { return waiting->ready(); })) << "made though no device was coming";
}

// A scene loaded before the device opens starts its music on the silent
// backend; when the device opens (or closes again) what is still playing
// carries on there. Short one-shots and sounds that are over stay behind.
TEST_F(Mixer, MainSoundsStillPlayingMoveToTheDeviceWhenItOpensOrCloses) {
    Audio::closeDevice();
    AudioSource& music = source();
    music.clip = Assets::clip("synth:music_building");
    music.loop = true;
    music.play();
    AudioSource& over = source();
    over.clip = Assets::clip("synth:tap");
    over.play();
    AudioSource& stopped = source();
    stopped.clip = Assets::clip("synth:machine_hum");
    stopped.loop = true;
    stopped.play();
    stopped.stop();
    s->run(0.5f);  // the tap is over by now
    AudioSource& effect = source();
    effect.playOneShot(Assets::clip("synth:pop"));
    Audio::clearPlayedLog();

    ASSERT_TRUE(Audio::openDevice());
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FALSE(within(0.3, [&] { return !music.isPlaying(); })) << "the music plays on the device";
    EXPECT_FALSE(over.isPlaying());
    EXPECT_FALSE(stopped.isPlaying());
    EXPECT_FALSE(effect.isPlaying());
    EXPECT_TRUE(Audio::playedLog().empty()) << "moving to the device starts nothing new";

    Audio::closeDevice();
    EXPECT_TRUE(music.isPlaying()) << "and back on the silent backend";
    s->run(2.f);
    EXPECT_TRUE(music.isPlaying());
}

}  // namespace
}  // namespace pb::test
