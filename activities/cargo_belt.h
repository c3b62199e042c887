#pragma once
// The cargo yard's belt: its moving pieces ride round as a ring, and the
// physics that puts boxes onto it.
//
// beltScript and resetBox sit where the belt's pieces leave it: the piece
// that arrives there is put behind the last one (`shiftBack` units left of
// it), so a few pieces make an endless belt. boxHandler gives a box that
// touches it a rigid body; TriggerScript lets a box that enters it fall onto
// the belt (its body keeps only its rotation frozen).
#include <vector>

#include "platform/core/math.h"
#include "platform/scene/game_object.h"

namespace pb {

// The shared ring of pieces; the two kinds differ in how far back a piece goes.
class BeltRing : public Component {
public:
    // The moving pieces, front first.
    std::vector<Ref<GameObject>> belt;
    // Where the next arriving piece goes; worked out every frame.
    Vec3 respawnPosition{0, 0, 0};

    void update() override;
    void onCollisionEnter(const Collision2D& collision) override;

protected:
    virtual float shiftBack() const = 0;
};

class beltScript : public BeltRing {
public:
    static constexpr float kShiftBack = 9.5f;
    const char* typeName() const override { return "beltScript"; }

protected:
    float shiftBack() const override { return kShiftBack; }
};

class resetBox : public BeltRing {
public:
    static constexpr float kShiftBack = 7;
    const char* typeName() const override { return "resetBox"; }

protected:
    float shiftBack() const override { return kShiftBack; }
};

class boxHandler : public Component {
public:
    const char* typeName() const override { return "boxHandler"; }
    void onCollisionEnter(const Collision2D& collision) override;
};

class TriggerScript : public Component {
public:
    const char* typeName() const override { return "TriggerScript"; }
    void onTriggerEnter(Collider2D* other) override;
};

}  // namespace pb
