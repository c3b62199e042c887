#pragma once
// Orthographic cameras and the screen.
#include "platform/scene/game_object.h"

namespace pb {

namespace Screen {
int width();
int height();
void setSize(int w, int h);
}  // namespace Screen

class Camera : public Component {
public:
    const char* typeName() const override { return "Camera"; }
    float orthographicSize = 5;  // half the view height in world units
    // Width / height of the view; <= 0 means the screen's.
    float aspectOverride = 0;
    Colour backgroundColour{0.2f, 0.2f, 0.25f, 1};
    int depth = 0;

    float aspect() const;
    void setAspect(float a) { aspectOverride = a; }
    float halfWidth() const { return orthographicSize * aspect(); }
    // Screen pixels (origin bottom left) to world and back; z is kept as 0.
    Vec3 screenToWorldPoint(Vec3 screen) const;
    Vec3 worldToScreenPoint(Vec3 world) const;
    Bounds2 viewBounds() const;

    // The first enabled camera tagged "MainCamera", else the first enabled one.
    static Camera* main();

    void onEnable() override;
    void onDisable() override;
};

}  // namespace pb
