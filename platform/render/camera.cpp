/*
 * Holds the screen size and converts between screen pixels and world units for orthographic
 * cameras. The aspect ratio, both conversions and the view bounds read the current size on each
 * call, so a resize takes effect at once. Cameras join a shared list when enabled and leave it
 * when disabled, and the main camera is picked from that list on request.
 */
#include "platform/render/camera.h"

#include <vector>

#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace pb {

namespace {
int g_width = 1280, g_height = 723;
}

namespace Screen {
int width() { return g_width; }
int height() { return g_height; }
void setSize(int w, int h) {
    // Kept at 1 or more, because the aspect ratio and the conversions divide by both sizes.
    g_width = w > 0 ? w : 1;
    g_height = h > 0 ? h : 1;
}
}  // namespace Screen

float Camera::aspect() const {
    if (aspectOverride > 0) return aspectOverride;
    return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
}

Vec3 Camera::screenToWorldPoint(Vec3 s) const {
    Vec3 c = transform().position();
    // On a 1000 by 500 screen with orthographicSize 5, halfWidth is 10, so pixel x 750 gives 0.25
    // and lands 5 units right of the camera.
    float nx = s.x / static_cast<float>(Screen::width()) - 0.5f;
    float ny = s.y / static_cast<float>(Screen::height()) - 0.5f;
    return {c.x + nx * 2 * halfWidth(), c.y + ny * 2 * orthographicSize, 0};
}

Vec3 Camera::worldToScreenPoint(Vec3 w) const {
    Vec3 c = transform().position();
    float nx = (w.x - c.x) / (2 * halfWidth()) + 0.5f;
    float ny = (w.y - c.y) / (2 * orthographicSize) + 0.5f;
    return {nx * static_cast<float>(Screen::width()), ny * static_cast<float>(Screen::height()), 0};
}

Bounds2 Camera::viewBounds() const {
    Vec3 c = transform().position();
    return {Vec3(c.x, c.y, 0), Vec3(halfWidth(), orthographicSize, 0)};
}

namespace {
// Enabled cameras in the order they were enabled: the game asks for the main
// camera many times a frame, so it is kept here instead of searched for.
std::vector<Camera*>& enabledCameras() {
    static std::vector<Camera*> cams;
    return cams;
}
}  // namespace

void Camera::onEnable() { enabledCameras().push_back(this); }

// The list holds plain pointers, so a camera must leave it before it is destroyed.
void Camera::onDisable() { std::erase(enabledCameras(), this); }

Camera* Camera::main() {
    // Stays null when no camera is enabled, so callers must allow for that.
    Camera* first = nullptr;
    for (Camera* c : enabledCameras()) {
        if (c->gameObject().compareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

PB_COMPONENT(Camera, Component) {
    f.field("orthographicSize", &Camera::orthographicSize);
    f.field("aspect", &Camera::aspectOverride);
    f.field("backgroundColour", &Camera::backgroundColour);
    f.field("depth", &Camera::depth);
}

}  // namespace pb
