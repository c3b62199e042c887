#pragma once
// 2D physics on Box2D: colliders, rigid bodies, a moving surface, queries and
// contact calls.
//
// Colliders without an enabled Rigidbody2D on their object or its parents are
// static: each is its own fixed body that follows its transform. Colliders
// under a Rigidbody2D are part of that body and move with it; the body writes
// its simulated position and rotation back to its transform after every
// step. Transforms are read lazily (by Transform::version()) before every
// query and every step, so a query sees things where the game last put them.
// (A query checks transforms only; shape and trigger fields written directly
// are picked up by the next step.)
// A disabled collider, or one on an inactive object, has empty bounds and is
// hit by nothing.
//
// Query order (deterministic):
//   overlapCircleAll / overlapPointAll: colliders in the order they were
//     created (oldest first);
//   raycastAll: hits sorted by distance (a collider that contains the origin
//     is hit at distance 0), ties by creation order.
// Queries find triggers too. Without a mask they skip the layer
// "Ignore Raycast" (Physics2D::kDefaultRaycastLayers).
//
// Contact calls: collision enter/exit and trigger enter/stay/exit are
// collected during a step and delivered after it (deliverContacts) to every
// enabled component on the objects involved (and on the rigid body's object
// when the collider sits on a child of it). A trigger pair gets one stay call
// per fixed step while the two overlap, starting with the step of the enter.
// Nothing is delivered for a collider that has been destroyed (or whose
// object has), so destroying things in a contact call is safe. Enter and stay
// calls need both colliders enabled and active; exit calls are delivered when
// a collider is disabled or deactivated while touching.
//
// Static and kinematic bodies push nothing between themselves and make no
// collision calls with each other (at least one side must be dynamic), but a
// kinematic body does enter and leave static and kinematic triggers. Bodies
// never sleep, so a moved static trigger always sees what it now overlaps.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/layers.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world_system.h"

namespace pb {

class Rigidbody2D;
class PhysicsWorld2D;

// A collider's outline in its object's local space, offset included: a
// circle (centre, radius) or a closed polygon (points, either winding).
struct ColliderShape {
    enum class Kind { Circle, Polygon };
    Kind kind = Kind::Polygon;
    Vec2 centre{};
    float radius = 0;
    std::vector<Vec2> points;
};

class Collider2D : public Component {
public:
    ~Collider2D() override;
    const char* typeName() const override { return "Collider2D"; }

    bool isTrigger = false;
    Vec2 offset{};
    // The surface effector on the same object moves what touches it.
    bool usedByEffector = false;

    // World-space bounds; empty when disabled or inactive. Follows the
    // transform's position, rotation and lossy scale at once (no step needed).
    Bounds2 bounds() const;
    bool isTouchable() const { return isActiveAndEnabled(); }
    // Exact test of a world point against the shape (edges count as inside).
    bool overlapPoint(Vec2 p) const;
    // The nearest enabled Rigidbody2D on this object or its parents.
    Rigidbody2D* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // The outline in local space (offset applied).
    virtual ColliderShape localShape() const = 0;
    // Whether `s` is still this collider's outline. Checked at every full
    // sync (each step, and syncTransforms()), so shape fields written
    // directly take effect by the next frame; the setters and shapeChanged()
    // take effect at the very next query.
    virtual bool shapeMatches(const ColliderShape& s) const = 0;
    // The outline through the transform, in world space.
    ColliderShape worldShape() const;
    // After a picture change (a folded cloth), a collider fitted to its
    // picture takes the new outline at the very next query.
    void refitToPicture() { shapeChanged(); }

    uint64_t creationOrder() const { return creationOrder_; }
    // Owned by the physics backend.
    void* backendData = nullptr;

protected:
    Collider2D();
    // Call after changing a shape field at run time so the next query sees
    // it (without it the change is noticed at the next step).
    void shapeChanged();

private:
    uint64_t creationOrder_;
};

class BoxCollider2D : public Collider2D {
public:
    const char* typeName() const override { return "BoxCollider2D"; }
    // Zero (the default): the rectangle of the object's picture, followed as
    // the picture changes (1 x 1 without a picture).
    Vec2 size{0, 0};
    // The size in use: `size`, or the picture's.
    Vec2 fittedSize() const;
    void setSize(Vec2 s) {
        size = s;
        shapeChanged();
    }
    ColliderShape localShape() const override;
    bool shapeMatches(const ColliderShape& s) const override;
};

class CircleCollider2D : public Collider2D {
public:
    const char* typeName() const override { return "CircleCollider2D"; }
    // Zero (the default): half the longer side of the object's picture,
    // followed as the picture changes (0.5 without a picture).
    float radius = 0;
    float fittedRadius() const;
    void setRadius(float r) {
        radius = r;
        shapeChanged();
    }
    ColliderShape localShape() const override;
    bool shapeMatches(const ColliderShape& s) const override;
};

// A polygon given by its points in local space (convex or not; concave
// outlines are split into convex pieces of at most 8 corners).
class PolygonCollider2D : public Collider2D {
public:
    const char* typeName() const override { return "PolygonCollider2D"; }
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    void setPoints(std::vector<Vec2> p) {
        points = std::move(p);
        shapeChanged();
    }
    ColliderShape localShape() const override;
    bool shapeMatches(const ColliderShape& s) const override;
};

enum class BodyType { Dynamic, Kinematic, Static };

// Body types by name for scene files ("Dynamic", "Kinematic", "Static"); the
// table behind it lives with the field tables of the physics components.
template <class E>
struct EnumNames;
template <>
struct EnumNames<BodyType> {
    static const std::vector<std::pair<const char*, BodyType>> values;
};

enum RigidbodyConstraints : uint32_t {
    ConstraintsNone = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezeRotation = 4,
    FreezePosition = FreezePositionX | FreezePositionY,
    FreezeAll = FreezePosition | FreezeRotation,
};

// A simulated body. Its fields may be set directly; changes apply before the
// next query or step. With FreezeAll the body stays where it is (it still
// makes contacts and trigger calls); the game moves it by its transform.
class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;
    const char* typeName() const override { return "Rigidbody2D"; }

