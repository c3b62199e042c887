#pragma once
// What the audio module keeps behind an AudioClip (its `data`): a
// synthesized sound (rendered when a device or a test first wants it) or the
// file of a recorded one, and the sound device's own copy once it has been
// played.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/audio/synth.h"

namespace pb::audio_detail {

struct ClipData {
    std::shared_ptr<Synth::Pending> synth;  // synthesized: mono, 44.1 kHz
    std::string filePath;                   // recorded: the .wav or .ogg file
    bool loop = false;                      // made to repeat without a seam
    // The mixer's decoded copy, valid for the device opening `deviceOpening`.
    std::shared_ptr<void> deviceChunk;
    int deviceOpening = 0;
};

// The data of a clip loaded by Assets::clip, or null for a clip made by hand.
inline ClipData* dataOf(const AudioClip& c) { return static_cast<ClipData*>(c.data.get()); }

// A synthesized clip has just been loaded: while a sound device is open it is
// rendered on the synthesizer's thread at once, so that it is ready when it
// first plays; otherwise it waits for a device to open (and headless runs
// never render it unless a test asks for its samples).
void offerToDevice(const std::shared_ptr<Synth::Pending>& sound);

}  // namespace pb::audio_detail
