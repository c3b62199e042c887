#pragma once
// What the World's source files share (not for use outside platform/scene).
#include "platform/core/task.h"
#include "platform/scene/world.h"

namespace pb {

namespace world_detail {
// Game time compared with a due time counts as reached this close to it.
constexpr double kTimeEpsilon = 1e-6;
// Teardown code may put new things where a teardown is going on (a puff of
// smoke from onDestroy, a child added in onDisable); they are taken in
// further passes, up to this many.
constexpr int kMaxTeardownPasses = 16;
// The current World (World::current()), set while a World steps.
World*& currentWorld();
}  // namespace world_detail

// A timed sequence and the component that owns it.
struct World::Routine {
    Ref<Component> owner;
    Task::Handle handle;
    bool running = false;
    bool dead = false;
};

}  // namespace pb
