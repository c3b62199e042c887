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
    void playOneShot(AudioSource& s, const AudioClip& c, float) override {
        voices_[&s].oneShotEnds.push_back(Time::time() + c.length);
    }
    bool isPlaying(const AudioSource& s) const override {
        auto it = voices_.find(&s);
        if (it == voices_.end()) return false;
        const Voices& v = it->second;
        double now = Time::time();
        if (v.clip && v.clip == s.clip && (v.loop || now < v.start + v.clip->length)) return true;
        for (double end : v.oneShotEnds)
            if (now < end) return true;
        return false;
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
    std::unordered_map<const AudioSource*, Voices> voices_;
};

}  // namespace

std::unique_ptr<AudioBackend> makeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace pb::audio_detail
