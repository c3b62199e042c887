// The World itself: which one is current, its beginning and end, and the
// engine systems registered with it.
#include "platform/scene/world.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/core/log.h"
#include "platform/scene/world_detail.h"

namespace pb {

using world_detail::kMaxTeardownPasses;

namespace {
// Worlds alive, oldest first: when the current one ends, the newest of the
// others becomes current, whatever order they end in.
std::vector<World*>& liveWorlds() {
    static std::vector<World*> w;
    return w;
}
}  // namespace

World*& world_detail::currentWorld() {
    static World* current = nullptr;
    return current;
}

World* World::current() { return world_detail::currentWorld(); }

World::World() {
    liveWorlds().push_back(this);
    world_detail::currentWorld() = this;
    templateHolder_ = std::make_unique<GameObject>("Templates");
    templateHolder_->activeSelf_ = false;
}

World::~World() {
    // Everything goes through onDisable/onDestroy, so components take their
    // handlers off class-level events before they are freed. Objects made by
    // that code go the same way. The systems go last, newest first: the
    // components' teardown still reaches them.
    world_detail::currentWorld() = this;
    templateSource_ = nullptr;  // nothing is built for a World that is going
    for (int pass = 0; pass < kMaxTeardownPasses && !roots_.empty(); ++pass) {
        std::vector<Ref<GameObject>> all(roots_.begin(), roots_.end());
        for (auto& r : all) destroyNow(r.get());
    }
    for (auto& t : templates_) destroyNow(t.root);
    templates_.clear();
    for (auto& r : routines_)
        if (auto h = std::exchange(r->handle, {})) h.destroy();
    routines_.clear();
    owned_.clear();
    templateHolder_.reset();
    while (!systems_.empty()) systems_.pop_back();
    std::erase(liveWorlds(), this);
    world_detail::currentWorld() = liveWorlds().empty() ? nullptr : liveWorlds().back();
}

// ---- engine systems ------------------------------------------------------------

void World::runSystems(FramePhase phase) {
    // Indexes: a system's frame may register another one.
    for (size_t i = 0; i < systems_.size(); ++i)
        if (systems_[i].phase == phase) systems_[i].system->runFrame(*this);
}

void World::refuseSecondSystem(const char* typeName) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(typeName, nullptr, nullptr, &status),
                                                    std::free);
    Log::error(std::string("a second engine system of type ") + (status == 0 ? readable.get() : typeName) +
               " was registered; the first one stays");
}

}  // namespace pb
