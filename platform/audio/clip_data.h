#pragma once
// What the audio module keeps behind an AudioClip (its `data`): the samples
// of a synthesized sound or the file of a recorded one, and the sound
// device's own copy once it has been played.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/assets.h"

namespace pb::audio_detail {

struct ClipData {
    std::vector<int16_t> samples;  // synthesized: mono, 44.1 kHz
    std::string filePath;          // recorded: the .wav or .ogg file
    bool loop = false;             // made to repeat without a seam
    // The mixer's decoded copy, valid for the device opening `deviceOpening`.
    std::shared_ptr<void> deviceChunk;
    int deviceOpening = 0;
};

// The data of a clip loaded by Assets::clip, or null for a clip made by hand.
inline ClipData* dataOf(const AudioClip& c) { return static_cast<ClipData*>(c.data.get()); }

}  // namespace pb::audio_detail
