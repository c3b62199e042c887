#pragma once
// The one reader of colours and vectors for every content file (scene
// fields, shapes, animation keys), so they are written and reported alike.
// Each throws ContentError naming the value at fault.
#include "platform/core/content_file.h"
#include "platform/core/math.h"

namespace pb {

// What a colour is written as, for messages.
inline constexpr const char* kColourExpected =
    "expected a colour: \"#rrggbb\", \"#rrggbbaa\" or [r, g, b(, a)] from 0 to 1";

// "#rrggbb", "#rrggbbaa" (hex digits of either case) or [r, g, b] / [r, g, b, a]
// with numbers from 0 to 1; alpha is 1 when not given.
Colour readColour(const ContentDoc::Json& v);
// [x, y].
Vec2 readVec2(const ContentDoc::Json& v);
// [x, y] (z is `zDefault`) or [x, y, z].
Vec3 readVec3(const ContentDoc::Json& v, float zDefault = 0);

}  // namespace pb
