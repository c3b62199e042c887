/*
 * Collects reset callbacks in a list built on first use, as registrations arrive during static
 * initialisation; resetAll() runs them in order.
 */
#include "platform/core/statics.h"

#include <vector>

namespace pb::ClassState {
static std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
void onReset(std::function<void()> fn) { resets().push_back(std::move(fn)); }
void resetAll() {
    for (auto& r : resets()) r();
}
}  // namespace pb::ClassState
