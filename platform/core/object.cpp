#include "platform/core/object.h"

#include <vector>

namespace pb {
namespace {
struct Slot {
    Object* object = nullptr;
    uint32_t generation = 0;
};
// Slot 0 is never used, so a default handle (slot 0, generation 0) is none.
std::vector<Slot>& slots() {
    static std::vector<Slot> s(1);
    return s;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
size_t g_live = 0;
}  // namespace

Object::Object() {
    auto& s = slots();
    if (!freeSlots().empty()) {
        slot_ = freeSlots().back();
        freeSlots().pop_back();
    } else {
        slot_ = static_cast<uint32_t>(s.size());
        s.push_back({});
    }
    s[slot_].object = this;
    generation_ = ++s[slot_].generation;
    ++g_live;
}

Object::~Object() {
    auto& s = slots();
    s[slot_].object = nullptr;
    ++s[slot_].generation;  // any handle to this object now reads as none
    freeSlots().push_back(slot_);
    --g_live;
}

Object* Object::lookup(uint32_t slot, uint32_t generation) {
    auto& s = slots();
    if (slot == 0 || slot >= s.size()) return nullptr;
    const Slot& e = s[slot];
    return e.generation == generation ? e.object : nullptr;
}

size_t Object::liveCount() { return g_live; }

}  // namespace pb
