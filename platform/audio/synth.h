#pragma once
// The sound synthesizer: turns the descriptions of content/sounds.json into
// 16-bit mono samples at 44.1 kHz when a "synth:NAME" clip is loaded. The
// format is described in docs/sounds-format.md.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/content_file.h"

namespace pb::Synth {

constexpr int kSampleRate = 44100;

struct Rendered {
    std::vector<int16_t> samples;  // mono
    bool loop = false;             // made to repeat without a seam
};

// How messages name the library file.
inline constexpr const char* kLibraryLabel = "sounds.json";

// Renders the sound `name` of a library (a parsed sounds.json). On a
// malformed description or an unknown name, returns nothing and says why in
// `error`, naming the file, line and column. A description rendered before
// (unchanged) is not rendered again.
std::optional<Rendered> render(const ContentDoc& library, std::string_view name, std::string& error);
// The same from the library's text (tests and tools).
std::optional<Rendered> render(std::string_view libraryJson, std::string_view name, std::string& error);

// The names the library declares, in file order (empty when it is malformed).
std::vector<std::string> names(const ContentDoc& library);

}  // namespace pb::Synth
