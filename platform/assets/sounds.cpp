// Sound clips by name: "synth:NAME" from the library content/sounds.json,
// rendered when first asked for, or "sounds/x.wav" / "sounds/x.ogg" files.
// A clip's length is known without a sound device: synthesized clips count
// their samples, files are measured from their headers.
#include <SDL.h>

#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "platform/assets/assets.h"
#include "platform/audio/clip_data.h"
#include "platform/audio/synth.h"
#include "platform/core/content_file.h"
#include "platform/core/log.h"
#include "platform/io/services.h"

namespace pb::Assets {
namespace {

constexpr std::string_view kSynthPrefix = "synth:";
struct SoundCache {
    std::map<std::string, AudioClipPtr, std::less<>> clips;
    std::optional<ContentDoc> library;  // of libraryDir
    std::string libraryError;           // why there is none
    std::string libraryDir;
};
SoundCache& cache() {
    static SoundCache c;
    return c;
}

// The content folder's sound library, read and parsed once; null and why in
// `error` when it cannot be.
const ContentDoc* library(std::string& error) {
    SoundCache& c = cache();
    if (c.libraryDir != contentDir() || (!c.library && c.libraryError.empty())) {
        c.libraryDir = contentDir();
        c.libraryError.clear();
        std::string path = (std::filesystem::path(c.libraryDir) / Synth::kLibraryLabel).string();
        c.library = ContentDoc::read(path, Synth::kLibraryLabel, &c.libraryError);
    }
    error = c.libraryError;
    return c.library ? &*c.library : nullptr;
}

uint64_t le(const std::string& b, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

// The length of an Ogg Vorbis or Opus file: the granule position (the sample
// count) of the stream's last page over the rate of its first header.
std::optional<double> oggSeconds(const std::string& b) {
    if (b.size() < 28 || b.compare(0, 4, "OggS") != 0) return std::nullopt;
    size_t segments = static_cast<uint8_t>(b[26]);
    size_t packet = 27 + segments;
    if (b.size() < packet + 19) return std::nullopt;
    uint64_t serial = le(b, 14, 4);
    double rate = 0, preSkip = 0;
    if (b.compare(packet, 7, "\x01vorbis") == 0) {
        rate = static_cast<double>(le(b, packet + 12, 4));
    } else if (b.compare(packet, 8, "OpusHead") == 0) {
        rate = 48000;  // Opus positions always count 48 kHz samples
        preSkip = static_cast<double>(le(b, packet + 10, 2));
    }
    if (rate <= 0) return std::nullopt;
    for (size_t at = b.size() >= 27 ? b.size() - 27 : 0;; --at) {
        if (b.compare(at, 4, "OggS") == 0 && le(b, at + 14, 4) == serial) {
            uint64_t granule = le(b, at + 6, 8);
            if (granule != ~uint64_t{0})
                return std::max(0.0, (static_cast<double>(granule) - preSkip) / rate);
        }
        if (at == 0) return std::nullopt;
    }
}

std::optional<double> wavSeconds(const std::string& path) {
    SDL_AudioSpec wavFormat;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromFile(path.c_str(), "rb"), 1, &wavFormat, &buf, &len)) return std::nullopt;
    SDL_FreeWAV(buf);
    double frameBytes = SDL_AUDIO_BITSIZE(wavFormat.format) / 8.0 * wavFormat.channels;
    if (frameBytes <= 0 || wavFormat.freq <= 0) return std::nullopt;
    return len / frameBytes / wavFormat.freq;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Fills in a clip, or says why it cannot.
std::optional<std::string> load(AudioClip& clip, std::string_view name) {
    auto data = std::make_shared<audio_detail::ClipData>();
    if (name.starts_with(kSynthPrefix)) {
        std::string error;
        const ContentDoc* lib = library(error);
        if (!lib) return error;
        auto r = Synth::render(*lib, name.substr(kSynthPrefix.size()), error);
        if (!r) return error;
        clip.length = static_cast<float>(static_cast<double>(r->samples.size()) / Synth::kSampleRate);
        data->samples = std::move(r->samples);
        data->loop = r->loop;
    } else if (endsWith(name, ".wav") || endsWith(name, ".ogg")) {
        std::string path = (std::filesystem::path(contentDir()) / name).string();
        auto bytes = Files::readText(path);
        if (!bytes) return "no file " + path;
        auto seconds = endsWith(name, ".wav") ? wavSeconds(path) : oggSeconds(*bytes);
        if (!seconds) return "cannot read the sound file " + path;
        clip.length = static_cast<float>(*seconds);
        data->filePath = path;
    } else {
        return "not a sound name (\"synth:NAME\", or a .wav or .ogg file)";
    }
    clip.data = std::move(data);
    return std::nullopt;
}

}  // namespace

AudioClipPtr clip(std::string_view name) {
    if (name.empty()) return nullptr;
    SoundCache& c = cache();
    if (auto it = c.clips.find(name); it != c.clips.end()) return it->second;
    auto made = std::make_shared<AudioClip>();
    made->name = std::string(name);
    if (auto error = load(*made, name)) {
        Log::error("sound \"" + made->name + "\": " + *error);
        made->missing = true;
        made->length = 0;
    }
    c.clips.emplace(made->name, made);
    return made;
}

namespace detail {
void clearSounds() {
    SoundCache& c = cache();
    c.clips.clear();
    c.library.reset();
    c.libraryError.clear();
    c.libraryDir.clear();
}
}  // namespace detail

}  // namespace pb::Assets
