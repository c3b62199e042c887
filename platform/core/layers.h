#pragma once
// Layer names: the physics layers (0..31) that objects sit in and masks pick
// from, and the sorting layers renderers draw in. Both are plain name tables
// that scene files fill, so they live here rather than with physics or
// drawing: reading and writing scenes needs the names, not the engines.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace pb {

// Named physics layers (0..31) and masks over them. Defaults: 0 "Default",
// 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI",
// 8 "InteractableObject", 9 "Character", 10 "Ground".
namespace Layers {
int nameToLayer(std::string_view name);  // -1 when unknown
std::string layerToName(int layer);      // "" when unnamed or out of range
// Declares a layer name at an index (content may add its own layers).
void define(int index, std::string name);
}  // namespace Layers

struct LayerMask {
    uint32_t value = 0xffffffffu;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    // The mask of the named layers; unknown names add nothing.
    static LayerMask getMask(std::initializer_list<std::string_view> names);
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)); }
    bool operator==(const LayerMask&) const = default;
};

// Sorting layers in drawing order (content may declare more).
namespace SortingLayers {
int indexOf(std::string_view name);  // unknown names draw with "Default"
void define(std::vector<std::string> namesInOrder);
const std::vector<std::string>& all();
}  // namespace SortingLayers

}  // namespace pb
