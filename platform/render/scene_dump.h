#pragma once
// A plain-text picture of the scene's logic state: every object with its
// path, active flag, world position, local scale and the sorting of its
// renderers. For support (--dump-scene) and for checking that a windowed run
// and a headless run of the same input play out the same.
#include <string>

#include "platform/scene/world.h"

namespace pb::SceneDump {
std::string describe(const World& world);
bool writeFile(const World& world, const std::string& path);
}  // namespace pb::SceneDump
