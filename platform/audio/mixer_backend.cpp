#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/backends.h"
#include "platform/audio/clip_data.h"
#include "platform/audio/synth.h"
#include "platform/core/log.h"

namespace pb::audio_detail {
namespace {

constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256;
constexpr int kChunkFrames = 1024;  // about 23 ms of latency at 44.1 kHz

// Each opening of the device gets a number, so that a clip decoded for an
// earlier opening (perhaps in another sample format) is decoded again.
int g_openings = 0;

// A RIFF/WAVE image of mono 16-bit samples, so that SDL_mixer converts them
// to whatever format the device ended up with.
std::vector<uint8_t> wavImage(const std::vector<int16_t>& samples) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(44 + dataBytes);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint16_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    std::memcpy(&out[0], "RIFF", 4);
    put32(4, 36 + dataBytes);
    std::memcpy(&out[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);  // PCM
    put16(22, 1);  // mono
    put32(24, Synth::kSampleRate);
    put32(28, Synth::kSampleRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(&out[36], "data", 4);
    put32(40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i) put16(44 + 2 * i, static_cast<uint16_t>(samples[i]));
    return out;
}

void freeChunk(void* p) { Mix_FreeChunk(static_cast<Mix_Chunk*>(p)); }

Mix_Chunk* chunkOfWav(const std::vector<int16_t>& samples) {
    auto wav = wavImage(samples);
    return Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
}

// A chunk of mono synthesized samples for the device. When the device runs
// at the synthesizer's rate in 16-bit stereo (as the game opens it, unless
// the system refuses), each sample is written to both channels and played
// from there: one pass, where a WAVE image for SDL_mixer to convert takes
// three copies of the whole sound (the menu music is a few megabytes). The
// device in another format gets SDL_mixer's conversion.
std::shared_ptr<void> synthChunk(const std::vector<int16_t>& samples) {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    const bool deviceFormat = Mix_QuerySpec(&freq, &format, &channels) != 0 && freq == Synth::kSampleRate &&
                              format == AUDIO_S16SYS && channels == 2;
    if (!deviceFormat || samples.empty()) {
        Mix_Chunk* c = chunkOfWav(samples);
        return c ? std::shared_ptr<void>(c, freeChunk) : nullptr;
    }
    std::shared_ptr<int16_t[]> frames(new int16_t[samples.size() * 2]);
    for (size_t i = 0; i < samples.size(); ++i) frames[2 * i] = frames[2 * i + 1] = samples[i];
    Mix_Chunk* c = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(frames.get()),
                                     static_cast<Uint32>(samples.size() * 2 * sizeof(int16_t)));
    if (!c) return nullptr;
    // The chunk does not own its frames: they go with it.
    return std::shared_ptr<void>(c, [frames](void* p) { freeChunk(p); });
}

class MixerBackend final : public AudioBackend {
public:
    explicit MixerBackend(bool ownsAudioSubsystem)
        : ownsSubsystem_(ownsAudioSubsystem), opening_(++g_openings) {
        channels_.resize(static_cast<size_t>(Mix_AllocateChannels(kFirstChannels)));
    }
    ~MixerBackend() override {
        Mix_HaltChannel(-1);
        channels_.clear();
        Mix_CloseAudio();
        Mix_Quit();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void play(AudioSource& s) override {
        release(s, /*mainOnly=*/true);
        start(s, s.clip, true, 1);
    }
    void stop(AudioSource& s) override { release(s, false); }
    void playOneShot(AudioSource& s, const AudioClipPtr& c, float volume) override {
        start(s, c, false, volume);
    }
    bool isPlaying(const AudioSource& s) const override {
        for (const Waiting& w : waiting_)
            if (w.owner == &s && (!w.main || w.clip == s.clip)) return true;
        for (size_t ch = 0; ch < channels_.size(); ++ch) {
            const Voice& v = channels_[ch];
            if (v.owner != &s || !Mix_Playing(static_cast<int>(ch))) continue;
            if (!v.main || v.clip == s.clip.get()) return true;
        }
        return false;
    }
    void sourceGone(AudioSource& s) override { release(s, false); }
    std::vector<AudioSource*> playingMainSounds() const override {
        std::vector<AudioSource*> out;
        for (const Waiting& w : waiting_)
            if (w.main && w.clip == w.owner->clip) out.push_back(w.owner);
        for (size_t ch = 0; ch < channels_.size(); ++ch) {
            const Voice& v = channels_[ch];
            if (v.main && v.owner && v.clip == v.owner->clip.get() && Mix_Playing(static_cast<int>(ch)))
                out.push_back(v.owner);
        }
        return out;
    }
    void update() override {
        startWhatIsReady();
        for (size_t ch = 0; ch < channels_.size(); ++ch) {
            Voice& v = channels_[ch];
            if (!v.owner) continue;
            int c = static_cast<int>(ch);
            // A main sound whose clip was swapped on the source stops, as if
            // the source had been given a new tape.
            if (!Mix_Playing(c) || (v.main && v.clip != v.owner->clip.get())) {
                Mix_HaltChannel(c);
                v = Voice{};
                continue;
            }
            Mix_Volume(c, mixerVolume(v.owner->volume * v.scale));
        }
    }

private:
    struct Voice {
        AudioSource* owner = nullptr;
        bool main = false;
        float scale = 1;
        const AudioClip* clip = nullptr;
        std::shared_ptr<void> chunk;  // kept while it plays
    };

    // A sound asked to play before its samples were rendered: it starts on
    // the first frame they are there.
    struct Waiting {
        AudioSource* owner = nullptr;
        bool main = false;
        float scale = 1;
        AudioClipPtr clip;
    };

    static int mixerVolume(float v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * MIX_MAX_VOLUME));
    }

