/*
 * Turns catalogue numbers into scene names and loads them through the current World, falling back
 * to the street when a number or scene is not available. Without a current World a load does
 * nothing, and closeCover just reports a fixed wait.
 */
#include "street/scene_seam.h"

#include <array>

#include "platform/core/log.h"
#include "platform/scene/world.h"

namespace pb::SceneSeam {
namespace {

constexpr const char* kStreet = "2. Selection Scene";
// Seconds a closing cover takes; the wait before a load.
constexpr float kCoverSeconds = 0.8f;

// The position is the scene number, so entries must keep their order. The spelling matters as
// well, because these strings are what the World looks up.
constexpr std::array<const char*, 12> kCatalogue = {
    "1. MainMenu Scene",    "Fb Scene",          "2. Selection Scene",    "3. Resturant Scene",
    "4. ClothesShop Scene", "5. Hospital Scene", "6. DentalOffice Scene", "7. EyeSpecialist Scene",
    "8. MedicalShop Scene", "9. Cargo Scene",    "10. Market Scene",      "11. CashRegister Scene"};

}  // namespace

std::string sceneNameFor(int sceneNumber) {
    // Tested while still signed, before the cast. The empty result is how loadByNumber recognises
    // an unknown number.
    if (sceneNumber < 0 || sceneNumber >= static_cast<int>(kCatalogue.size())) return {};
    return kCatalogue[static_cast<size_t>(sceneNumber)];
}

void loadByNumber(int sceneNumber) {
    World* world = World::current();
    if (!world) return;
    std::string name = sceneNameFor(sceneNumber);
    if (name.empty()) {
        Log::error("scene number " + std::to_string(sceneNumber) +
                   " is not in the catalogue: going to the street");
        name = kStreet;
    } else if (!world->hasScene(name)) {
        Log::error("scene number " + std::to_string(sceneNumber) + " (\"" + name +
                   "\") is not part of the game yet: going to the street");
        name = kStreet;
    }
    world->loadScene(name);
}

float closeCover() { return kCoverSeconds; }

}  // namespace pb::SceneSeam
