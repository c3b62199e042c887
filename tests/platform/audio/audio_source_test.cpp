// Audio sources on scene objects, heard through the silent backend: what
// plays, for how long, and when a source falls silent.
#include <gtest/gtest.h>

#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "scenario.h"

namespace pb::test {
namespace {

// Plays sounds from sources on scene objects, moves game time on with s.run(), and checks
// isPlaying() and the list of names in Audio::playedLog(). Apart from the scene-file test, the
// clips are made here from just a name and a length, which is enough for the silent backend to
// know when a sound is over. One test puts a recording backend in place to see the calls a source
// makes to the device.
AudioClipPtr clip(const char* name, float seconds) {
    return std::make_shared<AudioClip>(AudioClip{name, seconds});
}

using Log = std::vector<std::string>;

class Sources : public ::testing::Test {
protected:
    // The object's active state is set before the component is added, so a source asked for as
    // inactive does not start out enabled.
    AudioSource& source(bool active = true) {
        GameObject* go = s.world().createObject("Speaker");
        go->setActive(active);
        return *go->addComponent<AudioSource>();
    }
    Scenario s;
};

TEST_F(Sources, AClipPlaysForItsLengthInGameTimeOrUntilStopped) {
    AudioSource& a = source();
    a.clip = clip("bell", 0.5f);
    EXPECT_FALSE(a.isPlaying());
    a.play();
    EXPECT_TRUE(a.isPlaying());
    s.run(0.4f);
    EXPECT_TRUE(a.isPlaying());
    // Game time stands still while the time scale is 0.
    Time::setTimeScale(0);
    s.run(1.f);
    EXPECT_TRUE(a.isPlaying());
    // The time scale is global, so it is put back before going on. The clip then reaches 0.6 s of
    // game time against its length of 0.5 s.
    Time::setTimeScale(1);
    s.run(0.2f);
    EXPECT_FALSE(a.isPlaying());

    // Again from the start; a loop goes on until stopped.
    a.play();
    s.run(0.3f);
    a.play();
    s.run(0.3f);
    // 0.6 s after the first of these two plays, past the clip's end, so it sounds only because the
    // second play began it again.
    EXPECT_TRUE(a.isPlaying());
    a.loop = true;
    a.play();
    s.run(5.f);
    EXPECT_TRUE(a.isPlaying());
    a.stop();
    EXPECT_FALSE(a.isPlaying());
    // One entry for each of the four play() calls. The rounds of the loop add none, though 5 s
    // hold ten of them.
    EXPECT_EQ(Audio::playedLog(), (Log{"bell", "bell", "bell", "bell"}));
}

TEST_F(Sources, OneShotsOverlapAndStopStopsEverything) {
    AudioSource& a = source();
    a.playOneShot(clip("pop", 0.2f));
    a.playOneShot(clip("chime", 0.6f), 0.5f);
    // A null clip is ignored and leaves no entry in the log.
    a.playOneShot(nullptr);
    EXPECT_EQ(Audio::playedLog(), (Log{"pop", "chime"}));
    s.run(0.3f);
    EXPECT_TRUE(a.isPlaying());  // the chime still rings
    s.run(0.4f);
    EXPECT_FALSE(a.isPlaying());

    a.clip = clip("hum", 1.f);
    a.loop = true;
    a.play();
    a.playOneShot(clip("pop", 0.2f));
    // Ends both the looping main sound and the one-shot started over it.
    a.stop();
    EXPECT_FALSE(a.isPlaying());
}

TEST_F(Sources, TakingOrSwappingTheClipEndsTheMainSound) {
    AudioSource& a = source();
    a.clip = clip("hum", 1.f);
    a.loop = true;
    a.play();
    // Assigning a different clip is enough to silence the source, even while it loops; the new
    // clip waits for its own play().
    a.clip = clip("bubbles", 1.f);
    EXPECT_FALSE(a.isPlaying());
    a.play();
    EXPECT_TRUE(a.isPlaying());
    a.clip = nullptr;
    EXPECT_FALSE(a.isPlaying());
    a.play();  // nothing to play
    EXPECT_FALSE(a.isPlaying());
    EXPECT_EQ(Audio::playedLog(), (Log{"hum", "bubbles"}));
}

TEST_F(Sources, PlayOnAwakeStartsWhenEnabledAndDisablingSilences) {
    GameObject* go = s.world().createObject("Music");
    // Kept inactive until clip, loop and playOnAwake are all set, as activation is what starts the
    // sound.
    go->setActive(false);
    auto* music = go->addComponent<AudioSource>();
    music->clip = clip("tune", 10.f);
    music->loop = true;
    music->playOnAwake = true;
    EXPECT_TRUE(Audio::playedLog().empty());

    go->setActive(true);
    EXPECT_TRUE(music->isPlaying());
    go->setActive(false);
    EXPECT_FALSE(music->isPlaying());
    go->setActive(true);
    EXPECT_TRUE(music->isPlaying());
    music->setEnabled(false);
    EXPECT_FALSE(music->isPlaying());
    // One entry for each of the two activations; disabling adds nothing.
    EXPECT_EQ(Audio::playedLog(), (Log{"tune", "tune"}));

    // A disabled or inactive source plays nothing, and says nothing was heard.
    music->play();
    music->playOneShot(clip("pop", 0.2f));
    AudioSource& hidden = source(false);
    hidden.clip = clip("bell", 1.f);
    hidden.play();
    EXPECT_FALSE(music->isPlaying());
    EXPECT_FALSE(hidden.isPlaying());
    EXPECT_EQ(Audio::playedLog().size(), 2u);
}

// Records what the sources ask of the device.
class RecordingBackend : public AudioBackend {
public:
    // Keeps a reference, so the log has to outlive the backend.
    explicit RecordingBackend(Log& calls) : calls_(calls) {}
    void play(AudioSource& s) override { calls_.push_back("play " + s.clip->name); }
    void stop(AudioSource&) override { calls_.push_back("stop"); }
    void playOneShot(AudioSource&, const AudioClipPtr& c, float v) override {
        // The volume is written as a whole percentage, 0.25 as "25", so that calls can be compared
        // as plain text.
        calls_.push_back("oneshot " + c->name + " " + std::to_string(static_cast<int>(v * 100)));
    }
    bool isPlaying(const AudioSource&) const override { return false; }
    void sourceGone(AudioSource&) override { calls_.push_back("gone"); }
    void update() override { ++updates; }
    std::vector<AudioSource*> playingMainSounds() const override { return {}; }
    int updates = 0;

private:
    Log& calls_;
};

TEST_F(Sources, TheDeviceHearsOfEveryStartStopAndDestructionAndIsUpdatedEachFrame) {
    Log calls;
    auto backend = std::make_unique<RecordingBackend>(calls);
    // Taken before ownership moves to Audio, and good only until the backend is replaced at the
    // end of the test.
    RecordingBackend* b = backend.get();
    Audio::setBackend(std::move(backend));

    GameObject* go = s.world().createObject("Speaker");
    auto* a = go->addComponent<AudioSource>();
    a->clip = clip("hum", 1.f);
    a->play();
    a->playOneShot(clip("pop", 1.f), 0.25f);
    s.step(3);
    EXPECT_GE(b->updates, 3);
    s.world().destroy(go);
    s.step();
    // The source sends "stop" before "gone", although this backend's isPlaying() answers false.
    EXPECT_EQ(calls, (Log{"play hum", "oneshot pop 25", "stop", "gone"}));
    // Takes the backend out while calls, which it refers to, still exists.
    Audio::setBackend(nullptr);
}

TEST_F(Sources, ASceneFileSourcePlaysALibrarySoundForItsRenderedLength) {
    ASSERT_TRUE(s.loadText(R"({"scene": "Speakers", "objects": [
        {"name": "Chime", "components": [{"type": "AudioSource", "clip": "synth:door_chime",
                                          "playOnAwake": true, "volume": 0.5}]},
        {"name": "Hum", "components": [{"type": "AudioSource", "clip": "synth:machine_hum", "loop": true}]}]})"));
    auto* chime = s.get("Chime").getComponent<AudioSource>();
    auto* hum = s.get("Hum").getComponent<AudioSource>();
    ASSERT_TRUE(chime && hum && chime->clip);
    EXPECT_FLOAT_EQ(chime->volume, 0.5f);
    EXPECT_TRUE(hum->loop);
    EXPECT_FALSE(hum->isPlaying());
    // The hum has no playOnAwake, so loading the scene starts the chime alone.
    EXPECT_EQ(Audio::playedLog(), (Log{"synth:door_chime"}));

    // Read from the clip and not written as a number, so the checks just before and just after the
    // end hold when the library sound changes length. The bound of 0.5 keeps length - 0.1
    // positive.
    float length = chime->clip->length;
    EXPECT_GT(length, 0.5f);
    s.run(length - 0.1f);
    EXPECT_TRUE(chime->isPlaying());
    s.run(0.2f);
    EXPECT_FALSE(chime->isPlaying());
}

}  // namespace
}  // namespace pb::test
