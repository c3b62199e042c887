/*
 * Turns scene numbers into scene names through a fixed table and falls back to the street for a
 * number the table lacks.
 */
#include "flow/scene_catalogue.h"

#include <array>

#include "platform/core/log.h"

namespace pb::SceneCatalogue {

namespace {
// The index is the scene number: 5 gives "5. Hospital Scene", so moving an entry changes where
// numbers lead. Raising kCount without adding a name still compiles and leaves an empty one.
constexpr std::array<std::string_view, kCount> kNames = {
    "1. MainMenu Scene",    "Fb Scene",          "2. Selection Scene",    "3. Resturant Scene",
    "4. ClothesShop Scene", "5. Hospital Scene", "6. DentalOffice Scene", "7. EyeSpecialist Scene",
    "8. MedicalShop Scene", "9. Cargo Scene",    "10. Market Scene",      "11. CashRegister Scene"};
}  // namespace

std::optional<std::string_view> nameOf(int number) {
    if (number < 0 || number >= kCount) return std::nullopt;
    return kNames[static_cast<size_t>(number)];
}

std::string_view destinationOf(int number) {
    if (auto name = nameOf(number)) return *name;
    Log::error("scene number " + std::to_string(number) + " is not in the catalogue (0 to " +
               std::to_string(kCount - 1) + "): going to the street instead");
    return kStreetName;
}

}  // namespace pb::SceneCatalogue
