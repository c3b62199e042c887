#pragma once
// The scene catalogue: the only place where scene numbers become scene
// names. Buttons, doors and the street ask for a scene by number; the
// loading screen looks the number up here. Numbers 2 to 11 match the number
// at the front of the scene's name; the main menu is 0 and the parents' page
// "Fb Scene" is 1.
#include <optional>
#include <string>
#include <string_view>

namespace pb::SceneCatalogue {

inline constexpr int kMainMenu = 0;
inline constexpr int kStreet = 2;
inline constexpr int kCount = 12;  // numbers 0 to 11

inline constexpr std::string_view kMainMenuName = "1. MainMenu Scene";
inline constexpr std::string_view kStreetName = "2. Selection Scene";
// Loaded by name only, never by number.
inline constexpr std::string_view kLoadingSceneName = "LoadingScene";
inline constexpr std::string_view kFbAdName = "Fb Ad";

// The scene of a catalogue number, or nothing for a number outside 0 to 11.
std::optional<std::string_view> nameOf(int number);
// The scene a number leads to: its catalogue scene, or the street for a
// number outside the catalogue (logged as an error, so a wrong number in a
// scene file is found, while the child still gets somewhere real).
std::string_view destinationOf(int number);

}  // namespace pb::SceneCatalogue
