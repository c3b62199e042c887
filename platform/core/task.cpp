/*
 * Stores each wait on the root promise of the sequence, however deeply nested the waiting
 * coroutine is, with leaf naming the one to resume.
 */
#include "platform/core/task.h"

#include "platform/core/time.h"

namespace pb::detail {

void WaitAwaiter::await_suspend(Task::Handle h) noexcept {
    auto* root = h.promise().root;
    root->leaf = h;
    root->wait = kind;
    root->frame = Time::frameCount();
    switch (kind) {
        case WaitKind::GameSeconds: root->until = Time::time() + seconds; break;
        case WaitKind::RealSeconds: root->until = Time::realtimeSinceStartup() + seconds; break;
        default: root->until = 0; break;
    }
}

}  // namespace pb::detail
