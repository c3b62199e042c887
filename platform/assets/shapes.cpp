// Parsing shape declarations and rasterising them with signed distances:
// every pixel's coverage comes from its distance to the edge, so edges are
// smooth at any size, outlines keep their width and gradients stay even.
#include "platform/assets/shapes.h"

#include <cmath>
#include <cstdio>

#include "platform/core/content_values.h"

namespace pb::render {

namespace {
using Json = ContentDoc::Json;

// The error keeps a pointer to the faulty node, not a copy, so the document must still be alive
// where it is caught.
[[noreturn]] void fail(const Json& at, const std::string& what) { throw ContentError{&at, what}; }

// A number of the declaration, or `fallback` when it is not there.
float number(const Json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_number()) fail(*it, std::string(key) + ": expected a number");
    return it->get<float>();
}

// A colour, its error prefixed with the key it is under.
Colour colour(const Json& j, const char* what) {
    try {
        return readColour(j);
    } catch (ContentError& e) {
        // The caught error itself is changed and thrown on, so it still points at the node that
        // readColour blamed.
        e.what = std::string(what) + ": " + e.what;
        throw;
    }
}

// A missing key is looked up by its fallback name like any other, so `fallback` must be one of
// `names`. The error points at the value if there is one, otherwise at the enclosing object.
template <class E>
E choice(const Json& j, const char* key, const char* fallback,
         std::initializer_list<std::pair<const char*, E>> names, const char* known) {
    auto it = j.find(key);
    std::string name = fallback;
    if (it != j.end()) {
        if (!it->is_string()) fail(*it, std::string(key) + ": expected one of " + known);
        name = it->get<std::string>();
    }
    for (auto& [n, e] : names)
        if (name == n) return e;
    fail(it != j.end() ? *it : j, std::string(key) + ": unknown \"" + name + "\" (" + known + ")");
}

void readSize(const Json& j, ShapeDesc& s) {
    auto it = j.find("size");
    const Json& at = it == j.end() ? j : *it;
    constexpr const char* expected = "size: expected [width, height] in pixels";
    if (it == j.end() || !it->is_array() || it->size() != 2) fail(at, expected);
    // Whole numbers only: 12.5 is refused here, not cut to 12 by the conversion below.
    for (int i = 0; i < 2; ++i)
        if (!(*it)[i].is_number_integer()) fail((*it)[i], expected);
    s.width = (*it)[0].get<int>();
    s.height = (*it)[1].get<int>();
    // At four bytes a pixel, the largest picture takes 64 MiB. The lower limit keeps the half
    // sizes used later above zero.
    if (s.width < 1 || s.height < 1 || s.width > 4096 || s.height > 4096)
        fail(at, "size: each side must be 1 to 4096 pixels");
}

void readGradient(const Json& g, ShapeDesc& s) {
    if (!g.is_object()) fail(g, "gradient: expected {\"direction\", \"from\", \"to\"}");
    s.gradient =
        choice<GradientDir>(g, "direction", "vertical",
                            {{"vertical", GradientDir::Vertical}, {"horizontal", GradientDir::Horizontal}},
                            "vertical, horizontal");
    if (!g.contains("from") || !g.contains("to")) fail(g, "gradient: needs \"from\" and \"to\"");
    // The gradient's start takes the place of any plain `fill`, which is why readShape reads
    // `fill` before the gradient.
    s.fill = colour(g["from"], "gradient.from");
    s.fillEnd = colour(g["to"], "gradient.to");
}

void readTopLight(const Json& l, ShapeDesc& s) {
    if (l.is_number()) {
        // A bare number sets the width alone and leaves the light's default colour.
        s.lightWidth = l.get<float>();
    } else if (l.is_object()) {
        s.lightWidth = number(l, "width", 6.f);
        if (l.contains("colour")) s.light = colour(l["colour"], "topLight.colour");
    } else {
        fail(l, "topLight: expected a width or {\"width\", \"colour\"}");
    }
}

void readBorder(const Json& j, ShapeDesc& s) {
    if (auto it = j.find("border"); it != j.end()) {
        if (!it->is_array() || it->size() != 4) fail(*it, "border: expected [left, bottom, right, top]");
        for (int i = 0; i < 4; ++i) {
            if (!(*it)[i].is_number()) fail((*it)[i], "border: expected [left, bottom, right, top]");
            s.border[i] = (*it)[i].get<float>();
        }
        return;
    }
    // Slicing keeps the corners and the outline intact by default.
    float edge = std::ceil(std::max(s.radius, s.outlineWidth) + 1);
    // The top light must not be stretched either. With no radius, an outline of 3 and a light of
    // 6, the sides get 4 and the top 3 + 6 + 1 = 10.
    float top = std::max(edge, std::ceil(s.outlineWidth + s.lightWidth + 1));
    s.border[0] = s.border[1] = s.border[2] = edge;
    s.border[3] = top;
}

ShapeDesc readShape(const Json& j) {
    if (!j.is_object()) fail(j, "expected an object");
    ShapeDesc s;
    s.kind = choice<ShapeKind>(
        j, "kind", "rect",
        {{"rect", ShapeKind::Rect}, {"roundedRect", ShapeKind::RoundedRect}, {"ellipse", ShapeKind::Ellipse}},
        "rect, roundedRect, ellipse");
    readSize(j, s);
    s.radius = number(j, "radius", s.kind == ShapeKind::RoundedRect ? 16.f : 0.f);
    // Needs the size already read. A radius of 30 on a 100 by 40 shape becomes 20, which makes its
    // ends half circles.
    s.radius = std::clamp(s.radius, 0.f, std::min(s.width, s.height) * 0.5f);
    if (j.contains("fill")) s.fill = colour(j["fill"], "fill");
    if (j.contains("gradient")) readGradient(j["gradient"], s);
    if (j.contains("outline")) s.outline = colour(j["outline"], "outline");
    // Naming an outline colour is enough to get a 3 pixel outline; a negative width counts as
    // none.
    s.outlineWidth = std::max(0.f, number(j, "outlineWidth", j.contains("outline") ? 3.f : 0.f));
    if (j.contains("topLight")) readTopLight(j["topLight"], s);
    s.pixelsPerUnit = number(j, "pixelsPerUnit", 100.f);
    // Only a value that was given can fail here, as the fallback is 100, so the key is sure to
    // exist for the lookup in the error.
    if (s.pixelsPerUnit <= 0) fail(j["pixelsPerUnit"], "pixelsPerUnit: must be positive");
    if (j.contains("pivot")) {
        try {
            s.pivot = readVec2(j["pivot"]);
        } catch (ContentError& e) {
            e.what = "pivot: " + e.what;
            throw;
        }
    }
    // Comes last because the default border is worked out from the radius, outline and light read
    // above.
    readBorder(j, s);
    return s;
}

// Length of (x, y). The values here are pixel distances, far from
// overflow, so a plain square root does what std::hypot does at a fraction
// of its cost (rasterising calls this for every pixel up to three times).
inline float length(float x, float y) { return std::sqrt(x * x + y * y); }

// Signed distance from a point (shape centre at the origin, y up) to the
// shape's edge: negative inside.
template <ShapeKind K>
inline float distanceOf(const ShapeDesc& s, float px, float py, float inset) {
    // `inset` moves every edge inwards by that many pixels; fillPixels uses it to find where the
    // outline ends and the filling begins.
    float hw = s.width * 0.5f - inset, hh = s.height * 0.5f - inset;
    // Nothing is left after the inset, so every point counts as far outside. An outline of 5 on a
    // shape 10 wide thus covers all of it.
    if (hw <= 0 || hh <= 0) return 1e9f;
    float ax = std::abs(px), ay = std::abs(py);
    switch (K) {
        case ShapeKind::Rect: {
            // Outside a corner both parts count: with half sizes 50 and 20, the point (53, 24)
            // gives length(3, 4) = 5. Inside, the nearer side decides: the centre gives max(-50,
            // -20) = -20.
            float qx = ax - hw, qy = ay - hh;
            return length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f);
        }
        case ShapeKind::RoundedRect: {
            // The radius shrinks with the inset so that the outline keeps its width round the
            // corners: radius 16 inset by 3 becomes 13.
            float r = std::max(0.f, std::min(s.radius - inset, std::min(hw, hh)));
            float qx = ax - hw + r, qy = ay - hh + r;
            return length(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) - r;
        }
        case ShapeKind::Ellipse: {
            // A close approximation of the true distance to an ellipse.
            float k0 = length(ax / hw, ay / hh);
            // k1 turns the scaled distance back into pixels. With half sizes 50 and 20, the point
            // (60, 0) gives k0 = 1.2 and k1 = 0.024, so 1.2 * 0.2 / 0.024 = 10.
            float k1 = length(ax / (hw * hw), ay / (hh * hh));
            // At the centre k0 and k1 are both zero and the division would give NaN; the shorter
            // half size is the depth there.
            if (k1 <= 1e-9f) return -std::min(hw, hh);
            return k0 * (k0 - 1.f) / k1;
        }
    }
    return 1e9f;
}

