#pragma once
// Class-level state (singleton `instance` fields, static flags, counters)
// lives for the whole run. Each such piece registers how to put itself back
// to its starting value, so tests can start every case from a fresh process
// state with `ClassState::resetAll()`.
#include <functional>

namespace pb::ClassState {
void onReset(std::function<void()> fn);
void resetAll();
}  // namespace pb::ClassState

// Registers a reset at static-initialisation time:
//   PB_CLASS_STATE_RESET(ItemMover, { ItemMover::instance = nullptr; ... });
#define PB_CLASS_STATE_RESET(name, body)                                              \
    namespace {                                                                        \
    const bool pb_class_state_reset_##name = (::pb::ClassState::onReset([] body), true); \
    }
