#pragma once
// Audio sources on scene objects. Clips come from the content (files or
// sounds synthesized at load time). With no sound device (headless, tests)
// the null backend still keeps track of what is playing and for how long.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world_system.h"

namespace pb {

// Plays clips from a scene object. play() plays `clip` (from its start, as
// the source's one main sound); playOneShot() adds overlapping sounds on top.
// The source stops everything when it is disabled or destroyed.
class AudioSource : public Component {
public:
    ~AudioSource() override;
    const char* typeName() const override { return "AudioSource"; }
    AudioClipPtr clip;
    bool loop = false;         // read when play() starts the clip
    bool playOnAwake = false;  // play() whenever the source becomes enabled
    float volume = 1;          // 0..1, applied while playing (one-shots too)

    // Starts `clip` from the beginning, replacing the main sound. Does
    // nothing without a clip or while the source is disabled or inactive.
    void play();
    // Stops the main sound and every one-shot.
    void stop();
    // Plays `c` once on top of whatever the source is playing.
    void playOneShot(const AudioClipPtr& c, float volumeScale = 1);
    // The main sound (while `clip` is still the clip it started) or any
    // one-shot is still sounding.
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override;
};

// The sound device behind the sources; SDL_mixer or none.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(AudioSource& s) = 0;
    virtual void stop(AudioSource& s) = 0;
    virtual void playOneShot(AudioSource& s, const AudioClipPtr& c, float volume) = 0;
    virtual bool isPlaying(const AudioSource& s) const = 0;
    virtual void sourceGone(AudioSource& s) = 0;
    virtual void update() = 0;  // once a frame: volumes, finished sounds
    // The sources whose main sound is still playing here, so that a backend
    // that takes over (the device opening or closing) plays them on.
    virtual std::vector<AudioSource*> playingMainSounds() const = 0;
};

// The sound part of the frame: an engine system of the World
// (FramePhase::AfterLateUpdate) that lets the backend update volumes and
// finished sounds.
class AudioStep : public WorldSystem {
public:
    void runFrame(World& world) override;
};

namespace Audio {
AudioBackend& backend();
// Replaces the backend (null: the silent one). Main sounds still playing on
// the old one start again from their beginning on the new one, so music
// that started before the device opened is heard; one-shots are short and
// are not carried over.
void setBackend(std::unique_ptr<AudioBackend> b);
// Opens the sound device (once there is a window) and installs the mixer
// backend. Without a device it logs why and keeps the silent backend.
// Returns whether sound is on.
bool openDevice();
// A sound device is going to be opened once the first scene is loaded (the
// game with a window): synthesized sounds loaded from now on are rendered,
// or read from the sound cache, on the synthesizer's thread at once, as they
// would be when the device opens, so the music is ready by then. Without it
// (headless runs, tests) nothing is rendered until a device wants it.
void expectDevice();
// Back to the silent backend, closing the device.
void closeDevice();

// Every clip started since the last clear, for tests ("what did we hear").
const std::vector<std::string>& playedLog();
void clearPlayedLog();
void notePlayed(const std::string& clipName);

// The samples of a synthesized clip (mono, 44.1 kHz), for checking the sound
// library; null for recorded or hand-made clips.
const std::vector<int16_t>* samplesOf(const AudioClip& c);
// A synthesized clip was made to repeat without a seam.
bool isSeamlessLoop(const AudioClip& c);
}  // namespace Audio

}  // namespace pb