Colour mix(Colour a, Colour b, float t) { return Colour::lerp(a, b, std::clamp(t, 0.f, 1.f)); }
// 0..1 to 0..255, rounded to nearest (the value is never negative here).
Uint8 byte(float v) { return static_cast<Uint8>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }
}  // namespace

std::map<std::string, ShapeDesc> readShapes(const ContentDoc& doc, std::string* error) {
    std::map<std::string, ShapeDesc> out;
    const Json& root = doc.root();
    auto shapes = root.is_object() ? root.find("shapes") : root.end();
    if (!root.is_object() || shapes == root.end() || !shapes->is_object()) {
        if (error) *error = doc.message(root, "expected {\"shapes\": {NAME: {...}, ...}}");
        return out;
    }
    for (auto& [name, description] : shapes->items()) {
        try {
            out[name] = readShape(description);
        } catch (const ContentError& e) {
            if (error) *error = doc.message(*e.node, "shape \"" + name + "\": " + e.what);
            // One bad shape drops all the shapes of its document, including those already read,
            // and only that first fault is reported.
            out.clear();
            break;
        }
    }
    return out;
}

std::map<std::string, ShapeDesc> parseShapesFile(const std::string& jsonText, const std::string& label,
                                                 std::string* error) {
    auto doc = ContentDoc::parse(jsonText, label, error);
    // Text that does not parse gives an empty map, just as a bad declaration does.
    return doc ? readShapes(*doc, error) : std::map<std::string, ShapeDesc>{};
}

