#pragma once
// Presses on things in the scene: when the primary pointer goes down (and not
// over a UI control), the thing whose collider is under it hears
// onPointerDown; when the pointer goes up, the same thing hears onPointerUp,
// wherever the finger is by then. Of several things under the finger the one
// drawn on top (sorting layer, then order in layer) is meant.
#include "platform/scene/game_object.h"
#include "platform/scene/world_system.h"

namespace pb {

// An engine system of the World (FramePhase::Input, after the input and UI
// systems). Reads the World's InputSystem and PhysicsWorld2D through the main
// camera; without any of them nothing is pressed.
class PressDispatch : public WorldSystem {
public:
    void runFrame(World& world) override;
    // The thing pressed and not yet released, or null.
    GameObject* pressed() const { return pressed_.get(); }

private:
    Ref<GameObject> pressed_;
};

}  // namespace pb
