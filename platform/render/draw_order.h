#pragma once
// The order the scene is drawn in: every visible renderer and every particle
// effect with live particles, by sorting layer, then sorting order, then
// creation (a particle effect after the renderers of its layer and order).
// Plain logic, so headless tests can ask what would be drawn on top.
#include <array>
#include <compare>
#include <cstdint>
#include <vector>

namespace pb {

class World;
class Renderer;
class ParticleSystem;

struct DrawItem {
    int layer = 0;
    int order = 0;
    uint64_t serial = 0;
    const Renderer* renderer = nullptr;         // or
    const ParticleSystem* particles = nullptr;  // one of these
};

std::vector<DrawItem> drawOrder(World& world);

// Where a renderer stands in the draw: by layer, then order, then creation.
// A renderer whose key is greater is drawn over one whose key is smaller.
struct DrawKey {
    int layer = 0;
    int order = 0;
    uint64_t serial = 0;
    auto operator<=>(const DrawKey&) const = default;
};
DrawKey drawKey(const Renderer& r);

// The parts of a frame, drawn bottom to top: the scene (in drawOrder's
// order), the UI canvases, then the overlay. The overlay comes last so the
// screen cover of a scene change hides the buttons and texts as well.
enum class FramePart { Scene, Ui, Overlay };
inline constexpr std::array<FramePart, 3> kFrameParts{FramePart::Scene, FramePart::Ui, FramePart::Overlay};

}  // namespace pb
