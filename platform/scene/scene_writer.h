#pragma once
// Writing the current scene back as a scene file (docs/scene-format.md) that
// loads to the same scene: its name, the sorting layers, the scene's own
// templates and every root of the active scene (not the kept ones), with
// only what differs from the defaults. A copy of a stored template is
// written as the template and what differs from it; one that no longer fits
// its template (a component of it gone, children reordered) is written in
// full. For --write-scene, and for checking that files and scenes agree.
#include <string>

#include "platform/scene/world.h"

namespace pb::SceneWriter {

struct Result {
    bool ok = false;
    std::string text;   // the scene file, when ok
    std::string error;  // one line naming the object, component and field, when not
};

// Writes the active scene of `world`. Fails for a reference that no path
// can name (an earlier sibling of the same name, an object outside the
// scene) and for values a scene file cannot hold.
Result write(const World& world);
// Writes it to `path`; false with `error` set on failure.
bool writeFile(const World& world, const std::string& path, std::string& error);

}  // namespace pb::SceneWriter
