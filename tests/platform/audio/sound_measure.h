#pragma once
// Measurements of rendered sound (mono, 44.1 kHz, 16-bit) for the checks of
// the synthesizer and of the sound library.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pb::test {

constexpr double kRate = 44100;

inline double at(const std::vector<int16_t>& s, size_t i) { return s[i] / 32767.0; }

inline double peak(const std::vector<int16_t>& s) {
    double p = 0;
    for (size_t i = 0; i < s.size(); ++i) p = std::max(p, std::abs(at(s, i)));
    return p;
}

inline double rms(const std::vector<int16_t>& s, size_t from = 0, size_t count = SIZE_MAX) {
    size_t to = std::min(s.size(), count == SIZE_MAX ? s.size() : from + count);
    double e = 0;
    for (size_t i = from; i < to; ++i) e += at(s, i) * at(s, i);
    return to > from ? std::sqrt(e / static_cast<double>(to - from)) : 0;
}

// The level of the loudest 50 ms: what the ear takes as "how loud".
inline double loudest(const std::vector<int16_t>& s) {
    const size_t w = 2205;
    if (s.size() <= w) return rms(s);
    double best = 0;
    for (size_t i = 0; i + w <= s.size(); i += w / 4) best = std::max(best, rms(s, i, w));
    return best;
}

// The fundamental in Hz of `count` samples from `from`, by autocorrelation
// over pitches from 50 Hz to 3 kHz.
inline double pitch(const std::vector<int16_t>& s, size_t from, size_t count) {
    size_t minLag = static_cast<size_t>(kRate / 3000), maxLag = static_cast<size_t>(kRate / 50);
    double best = -1;
    size_t bestLag = 0;
    std::vector<double> corr(maxLag + 2, 0);
    for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double c = 0, e1 = 0, e2 = 0;
        for (size_t i = from; i + lag < from + count && i + lag < s.size(); ++i) {
            c += at(s, i) * at(s, i + lag);
            e1 += at(s, i) * at(s, i);
            e2 += at(s, i + lag) * at(s, i + lag);
        }
        corr[lag] = e1 > 0 && e2 > 0 ? c / std::sqrt(e1 * e2) : 0;
    }
    // The first lag that is nearly as good as the best one is the period
    // (later peaks are whole multiples of it).
    for (size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, corr[lag]);
    for (size_t lag = minLag + 1; lag <= maxLag; ++lag)
        if (corr[lag] >= 0.9 * best && corr[lag] >= corr[lag - 1] && corr[lag] >= corr[lag + 1]) {
            bestLag = lag;
            break;
        }
    if (bestLag == 0) return 0;
    // Parabolic refinement between neighbouring lags.
    double a = corr[bestLag - 1], b = corr[bestLag], c = corr[bestLag + 1];
    double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
    return kRate / (static_cast<double>(bestLag) + shift);
}

// How rough a signal is: the mean step between samples over its level. White
// noise is near 1.1; a low-passed signal much less.
inline double roughness(const std::vector<int16_t>& s) {
    double steps = 0;
    for (size_t i = 1; i < s.size(); ++i) steps += std::abs(at(s, i) - at(s, i - 1));
    double level = rms(s);
    return level > 0 ? steps / static_cast<double>(s.size() - 1) / level : 0;
}

// A loop joins without a jump: the step from its last sample to its first is
// no larger than the steps just before and after the seam.
inline bool joinsSeamlessly(const std::vector<int16_t>& s) {
    const size_t n = s.size(), k = 32;
    if (n < 4 * k) return false;
    double around = 0;
    for (size_t i = n - k; i < n - 1; ++i) around = std::max(around, std::abs(at(s, i + 1) - at(s, i)));
    for (size_t i = 0; i < k; ++i) around = std::max(around, std::abs(at(s, i + 1) - at(s, i)));
    double seam = std::abs(at(s, 0) - at(s, n - 1));
    return seam <= 1.5 * around + 3 / 32767.0;
}

}  // namespace pb::test
