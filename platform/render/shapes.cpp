// Parsing shape declarations and rasterising them with signed distances:
// every pixel's coverage comes from its distance to the edge, so edges are
// smooth at any size, outlines keep their width and gradients stay even.
#include "platform/render/shapes.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace pb::render {

namespace {
using nlohmann::json;

// Returns -1 for a character that is no hex digit, which readColour tests before it combines two
// digits into a byte.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] with 0..1 floats.
Colour readColour(const json& j, const char* what) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        // Seven or nine characters are the '#' and three or four whole pairs, so reading s[i + 1]
        // in the loop stays inside the string.
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 1, so a colour of six digits comes out opaque.
            float c[4] = {1, 1, 1, 1};
            for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
                int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
                if (hi < 0 || lo < 0)
                    throw std::runtime_error(std::string(what) + ": bad colour \"" + s + "\"");
                // Two digits make one part: "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about
                // 0.502.
                c[k] = static_cast<float>(hi * 16 + lo) / 255.f;
            }
            return {c[0], c[1], c[2], c[3]};
        }
        throw std::runtime_error(std::string(what) + ": bad colour \"" + s + "\" (use #RRGGBB or #RRGGBBAA)");
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        Colour c;
        // The numbers are taken as they stand, without a range check; byte() limits them to 0..1
        // when a pixel is stored. An item that is not a number makes get throw.
        c.r = j[0].get<float>(), c.g = j[1].get<float>(), c.b = j[2].get<float>();
        c.a = j.size() == 4 ? j[3].get<float>() : 1.f;
        return c;
    }
    throw std::runtime_error(std::string(what) + ": expected a colour");
}

// Fills a ShapeSpec from one description and throws at the first mistake; parseShape and
// parseShapesFile catch it. The size is read early because the radius limit needs it, and the
// default border in turn needs the radius, outline and light.
ShapeSpec readShape(const json& j) {
    if (!j.is_object()) throw std::runtime_error("expected an object");
    ShapeSpec s;
    std::string kind = j.value("kind", "rect");
    if (kind == "rect")
        s.kind = ShapeKind::Rect;
    else if (kind == "roundedRect")
        s.kind = ShapeKind::RoundedRect;
    else if (kind == "ellipse")
        s.kind = ShapeKind::Ellipse;
    else
        throw std::runtime_error("kind: unknown \"" + kind + "\" (rect, roundedRect, ellipse)");

    if (!j.contains("size") || !j["size"].is_array() || j["size"].size() != 2)
        throw std::runtime_error("size: expected [width, height] in pixels");
    s.width = j["size"][0].get<int>();
    s.height = j["size"][1].get<int>();
    // The limit also bounds the memory rasterise asks for: 4096 x 4096 pixels of 4 bytes are 64
    // MiB.
    if (s.width < 1 || s.height < 1 || s.width > 4096 || s.height > 4096)
        throw std::runtime_error("size: each side must be 1 to 4096 pixels");
    s.radius = j.value("radius", s.kind == ShapeKind::RoundedRect ? 16.f : 0.f);
    // A corner cannot be rounder than half the shorter side: a 100 x 20 rounded rectangle with the
    // default radius of 16 gets 10.
    s.radius = std::clamp(s.radius, 0.f, std::min(s.width, s.height) * 0.5f);

    if (j.contains("fill")) s.fill = readColour(j["fill"], "fill");
    if (j.contains("gradient")) {
        const json& g = j["gradient"];
        if (!g.is_object()) throw std::runtime_error("gradient: expected {\"direction\", \"from\", \"to\"}");
        std::string dir = g.value("direction", "vertical");
        if (dir == "vertical")
            s.gradient = GradientDir::Vertical;
        else if (dir == "horizontal")
            s.gradient = GradientDir::Horizontal;
        else
            throw std::runtime_error("gradient.direction: unknown \"" + dir + "\" (vertical, horizontal)");
        if (!g.contains("from") || !g.contains("to"))
            throw std::runtime_error("gradient: needs \"from\" and \"to\"");
        // The gradient's start shares the field of the plain fill, so a gradient replaces any
        // "fill" read before it.
        s.fill = readColour(g["from"], "gradient.from");
        s.fillEnd = readColour(g["to"], "gradient.to");
    }
    if (j.contains("outline")) s.outline = readColour(j["outline"], "outline");
    // Naming an outline colour is enough to get a 3 pixel outline; without a colour the width
    // defaults to 0. A negative width counts as none.
    s.outlineWidth = std::max(0.f, j.value("outlineWidth", j.contains("outline") ? 3.f : 0.f));
    if (j.contains("topLight")) {
        const json& l = j["topLight"];
        if (l.is_number()) {
            // A bare number sets only the width and leaves the light's colour at the default of
            // ShapeSpec.
            s.lightWidth = l.get<float>();
        } else if (l.is_object()) {
            s.lightWidth = l.value("width", 6.f);
            if (l.contains("colour")) s.light = readColour(l["colour"], "topLight.colour");
        } else {
            throw std::runtime_error("topLight: expected a width or {\"width\", \"colour\"}");
        }
    }
    s.pixelsPerUnit = j.value("pixelsPerUnit", 100.f);
    if (s.pixelsPerUnit <= 0) throw std::runtime_error("pixelsPerUnit: must be positive");
    if (j.contains("pivot")) s.pivot = {j["pivot"][0].get<float>(), j["pivot"][1].get<float>()};
    if (j.contains("border")) {
        const json& b = j["border"];
        if (!b.is_array() || b.size() != 4)
            throw std::runtime_error("border: expected [left, bottom, right, top]");
        for (int i = 0; i < 4; ++i) s.border[i] = b[i].get<float>();
    } else {
        // Slicing keeps the corners and the outline intact by default.
        float edge = std::ceil(std::max(s.radius, s.outlineWidth) + 1);
        // The top strip must also hold the light. A plain rectangle with an outline of 3 and a
        // light of 6 gets edges of ceil(3 + 1) = 4 and a top of ceil(3 + 6 + 1) = 10.
        float top = std::max(edge, std::ceil(s.outlineWidth + s.lightWidth + 1));
        s.border[0] = s.border[1] = s.border[2] = edge;
        s.border[3] = top;
    }
    return s;
}

