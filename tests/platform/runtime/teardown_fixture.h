#pragma once
// The components and checks shared by the teardown tests: listeners of a
// class-level event, components that note their lifecycle calls or act from
// inside them, sequences whose frames notice being freed late, and a walk
// over everything left in a world. Registered in teardown_fixture.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/event.h"
#include "platform/physics/physics.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb::test::teardown {

inline std::vector<std::string> g_log;
inline Event<> g_ping;  // a class-level event, like the touch dispatcher's
inline int g_awoken = 0, g_destroyed = 0;

// Listens to g_ping while enabled, with a handler that captures `this`, and
// does what a test asks of it while it goes.
class Listener : public Component {
public:
    std::function<void(Listener&)> whenDisabled, whenDestroyed;
    void awake() override { ++g_awoken; }
    void onEnable() override { g_ping.add(this, nullptr, [this] { ++heard; }); }
    void onDisable() override {
        g_ping.remove(this, nullptr);
        if (auto f = std::exchange(whenDisabled, nullptr)) f(*this);
    }
    void onDestroy() override {
        ++g_destroyed;
        if (auto f = std::exchange(whenDestroyed, nullptr)) f(*this);
    }
    int heard = 0;
};

// Notes its lifecycle calls as "label:call" and runs an optional action in
// one of them.
class Note : public Component {
public:
    std::string label;
    std::function<void(Note&)> inAwake, inStart, inUpdate;
    void awake() override {
        note("awake");
        if (inAwake) inAwake(*this);
    }
    void onEnable() override { note("enable"); }
    void start() override {
        note("start");
        if (inStart) inStart(*this);
    }
    void update() override {
        if (inUpdate) inUpdate(*this);
    }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

private:
    void note(const char* what) { g_log.push_back(label + ":" + what); }
};

// Copies a template into the scene when it awakes.
class Spawner : public Component {
public:
    std::string what;
    void awake() override {
        World& w = *World::current();
        w.instantiate(*w.findTemplate(what));
    }
};

inline int g_framesAlive = 0;

// A sequence started in onEnable that waits inside a nested one. Each frame
// holds a guard that writes into the component when the frame goes, so a
// frame freed after its component is a use after free.
class Sequencer : public Component {
public:
    bool busy = false;
    bool stopItself = false;
    std::vector<std::string> steps;
    void onEnable() override { startCoroutine(outer()); }

private:
    struct Busy {
        Sequencer* s;
        explicit Busy(Sequencer* x) : s(x) {
            s->busy = true;
            ++g_framesAlive;
        }
        ~Busy() {
            s->busy = false;
            --g_framesAlive;
        }
    };
    Task inner() {
        Busy b(this);
        co_await nextFrame();
        if (stopItself) setEnabled(false);
        steps.push_back("inner waits");
        co_await wait(1);
        steps.push_back("inner done");
    }
    Task outer() {
        Busy b(this);
        co_await inner();
        steps.push_back("outer done");
    }
};

enum class From { Awake, Start, Update, PointerDown, PointerUp, Contact, Trigger, TweenDone, Sequence };

inline int g_left = 0;
inline int g_afterLeaving = 0;

// Destroys its own object and asks for two scene loads (the last one wins)
// from inside one of the engine's calls.
class Leaver : public Component {
public:
    From from = From::Update;
    void awake() override { when(From::Awake); }
    void start() override {
        when(From::Start);
        if (from == From::TweenDone) Tween::move(transform(), {0.5f, 0, 0}, 0.1f).onComplete([this] { leave(); });
        if (from == From::Sequence) startCoroutine(later());
    }
    void update() override { when(From::Update); }
    void onPointerDown() override { when(From::PointerDown); }
    void onPointerUp() override { when(From::PointerUp); }
    void onCollisionEnter(const Collision2D&) override { when(From::Contact); }
    void onTriggerEnter(Collider2D*) override { when(From::Trigger); }

private:
    void when(From f) {
        if (f == from) leave();
    }
    void leave() {
        World& w = *World::current();
        w.destroy(&gameObject());
        w.loadScene("Elsewhere");
        w.loadScene("Next");
        ++g_left;
    }
    Task later() {
        co_await wait(0.1f);
        leave();
        co_await nextFrame();
        ++g_afterLeaving;
    }
};

inline Ref<GameObject> g_keptMusic;

// Keeps one music object across loads: a newer one replaces the kept one at
// once when it is created, and is kept from its first frame on.
class MusicKeeper : public Component {
public:
    void awake() override {
        if (g_keptMusic) World::current()->destroyImmediate(g_keptMusic.get());
    }
    void start() override {
        Transform* music = transform().find("Music");
        g_keptMusic = &music->gameObject();
        World::current()->dontDestroyOnLoad(g_keptMusic.get());
    }
};

inline Note* addNote(GameObject* go, std::string label) {
    auto* n = go->addComponent<Note>();
    n->label = std::move(label);
    return n;
}

inline void collect(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (auto* ch : g.transform().children()) collect(ch->gameObject(), out);
}

// Every object reachable from the roots, each checked to be alive.
inline std::vector<GameObject*> everything(World& w) {
    std::vector<GameObject*> out;
    for (auto* r : w.roots()) {
        EXPECT_TRUE(Ref<GameObject>(r)) << "a root that is gone";
        collect(*r, out);
    }
    return out;
}

}  // namespace pb::test::teardown
