#pragma once
// The two sound backends. The silent one is the default; the mixer one is
// installed by Audio::openDevice().
#include <memory>

#include "platform/audio/audio.h"

namespace pb::audio_detail {

// Keeps track of what plays and until when, by clip length in game time.
std::unique_ptr<AudioBackend> makeNullBackend();
// SDL_mixer on the system's sound device; null (with a log line saying why)
// when the device cannot be opened.
std::unique_ptr<AudioBackend> openMixerBackend();
bool isMixerBackend(const AudioBackend& b);

}  // namespace pb::audio_detail