    std::shared_ptr<void> chunkFor(const AudioClip& c) {
        ClipData* d = dataOf(c);
        if (!d) return nullptr;  // a clip made by hand has nothing to play
        if (d->deviceOpening == opening_) return d->deviceChunk;
        std::shared_ptr<void> chunk;
        if (d->synth) {
            chunk = synthChunk(d->synth->samples());
        } else if (!d->filePath.empty()) {
            if (Mix_Chunk* decoded = Mix_LoadWAV(d->filePath.c_str()))
                chunk.reset(decoded, freeChunk);
        }
        if (!chunk && (d->synth || !d->filePath.empty()))
            Log::error("audio: cannot decode \"" + c.name + "\": " + Mix_GetError());
        d->deviceOpening = opening_;  // also for a failure: it is reported once
        d->deviceChunk = std::move(chunk);
        return d->deviceChunk;
    }

    int freeChannel() {
        for (size_t ch = 0; ch < channels_.size(); ++ch)
            if (!channels_[ch].owner && !Mix_Playing(static_cast<int>(ch))) return static_cast<int>(ch);
        if (channels_.size() < kMostChannels) {
            size_t first = channels_.size();
            channels_.resize(static_cast<size_t>(Mix_AllocateChannels(static_cast<int>(first * 2))));
            if (channels_.size() > first) return static_cast<int>(first);
        }
        // Every channel busy: cut the first one-shot, never a main sound.
        for (size_t ch = 0; ch < channels_.size(); ++ch)
            if (!channels_[ch].main) {
                Mix_HaltChannel(static_cast<int>(ch));
                channels_[ch] = Voice{};
                return static_cast<int>(ch);
            }
        return -1;
    }

    // Short sounds not rendered yet are rendered here and now (a fraction of
    // a millisecond); longer ones on the synthesizer's thread, and they wait.
    static constexpr size_t kRenderOnPlaySamples = Synth::kSampleRate;

    void start(AudioSource& s, const AudioClipPtr& c, bool main, float scale) {
        if (!c) return;
        ClipData* d = dataOf(*c);
        if (d && d->synth && !d->synth->ready() && d->deviceOpening != opening_ &&
            d->synth->sampleCount() > kRenderOnPlaySamples) {
            d->synth->renderSoon(/*first=*/true);  // wanted now: before sounds merely loaded
            waiting_.push_back(Waiting{&s, main, scale, c});
            return;
        }
        startNow(s, *c, main, scale);
    }

    void startNow(AudioSource& s, const AudioClip& c, bool main, float scale) {
        auto chunk = chunkFor(c);
        if (!chunk) return;
        int ch = freeChannel();
        if (ch < 0) {
            Log::warning("audio: no free channel for \"" + c.name + "\"");
            return;
        }
        Mix_Volume(ch, mixerVolume(s.volume * scale));
        if (Mix_PlayChannel(ch, static_cast<Mix_Chunk*>(chunk.get()), main && s.loop ? -1 : 0) < 0) {
            Log::warning("audio: cannot play \"" + c.name + "\": " + Mix_GetError());
            return;
        }
        channels_[static_cast<size_t>(ch)] = Voice{&s, main, scale, &c, std::move(chunk)};
    }

    void startWhatIsReady() {
        for (size_t i = 0; i < waiting_.size();) {
            Waiting& w = waiting_[i];
            ClipData* d = dataOf(*w.clip);
            if (w.main && w.clip != w.owner->clip) {
                waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));  // swapped before it began
            } else if (d->synth->ready()) {
                Waiting started = std::move(w);
                waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
                startNow(*started.owner, *started.clip, started.main, started.scale);
            } else {
                ++i;
            }
        }
    }

    void release(const AudioSource& s, bool mainOnly) {
        std::erase_if(waiting_, [&](const Waiting& w) { return w.owner == &s && (!mainOnly || w.main); });
        for (size_t ch = 0; ch < channels_.size(); ++ch) {
            Voice& v = channels_[ch];
            if (v.owner != &s || (mainOnly && !v.main)) continue;
            Mix_HaltChannel(static_cast<int>(ch));
            v = Voice{};
        }
    }

    bool ownsSubsystem_;
    int opening_;
    std::vector<Voice> channels_;
    std::vector<Waiting> waiting_;
};

}  // namespace

std::unique_ptr<AudioBackend> openMixerBackend() {
    bool ownsSubsystem = false;
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            Log::warning(std::string("audio: no sound system (") + SDL_GetError() + "), playing silently");
            return nullptr;
        }
        ownsSubsystem = true;
    }
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0)
        Log::warning(std::string("audio: no Ogg Vorbis decoder (") + Mix_GetError() + ")");
    if (Mix_OpenAudio(Synth::kSampleRate, AUDIO_S16SYS, 2, kChunkFrames) != 0) {
        Log::warning(std::string("audio: cannot open the sound device (") + Mix_GetError() +
                     "), playing silently");
        Mix_Quit();
        if (ownsSubsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    const char* driver = SDL_GetCurrentAudioDriver();
    Log::info("audio: sound device open at " + std::to_string(freq) + " Hz, " + std::to_string(channels) +
              " channels (" + (driver ? driver : "?") + ")");
    return std::make_unique<MixerBackend>(ownsSubsystem);
}

bool isMixerBackend(const AudioBackend& b) { return dynamic_cast<const MixerBackend*>(&b) != nullptr; }

}  // namespace pb::audio_detail