// Signed distance from a point (shape centre at the origin, y up) to the
// shape's edge: negative inside.
float distance(const ShapeSpec& s, float px, float py, float inset) {
    // A positive `inset` moves the edge inwards on all sides, so the same function measures both
    // the outer edge and the inner edge of the outline.
    float hw = s.width * 0.5f - inset, hh = s.height * 0.5f - inset;
    // When the inset uses up the whole shape, every point counts as far outside. An outline that
    // thick therefore covers the shape completely.
    if (hw <= 0 || hh <= 0) return 1e9f;
    // The shapes are symmetric about both axes, so one quadrant stands for all four.
    float ax = std::abs(px), ay = std::abs(py);
    switch (s.kind) {
        case ShapeKind::Rect: {
            // qx and qy tell how far the point lies beyond each side. Outside, hypot joins the
            // positive ones; inside, the larger one names the nearest side. In a 10 x 10 square
            // the point (3, 1) gives -2 and -4, so its distance is -2.
            float qx = ax - hw, qy = ay - hh;
            return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f);
        }
        case ShapeKind::RoundedRect: {
            // The radius shrinks with the inset, so inner and outer corners share a centre and the
            // outline keeps its width round the bend: radius 16 at inset 3 becomes 13. Past the
            // radius the inner corner is square.
            float r = std::max(0.f, std::min(s.radius - inset, std::min(hw, hh)));
            // Measures to a box smaller by r on each side; taking r off the result then grows it
            // back with round corners.
            float qx = ax - hw + r, qy = ay - hh + r;
            return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
        }
        case ShapeKind::Ellipse: {
            // A close approximation of the true distance to an ellipse.
            float k0 = std::hypot(ax / hw, ay / hh);
            // k0 is 1 on the edge, and k1 / k0 is how fast k0 changes there, so (k0 - 1) divided
            // by that slope is about the distance in pixels. On either axis it is exact.
            float k1 = std::hypot(ax / (hw * hw), ay / (hh * hh));
            // At the centre k0 and k1 are both 0, and the division below would give no number.
            if (k1 <= 1e-9f) return -std::min(hw, hh);
            return k0 * (k0 - 1.f) / k1;
        }
    }
    return 1e9f;
}

