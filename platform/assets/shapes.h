#pragma once
// Drawn shapes: the rooms' walls, floors and furniture, declared by name in
// content/shapes.json (format in docs/shapes-format.md) and rasterised with
// smooth edges into pictures.
#include <map>
#include <string>

#include "platform/core/content_file.h"
#include "platform/core/math.h"
#include "platform/render/sdl_picture.h"

namespace pb::render {

enum class ShapeKind { Rect, RoundedRect, Ellipse };
enum class GradientDir { None, Vertical, Horizontal };

struct ShapeDesc {
    ShapeKind kind = ShapeKind::Rect;
    int width = 100, height = 100;  // pixels
    float radius = 0;               // corner radius of a rounded rect, px
    Colour fill = Colour::white();  // top (vertical) or left (horizontal) end of a gradient
    GradientDir gradient = GradientDir::None;
    Colour fillEnd = Colour::white();  // bottom or right end of a gradient
    Colour outline = Colour::black();
    float outlineWidth = 0;       // px, drawn inside the edge
    Colour light{1, 1, 1, 0.5f};  // the light top edge
    float lightWidth = 0;         // px; 0: none
    float pixelsPerUnit = 100;
    Vec2 pivot{0.5f, 0.5f};
    float border[4] = {0, 0, 0, 0};  // nine-slice borders (left, bottom, right, top)
};

// The declarations of a shapes file by name. On a fault: an empty map, and a
// message naming the file, line, column and shape in `error`.
std::map<std::string, ShapeDesc> readShapes(const ContentDoc& doc, std::string* error);
// The same from a file's text; `label` names it in messages ("shapes.json").
std::map<std::string, ShapeDesc> parseShapesFile(const std::string& jsonText, const std::string& label,
                                                 std::string* error);
// The shape's pixels (RGBA32, straight alpha).
SurfacePtr rasterise(const ShapeDesc& s);
// Everything that decides the shape's pixels, as text: every field of the
// description and this build of the rasteriser. Equal texts give equal
// pixels (the key of a shape's cached pixels).
std::string pixelKey(const ShapeDesc& s);

}  // namespace pb::render
