/*
 * Walks the scene depth first from its roots, writing one line per object with a parent ahead of
 * its children. Each line is built onto one shared string, which writeFile then saves.
 */
#include "platform/render/scene_dump.h"

#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/render/renderers.h"

namespace pb::SceneDump {

namespace {
// Four decimals: enough to see a thing out of place, and free of the last
// bits of float noise.
std::string num(float v) {
    char buf[32];
    // Rounding before the zero test matters: -0.00004 rounds to negative zero, which equals 0 and
    // is replaced by plain zero.
    float r = std::round(v * 10000.f) / 10000.f;
    if (r == 0) r = 0;  // no "-0"
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(r));
    return buf;
}

void describeTree(const Transform& t, const std::string& parentPath, std::string& out) {
    const GameObject& g = t.gameObject();
    std::string path = parentPath.empty() ? g.name : parentPath + "/" + g.name;
    Vec3 p = t.position();
    Vec3 s = t.localScale();
    out += path + (g.activeSelf() ? "" : " [inactive]") + " at (" + num(p.x) + ", " + num(p.y) + ") scale (" +
           num(s.x) + ", " + num(s.y) + ")";
    // Sorting entries follow component order, disabled renderers included.
    for (auto& c : g.components())
        if (auto* r = dynamic_cast<const Renderer*>(c.get()))
            out += " " + r->sortingLayerName + ":" + std::to_string(r->sortingOrder);
    out += "\n";
    for (auto* ch : t.children()) describeTree(*ch, path, out);
}
}  // namespace

std::string describe(const World& world) {
    std::string out = "scene \"" + world.activeSceneName() + "\"\n";
    for (auto* r : world.roots())
        if (!r->isDestroyPending()) describeTree(r->transform(), "", out);
    return out;
}

bool writeFile(const World& world, const std::string& path) {
    // Binary mode keeps line ends the same on every platform, so dumps can be compared byte for
    // byte.
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << describe(world);
    return static_cast<bool>(f);
}

}  // namespace pb::SceneDump
