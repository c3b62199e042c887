#pragma once
// The touch dispatcher: the one place a building scene reads the finger for
// dragging. Every frame it looks at the first touch and turns it into one of
// three class-level events, and it publishes the background's half height,
// which limits drags and drives the depth rule.
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

// A touch began away from the UI, at this screen point (pixels, z = 0).
using TouchBegin = Event<Vec3>;
// The first touch moved this frame.
using TouchMoved = Event<>;
// The first touch was lifted, or taken away by the platform.
using TouchEnded = Event<>;

class MainScript : public Component {
public:
    // The dispatcher created last.
    static inline Ref<MainScript> instance;
    // Kept across scene loads until their subscribers remove themselves.
    static inline TouchBegin OnMouseDown;
    static inline TouchMoved OnMouseMoved;
    static inline TouchEnded OnMouseEnded;
    // Half the height of the background picture, in world units.
    static inline float maxHeightFromCenter = 0;

    // The scene's background picture (its object carries a sprite renderer).
    Ref<Transform> bgTransform;

    void awake() override;
    void onEnable() override;
    void update() override;

private:
    bool isTouchEnabled = true;
};

}  // namespace pb