namespace {
// The pixels of one kind of shape: `distanceOf` inlined for that kind, so the
// loop over every pixel does no switching or calls.
template <ShapeKind K>
void fillPixels(const ShapeDesc& s, SDL_Surface* surf) {
    const float ow = s.outlineWidth, lw = s.lightWidth;
    for (int y = 0; y < s.height; ++y) {
        // Rows are found by the surface's pitch, which may be more than width * 4.
        Uint8* row = static_cast<Uint8*>(surf->pixels) + y * surf->pitch;
        // Distances are taken at pixel centres, and rows run down while y runs up: row 0 of a 100
        // pixel high shape is at y = 49.5.
        float py = s.height * 0.5f - (y + 0.5f);
        Colour rowFill = s.fill;
        // Dividing by height - 1 gives the first row exactly `fill` and the last exactly
        // `fillEnd`; a single row would divide by zero, so it takes `fill`.
        if (s.gradient == GradientDir::Vertical)
            rowFill = mix(s.fill, s.fillEnd, s.height > 1 ? static_cast<float>(y) / (s.height - 1) : 0);
        for (int x = 0; x < s.width; ++x) {
            float px = (x + 0.5f) - s.width * 0.5f;
            float d = distanceOf<K>(s, px, py, 0);
            // The edge fades over one pixel: a distance of -0.5 or less is fully covered, 0 is
            // half covered, and 0.5 or more is empty.
            float coverage = std::clamp(0.5f - d, 0.f, 1.f);
            Colour c = rowFill;
            if (s.gradient == GradientDir::Horizontal)
                c = mix(s.fill, s.fillEnd, s.width > 1 ? static_cast<float>(x) / (s.width - 1) : 0);
            float inner = 1;
            if (ow > 0) {
                // 1 in the filling, 0 in the outline and between them where the two meet. The
                // outline lies within the declared size, so it never makes the picture larger.
                inner = std::clamp(0.5f - distanceOf<K>(s, px, py, ow), 0.f, 1.f);
                c = mix(s.outline, c, inner);
            }
            if (lw > 0) {
                // Inside the filling, but within `lw` below its top edge.
                float above = distanceOf<K>(s, px, py + lw, ow);
                // The distance was taken `lw` higher up, so a point outside the filling there
                // means this pixel is near the top. With a light of 6, a pixel 4 below a flat top
                // edge samples 2 above it and is lit; one 10 below samples 4 inside and is not.
                float band = std::clamp(0.5f + above, 0.f, 1.f) * inner;
                // Taking the pixel's own alpha lets the light change its colour but not how
                // transparent it is; the light's alpha sets its strength instead.
                Colour lit{s.light.r, s.light.g, s.light.b, c.a};
                c = mix(c, lit, band * s.light.a);
            }
            Uint8* p = row + x * 4;
            // Coverage scales only the alpha. The colours are not premultiplied, so edge pixels
            // keep their full colour.
            p[0] = byte(c.r), p[1] = byte(c.g), p[2] = byte(c.b), p[3] = byte(c.a * coverage);
        }
    }
}
}  // namespace

