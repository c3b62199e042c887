#pragma once
// Steps every way out of a scene shares.
#include <string_view>

namespace pb::Leaving {

// Saves the building's arrangement when the scene has a saver (the menu and
// the loading screens have none).
void saveTheScene();
// Asks the engine to replace the current scenes with the named one at the
// end of this frame.
void loadByName(std::string_view sceneName);
// Closes the screen cover, when the scene has one.
void closeCover();
// The waiting time of a transition: the cover's FadingSpeed (its default
// when the scene has no cover).
float coverWait();

}  // namespace pb::Leaving
