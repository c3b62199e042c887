#pragma once
// The order the scene is drawn in: every visible renderer and every particle
// effect with live particles, by sorting layer, then sorting order, then
// creation (a particle effect after the renderers of its layer and order).
// Plain logic, so headless tests can ask what would be drawn on top.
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

}  // namespace pb