Colour mix(Colour a, Colour b, float t) { return Colour::lerp(a, b, std::clamp(t, 0.f, 1.f)); }
// Rounds to the nearest step rather than down: 0.5 becomes 128.
Uint8 byte(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
}  // namespace

// JSON syntax errors and readShape's complaints both arrive as exceptions and end here as an empty
// result. `error` may be null and is left alone on success.
std::optional<ShapeSpec> parseShape(const std::string& jsonText, std::string* error) {
    try {
        return readShape(json::parse(jsonText));
    } catch (std::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
}

// All or nothing: one bad shape empties the whole result. A file with no shapes also gives an
// empty map, but without touching `error`.
std::map<std::string, ShapeSpec> parseShapesFile(const std::string& jsonText, std::string* error) {
    std::map<std::string, ShapeSpec> out;
    // The shape being read, for the message; still empty when the fault lies in the file as a
    // whole.
    std::string current;
    try {
        json j = json::parse(jsonText);
        if (!j.is_object() || !j.contains("shapes") || !j["shapes"].is_object())
            throw std::runtime_error("expected {\"shapes\": {NAME: {...}, ...}}");
        for (auto& [name, description] : j["shapes"].items()) {
            current = name;
            out[name] = readShape(description);
        }
    } catch (std::exception& e) {
        if (error) *error = current.empty() ? e.what() : "shape \"" + current + "\": " + e.what();
        out.clear();
    }
    return out;
}

SurfacePtr rasterise(const ShapeSpec& s) {
    // RGBA32 means the bytes lie in memory as r, g, b, a whatever the machine's byte order, which
    // the writes to p[0]..p[3] rely on.
    SurfacePtr surf(SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surf) return nullptr;
    const float ow = s.outlineWidth, lw = s.lightWidth;
    for (int y = 0; y < s.height; ++y) {
        // Rows are stepped by pitch, as a surface may pad them beyond width * 4 bytes.
        Uint8* row = static_cast<Uint8*>(surf->pixels) + y * surf->pitch;
        // Samples at pixel centres and turns y upwards: with a height of 4, row 0 is at 1.5 and
        // row 3 at -1.5.
        float py = s.height * 0.5f - (y + 0.5f);
        for (int x = 0; x < s.width; ++x) {
            float px = (x + 0.5f) - s.width * 0.5f;
            float d = distance(s, px, py, 0);
            // The edge fades over one pixel: d = -0.5 is fully covered, 0 is half and 0.5 is
            // clear.
            float coverage = std::clamp(0.5f - d, 0.f, 1.f);
            Colour c = s.fill;
            // Dividing by the size less one gives the first row or column exactly `fill` and the
            // last exactly `fillEnd`; a single one takes `fill`, avoiding a division by zero.
            if (s.gradient == GradientDir::Vertical)
                c = mix(s.fill, s.fillEnd, s.height > 1 ? static_cast<float>(y) / (s.height - 1) : 0);
            else if (s.gradient == GradientDir::Horizontal)
                c = mix(s.fill, s.fillEnd, s.width > 1 ? static_cast<float>(x) / (s.width - 1) : 0);
            float inner = 1;
            if (ow > 0) {
                // 1 in the filling, 0 in the outline, and between them on the pixels where they
                // meet.
                inner = std::clamp(0.5f - distance(s, px, py, ow), 0.f, 1.f);
                c = mix(s.outline, c, inner);
            }
            if (lw > 0) {
                // Inside the filling, but within `lw` below its top edge.
                float above = distance(s, px, py + lw, ow);
                // `above` tests the point `lw` higher up: if that is outside the filling, the
                // point lies in the band. With a light of 6, a point 2 below the top edge gives +4
                // and is lit, one 10 below gives -4 and is not. `inner` keeps the light off the
                // outline.
                float band = std::clamp(0.5f + above, 0.f, 1.f) * inner;
                // Takes the alpha of the colour beneath, so the light never changes how
                // see-through the shape is; its own alpha is its strength.
                Colour lit{s.light.r, s.light.g, s.light.b, c.a};
                c = mix(c, lit, band * s.light.a);
            }
            Uint8* p = row + x * 4;
            // Only alpha is scaled by the coverage. The colour is not premultiplied, so edge
            // pixels keep their full colour.
            p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b), p[3] = byte(c.a * coverage);
        }
    }
    return surf;
}

}  // namespace pb::render
