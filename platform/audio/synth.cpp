/*
 * Turns a JSON description of a sound into 16-bit samples. A description is read and range-checked
 * into a Sound, planSound lays its layers out as events with start samples and fixes the length,
 * and a Pending keeps that plan until someone needs the samples. Rendering adds the layers into
 * one float buffer, applies the volume, bends loud peaks and converts. It runs either on the
 * thread that calls samples() or on the single background thread fed by renderSoon(); the state in
 * Pending, guarded by its mutex, lets one of them do the work while others wait. Finished samples
 * can also come from a disk cache.
 */
#include "platform/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <numbers>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/assets/disk_cache.h"

namespace pb::Synth {
namespace {

using json = ContentDoc::Json;
// A double, so that dividing an integer sample number by it gives fractions of a second.
constexpr double kSr = kSampleRate;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kNyquist = kSr / 2;
// Shortest attack and release: anything faster is heard as a click.
constexpr double kMinAttack = 0.002;
constexpr double kMinRelease = 0.005;
// Set when the program ends: a sound being rendered on the synthesizer's
// thread is given up (checked every few thousand samples), so quitting never
// waits for music nobody will hear.
std::atomic<bool> g_quitting{false};
// True at most when n is 0, 4096, 8192 and so on, which keeps the atomic read out of the way of
// the inner loops. Relaxed order is enough because no other data is handed over through the flag.
bool quitting(int64_t n) { return (n & 4095) == 0 && g_quitting.load(std::memory_order_relaxed); }
// Above this the mix is bent down softly instead of clipping.
constexpr float kSoftClipStart = 0.9f;

// What is wrong with a description, and the value at fault (null: the
// sound as a whole).
struct SynthError : std::runtime_error {
    // Keeps the address of the faulty value, not a copy, so the error has to be caught while the
    // document it came from still exists, as prepare does.
    SynthError(const json& at, const std::string& what) : std::runtime_error(what), node(&at) {}
    explicit SynthError(const std::string& what) : std::runtime_error(what) {}
    const json* node = nullptr;
};

// Sine, Triangle and SoftSquare are read through waveAt and shaped by the partials. Noise and
// Pluck are produced in the renderers themselves and use neither partials nor vibrato.
enum class Wave { Sine, Triangle, SoftSquare, Noise, Pluck };

// Attack, decay and release are in seconds, sustain is a level from 0 to 1.
struct Envelope {
    double attack = 0.005, decay = 0.1, sustain = 0.7, release = 0.1;
};

// Rate is in cycles per second. A depth of 0 means no modulation, whatever the rate.
struct Modulation {
    double rate = 0, depth = 0;
};

struct Note {
    double beat = 0;   // where it starts, in beats from the layer start
    double beats = 1;  // how long it lasts
    double velocity = 1;
    std::vector<double> freqs;  // several for a chord, none for a rest
};

// A count of 0 means the layer is not scattered.
struct Scatter {
    int count = 0;
    double within = 0;  // seconds; 0: the whole sound
    double spread = 0;  // semitones either way
    uint32_t seed = 1;
};

// One layer as described, after defaults and range checks. For glideTo, the filters and the
// scatter count, 0 stands for "not used".
struct Layer {
    Wave wave = Wave::Sine;
    // Bend is in semitones: the tone starts that far from its pitch and slides to it.
    double freq = 440, glideTo = 0, glideTime = 0, bend = 0;
    // Duration is how long the key is held in a layer without notes. Gate is the share of each
    // note's length that the key is held, and matters only for note sequences.
    double start = 0, duration = 0.2, gate = 0.9;
    Envelope env;
    Modulation vibrato, tremolo;  // vibrato depth in semitones, tremolo depth 0..1
    double lowpass = 0, lowpassTo = 0, highpass = 0;
    double volume = 1, damping = 0.996;
    std::vector<std::pair<double, double>> partials{{1, 1}};
    bool hasNotes = false;
    std::vector<Note> notes;
    double beats = 0;  // total length of the note sequence
    Scatter scatter;
    bool drone = false;
    uint32_t seed = 1;
};

struct Sound {
    double volume = 1, length = 0, bpm = 120;
    bool loop = false;
    std::vector<Layer> layers;
};

// One voice to render: a tone (or a chord member) of a layer.
struct Event {
    int64_t start = 0;  // sample
    double gate = 0;    // seconds the key is held
    double freq = 440;  // at the start
    double freqTo = 0;  // glide target, 0: none
    double glide = 0;   // seconds
    double amp = 1;
    uint32_t seed = 1;
};

// ---- reading the description -------------------------------------------------

void checkKeys(const json& j, std::initializer_list<const char*> allowed, const std::string& where) {
    // Unknown keys are errors, so a misspelt setting is reported instead of quietly leaving its
    // default in force.
    std::set<std::string> ok(allowed.begin(), allowed.end());
    ok.insert("about");  // free text for whoever edits the library
    for (auto& [k, v] : j.items())
        if (!ok.count(k)) throw SynthError(v, where + ": unknown key \"" + k + "\"");
}

// The fallback is returned without a range check. This lets 0 mean "off" for settings whose given
// values must be larger: a missing "lowpass" yields 0, while an explicit 0 is refused because the
// range starts at 20.
double num(const json& j, const char* key, double fallback, double lo, double hi, const std::string& where) {
    if (!j.contains(key)) return fallback;
    if (!j[key].is_number()) throw SynthError(j[key], where + ": \"" + key + "\" must be a number");
    double v = j[key].get<double>();
    // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
    // too.
    if (!(v >= lo && v <= hi))
        throw SynthError(j[key], where + ": \"" + key + "\" = " + std::to_string(v) + " is outside " +
                                     std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

Wave readWave(const json& j, const std::string& where) {
    if (!j.contains("wave")) return Wave::Sine;
    std::string w = j["wave"].is_string() ? j["wave"].get<std::string>() : "";
    if (w == "sine") return Wave::Sine;
    if (w == "triangle") return Wave::Triangle;
    if (w == "softsquare") return Wave::SoftSquare;
    if (w == "noise") return Wave::Noise;
    if (w == "pluck") return Wave::Pluck;
    throw SynthError(j["wave"],
                     where + ": unknown wave \"" + w + "\" (sine, triangle, softsquare, noise, pluck)");
}

// "C4", "F#5", "Bb3": equal temperament with A4 at 440 Hz.
double noteFrequency(const std::string& n, const json& at, const std::string& where) {
    // Semitones above the C of the same octave, indexed by letter starting from A. Octave numbers
    // change at C, so A and B sit at the top with 9 and 11.
    static const int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (n.size() < 2 || n[0] < 'A' || n[0] > 'G') throw SynthError(at, where + ": bad note \"" + n + "\"");
    int semi = kSemis[n[0] - 'A'];
    size_t i = 1;
    if (n[i] == '#')
        ++semi, ++i;
    else if (n[i] == 'b')
        --semi, ++i;
    // Exactly one octave digit must be left. The length is tested first, so for "C#" the character
    // after the end is not examined.
    if (i + 1 != n.size() || n[i] < '0' || n[i] > '8')
        throw SynthError(at, where + ": bad note \"" + n + "\"");
    // C4 gives 12 * 5 + 0 = 60, nine semitones below A4 (69), so about 261.6 Hz. Bb3 gives 12 * 4
    // + 10 = 58.
    int midi = 12 * (n[i] - '0' + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Gives at least one piece and keeps empty ones, so "C4+" becomes "C4" and an empty name, which
// noteFrequency then refuses.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        out.push_back(s.substr(from, at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// A sequence: "C5:1 E5:0.5 - G4+B4+D5:2 x:1:0.6 | ..." (note or chord or rest
// or x for the layer's own frequency, then beats, then velocity).
void readNotes(Layer& L, const json& notes, const std::string& where) {
    // The caller has already checked that the value is a string.
    const std::string& text = notes.get_ref<const std::string&>();
    double beat = 0;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find_first_of(" \t\n", from);
        if (end == std::string::npos) end = text.size();
        std::string tok = text.substr(from, end - from);
        from = end + 1;
        // Runs of blanks give empty tokens, and a bar line is only there for the reader; neither
        // takes up time.
        if (tok.empty() || tok == "|") continue;
        auto parts = split(tok, ':');
        if (parts.size() > 3) throw SynthError(notes, where + ": bad note \"" + tok + "\"");
        Note n;
        n.beat = beat;
        try {
            // Parts left out keep the defaults of one beat and full velocity. What stod cannot
            // read makes it throw, and the catch turns that into an error that points at the
            // notes.
            if (parts.size() > 1) n.beats = std::stod(parts[1]);
            if (parts.size() > 2) n.velocity = std::stod(parts[2]);
        } catch (const std::exception&) {
            throw SynthError(notes, where + ": bad note \"" + tok + "\"");
        }
        // Negated tests again, because stod accepts the text "nan".
        if (!(n.beats > 0) || !(n.velocity >= 0 && n.velocity <= 1))
            throw SynthError(notes, where + ": bad note \"" + tok + "\"");
        // A rest is stored as a note without frequencies: nothing sounds, but its beats still move
        // the following notes along.
        if (parts[0] != "-" && parts[0] != "r") {
            // "x" takes the layer's own frequency, so L.freq must have been read before the notes.
            // It may also be one member of a chord.
            for (auto& p : split(parts[0], '+'))
                n.freqs.push_back(p == "x" ? L.freq : noteFrequency(p, notes, where));
        }
        // For "C5:1 E5:0.5 - G4" the starts are 0, 1, 1.5 and 2.5, and the whole sequence is 3.5
        // beats long.
        beat += n.beats;
        L.notes.push_back(std::move(n));
    }
    L.beats = beat;
    if (L.notes.empty()) throw SynthError(notes, where + ": \"notes\" is empty");
}

// A missing key gives depth 0, which the renderers take as no modulation.
Modulation readModulation(const json& j, const char* key, double maxDepth, const std::string& where) {
    Modulation m;
    if (!j.contains(key)) return m;
    const json& v = j[key];
    std::string w = where + "." + key;
    if (!v.is_object()) throw SynthError(v, w + " must be an object");
    checkKeys(v, {"rate", "depth"}, w);
    m.rate = num(v, "rate", 5, 0, 500, w);
    m.depth = num(v, "depth", 0, 0, maxDepth, w);
    return m;
}

// Reads one layer and refuses combinations the renderers cannot honour. The order matters in
// places: the frequency comes before the notes that may refer to it, and the cross-checks come
// last, when all settings are known.
Layer readLayer(const json& j, const std::string& where, uint32_t index) {
    if (!j.is_object()) throw SynthError(j, where + " must be an object");
    checkKeys(j,
              {"wave",     "freq",    "glideTo", "glideTime", "bend",      "start",    "duration", "gate",
               "envelope", "vibrato", "tremolo", "lowpass",   "lowpassTo", "highpass", "volume",   "damping",
               "partials", "notes",   "repeat",  "scatter",   "drone",     "seed"},
              where);
    Layer L;
    L.wave = readWave(j, where);
    L.freq = num(j, "freq", 440, 20, kNyquist, where);
    L.glideTo = num(j, "glideTo", 0, 20, kNyquist, where);
    L.glideTime = num(j, "glideTime", 0, 0, 60, where);
    L.bend = num(j, "bend", 0, -48, 48, where);
    L.start = num(j, "start", 0, 0, 600, where);
    L.duration = num(j, "duration", 0.2, 0, 600, where);
    L.gate = num(j, "gate", 0.9, 0.05, 1, where);
    // The upper limit is the same one Biquad::setCutoff clamps to, so an accepted cutoff is used
    // as given.
    L.lowpass = num(j, "lowpass", 0, 20, kNyquist * 0.95, where);
    L.lowpassTo = num(j, "lowpassTo", 0, 20, kNyquist * 0.95, where);
    L.highpass = num(j, "highpass", 0, 20, kNyquist * 0.95, where);
    L.volume = num(j, "volume", 1, 0, 4, where);
    L.damping = num(j, "damping", 0.996, 0.8, 1, where);
    // The default depends on the layer's index, so layers without a seed get different noise. The
    // limit of 4e9 fits into 32 bits, and the multiplication wraps on purpose to spread
    // neighbouring seeds apart.
    L.seed = static_cast<uint32_t>(num(j, "seed", index + 1, 0, 4e9, where)) * 2654435761u + 1;
    if (j.contains("envelope")) {
        const json& e = j["envelope"];
        std::string w = where + ".envelope";
        if (!e.is_object()) throw SynthError(e, w + " must be an object");
        checkKeys(e, {"attack", "decay", "sustain", "release"}, w);
        L.env.attack = num(e, "attack", L.env.attack, 0, 60, w);
        L.env.decay = num(e, "decay", L.env.decay, 0, 60, w);
        L.env.sustain = num(e, "sustain", L.env.sustain, 0, 1, w);
        L.env.release = num(e, "release", L.env.release, 0, 60, w);
    }
    // Times that are too short are raised, not refused. The floor on the release also keeps
    // envelopeAt from dividing by zero.
    L.env.attack = std::max(L.env.attack, kMinAttack);
    L.env.release = std::max(L.env.release, kMinRelease);
    L.vibrato = readModulation(j, "vibrato", 12, where);
    L.tremolo = readModulation(j, "tremolo", 1, where);
    if (j.contains("partials")) {
        const json& p = j["partials"];
        if (!p.is_array() || p.empty())
            throw SynthError(p, where + ".partials must be a list of [ratio, level]");
        // A given list replaces the default single partial, so the fundamental is heard only if
        // the list contains ratio 1.
        L.partials.clear();
        for (auto& e : p) {
            // Ratios must be positive; levels may have any size or sign, and a negative one turns
            // the partial upside down.
            if (!e.is_array() || e.size() != 2 || !e[0].is_number() || !e[1].is_number() ||
                e[0].get<double>() <= 0)
                throw SynthError(e, where + ".partials must be a list of [ratio, level]");
            L.partials.emplace_back(e[0].get<double>(), e[1].get<double>());
        }
    }
    if (j.contains("notes")) {
        if (!j["notes"].is_string()) throw SynthError(j["notes"], where + ".notes must be a string");
        L.hasNotes = true;
        readNotes(L, j["notes"], where);
        int repeat = static_cast<int>(num(j, "repeat", 1, 1, 1000, where));
        // Counted before the loop, since the list grows while the copies are added.
        size_t once = L.notes.size();
        for (int r = 1; r < repeat; ++r)
            for (size_t i = 0; i < once; ++i) {
                // A copy rather than a reference, because push_back may move the whole list in
                // memory.
                Note n = L.notes[i];
                // L.beats must still be the length of one pass here. A 4-beat sequence repeated 3
                // times gets copies at +4 and +8, and only afterwards does its length become 12.
                n.beat += r * L.beats;
                L.notes.push_back(std::move(n));
            }
        L.beats *= repeat;
    } else if (j.contains("repeat")) {
        throw SynthError(j["repeat"], where + ": \"repeat\" repeats a note sequence; this layer has none");
    }
    if (j.contains("scatter")) {
        const json& s = j["scatter"];
        std::string w = where + ".scatter";
        if (!s.is_object()) throw SynthError(s, w + " must be an object");
        checkKeys(s, {"count", "within", "spread", "seed"}, w);
        // The default of 8 applies only when a "scatter" object is present; without one the count
        // stays 0.
        L.scatter.count = static_cast<int>(num(s, "count", 8, 1, 1000, w));
        L.scatter.within = num(s, "within", 0, 0, 600, w);
        L.scatter.spread = num(s, "spread", 0, 0, 24, w);
        L.scatter.seed = static_cast<uint32_t>(num(s, "seed", 1, 0, 4e9, w)) * 2246822519u + 7;
    }
    if (j.contains("drone")) {
        if (!j["drone"].is_boolean()) throw SynthError(j["drone"], where + ".drone must be true or false");
        L.drone = j["drone"].get<bool>();
    }
    // The sweep is computed as a ratio to the starting cutoff, so it needs one above 0.
    if (L.lowpassTo > 0 && L.lowpass <= 0)
        throw SynthError(j["lowpassTo"], where + ": \"lowpassTo\" sweeps a \"lowpass\"; give both");
    // eventsOf returns as soon as it has laid out the notes, so a scatter would have no effect.
    if (L.hasNotes && L.scatter.count > 0)
        throw SynthError(j, where + ": a layer has notes or scatter, not both");
    // renderDrone works with one fixed frequency and has no events, so it has no place for any of
    // these.
    if (L.drone &&
        (L.hasNotes || L.scatter.count > 0 || L.glideTo > 0 || L.bend != 0 || L.wave == Wave::Pluck))
        throw SynthError(j,
                         where + ": a drone is one steady tone or noise (no notes, scatter, glide or pluck)");
    return L;
}

// Reads a whole sound. A length of 0 means none was given, and planSound or loopSeconds then
// derives it from the layers.
Sound readSound(const json& j, const std::string& where) {
    if (!j.is_object()) throw SynthError(j, where + " must be an object");
    checkKeys(j, {"volume", "loop", "length", "bpm", "layers"}, where);
    Sound s;
    s.volume = num(j, "volume", 1, 0, 4, where);
    s.length = num(j, "length", 0, 0, 600, where);
    s.bpm = num(j, "bpm", 120, 10, 2000, where);
    if (j.contains("loop")) {
        if (!j["loop"].is_boolean()) throw SynthError(j["loop"], where + ".loop must be true or false");
        s.loop = j["loop"].get<bool>();
    }
    if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty())
        throw SynthError(j.contains("layers") ? j["layers"] : j,
                         where + ": \"layers\" must be a non-empty list");
    const json& layers = j["layers"];
    for (uint32_t i = 0; i < layers.size(); ++i) {
        s.layers.push_back(readLayer(layers[i], where + ".layers[" + std::to_string(i) + "]", i));
        // A drone fills the whole buffer and adds no events, so it could not give a one-shot sound
        // a length, and its rendering is built around a seamless loop.
        if (s.layers.back().drone && !s.loop)
            throw SynthError(layers[i], where + ": drone layers belong to looping sounds");
    }
    return s;
}

// ---- building blocks ---------------------------------------------------------

struct Rng {
    uint32_t s;
    // A xorshift generator stuck at 0 would return 0 forever, so a zero seed is replaced by a
    // fixed non-zero one.
    explicit Rng(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Dividing by 2^32 keeps even the largest 32-bit value below 1.
    double uniform() { return next() / 4294967296.0; }  // [0, 1)
    double signedUnit() { return uniform() * 2 - 1; }
};

// A two-pole filter (low- or high-pass, Butterworth Q) whose cutoff can move.
class Biquad {
public:
    enum class Kind { LowPass, HighPass };
    Biquad(Kind k, double cutoff) : kind_(k) { setCutoff(cutoff); }
    // Changes only the coefficients and leaves the stored past samples alone, so the cutoff can
    // move in the middle of a signal without restarting the filter.
    void setCutoff(double fc) {
        // Keeps the cutoff above zero and short of the Nyquist frequency, where the formulas break
        // down.
        fc = std::clamp(fc, 10.0, kNyquist * 0.95);
        double w = kTwoPi * fc / kSr, c = std::cos(w), alpha = std::sin(w) / (2 * 0.7071067811865476);
        double a0 = 1 + alpha;
        // Everything is divided by a0 so that process needs no division. The low-pass has gain 1
        // at 0 Hz, while the high-pass coefficients sum to 0 and so remove any constant offset.
        if (kind_ == Kind::LowPass) {
            b0_ = (1 - c) / 2 / a0, b1_ = (1 - c) / a0, b2_ = b0_;
        } else {
            b0_ = (1 + c) / 2 / a0, b1_ = -(1 + c) / a0, b2_ = b0_;
        }
        a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
    }
    double process(double x) {
        double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        // The older values must be shifted before the newer ones overwrite them.
        x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
        return y;
    }

private:
    Kind kind_;
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// Envelope level at `t` seconds for a key held `gate` seconds: a raised-cosine
// attack, a smooth fall to the sustain level, and a smooth release to zero
// from wherever the level was when the key was let go.
double envelopeAt(const Envelope& e, double t, double gate) {
    // The level while the key is down. With the default envelope, 0.055 s is halfway through the
    // decay: k is 0.5 and the level is 0.7 + 0.3 * 0.25 = 0.775.
    auto held = [&](double u) {
        if (u < e.attack) return 0.5 - 0.5 * std::cos(std::numbers::pi * u / e.attack);
        u -= e.attack;
        if (u < e.decay) {
            double k = 1 - u / e.decay;
            return e.sustain + (1 - e.sustain) * k * k;
        }
        return e.sustain;
    };
    if (t < gate) return held(t);
    double r = (t - gate) / e.release;
    if (r >= 1) return 0;
    double k = 1 - r;
    // Starting from held(gate) avoids a jump when the key is let go during the attack or decay.
    // Halfway through the release a quarter of that level is left.
    return held(gate) * k * k;
}

// One cycle of a wave as a table, read with linear interpolation: a table
// look-up per partial and sample instead of a sine (or a tanh of one). 4096
// points keep the error far below the 16-bit step.
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;
struct WaveTable {
    // One point more than the cycle has, so that interpolating from the last step can read v[i +
    // 1] without wrapping.
    std::array<float, kTableSize + 1> v;
    double at(double cycles) const {
        // Only the fraction of the cycle count matters, so the phase may grow without being
        // reduced by the callers.
        double p = (cycles - std::floor(cycles)) * kTableSize;
        int i = static_cast<int>(p);
        double f = p - i;
        return v[i] + (v[i + 1] - v[i]) * f;
    }
};
template <class F>
WaveTable makeTable(F f) {
    WaveTable t;
    for (int i = 0; i <= kTableSize; ++i) t.v[i] = static_cast<float>(f(static_cast<double>(i) / kTableSize));
    return t;
}
const WaveTable& sineTable() {
    // Built on first use. Initialization of a local static is thread-safe, which matters because
    // the background thread and a caller of samples() may both get here.
    static const WaveTable t = makeTable([](double p) { return std::sin(kTwoPi * p); });
    return t;
}
// A square with rounded corners: full of low odd harmonics, without the buzz
// of a hard edge.
const WaveTable& softSquareTable() {
    constexpr double kDrive = 2.5;
    // Dividing by tanh(kDrive) brings the peaks back to exactly 1.
    static const WaveTable t =
        makeTable([](double p) { return std::tanh(kDrive * std::sin(kTwoPi * p)) / std::tanh(kDrive); });
    return t;
}
double sineAt(double cycles) { return sineTable().at(cycles); }

double waveAt(Wave w, double cycles) {
    switch (w) {
        case Wave::Sine:
            return sineTable().at(cycles);
        case Wave::Triangle: {
            double p = cycles - std::floor(cycles);
            // Starts at 0 and rises like the sine: 1 at a quarter cycle, 0 at half, -1 at three
            // quarters.
            return p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
        }
        case Wave::SoftSquare:
            return softSquareTable().at(cycles);
        default:
            return 0;
    }
}

// Levels are added without normalizing, so several strong partials make the layer louder. Each
// ratio multiplies the phase, so ratio 2 runs through two cycles while the fundamental runs
// through one.
double partialsAt(const Layer& L, double cycles) {
    double v = 0;
    for (auto& [ratio, level] : L.partials) v += level * waveAt(L.wave, cycles * ratio);
    return v;
}

// Where an event's samples go in the output: from its start onwards, wrapped
// around for loops (so tails that run past the end sound at the start),
// dropped past the end otherwise. Steps one sample at a time without a
// division.
struct Cursor {
    std::vector<float>& buf;
    bool wrap;
    int64_t i;
    Cursor(std::vector<float>& b, bool w, int64_t start) : buf(b), wrap(w), i(start) {
        int64_t n = static_cast<int64_t>(buf.size());
        // Brings any start into the buffer, even one several loops late or negative: 250 in a loop
        // of 100 samples becomes 50, and -10 becomes 90.
        if (wrap && n > 0) i = ((i % n) + n) % n;
    }
    void addAndStep(double v) {
        int64_t n = static_cast<int64_t>(buf.size());
        if (i >= 0 && i < n) buf[static_cast<size_t>(i)] += static_cast<float>(v);
        if (++i == n && wrap) i = 0;
    }
};

// The time the key is held plus the full release, after which the envelope is zero.
int64_t eventSamples(const Layer& L, const Event& e) { return std::llround((e.gate + L.env.release) * kSr); }

// Adds one event to the mix. Filters, noise and phase are local, so events do not influence each
// other and may overlap freely.
void renderEvent(const Layer& L, const Event& e, std::vector<float>& mix, bool wrap) {
    int64_t total = eventSamples(L, e);
    std::optional<Biquad> lp, hp;
    if (L.lowpass > 0) lp.emplace(Biquad::Kind::LowPass, L.lowpass);
    if (L.highpass > 0) hp.emplace(Biquad::Kind::HighPass, L.highpass);
    // Without a glide time the filter sweep, like the glide below, lasts as long as the key is
    // held. The minimum avoids a division by zero when the duration is 0.
    double sweep = L.glideTime > 0 ? L.glideTime : std::max(e.gate, 1e-3);
    double glide = e.glide > 0 ? e.glide : std::max(e.gate, 1e-3);
    Rng rng(e.seed);
    Cursor out(mix, wrap, e.start);

    // Karplus-Strong string: a burst of noise circulating in a delay line one
    // period long, softened a little on every pass.
    std::vector<double> string;
    size_t pos = 0;
    if (L.wave == Wave::Pluck) {
        // The length of the line sets the pitch: at 44100 samples a second, 441 Hz would need 100
        // entries. At least two are needed to average neighbours.
        size_t period = std::max<size_t>(2, static_cast<size_t>(std::lround(kSr / e.freq)));
        string.resize(period);
        double prev = 0;
        // Each entry is the mean of the previous one and fresh noise, which takes some of the
        // harshness off the pluck.
        for (auto& s : string) s = prev = 0.5 * (prev + rng.signedUnit());
    }

    // A glide multiplies the frequency by the same step every sample until
    // it reaches its target.
    double f = e.freq;
    int64_t glideSamples = e.freqTo > 0 ? std::max<int64_t>(1, std::llround(glide * kSr)) : 0;
    double glideStep =
        glideSamples > 0 ? std::pow(e.freqTo / e.freq, 1.0 / static_cast<double>(glideSamples)) : 1;
    double cycles = 0;
    for (int64_t n = 0; n < total; ++n) {
        // Leaves the event unfinished in the mix. renderCached therefore does not store the result
        // when the program is quitting.
        if (quitting(n)) return;
        double t = n / kSr;
        double env = envelopeAt(L.env, t, e.gate);
        double v;
        if (L.wave == Wave::Noise) {
            v = rng.signedUnit();
        } else if (L.wave == Wave::Pluck) {
            v = string[pos];
            size_t next = pos + 1 == string.size() ? 0 : pos + 1;
            // Averaging with the next entry wears down high harmonics first, as on a real string.
            // Damping below 1 makes the whole tone die away sooner.
            string[pos] = L.damping * 0.5 * (string[pos] + string[next]);
            pos = next;
        } else {
            double fn = f;
            // Depth is in semitones, so a depth of 1 swings the frequency by a factor of about
            // 1.059 up and down.
            if (L.vibrato.depth > 0) fn *= std::exp2(L.vibrato.depth * sineAt(L.vibrato.rate * t) / 12);
            v = partialsAt(L, cycles);
            // The phase is accumulated instead of computed from the time, so a changing frequency
            // bends the tone without jumps in the waveform.
            cycles += fn / kSr;
            // The last step sets the target itself, so rounding errors from many multiplications
            // do not leave the tone slightly off pitch.
            if (n < glideSamples) f = n + 1 == glideSamples ? e.freqTo : f * glideStep;
        }
        if (lp) {
            // New coefficients cost several trigonometric calls, so the cutoff moves only every
            // 16th sample. It moves by equal ratios: from 200 to 3200 Hz, halfway is 800. After
            // the sweep it stays at its target.
            if (L.lowpassTo > 0 && (n & 15) == 0)
                lp->setCutoff(L.lowpass * std::pow(L.lowpassTo / L.lowpass, std::min(t / sweep, 1.0)));
            v = lp->process(v);
        }
        if (hp) v = hp->process(v);
        // The quarter-cycle offset starts the tremolo at full volume. From there it dips to 1 -
        // depth, so a depth of 0.5 swings between 1 and 0.5.
        if (L.tremolo.depth > 0) v *= 1 - L.tremolo.depth * 0.5 * (1 - sineAt(L.tremolo.rate * t + 0.25));
        out.addAndStep(v * env * e.amp);
    }
}

// A steady layer of a loop: exactly a whole number of cycles of everything
// that repeats (tone, vibrato, tremolo) fit the loop, and the filters run
// around the loop twice so that their state at the start is the one at the
// end: no seam.
void renderDrone(const Layer& L, double level, std::vector<float>& out) {
    size_t n = out.size();
    double seconds = n / kSr;
    // Moves a rate to the nearest one that fits the loop, with at least one cycle: 0.3 per second
    // in a 4 s loop is 1.2 cycles, becomes 1, and so 0.25 per second. A rate of 0 stays 0.
    auto wholeCycles = [&](double rate) {
        return rate > 0 ? std::max(1.0, std::round(rate * seconds)) / seconds : 0;
    };
    double vibRate = wholeCycles(L.vibrato.rate), tremRate = wholeCycles(L.tremolo.rate);

    // A buffer of its own, because the filters must see only this layer and not what is already in
    // the mix.
    std::vector<double> raw(n);
    if (L.wave == Wave::Noise) {
        Rng rng(L.seed);
        for (auto& v : raw) v = rng.signedUnit();
    } else {
        // The phase steps are computed first, vibrato included, because the correction that makes
        // them fit the loop depends on their sum.
        std::vector<double> step(n);
        double total = 0;
        for (size_t i = 0; i < n; ++i) {
            double f = L.freq;
            if (L.vibrato.depth > 0) f *= std::exp2(L.vibrato.depth * sineAt(vibRate * i / kSr) / 12);
            step[i] = f / kSr;
            total += step[i];
        }
        // If the steps add up to 440.4 cycles, each is scaled by 440 / 440.4, a change in pitch
        // too small to notice in all but very short loops.
        double fit = std::max(1.0, std::round(total)) / total;
        double cycles = 0;
        for (size_t i = 0; i < n; ++i) {
            if (quitting(static_cast<int64_t>(i))) return;
            raw[i] = partialsAt(L, cycles);
            cycles += step[i] * fit;
        }
    }
    for (int kind = 0; kind < 2; ++kind) {
        double fc = kind == 0 ? L.lowpass : L.highpass;
        if (fc <= 0) continue;
        Biquad f(kind == 0 ? Biquad::Kind::LowPass : Biquad::Kind::HighPass, fc);
        // The first pass only settles the filter and its output is dropped. It must not write to
        // raw, or the second pass would filter the layer twice.
        for (size_t i = 0; i < n; ++i) f.process(raw[i]);
        for (size_t i = 0; i < n; ++i) raw[i] = f.process(raw[i]);
    }
    for (size_t i = 0; i < n; ++i) {
        double v = raw[i];
        if (L.tremolo.depth > 0) v *= 1 - L.tremolo.depth * 0.5 * (1 - sineAt(tremRate * i / kSr + 0.25));
        out[i] += static_cast<float>(v * level);
    }
}

// Turns a layer into the tones to render, one for each note, chord member or scattered copy.
// loopSeconds is 0 for sounds that do not loop.
std::vector<Event> eventsOf(const Layer& L, const Sound& s, double loopSeconds) {
    std::vector<Event> out;
    double beatSeconds = 60.0 / s.bpm;
    // With a bend of -12, a tone of 440 Hz starts at 220 and slides up to 440.
    auto bent = [&](double f) { return L.bend != 0 ? f * std::pow(2.0, L.bend / 12) : 0.0; };
    if (L.hasNotes) {
        uint32_t k = 0;
        for (auto& n : L.notes) {
            for (double f : n.freqs) {
                Event e;
                // At 120 bpm a beat is 0.5 s, so a one-beat note at beat 3 starts 1.5 s after the
                // layer and, with a gate of 0.9, is held for 0.45 s.
                e.start = std::llround((L.start + n.beat * beatSeconds) * kSr);
                e.gate = n.beats * beatSeconds * L.gate;
                e.freq = L.bend != 0 ? bent(f) : f;
                e.freqTo = L.bend != 0 ? f : 0;
                e.glide = L.glideTime;
                e.amp = L.volume * n.velocity;
                // The counter gives every tone its own seed, so plucked notes of a chord do not
                // start from the same noise.
                e.seed = L.seed + 977 * ++k;
                out.push_back(e);
            }
        }
        return out;
    }
    Event base;
    base.start = std::llround(L.start * kSr);
    base.gate = L.duration;
    base.freq = L.bend != 0 ? bent(L.freq) : L.freq;
    // glideTo takes precedence as the target. With a bend as well, the tone runs from the bent
    // start to glideTo instead of returning to its own pitch.
    base.freqTo = L.glideTo > 0 ? L.glideTo : (L.bend != 0 ? L.freq : 0);
    base.glide = L.glideTime;
    base.amp = L.volume;
    base.seed = L.seed;
    if (L.scatter.count == 0) return {base};
    // The seed alone decides the whole pattern. Adding, removing or reordering draws in the loop
    // below changes how every scattered sound comes out.
    Rng rng(L.scatter.seed);
    // Without a given span the copies spread over the whole loop, or over the layer's duration
    // when that is longer or the sound does not loop.
    double within = L.scatter.within > 0 ? L.scatter.within : std::max(loopSeconds, L.duration);
    for (int i = 0; i < L.scatter.count; ++i) {
        Event e = base;
        e.start = std::llround((L.start + rng.uniform() * within) * kSr);
        // Start and target are shifted by the same factor, so each copy keeps the shape of the
        // glide.
        double shift = std::pow(2.0, rng.signedUnit() * L.scatter.spread / 12);
        e.freq *= shift;
        if (e.freqTo > 0) e.freqTo *= shift;
        // Each copy gets between 60 and 100 percent of the layer's volume.
        e.amp *= 0.6 + 0.4 * rng.uniform();
        e.seed = rng.next() | 1;
        out.push_back(e);
    }
    return out;
}

// A given length wins. Otherwise the loop lasts until the latest end of a note sequence: 8 beats
// at 120 bpm starting at 1 s make 5 s. Layers without notes do not count.
double loopSeconds(const Sound& s) {
    if (s.length > 0) return s.length;
    double longest = 0;
    for (auto& L : s.layers)
        if (L.hasNotes) longest = std::max(longest, L.start + L.beats * 60.0 / s.bpm);
    if (longest <= 0) throw SynthError("a looping sound needs a \"length\" or a note sequence");
    return longest;
}

}  // namespace

// A read description with its voices laid out and its length known.
struct Pending::Plan {
    // Filled in by prepare after planning; the key for the disk cache is built from it.
    std::string description;  // the sound's name and description, which its samples follow from
    Sound sound;
    // Has one entry for every layer in the same order, an empty one for drones, because renderPlan
    // uses the same index for both lists.
    std::vector<std::vector<Event>> events;  // per layer
    int64_t length = 1;
};

namespace {

// Fixes the number of samples before anything is rendered. A loop has its loop length and lets
// tails wrap around; a one-shot sound lasts until its last event has faded.
std::unique_ptr<Pending::Plan> planSound(Sound s) {
    auto plan = std::make_unique<Pending::Plan>();
    double loopLen = s.loop ? loopSeconds(s) : 0;
    int64_t length = s.loop ? std::llround(loopLen * kSr) : 0;
    for (auto& L : s.layers) {
        plan->events.push_back(L.drone ? std::vector<Event>{} : eventsOf(L, s, loopLen));
        if (!s.loop)
            for (auto& e : plan->events.back()) length = std::max(length, e.start + eventSamples(L, e));
    }
    // An explicit length overrides the derived one, and for a one-shot sound this cuts off
    // whatever runs past it.
    if (s.length > 0) length = std::llround(s.length * kSr);
    // A sequence of nothing but rests has no events, and this keeps its buffer from being empty.
    plan->length = std::max<int64_t>(length, 1);
    // Moved only now, since the loop above still reads the layers.
    plan->sound = std::move(s);
    return plan;
}

std::vector<int16_t> renderPlan(const Pending::Plan& p) {
    const Sound& s = p.sound;
    std::vector<float> mix(static_cast<size_t>(p.length));
    for (size_t i = 0; i < s.layers.size(); ++i) {
        const Layer& L = s.layers[i];
        if (L.drone) renderDrone(L, L.volume, mix);
        for (auto& e : p.events[i]) renderEvent(L, e, mix, s.loop);
    }
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        float v = mix[i] * static_cast<float>(s.volume);
        float a = std::abs(v);
        // Only the part above 0.9 is squeezed, towards a limit of 1: a peak of 1.1 gives over = 2
        // and ends at about 0.996. The bend starts with slope 1, so there is no kink, and the
        // result fits 16 bits.
        if (a > kSoftClipStart) {
            float over = (a - kSoftClipStart) / (1 - kSoftClipStart);
            v = std::copysign(kSoftClipStart + (1 - kSoftClipStart) * std::tanh(over), v);
        }
        out[i] = static_cast<int16_t>(std::lround(v * 32767.f));
    }
    return out;
}

// The synthesizer's own thread: renders queued sounds one after another, in
// the order asked, while the game goes on. Started when first needed; the
// program's end waits for the sound it is at and drops the rest.
class SynthThread {
public:
    ~SynthThread() {
        {
            // Set under the lock so that the thread cannot miss it between testing its condition
            // and going to sleep.
            std::lock_guard<std::mutex> l(mutex_);
            stop_ = true;
        }
        // Makes a render in progress stop at its next check, so the join below is short.
        g_quitting = true;
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    void push(std::weak_ptr<Pending> p, bool first) {
        std::lock_guard<std::mutex> l(mutex_);
        // Checked under the lock, so two callers cannot both start a thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        // A sound queued twice is rendered once: the later turn finds it done.
        if (first)
            queue_.push_front(std::move(p));
        else
            queue_.push_back(std::move(p));
        wake_.notify_one();
    }

private:
    void run() {
        for (;;) {
            std::unique_lock<std::mutex> l(mutex_);
            wake_.wait(l, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            // The queue holds weak pointers: a sound that everyone has let go of by its turn is
            // skipped instead of rendered.
            std::weak_ptr<Pending> next = std::move(queue_.front());
            queue_.pop_front();
            // Released before rendering, which can take long, so that push does not block the game
            // meanwhile.
            l.unlock();
            if (auto p = next.lock()) p->renderQueued();
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::weak_ptr<Pending>> queue_;
    bool stop_ = false;
    std::thread thread_;
};
SynthThread& synthThread() {
    static SynthThread t;
    return t;
}

// The library's "sounds" object, or null (and why in `error`).
const json* soundsOf(const ContentDoc& library, std::string& error) {
    // The returned pointer leads into the library and is valid only as long as the library is.
    const json& root = library.root();
    auto it = root.is_object() ? root.find("sounds") : root.end();
    if (!root.is_object() || it == root.end() || !it->is_object()) {
        error = library.message(root, "the sound library has no \"sounds\" object");
        return nullptr;
    }
    return &*it;
}

}  // namespace

// Length and loop flag are copied out because the plan is dropped after rendering. Members are
// initialized in the order of their declaration, so plan_ has to be declared before both.
Pending::Pending(std::unique_ptr<Plan> plan)
    : plan_(std::move(plan)), count_(static_cast<size_t>(plan_->length)), loop_(plan_->sound.loop) {}
// Defined here because destroying the plan needs the complete Plan type.
Pending::~Pending() = default;

void Pending::renderSoon(bool first) {
    {
        std::lock_guard<std::mutex> l(mutex_);
        // A sound that is already queued may be queued again only to move it to the front. Its
        // older place in the queue then does nothing, since renderQueued acts only in the Queued
        // state.
        if (state_ == State::Rendering || state_ == State::Done || (state_ == State::Queued && !first))
            return;
        state_ = State::Queued;
    }
    // Called after the lock is released, so this mutex and the queue's are not held together. The
    // weak pointer requires that the object is owned by a shared_ptr.
    synthThread().push(weak_from_this(), first);
}

const std::vector<int16_t>& Pending::samples() {
    if (ready()) return samples_;
    std::unique_lock<std::mutex> l(mutex_);
    // If another thread is rendering, wait for it. A sound that is idle or still queued is
    // rendered right here, without waiting for its turn in the queue.
    if (state_ == State::Rendering)
        done_.wait(l, [&] { return state_ == State::Done; });
    else if (state_ != State::Done)
        renderHere(l);
    return samples_;
}

void Pending::renderQueued() {
    std::unique_lock<std::mutex> l(mutex_);
    // Between queueing and this turn, samples() may have rendered the sound already; the state
    // tells.
    if (state_ == State::Queued) renderHere(l);
}

void Pending::cacheIn(std::string folder) {
    std::lock_guard<std::mutex> l(mutex_);
    // renderHere takes its copy of the folder when it starts, so a later change would have no
    // effect.
    if (state_ == State::Idle || state_ == State::Queued) cacheFolder_ = std::move(folder);
}

namespace {
std::string cacheKey(const Pending::Plan& p);
}  // namespace

// Tells whether the samples can be had without synthesizing them. For the cache it checks only
// that the file exists; its size is checked when it is read.
bool Pending::readyOrCached() {
    if (ready()) return true;
    std::lock_guard<std::mutex> l(mutex_);
    if (state_ == State::Done) return true;
    if (!plan_ || cacheFolder_.empty()) return false;
    // With an error code a failing look-up counts as "not there" instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(DiskCache::pathFor(cacheFolder_, cacheKey(*plan_)), ec);
}

namespace {
// What a cached copy is stored under: the description and this build of the
// synthesizer (a new build may render the same description otherwise).
std::string cacheKey(const Pending::Plan& p) {
    return std::string("synth ") + __DATE__ + " " + __TIME__ + " " + std::to_string(kSampleRate) + "\n" +
           p.description;
}

std::vector<int16_t> renderCached(const Pending::Plan& p, const std::string& folder) {
    if (folder.empty()) return renderPlan(p);
    const std::string key = cacheKey(p);
    // Read straight into the samples (a minute of music is megabytes).
    std::vector<int16_t> out;
    // A stored copy must have exactly the planned size, 2000 bytes for 1000 samples. Returning
    // null turns down any other, and the sound is rendered anew.
    if (DiskCache::readInto(folder, key, 0, [&](std::string_view, size_t rest) -> char* {
            if (rest != static_cast<size_t>(p.length) * sizeof(int16_t)) return nullptr;
            out.resize(static_cast<size_t>(p.length));
            return reinterpret_cast<char*>(out.data());
        }))
        return out;
    out = renderPlan(p);
    // Rendering stops early when the program quits, and an incomplete sound stored now would be
    // taken for the whole one on the next run.
    if (!g_quitting)
        DiskCache::write(
            folder, key,
            std::string_view(reinterpret_cast<const char*>(out.data()), out.size() * sizeof(int16_t)));
    return out;
}
}  // namespace

// Expects the lock held and a state of Idle or Queued, and returns with the lock held again. In
// between it is released, and the Rendering state keeps other threads from rendering too or
// changing the cache folder.
void Pending::renderHere(std::unique_lock<std::mutex>& l) {
    state_ = State::Rendering;
    std::string folder = cacheFolder_;
    l.unlock();
    // The plan is read without the lock: only this function drops it, and only one thread gets
    // this far.
    std::vector<int16_t> out = renderCached(*plan_, folder);
    l.lock();
    samples_ = std::move(out);
    plan_.reset();  // the description is not needed any more
    state_ = State::Done;
    // Stored after the samples are in place and with release order, so a thread that sees the flag
    // through an acquiring load also sees the samples.
    ready_.store(true, std::memory_order_release);
    done_.notify_all();
}

// Finds a sound and plans it without rendering; on failure returns null with the reason in error.
// The map of sounds already made has no lock, so calls must not overlap.
std::shared_ptr<Pending> prepare(const ContentDoc& library, std::string_view name, std::string& error) {
    const json* sounds = soundsOf(library, error);
    if (!sounds) return nullptr;
    auto it = sounds->find(std::string(name));
    if (it == sounds->end()) {
        error = library.label() + ": no sound \"" + std::string(name) + "\" in the library";
        return nullptr;
    }
    // Scenes are loaded again and again (every test, every visit): an
    // unchanged description is read and rendered once.
    static std::map<std::string, std::shared_ptr<Pending>> made;
    // The full text of the description is part of the key, so an edited sound gets a new entry
    // even under the same name.
    std::string key = std::string(name) + "=" + it->dump();
    if (auto m = made.find(key); m != made.end()) return m->second;
    try {
        auto plan = planSound(readSound(*it, std::string(name)));
        // Must be set before the plan is handed over, as the cache key depends on it.
        plan->description = key;
        auto p = std::make_shared<Pending>(std::move(plan));
        // Only successful plans are remembered; a faulty description is read again and reported
        // again on each call.
        made.emplace(std::move(key), p);
        return p;
    } catch (const SynthError& e) {
        // Points the message at the faulty value, or at the sound as a whole when the error names
        // none.
        error = library.message(e.node ? *e.node : *it, e.what());
        return nullptr;
    }
}

// Does not return until the samples exist, rendering them on the calling thread if nobody has
// begun.
std::optional<Rendered> render(const ContentDoc& library, std::string_view name, std::string& error) {
    auto p = prepare(library, name, error);
    if (!p) return std::nullopt;
    return Rendered{p->samples(), p->loop()};
}

// The parsed document may go away on return, because a plan holds its own copies and no pointers
// into the JSON.
std::optional<Rendered> render(std::string_view libraryJson, std::string_view name, std::string& error) {
    auto library = ContentDoc::parse(libraryJson, kLibraryLabel, &error);
    return library ? render(*library, name, error) : std::nullopt;
}

// A library without a "sounds" object gives an empty list, and the reason is dropped.
std::vector<std::string> names(const ContentDoc& library) {
    std::string error;
    const json* sounds = soundsOf(library, error);
    std::vector<std::string> out;
    if (!sounds) return out;
    for (auto& [k, v] : sounds->items()) out.push_back(k);
    return out;
}

}  // namespace pb::Synth
