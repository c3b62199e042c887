#pragma once
// The scene's shared player of one-shot effects and of a single loop, and the
// holder of a few clips other parts of the game take from it.
#include <vector>

#include "platform/audio/audio.h"
#include "platform/scene/game_object.h"

namespace pb {

class SoundManager : public Component {
public:
    static inline Ref<SoundManager> instance;

    Ref<AudioSource> effectSource;  // one-shot effects; several overlap
    Ref<AudioSource> loopSource;    // the one looping sound
    AudioClipPtr buttonClick;
    // Heard when a drop is refused and the thing glides home.
    AudioClipPtr refusedDrop;
    AudioClipPtr hitPSEffect;
    std::vector<AudioClipPtr> arrayOfCheerUps;
    AudioClipPtr LetsPlay;
    AudioClipPtr LetsGetCreative;

    void awake() override;

    // Plays once, on top of whatever is already playing.
    void PlayEffect(const AudioClipPtr& x);
    // Replaces the current loop with this clip, from its start.
    void PlayLoop(const AudioClipPtr& x);
    void StopLoop();
    // The button click, for buttons bound in content ("PlayButtonClick").
    void PlayButtonClick();
    // The refused-drop sound, when the scene gives one.
    void PlayRefusedDrop();
};

// The looping placed-sound source that a thing or an area keeps of its own:
// added before its first frame, silent until a placement starts it.
AudioSource* addPlacedLoopSource(GameObject& owner, float volume);
// Stops such a source and takes its clip away (nothing when there is none).
void stopPlacedLoopSource(AudioSource* source);

}  // namespace pb
