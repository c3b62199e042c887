// Sound clips by name: "synth:NAME" from the library content/sounds.json
// and the files of content/sounds/ (one per room, so each room keeps its own
// sounds beside its scene), read when first asked for and rendered when a
// sound device wants them (or is coming, Audio::expectDevice), or
// "sounds/x.wav" / "sounds/x.ogg" files.
// A clip's length is known without a sound device: synthesized clips count
// their samples, files are measured from their headers.
#include <SDL.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/assets/content_files.h"
#include "platform/assets/disk_cache.h"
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
    std::vector<ContentDoc> libraries;                      // of libraryDir, sounds.json first
    std::map<std::string, size_t, std::less<>> declaredIn;  // sound name -> library
    std::string libraryError;                               // why a file could not be read
    std::string libraryDir;
    bool loaded = false;
};
SoundCache& cache() {
    static SoundCache c;
    return c;
}

// The library that declares `name`, read and parsed once; null and why in
// `error` when no file declares it. A name declared twice is an error logged
// once; the first file keeps it.
const ContentDoc* library(std::string_view name, std::string& error) {
    SoundCache& c = cache();
    // The library may be being read ahead on another thread: wait for it.
    static std::mutex reading;
    std::lock_guard hold(reading);
    if (c.libraryDir != contentDir() || !c.loaded) {
        c.libraries.clear();
        c.declaredIn.clear();
        c.libraryError.clear();
        c.libraryDir = contentDir();
        c.loaded = true;
        auto files = assets_detail::libraryFiles(c.libraryDir, "sounds", true);
        std::vector<assets_detail::ContentFileRead> read = assets_detail::readContentFiles(files);
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& label = files[i].second;
            auto& doc = read[i].doc;
            if (!doc) {
                if (c.libraryError.empty()) c.libraryError = read[i].error;
                continue;
            }
            c.libraries.push_back(std::move(*doc));
            for (auto& n : Synth::names(c.libraries.back()))
                if (!c.declaredIn.emplace(n, c.libraries.size() - 1).second)
                    Log::error("sound \"" + n + "\" declared twice (" + label + ")");
        }
    }
    if (auto it = c.declaredIn.find(name); it != c.declaredIn.end()) return &c.libraries[it->second];
    // Unknown everywhere: let the first library say so (or why it is missing).
    if (!c.libraryError.empty()) error = c.libraryError;
    if (!error.empty() || c.libraries.empty()) return nullptr;
    return &c.libraries.front();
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
        std::string_view sound = name.substr(kSynthPrefix.size());
        const ContentDoc* lib = library(sound, error);
        if (!lib) return error;
        auto pending = Synth::prepare(*lib, sound, error);
        if (!pending) return error;
        clip.length = static_cast<float>(static_cast<double>(pending->sampleCount()) / Synth::kSampleRate);
        data->loop = pending->loop();
        pending->cacheIn(DiskCache::folderFor("sounds"));
        data->synth = pending;
        audio_detail::offerToDevice(pending);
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
void readSoundLibrary() {
    std::string unused;
    library("", unused);
}

void clearSounds() {
    SoundCache& c = cache();
    c.clips.clear();
    c.libraries.clear();
    c.declaredIn.clear();
    c.libraryError.clear();
    c.libraryDir.clear();
    c.loaded = false;
}
}  // namespace detail

}  // namespace pb::Assets