    BodyType bodyType = BodyType::Dynamic;
    float gravityScale = 1;
    float mass = 1;
    // Bits of RigidbodyConstraints (scene files give the number: 7 = FreezeAll).
    uint32_t constraints = ConstraintsNone;
    // A body that is not simulated takes part in nothing (no contacts, no
    // queries) and does not move.
    bool simulated = true;

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;  // degrees per second
    void setAngularVelocity(float degPerSec);
    void setConstraints(uint32_t c);
    void setBodyType(BodyType t);
    void addForce(Vec2 f);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // Owned by the physics backend.
    void* backendData = nullptr;

private:
    friend class PhysicsWorld2D;
    // Kept while there is no body (disabled), applied when it is made.
    Vec2 velocity_{};
    float angularVelocity_ = 0;
};

// A conveyor: moves dynamic bodies that touch its object's colliders marked
// `usedByEffector` along the surface at `speed` world units per second
// (positive moves right along the top, clockwise around the outline).
class SurfaceEffector2D : public Component {
public:
    const char* typeName() const override { return "SurfaceEffector2D"; }
    float speed = 1;
    // How firmly the belt grips what lies on it: the friction of the contact
    // (0 = slides, 1 = sticks).
    float forceScale = 0.5f;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point{};
    Vec2 normal{};
    float distance = 0;
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
    // The object of the hit's rigid body, or of its collider without one.
    Transform* bodyTransform() const;
    explicit operator bool() const { return collider != nullptr; }
};

struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // ours
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

namespace Physics2D {
// Every layer but "Ignore Raycast": what queries see when given no mask.
inline constexpr LayerMask kDefaultRaycastLayers{~(1u << 2)};
std::vector<Collider2D*> overlapCircleAll(Vec2 centre, float radius, LayerMask mask = kDefaultRaycastLayers);
Collider2D* overlapCircle(Vec2 centre, float radius, LayerMask mask = kDefaultRaycastLayers);
std::vector<Collider2D*> overlapPointAll(Vec2 p, LayerMask mask = kDefaultRaycastLayers);
// `distance` < 0 means unlimited.
std::vector<RaycastHit2D> raycastAll(Vec2 origin, Vec2 direction, float distance = -1,
                                     LayerMask mask = kDefaultRaycastLayers);
RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = -1,
                     LayerMask mask = kDefaultRaycastLayers);
Vec2 gravity();
void setGravity(Vec2 g);
void syncTransforms();
}  // namespace Physics2D

// The Box2D world behind the components: an engine system of the World
// (FramePhase::Physics), found with world.system<PhysicsWorld2D>().
class PhysicsWorld2D : public WorldSystem {
public:
    // At most this many fixed steps a frame; a longer frame drops the rest of
    // its time, so a stall does not leave the game catching up.
    static constexpr int kMaxFixedStepsPerFrame = 5;

    PhysicsWorld2D();
    ~PhysicsWorld2D() override;
    PhysicsWorld2D(const PhysicsWorld2D&) = delete;
    PhysicsWorld2D& operator=(const PhysicsWorld2D&) = delete;

    // One frame: transforms synced, then as many fixed steps of
    // Time::fixedDeltaTime() as the frame's game time holds, each followed
    // by its contact calls.
    void runFrame(World& world) override;

    // Moves bodies and shapes whose transforms changed and applies changed
    // shape, trigger and body fields.
    void syncTransforms();
    // One fixed step; contact calls are collected during the step and
    // delivered to components afterwards by deliverContacts().
    void step(float dt);
    void deliverContacts();

    std::vector<Collider2D*> overlapCircleAll(Vec2 c, float r, LayerMask mask);
    std::vector<Collider2D*> overlapPointAll(Vec2 p, LayerMask mask);
    std::vector<RaycastHit2D> raycastAll(Vec2 o, Vec2 d, float dist, LayerMask mask);

    Vec2 gravity() const;
    void setGravity(Vec2 g);

    // Backend use by colliders and bodies.
    void colliderEnabled(Collider2D& c);
    void colliderDisabled(Collider2D& c);
    void colliderShapeChanged(Collider2D& c);
    bool colliderOverlapPoint(Collider2D& c, Vec2 p);
    void bodyEnabled(Rigidbody2D& b);
    void bodyChanged(Rigidbody2D& b);
    void bodyRemoved(Rigidbody2D& b);

    // Counts for tests and diagnostics.
    size_t colliderCount() const;  // registered (enabled) colliders
    size_t fixtureCount() const;   // Box2D shapes behind them

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    double fixedAccumulator_ = 0;  // game time not yet stepped
};

}  // namespace pb
