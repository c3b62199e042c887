#pragma once
// The sound synthesizer: turns the descriptions of content/sounds.json into
// 16-bit mono samples at 44.1 kHz when a "synth:NAME" clip is loaded. The
// format is described in docs/sounds-format.md.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pb::Synth {

constexpr int kSampleRate = 44100;

struct Rendered {
    std::vector<int16_t> samples;  // mono
    bool loop = false;             // made to repeat without a seam
};

// Renders the sound `name` of a library (the text of a sounds.json). On a
// malformed library or description, or an unknown name, returns nothing and
// says why in `error`. A description rendered before (unchanged) is not
// rendered again.
std::optional<Rendered> render(std::string_view libraryJson, std::string_view name, std::string& error);

// The names the library declares, in file order (empty when it is malformed).
std::vector<std::string> names(std::string_view libraryJson);

}  // namespace pb::Synth
