#pragma once
// Things moved by the finger but held to a fixed place: a thing tied to an
// anchor by a drawn thread, the thread itself, and a hinged machine part whose
// chain bends to follow the finger.
#include <vector>

#include "core/interactable.h"
#include "platform/render/renderers.h"

namespace pb {

class ThreadRenderer;

// An interactable tied by a thread to a fixed anchor. Let go, it settles on an
// accepting area or glides back to where it started.
class AttacherObjects : public Interactable {
public:
    Ref<Transform> startingStaticPoint;
    Ref<Transform> endingMovingPoint;
    Ref<GameObject> ThreadPrefab;
    SpritePtr threadMaterial;  // the thread's texture when set
    Colour threadColor = Colour::white();
    float threadWidth = 0.05f;

    void onEnable() override;
    void start() override;
    void lateUpdate() override;

    void InteractedWith() override;
    // Glides back to the set-up place.
    void ResetAttacherObject();

    ThreadRenderer* thread() const { return threadUsing.get(); }

private:
    Ref<ThreadRenderer> threadUsing;
    Ref<Transform> endPoint;
    Vec3 initialPosition{};
};

// Draws a line through its points every frame.
class ThreadRenderer : public Component {
public:
    std::vector<Ref<Transform>> arrayOfThreadPoints;

    void start() override;
    void lateUpdate() override;
    // Puts the line's vertices on the points as they are now.
    void drawThread();

private:
    void bind();
    Ref<LineRenderer> myThreadRenderer;
    int length = 0;
};

// A hinged machine part dragged directly: the chain's target follows the
// finger, and the part turns smoothly towards its focus point.
class HingeMachinesObjects : public Component {
public:
    // How quickly the part turns towards its focus (fraction per second).
    static constexpr float kTurnRate = 10.f;

    Ref<Transform> IK_CCD;
    Ref<Transform> focusPoint;
    // Heard when the finger takes the part and when it lets go; none: silent.
    AudioClipPtr grabSound;
    AudioClipPtr releaseSound;

    void onPointerDown() override;
    void onPointerUp() override;
    void onDisable() override;
    void update() override;

    bool isHeld() const { return held; }

private:
    void release();
    void playSound(const AudioClipPtr& clip) const;
    Vec3 offset{0, 0, 0};
    Vec3 curScreenPoint{};
    Vec3 curPosition{};
    bool held = false;
};

}  // namespace pb
