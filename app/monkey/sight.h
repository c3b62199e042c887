#pragma once
// What a child sees of a thing to carry as it stands: the share of the box
// around its pictures that lies inside the room and under no picture drawn
// after its own topmost picture there, and the middle of that seen part (where a press takes it). The
// soak tests and the monkey ask it of every thing at rest.
#include <string>
#include <vector>

#include "core/interactable.h"
#include "platform/scene/world.h"

namespace pb {

struct Sight {
    float share = 0;
    Vec3 centre{};
    bool drawn = false;
    std::string coveredBy;  // what lies over it, for the report
};

// `covers` lie over everything (the buttons over the scene, where a press
// goes to the button).
Sight sightOf(const Interactable& thing, World& world, const Bounds2& room, const std::vector<Bounds2>& covers = {});

// "Root/Parent/Name", for reports.
std::string pathOf(const Transform& t);

// The smallest box around both (an empty one gives the other).
Bounds2 merged(const Bounds2& a, const Bounds2& b);

// The room the things must stay in: the running scene's background picture,
// with the character bar's picture while the bar is open; everywhere when
// the scene has no background.
Bounds2 roomBounds();

}  // namespace pb
