#pragma once
// What can be drawn: sprites, skinned sprite meshes (a character's body part
// bound to a bone) and lines. Each draws in a named sorting layer at an
// integer sorting order.
#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/layers.h"
#include "platform/scene/game_object.h"

namespace pb {

class Renderer : public Component {
public:
    std::string sortingLayerName = "Default";
    int sortingOrder = 0;
    virtual Bounds2 bounds() const = 0;
    bool isVisible() const { return isActiveAndEnabled(); }
    // Creation order, the final tie-break of drawing.
    uint64_t drawSerial() const { return serial_; }

protected:
    Renderer();

private:
    uint64_t serial_;
};

enum class SpriteDrawMode { Simple, Sliced };

class SpriteRenderer : public Renderer {
public:
    const char* typeName() const override { return "SpriteRenderer"; }
    SpritePtr sprite;
    Colour colour = Colour::white();
    bool flipX = false, flipY = false;
    SpriteDrawMode drawMode = SpriteDrawMode::Simple;
    Vec2 size{1, 1};  // world size when sliced
    // World bounds from the sprite's size and the transform (scale, rotation).
    Bounds2 bounds() const override;
    // Corners of the drawn quad in world space (bottom left, bottom right,
    // top right, top left).
    void worldCorners(Vec3 out[4]) const;
    bool pictureRect(Vec2& centre, Vec2& size) const override;
};

// A sprite drawn rigidly on a bone of the object's hierarchy.
class SkinnedSpriteMesh : public Renderer {
public:
    const char* typeName() const override { return "SkinnedSpriteMesh"; }
    SpritePtr sprite;
    Colour colour = Colour::white();
    Ref<Transform> rootBone;  // none: the mesh's own transform
    Bounds2 bounds() const override;
    void worldCorners(Vec3 out[4]) const;
};

class LineRenderer : public Renderer {
public:
    const char* typeName() const override { return "LineRenderer"; }
    std::vector<Vec3> points;
    bool useWorldSpace = true;
    float startWidth = 0.1f, endWidth = 0.1f;
    Colour startColour = Colour::white(), endColour = Colour::white();
    SpritePtr texture;  // none: plain colour
    void setPositionCount(size_t n) { points.resize(n); }
    void setPosition(size_t i, Vec3 p) {
        if (i < points.size()) points[i] = p;
    }
    Bounds2 bounds() const override;
};

}  // namespace pb
