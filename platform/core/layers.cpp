// The physics layer names and the sorting layer names, each reset to its
// defaults between tests.
#include "platform/core/layers.h"

#include <algorithm>
#include <array>

#include "platform/core/log.h"
#include "platform/core/statics.h"

namespace pb {

// ---- physics layers -------------------------------------------------------------

namespace {

// Indexes not set here (3, 6, 7 and 11 to 31) stay as empty strings, which is how the table marks
// a layer without a name.
std::array<std::string, 32> defaultLayerNames() {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "InteractableObject";
    n[9] = "Character";
    n[10] = "Ground";
    return n;
}

// Built on first use, so it is ready even when called during static initialisation. Callers get
// the table itself, so writes through the reference last until the next reset.
std::array<std::string, 32>& layerNames() {
    static std::array<std::string, 32> names = defaultLayerNames();
    return names;
}

}  // namespace

PB_CLASS_STATE_RESET(PhysicsLayers, { layerNames() = defaultLayerNames(); })

namespace Layers {

int nameToLayer(std::string_view name) {
    // Unnamed slots hold "", so without this check an empty name would match the first gap, by
    // default layer 3.
    if (name.empty()) return -1;
    auto& names = layerNames();
    // When two layers share a name, the lowest index wins.
    for (int i = 0; i < 32; ++i)
        if (names[i] == name) return i;
    return -1;
}

std::string layerToName(int layer) {
    if (layer < 0 || layer >= 32) return {};
    return layerNames()[layer];
}

void define(int index, std::string name) {
    if (index < 0 || index >= 32) {
        Log::warning("physics layer index " + std::to_string(index) + " is out of range 0..31");
        return;
    }
    layerNames()[index] = std::move(name);
}

}  // namespace Layers

// Each known name sets the bit of its index: {"Water", "UI"} gives 1<<4 | 1<<5 = 0x30. The test
// for l >= 0 also keeps -1 out of the shift, which would be undefined. An empty list gives 0,
// whereas a default LayerMask has all bits set.
LayerMask LayerMask::getMask(std::initializer_list<std::string_view> names) {
    uint32_t v = 0;
    for (auto n : names)
        if (int l = Layers::nameToLayer(n); l >= 0) v |= 1u << l;
    return LayerMask(v);
}

// ---- sorting layers -------------------------------------------------------------

namespace {
const std::vector<std::string> kDefaultSortingLayers{"Default",    "Default_Layer", "Character_Layer",
                                                     "Drag_Layer", "PopUp_Layer",   "PopUpDrag_Layer"};
std::vector<std::string>& sortingLayerNames() {
    static std::vector<std::string> names = kDefaultSortingLayers;
    return names;
}
}  // namespace

PB_CLASS_STATE_RESET(SortingLayers, { sortingLayerNames() = kDefaultSortingLayers; })

namespace SortingLayers {
int indexOf(std::string_view name) {
    const auto& names = sortingLayerNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin());
    // The fallback looks "Default" up because define() may have put it anywhere in the order; a
    // list without it falls back to 0.
    auto def = std::find(names.begin(), names.end(), "Default");
    return def == names.end() ? 0 : static_cast<int>(def - names.begin());
}
void define(std::vector<std::string> namesInOrder) {
    // Replaces the whole list instead of adding to it; an empty list is ignored and the current
    // names stay.
    if (!namesInOrder.empty()) sortingLayerNames() = std::move(namesInOrder);
}
const std::vector<std::string>& all() { return sortingLayerNames(); }
}  // namespace SortingLayers

}  // namespace pb
