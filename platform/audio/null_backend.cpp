#include <unordered_map>
#include <vector>

#include "platform/audio/backends.h"
#include "platform/core/time.h"

namespace pb::audio_detail {
namespace {

// Without a sound device a sound "plays" from when it started for as long as
// its clip lasts (forever when looping), in game time.
class NullBackend final : public AudioBackend {
public:
    void play(AudioSource& s) override {
        auto& v = voices_[&s];
        v.clip = s.clip;
        v.loop = s.loop;
        v.start = Time::time();
    }
    void stop(AudioSource& s) override { voices_.erase(&s); }
    void playOneShot(AudioSource& s, const AudioClipPtr& c, float) override {
        voices_[&s].oneShotEnds.push_back(Time::time() + c->length);
    }
    bool isPlaying(const AudioSource& s) const override {
        auto it = voices_.find(const_cast<AudioSource*>(&s));
        if (it == voices_.end()) return false;
        if (mainPlaying(s, it->second)) return true;
        double now = Time::time();
        for (double end : it->second.oneShotEnds)
            if (now < end) return true;
        return false;
    }
    std::vector<AudioSource*> playingMainSounds() const override {
        std::vector<AudioSource*> out;
        for (auto& [s, v] : voices_)
            if (mainPlaying(*s, v)) out.push_back(s);
        return out;
    }
    void sourceGone(AudioSource& s) override { voices_.erase(&s); }
    void update() override {
        double now = Time::time();
        for (auto it = voices_.begin(); it != voices_.end();) {
            Voices& v = it->second;
            std::erase_if(v.oneShotEnds, [&](double end) { return now >= end; });
            bool swapped = v.clip && v.clip != it->first->clip;  // a new clip on the source ends the old one
            if (swapped || (v.clip && !v.loop && now >= v.start + v.clip->length)) v.clip.reset();
            it = !v.clip && v.oneShotEnds.empty() ? voices_.erase(it) : std::next(it);
        }
    }

private:
    struct Voices {
        AudioClipPtr clip;  // the main sound
        bool loop = false;
        double start = 0;
        std::vector<double> oneShotEnds;
    };
    // The main sound is the clip the source still holds, and it has not run out.
    static bool mainPlaying(const AudioSource& s, const Voices& v) {
        return v.clip && v.clip == s.clip && (v.loop || Time::time() < v.start + v.clip->length);
    }
    std::unordered_map<AudioSource*, Voices> voices_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace pb::audio_detail
