/*
 * Plays the scene's sounds through two sources: one-shots overlap on effectSource, while
 * loopSource holds a single loop that each new one replaces. Callers reach it through the static
 * instance, which awake() sets, so they check it for null first. The two free functions at the end
 * look after separate loop sources that belong to other objects.
 */
#include "core/sound_manager.h"

#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(SoundManager, Component) {
    f.field("effectSource", &SoundManager::effectSource);
    f.field("loopSource", &SoundManager::loopSource);
    f.field("buttonClick", &SoundManager::buttonClick);
    f.field("refusedDrop", &SoundManager::refusedDrop);
    f.field("hitPSEffect", &SoundManager::hitPSEffect);
    f.field("arrayOfCheerUps", &SoundManager::arrayOfCheerUps);
    f.field("LetsPlay", &SoundManager::LetsPlay);
    f.field("LetsGetCreative", &SoundManager::LetsGetCreative);
    pb::operation(f, "PlayButtonClick", &SoundManager::PlayButtonClick);
}

PB_CLASS_STATE_RESET(SoundManager, { SoundManager::instance = nullptr; });

void SoundManager::awake() { instance = this; }

void SoundManager::PlayEffect(const AudioClipPtr& x) {
    // A missing clip is an ordinary case and stays quiet; only a missing source is logged.
    if (!x) return;
    if (!effectSource) {
        Log::warning("SoundManager: no effectSource, \"" + x->name + "\" is not heard");
        return;
    }
    effectSource->playOneShot(x, 1.0f);
}

// A null clip is not turned away here: it stops the current loop and leaves the source empty, as
// StopLoop does.
void SoundManager::PlayLoop(const AudioClipPtr& x) {
    if (!loopSource) {
        Log::warning("SoundManager: no loopSource, the loop is not heard");
        return;
    }
    loopSource->stop();
    loopSource->clip = x;
    if (x) loopSource->play();
}

void SoundManager::StopLoop() {
    if (!loopSource) return;
    loopSource->stop();
    loopSource->clip = nullptr;
}

void SoundManager::PlayButtonClick() { PlayEffect(buttonClick); }

void SoundManager::PlayRefusedDrop() { PlayEffect(refusedDrop); }

AudioSource* addPlacedLoopSource(GameObject& owner, float volume) {
    auto* source = owner.addComponent<AudioSource>();
    // Switched off so that the source does not start by itself; it has no clip yet either.
    source->playOnAwake = false;
    source->loop = true;
    source->volume = volume;
    return source;
}

void stopPlacedLoopSource(AudioSource* source) {
    if (!source) return;
    source->stop();
    source->clip = nullptr;
}

}  // namespace pb