// Describes what decides the pixels, as the key for the picture cache. A field that fillPixels
// comes to use must be added here too, or old pixels would be read back for a changed shape.
// Pivot, border and pixelsPerUnit are left out because they do not touch the pixels. The compile
// time makes a rebuild of this drawing code draw afresh.
std::string pixelKey(const ShapeDesc& s) {
    std::string out = std::string("shape ") + __DATE__ + " " + __TIME__;
    auto add = [&](double v) {
        char b[40];
        std::snprintf(b, sizeof b, " %a", v);  // exact, so that no two values look alike
        out += b;
    };
    auto addColour = [&](Colour c) {
        for (float v : {c.r, c.g, c.b, c.a}) add(v);
    };
    add(static_cast<int>(s.kind));
    add(s.width), add(s.height), add(s.radius);
    addColour(s.fill);
    add(static_cast<int>(s.gradient));
    addColour(s.fillEnd);
    addColour(s.outline);
    add(s.outlineWidth);
    addColour(s.light);
    add(s.lightWidth);
    return out;
}

SurfacePtr rasterise(const ShapeDesc& s) {
    // RGBA32 means the bytes R, G, B, A in memory order on any machine, which is how fillPixels
    // writes them.
    SurfacePtr surf(SDL_CreateRGBSurfaceWithFormat(0, s.width, s.height, 32, SDL_PIXELFORMAT_RGBA32));
    // Without a surface the caller gets null, and madeLaterAndKept then stores nothing.
    if (!surf) return nullptr;
    // The kind is chosen once for the whole picture, so that each pixel loop is compiled for one
    // shape.
    switch (s.kind) {
        case ShapeKind::Rect:
            fillPixels<ShapeKind::Rect>(s, surf.get());
            break;
        case ShapeKind::RoundedRect:
            fillPixels<ShapeKind::RoundedRect>(s, surf.get());
            break;
        case ShapeKind::Ellipse:
            fillPixels<ShapeKind::Ellipse>(s, surf.get());
            break;
    }
    return surf;
}

}  // namespace pb::render
