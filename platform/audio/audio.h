#pragma once
// Audio sources on scene objects. Clips come from the content (files or
// sounds synthesized at load time). With no sound device (headless, tests)
// the null backend still keeps track of what is playing and for how long.
#include "platform/render/assets.h"
#include "platform/scene/game_object.h"

namespace pb {

class AudioSource : public Component {
public:
    ~AudioSource() override;
    const char* typeName() const override { return "AudioSource"; }
    AudioClipPtr clip;
    bool loop = false;
    bool playOnAwake = false;
    float volume = 1;

    void play();
    void stop();
    void playOneShot(const AudioClipPtr& c, float volumeScale = 1);
    bool isPlaying() const;

    void onEnable() override;
    void onDisable() override;
    void* backendData = nullptr;
};

// The sound device behind the sources; SDL_mixer or none.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void play(AudioSource& s) = 0;
    virtual void stop(AudioSource& s) = 0;
    virtual void playOneShot(AudioSource& s, const AudioClip& c, float volume) = 0;
    virtual bool isPlaying(const AudioSource& s) const = 0;
    virtual void sourceGone(AudioSource& s) = 0;
    virtual void update() = 0;  // once a frame: volumes, finished sounds
};
namespace Audio {
AudioBackend& backend();
void setBackend(std::unique_ptr<AudioBackend> b);  // null: the silent one
// Every clip started since the last clear, for tests ("what did we hear").
const std::vector<std::string>& playedLog();
void clearPlayedLog();
void notePlayed(const std::string& clipName);
}  // namespace Audio

}  // namespace pb
