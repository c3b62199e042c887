#pragma once
// 2D physics on Box2D: colliders, rigid bodies, a moving surface, queries and
// contact calls.
//
// Colliders without a rigid body in their parents are static; their shapes
// follow their transforms (synchronised before every query and step). A
// disabled collider, or one on an inactive object, has empty bounds and is hit
// by nothing.
//
// Query order: overlapCircleAll returns colliders in the order they were
// created (oldest first); raycastAll returns hits sorted by distance, ties
// by creation order.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/game_object.h"

namespace pb {

class Rigidbody2D;
class PhysicsWorld2D;

// Named physics layers (0..31) and masks over them.
namespace Layers {
int nameToLayer(std::string_view name);  // -1 when unknown
std::string layerToName(int layer);
// Declares a layer name at an index (content may add its own layers).
void define(int index, std::string name);
}  // namespace Layers

struct LayerMask {
    uint32_t value = 0xffffffffu;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    static LayerMask getMask(std::initializer_list<std::string_view> names);
    bool contains(int layer) const { return layer >= 0 && layer < 32 && (value & (1u << layer)); }
    bool operator==(const LayerMask&) const = default;
};

class Collider2D : public Component {
public:
    ~Collider2D() override;
    const char* typeName() const override { return "Collider2D"; }

    bool isTrigger = false;
    Vec2 offset{};
    // The surface effector on the same object moves what touches it.
    bool usedByEffector = false;

    // World-space bounds; empty when disabled or inactive.
    Bounds2 bounds() const;
    bool isTouchable() const { return isActiveAndEnabled(); }
    // Exact test of a world point against the shape.
    bool overlapPoint(Vec2 p) const;
    Rigidbody2D* attachedRigidbody() const;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    // For the physics backend.
    virtual void buildShapes(PhysicsWorld2D& w) = 0;
    uint64_t creationOrder() const { return creationOrder_; }
    void* backendData = nullptr;
    uint64_t syncedVersion = 0;

protected:
    Collider2D();
    // Call after changing a shape field at run time.
    void shapeChanged();

private:
    uint64_t creationOrder_;
};

class BoxCollider2D : public Collider2D {
public:
    const char* typeName() const override { return "BoxCollider2D"; }
    Vec2 size{1, 1};
    void setSize(Vec2 s) { size = s; shapeChanged(); }
    void buildShapes(PhysicsWorld2D& w) override;
};

class CircleCollider2D : public Collider2D {
public:
    const char* typeName() const override { return "CircleCollider2D"; }
    float radius = 0.5f;
    void setRadius(float r) { radius = r; shapeChanged(); }
    void buildShapes(PhysicsWorld2D& w) override;
};

// A polygon given by its points in local space (convex or not; concave
// outlines are split into triangles).
class PolygonCollider2D : public Collider2D {
public:
    const char* typeName() const override { return "PolygonCollider2D"; }
    std::vector<Vec2> points{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    void setPoints(std::vector<Vec2> p) { points = std::move(p); shapeChanged(); }
    void buildShapes(PhysicsWorld2D& w) override;
};

enum class BodyType { Dynamic, Kinematic, Static };

enum RigidbodyConstraints : uint32_t {
    ConstraintsNone = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezeRotation = 4,
    FreezePosition = FreezePositionX | FreezePositionY,
    FreezeAll = FreezePosition | FreezeRotation,
};

class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;
    const char* typeName() const override { return "Rigidbody2D"; }

    BodyType bodyType = BodyType::Dynamic;
    float gravityScale = 1;
    float mass = 1;
    uint32_t constraints = ConstraintsNone;
    bool simulated = true;

    Vec2 velocity() const;
    void setVelocity(Vec2 v);
    float angularVelocity() const;
    void setAngularVelocity(float degPerSec);
    void setConstraints(uint32_t c);
    void setBodyType(BodyType t);
    void addForce(Vec2 f);

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void* backendData = nullptr;
};

// A conveyor: moves things that touch its collider along its surface at
// `speed` world units per second (positive moves right along the top).
class SurfaceEffector2D : public Component {
public:
    const char* typeName() const override { return "SurfaceEffector2D"; }
    float speed = 1;
    float forceScale = 0.5f;
};

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vec2 point{};
    Vec2 normal{};
    float distance = 0;
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
    explicit operator bool() const { return collider != nullptr; }
};

struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // ours
    GameObject* gameObject() const { return collider ? &collider->gameObject() : nullptr; }
};

namespace Physics2D {
std::vector<Collider2D*> overlapCircleAll(Vec2 centre, float radius, LayerMask mask = {});
Collider2D* overlapCircle(Vec2 centre, float radius, LayerMask mask = {});
std::vector<Collider2D*> overlapPointAll(Vec2 p, LayerMask mask = {});
// `distance` < 0 means unlimited.
std::vector<RaycastHit2D> raycastAll(Vec2 origin, Vec2 direction, float distance = -1, LayerMask mask = {});
RaycastHit2D raycast(Vec2 origin, Vec2 direction, float distance = -1, LayerMask mask = {});
Vec2 gravity();
void setGravity(Vec2 g);
}  // namespace Physics2D

// The Box2D world behind the components. Owned by the World.
class PhysicsWorld2D {
public:
    PhysicsWorld2D();
    ~PhysicsWorld2D();
    // Moves shapes of colliders whose transforms changed.
    void syncTransforms();
    // One fixed step; contact calls are collected during the step and
    // delivered to components afterwards.
    void step(float dt);
    void deliverContacts();

    std::vector<Collider2D*> overlapCircleAll(Vec2 c, float r, LayerMask mask);
    std::vector<Collider2D*> overlapPointAll(Vec2 p, LayerMask mask);
    std::vector<RaycastHit2D> raycastAll(Vec2 o, Vec2 d, float dist, LayerMask mask);

    // Backend use by colliders and bodies.
    void colliderEnabled(Collider2D& c);
    void colliderDisabled(Collider2D& c);
    void colliderShapeChanged(Collider2D& c);
    void bodyChanged(Rigidbody2D& b);
    void bodyRemoved(Rigidbody2D& b);

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pb
