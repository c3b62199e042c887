// Renderer bounds and the renderers' field tables.
#include "platform/render/renderers.h"

#include <algorithm>
#include <atomic>
#include <limits>

#include "platform/scene/fields.h"

namespace pb {

namespace {
// Atomic, so that renderers constructed on different threads still get distinct serials.
std::atomic<uint64_t> nextSerial{1};

// The quad of a sprite of `w` x `h` world units around its pivot, in the
// object's local space (bottom left, bottom right, top right, top left of the
// picture, so a flip mirrors the corners about the pivot).
void localQuad(Vec2 pivot, float w, float h, bool flipX, bool flipY, Vec3 out[4]) {
    // The pivot is a fraction of the size: with w = 2 and pivot.x = 0.25, x runs from -0.5 to 1.5.
    float x0 = -pivot.x * w, x1 = (1 - pivot.x) * w;
    float y0 = -pivot.y * h, y1 = (1 - pivot.y) * h;
    // Negating keeps the pivot in place and each corner tied to its picture corner, so the span
    // above becomes 0.5 to -1.5 and x0 may exceed x1.
    if (flipX) x0 = -x0, x1 = -x1;
    if (flipY) y0 = -y0, y1 = -y1;
    out[0] = {x0, y0, 0};
    out[1] = {x1, y0, 0};
    out[2] = {x1, y1, 0};
    out[3] = {x0, y1, 0};
}

Bounds2 boundsOf(const Vec3* pts, size_t n, float pad) {
    // Without this, pts[0] below would be read from an empty array.
    if (n == 0) return {};
    float mnx = std::numeric_limits<float>::max(), mny = mnx;
    // lowest() is the most negative float; min() is the smallest positive one and would be wrong
    // for points that are all negative.
    float mxx = std::numeric_limits<float>::lowest(), mxy = mxx;
    for (size_t i = 0; i < n; ++i) {
        mnx = std::min(mnx, pts[i].x), mny = std::min(mny, pts[i].y);
        mxx = std::max(mxx, pts[i].x), mxy = std::max(mxy, pts[i].y);
    }
    Bounds2 b = Bounds2::fromMinMax({mnx - pad, mny - pad}, {mxx + pad, mxy + pad});
    // The box is measured in x and y alone; its depth is that of the first point.
    b.center.z = pts[0].z;
    return b;
}

void toWorld(const Transform& t, Vec3 pts[4]) {
    for (int i = 0; i < 4; ++i) pts[i] = t.transformPoint(pts[i]);
}
}  // namespace

Renderer::Renderer() : serial_(nextSerial++) {}

void SpriteRenderer::worldCorners(Vec3 out[4]) const {
    Vec2 pivot = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    // A sliced renderer takes its own size even without a sprite. A simple one without a sprite
    // shrinks to a single point.
    Vec2 sz = drawMode == SpriteDrawMode::Sliced ? size : sprite ? sprite->worldSize() : Vec2{0, 0};
    localQuad(pivot, sz.x, sz.y, flipX, flipY, out);
    toWorld(transform(), out);
}

// Works in local space, before the transform. The centre is the midpoint of two opposite corners,
// so it follows a flip: a 2 wide sprite with pivot.x 0.25 has its centre at 0.5, or at -0.5 when
// flipped.
bool SpriteRenderer::pictureRect(Vec2& centre, Vec2& sizeOut) const {
    if (!sprite && drawMode != SpriteDrawMode::Sliced) return false;
    Vec2 pivot = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    // The check above guarantees a sprite here unless the mode is sliced.
    Vec2 sz = drawMode == SpriteDrawMode::Sliced ? size : sprite->worldSize();
    Vec3 q[4];
    localQuad(pivot, sz.x, sz.y, flipX, flipY, q);
    centre = {(q[0].x + q[2].x) * 0.5f, (q[0].y + q[2].y) * 0.5f};
    sizeOut = {std::abs(sz.x), std::abs(sz.y)};
    return sizeOut.x > 0 && sizeOut.y > 0;
}

Bounds2 SpriteRenderer::bounds() const {
    if (!sprite && drawMode != SpriteDrawMode::Sliced) return Bounds2(transform().position(), {});
    Vec3 c[4];
    worldCorners(c);
    return boundsOf(c, 4, 0);
}

void SkinnedSpriteMesh::worldCorners(Vec3 out[4]) const {
    Vec2 pivot = sprite ? sprite->pivot : Vec2{0.5f, 0.5f};
    Vec2 sz = sprite ? sprite->worldSize() : Vec2{0, 0};
    localQuad(pivot, sz.x, sz.y, false, false, out);
    const Transform* bone = rootBone.get();
    // The bone's transform replaces the object's own; the two are not combined.
    toWorld(bone ? *bone : transform(), out);
}

Bounds2 SkinnedSpriteMesh::bounds() const {
    if (!sprite) return Bounds2(transform().position(), {});
    Vec3 c[4];
    worldCorners(c);
    return boundsOf(c, 4, 0);
}

Bounds2 LineRenderer::bounds() const {
    if (points.empty()) return Bounds2(transform().position(), {});
    // Works on a copy, so the stored points stay in their own space.
    std::vector<Vec3> world(points);
    if (!useWorldSpace)
        for (auto& p : world) p = transform().transformPoint(p);
    // Half the wider end pads every side: widths 0.2 and 0.6 give 0.3.
    return boundsOf(world.data(), world.size(), std::max(startWidth, endWidth) * 0.5f);
}

// Stands before the field tables because a specialisation must be declared before its first use.
template <>
struct EnumNames<SpriteDrawMode> {
    static inline const std::vector<std::pair<const char*, SpriteDrawMode>> values{
        {"Simple", SpriteDrawMode::Simple}, {"Sliced", SpriteDrawMode::Sliced}};
};

}  // namespace pb

using namespace pb;

// The serial is not listed: it comes from the constructor.
PB_COMPONENT(Renderer, Component) {
    f.field("sortingLayerName", &Renderer::sortingLayerName);
    f.field("sortingOrder", &Renderer::sortingOrder);
}

PB_COMPONENT(SpriteRenderer, Renderer) {
    f.field("sprite", &SpriteRenderer::sprite);
    f.field("colour", &SpriteRenderer::colour);
    f.field("flipX", &SpriteRenderer::flipX);
    f.field("flipY", &SpriteRenderer::flipY);
    f.field("drawMode", &SpriteRenderer::drawMode);
    f.field("size", &SpriteRenderer::size);
}

PB_COMPONENT(SkinnedSpriteMesh, Renderer) {
    f.field("sprite", &SkinnedSpriteMesh::sprite);
    f.field("colour", &SkinnedSpriteMesh::colour);
    f.field("rootBone", &SkinnedSpriteMesh::rootBone);
}

PB_COMPONENT(LineRenderer, Renderer) {
    f.field("points", &LineRenderer::points);
    f.field("useWorldSpace", &LineRenderer::useWorldSpace);
    f.field("startWidth", &LineRenderer::startWidth);
    f.field("endWidth", &LineRenderer::endWidth);
    f.field("startColour", &LineRenderer::startColour);
    f.field("endColour", &LineRenderer::endColour);
    f.field("texture", &LineRenderer::texture);
}
