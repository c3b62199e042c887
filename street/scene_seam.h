#pragma once
// How the street changes scene: by catalogue number (0 the main menu, 2 the
// street, 3 to 11 the buildings) and behind a closing screen cover. It loads
// the catalogue's scene straight through the World until the loading screen
// and the screen cover take these calls over.
#include <string>

namespace pb::SceneSeam {

// The scene name the catalogue gives a number, or "" outside 0..11.
std::string sceneNameFor(int sceneNumber);

// Loads the scene of that number at the end of the frame. A number outside
// the catalogue, or a scene the game does not have, logs an error and goes
// to the street instead, so a child is never left on a dead screen.
void loadByNumber(int sceneNumber);

// Starts darkening the screen before a scene change; returns the seconds of
// real time the caller waits before it loads (the cover's fading time).
float closeCover();

}  // namespace pb::SceneSeam
