// The writers that turn field values back into scene-file values: JSON text
// that the readers in fields.cpp read back to the same value, as short as
// the format allows.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>

#include "platform/scene/fields.h"

namespace pb {

namespace {

// The shortest text that reads back to the same float; a -0 writes as 0,
// which the JSON reader would make of "-0" anyway.
std::string floatText(float v) {
    if (!std::isfinite(v)) throw FieldError{"the number " + std::to_string(v) + " cannot be written"};
    if (v == 0) return "0";
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

// `v` rounded to `digits` significant digits.
float roundedTo(double v, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.*g", digits, v);
    return std::strtof(buf, nullptr);
}

std::string list(std::initializer_list<float> values) {
    std::string out = "[";
    for (float v : values) out += (out.size() > 1 ? ", " : "") + floatText(v);
    return out + "]";
}

// Degrees about z that read back to exactly `q` (which turns only about
// z), with the fewest digits; empty when none does. Angles 720 apart make
// the same rotation, but not always to the last bit, so both sides are tried.
std::optional<float> degreesAboutZ(const Quat& q) {
    double deg =
        2.0 * std::atan2(static_cast<double>(q.z), static_cast<double>(q.w)) * 180.0 / std::numbers::pi;
    const double turns[] = {deg, deg + 720, deg - 720};
    for (int digits = 1; digits <= 9; ++digits)
        for (double t : turns)
            if (float d = roundedTo(t, digits); Quat::aroundZ(d) == q) return d;
    // A few floats either side, for angles the rounding above steps over.
    for (double t : turns) {
        float up = static_cast<float>(t), down = up;
        for (int step = 0; step < 32; ++step) {
            if (Quat::aroundZ(up) == q) return up;
            if (Quat::aroundZ(down) == q) return down;
            up = std::nextafter(up, INFINITY);
            down = std::nextafter(down, -INFINITY);
        }
    }
    return std::nullopt;
}

// Euler degrees [x, y, z] that read back to exactly `q`, if short ones do.
std::optional<Vec3> eulerDegrees(const Quat& q) {
    Vec3 e = q.eulerAngles();
    for (int digits = 1; digits <= 9; ++digits) {
        Vec3 r(roundedTo(e.x, digits), roundedTo(e.y, digits), roundedTo(e.z, digits));
        if (Quat::euler(r) == q) return r;
    }
    return std::nullopt;
}

// The 8-bit value whose reading ("#..") gives exactly `c`, or -1.
int exactByte(float c) {
    long k = std::lround(static_cast<double>(c) * 255.0);
    if (k < 0 || k > 255 || static_cast<float>(k) / 255.f != c) return -1;
    return static_cast<int>(k);
}

}  // namespace

std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;  // UTF-8 stays as it is
                }
        }
    }
    return out + "\"";
}

std::string writeField(bool v, SaveContext&) { return v ? "true" : "false"; }

std::string writeField(int v, SaveContext&) { return std::to_string(v); }

std::string writeField(uint32_t v, SaveContext&) { return std::to_string(v); }

std::string writeField(float v, SaveContext&) { return floatText(v); }

std::string writeField(const std::string& v, SaveContext&) { return jsonString(v); }

std::string writeField(const Vec2& v, SaveContext&) { return list({v.x, v.y}); }

std::string writeField(const Vec3& v, SaveContext&) {
    return v.z == 0 ? list({v.x, v.y}) : list({v.x, v.y, v.z});
}

std::string writeField(const Quat& v, SaveContext&) {
    if (v.x == 0 && v.y == 0 && v.z == 0 && v.w == 0)
        throw FieldError{"a rotation of all zeros cannot be written"};
    if (v.x == 0 && v.y == 0)
        if (auto d = degreesAboutZ(v)) return floatText(*d);
    if (auto e = eulerDegrees(v)) return list({e->x, e->y, e->z});
    return "{\"x\": " + floatText(v.x) + ", \"y\": " + floatText(v.y) + ", \"z\": " + floatText(v.z) +
           ", \"w\": " + floatText(v.w) + "}";
}

std::string writeField(const Colour& v, SaveContext&) {
    int bytes[4] = {exactByte(v.r), exactByte(v.g), exactByte(v.b), exactByte(v.a)};
    if (bytes[0] >= 0 && bytes[1] >= 0 && bytes[2] >= 0 && bytes[3] >= 0) {
        char buf[16];
        int n = std::snprintf(buf, sizeof buf, "#%02x%02x%02x", bytes[0], bytes[1], bytes[2]);
        if (bytes[3] != 255) std::snprintf(buf + n, sizeof buf - n, "%02x", bytes[3]);
        return jsonString(buf);
    }
    for (float c : {v.r, v.g, v.b, v.a})
        if (!(c >= 0 && c <= 1))
            throw FieldError{"the colour " + list({v.r, v.g, v.b, v.a}) +
                             " has a part outside 0 to 1, which a scene file cannot hold"};
    return v.a == 1 ? list({v.r, v.g, v.b}) : list({v.r, v.g, v.b, v.a});
}

std::string writeField(const LayerMask& v, SaveContext&) {
    // Names when every layer in the mask has one, else the bits.
    std::string names;
    for (int layer = 0; layer < 32 && v.value != 0; ++layer) {
        if (!(v.value & (1u << layer))) continue;
        std::string name = Layers::layerToName(layer);
        if (name.empty() || Layers::nameToLayer(name) != layer) return std::to_string(v.value);
        names += (names.empty() ? "" : ", ") + jsonString(name);
    }
    return v.value == 0 ? "0" : "[" + names + "]";
}

std::string writeField(const std::vector<bool>& v, SaveContext&) {
    std::string out = "[";
    for (size_t i = 0; i < v.size(); ++i) out += std::string(i ? ", " : "") + (v[i] ? "true" : "false");
    return out + "]";
}

}  // namespace pb
