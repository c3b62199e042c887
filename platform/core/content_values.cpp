/*
 * Turns JSON values into colours and vectors, rejecting wrong shapes, and for colours out-of-range
 * parts. List forms share one helper that fills a caller's float array, so defaults placed there
 * beforehand survive a shorter list. A mismatch throws with the address of the JSON value, not a
 * copy, so the document must outlive the handling of the error.
 */
#include "platform/core/content_values.h"

namespace pb {
namespace {

using Json = ContentDoc::Json;

[[noreturn]] void fail(const Json& v, std::string what) { throw ContentError{&v, std::move(what)}; }

// Reads a list of `minCount`..`maxCount` numbers into `out`.
void numbers(const Json& v, size_t minCount, size_t maxCount, float* out, const char* expected) {
    // The size is checked before anything is stored, so `out` needs room for `maxCount` floats and
    // no more.
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) fail(v, expected);
    for (size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) fail(v[i], expected);
        out[i] = v[i].get<float>();
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Colour colourFromHex(const Json& v) {
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') fail(v, kColourExpected);
    float parts[4] = {1, 1, 1, 1};
    // Two digits per channel: in "#ff8000", i = 1 reads "80", giving 8 * 16 + 0 = 128, or about
    // 0.502.
    for (size_t i = 0; i < (s.size() - 1) / 2; ++i) {
        int hi = hexDigit(s[1 + 2 * i]), lo = hexDigit(s[2 + 2 * i]);
        if (hi < 0 || lo < 0) fail(v, kColourExpected);
        parts[i] = static_cast<float>(hi * 16 + lo) / 255.f;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

Colour readColour(const Json& v) {
    if (v.is_string()) return colourFromHex(v);
    float c[4] = {1, 1, 1, 1};
    numbers(v, 3, 4, c, kColourExpected);
    // Runs to the list's own size, since a defaulted alpha has no v[3] to blame.
    for (size_t i = 0; i < v.size(); ++i)
        if (c[i] < 0 || c[i] > 1) fail(v[i], std::string(kColourExpected) + ", got " + v.dump());
    return {c[0], c[1], c[2], c[3]};
}

Vec2 readVec2(const Json& v) {
    float p[2];
    numbers(v, 2, 2, p, "expected [x, y]");
    return {p[0], p[1]};
}

Vec3 readVec3(const Json& v, float zDefault) {
    float p[3] = {0, 0, zDefault};
    numbers(v, 2, 3, p, "expected [x, y] or [x, y, z]");
    return {p[0], p[1], p[2]};
}

}  // namespace pb
