#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/audio/backends.h"
#include "platform/audio/clip_data.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(AudioSource, Component) {
    f.field("clip", &AudioSource::clip);
    f.field("loop", &AudioSource::loop);
    f.field("playOnAwake", &AudioSource::playOnAwake);
    f.field("volume", &AudioSource::volume);
}

AudioSource::~AudioSource() { Audio::backend().sourceGone(*this); }

void AudioSource::play() {
    if (!clip) return;
    if (!isActiveAndEnabled()) {
        Log::debug("audio: \"" + name() + "\" is disabled and cannot play \"" + clip->name + "\"");
        return;
    }
    Audio::notePlayed(clip->name);
    Audio::backend().play(*this);
}

void AudioSource::stop() { Audio::backend().stop(*this); }

void AudioSource::playOneShot(const AudioClipPtr& c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    Audio::notePlayed(c->name);
    Audio::backend().playOneShot(*this, c, volumeScale);
}

bool AudioSource::isPlaying() const { return Audio::backend().isPlaying(*this); }

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioStep::runFrame(World&) { Audio::backend().update(); }

namespace Audio {
namespace {
// Kept for the whole run on purpose (never destroyed at exit): sources
// destroyed by late static destructors still find a backend.
std::unique_ptr<AudioBackend>& slot() {
    static auto* b = new std::unique_ptr<AudioBackend>(audio_detail::makeNullBackend());
    return *b;
}
std::vector<std::string>& played() {
    static std::vector<std::string> p;
    return p;
}
constexpr size_t kMaxPlayed = 10000;
// A device is going to open (expectDevice) or is open.
bool g_deviceExpected = false;
// Synthesized sounds loaded while no device was open.
std::vector<std::weak_ptr<Synth::Pending>>& waitingForDevice() {
    static std::vector<std::weak_ptr<Synth::Pending>> w;
    return w;
}
}  // namespace

AudioBackend& backend() { return *slot(); }

void setBackend(std::unique_ptr<AudioBackend> b) {
    std::vector<AudioSource*> playing = slot()->playingMainSounds();
    // The old backend goes first: a device is closed before another opens.
    slot().reset();
    slot() = b ? std::move(b) : audio_detail::makeNullBackend();
    for (AudioSource* s : playing)
        if (s->clip && s->isActiveAndEnabled()) slot()->play(*s);
}

bool openDevice() {
    if (audio_detail::isMixerBackend(backend())) return true;
    // Music that started before the device opened (the first scene loads
    // before the window) is heard from the device's first moment when its
    // samples are in the cache: they are read now, before the device starts
    // playing. Music still to be synthesized is put first on the
    // synthesizer's thread and starts as soon as it is ready, so that the
    // first frame never waits for it.
    for (AudioSource* s : backend().playingMainSounds())
        if (auto* d = s->clip ? audio_detail::dataOf(*s->clip) : nullptr; d && d->synth) {
            if (d->synth->readyOrCached())
                d->synth->samples();
            else
                d->synth->renderSoon(/*first=*/true);
        }
    auto mixer = audio_detail::openMixerBackend();
    if (!mixer) return false;
    setBackend(std::move(mixer));
    // What plays now was queued first (by play()); then every other sound
    // loaded so far, so that it is ready before it is first heard.
    for (auto& w : waitingForDevice())
        if (auto p = w.lock()) p->renderSoon();
    waitingForDevice().clear();
    return true;
}

void expectDevice() { g_deviceExpected = true; }

void closeDevice() {
    g_deviceExpected = false;
    setBackend(nullptr);
}

const std::vector<std::string>& playedLog() { return played(); }
void clearPlayedLog() { played().clear(); }
void notePlayed(const std::string& clipName) {
    auto& p = played();
    if (p.size() >= kMaxPlayed) p.erase(p.begin(), p.begin() + kMaxPlayed / 2);
    p.push_back(clipName);
}

const std::vector<int16_t>* samplesOf(const AudioClip& c) {
    auto* d = audio_detail::dataOf(c);
    return d && d->synth ? &d->synth->samples() : nullptr;
}
bool isSeamlessLoop(const AudioClip& c) {
    auto* d = audio_detail::dataOf(c);
    return d && d->loop;
}
}  // namespace Audio

namespace audio_detail {
void offerToDevice(const std::shared_ptr<Synth::Pending>& sound) {
    if (Audio::g_deviceExpected || isMixerBackend(Audio::backend())) {
        sound->renderSoon();
        return;
    }
    auto& w = Audio::waitingForDevice();
    std::erase_if(w, [](auto& p) { return p.expired(); });
    if (std::none_of(w.begin(), w.end(), [&](auto& p) { return p.lock() == sound; })) w.push_back(sound);
}
}  // namespace audio_detail

PB_CLASS_STATE_RESET(AudioPlayedLog, { Audio::clearPlayedLog(); });

}  // namespace pb
