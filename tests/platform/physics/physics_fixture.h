#pragma once
// A fresh World per case with helpers that build colliders and bodies in
// code, and a component that records the contact calls it gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/engine.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"

namespace physics_test {

using namespace pb;

// Writes "enter Other", "stay Other", "exit Other", "hit Other", "part Other"
// (collision enter and exit) into a shared log.
class ContactLog : public Component {
public:
    std::vector<std::string>* log = nullptr;
    std::string prefix;
    void onTriggerEnter(Collider2D* c) override { note("enter", c); }
    void onTriggerStay(Collider2D* c) override { note("stay", c); }
    void onTriggerExit(Collider2D* c) override { note("exit", c); }
    void onCollisionEnter(const Collision2D& c) override { note("hit", c.collider); }
    void onCollisionExit(const Collision2D& c) override { note("part", c.collider); }

private:
    void note(const char* what, Collider2D* other) {
        if (log) log->push_back(prefix + what + " " + other->name());
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.f / 60.f;
    World world;
    PhysicsTest() { registerEngineSystems(world); }

    GameObject* object(const std::string& name, Vec2 pos, Transform* parent = nullptr) {
        GameObject* g = world.createObject(name, parent);
        g->transform().setPosition(Vec3(pos));
        return g;
    }
    BoxCollider2D* box(const std::string& name, Vec2 pos, Vec2 size = {1, 1}, int layer = 0) {
        GameObject* g = object(name, pos);
        g->layer = layer;
        auto* c = g->addComponent<BoxCollider2D>();
        c->size = size;
        return c;
    }
    CircleCollider2D* circle(const std::string& name, Vec2 pos, float radius = 0.5f) {
        auto* c = object(name, pos)->addComponent<CircleCollider2D>();
        c->radius = radius;
        return c;
    }
    // Frames of 1/60 s until `seconds` of game time have passed.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += kFrame) world.step(kFrame);
    }
    std::vector<std::string> names(const std::vector<Collider2D*>& cs) {
        std::vector<std::string> out;
        for (auto* c : cs) out.push_back(c->name());
        return out;
    }
    std::vector<std::string> names(const std::vector<RaycastHit2D>& hits) {
        std::vector<std::string> out;
        for (auto& h : hits) out.push_back(h.collider->name());
        return out;
    }
};

}  // namespace physics_test
