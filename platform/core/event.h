#pragma once
// Multicast events. Handlers run synchronously in the order they were added
// and are removed by identity (who added them and a tag naming the handler).
//
// Owners: a handler added with `add` names its owner, an engine object (a
// component in practice), and the event keeps only a weak handle to it. A
// handler whose owner has been freed is never called again and is dropped
// from the list, so a component that forgets to remove its handler from a
// class-level event (one that lives across scene loads) leaves nothing that
// calls into freed memory. Removing handlers in onDisable is still right: a
// switched-off component is alive and would otherwise go on hearing.
//
// Unowned handlers (`addUnowned`) are for listeners that are not engine
// objects: tests, engine services. They run until removed or cleared, and
// whoever adds one keeps what it captures alive for as long as it is added.
//
// Raising walks the list as it was when the raise began, so a handler may
// add or remove handlers (its own included) while the event is raised: one
// added is first called by the next raise; one removed still has its turn in
// this raise unless its owner has been freed by then.
#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"

namespace pb {

// What identifies an unowned handler: anything but an engine object, which
// subscribes with an owner instead.
template <class T>
concept UnownedKey = !std::is_base_of_v<Object, T>;

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    // Adds a handler that lives as long as `owner`. `owner` and `which`
    // identify it for removal: typically `this` and the address of the member
    // function, via the `handlerId()` helper. A null owner counts as gone, so
    // nothing is added.
    void add(const Object* owner, const void* which, Fn fn) {
        if (!owner) return;
        push({owner, Ref<const Object>(owner), true, which, std::move(fn)});
    }
    // Adds a handler with no engine object behind it, identified by `key`
    // and `which`. Engine objects cannot be keys: they subscribe with add().
    template <UnownedKey Key>
    void addUnowned(const Key* key, const void* which, Fn fn) {
        push({key, {}, false, which, std::move(fn)});
    }

    // Removes the last added handler with that identity (like removing one
    // delegate from a multicast list).
    void remove(const Object* owner, const void* which) { removeLast(owner, true, which); }
    template <UnownedKey Key>
    void remove(const Key* key, const void* which) {
        removeLast(key, false, which);
    }
    // Removes every handler of an owner (or of an unowned key).
    void removeAll(const Object* owner) { removeEvery(owner, true); }
    template <UnownedKey Key>
    void removeAll(const Key* key) {
        removeEvery(key, false);
    }

    void clear() { list_.reset(); }
    // Handlers that a raise would call (those of freed owners are not counted).
    bool hasSubscribers() const { return count() > 0; }
    size_t count() const {
        size_t n = 0;
        if (list_)
            for (auto& e : *list_) n += e.live();
        return n;
    }

    // Raises the event; does nothing without subscribers. Handlers of freed
    // owners are dropped before any handler runs, since a handler may free
    // the event itself (the component it belongs to); one whose owner is
    // freed during this raise is skipped at its turn and dropped next time.
    void invoke(Args... args) {
        if (!list_) return;
        if (count() != list_->size()) commit(liveCopy());
        auto snapshot = list_;
        if (!snapshot) return;
        for (auto& e : *snapshot)
            if (e.live()) e.fn(args...);
    }

private:
    struct Entry {
        const void* id;           // the owner's or the key's address
        Ref<const Object> owner;  // set for owned handlers only
        bool owned;
        const void* which;
        Fn fn;

        bool live() const { return !owned || owner; }
        bool is(const void* who, bool ownedBy) const { return id == who && owned == ownedBy && live(); }
    };
    using List = std::vector<Entry>;

    // The current handlers without those whose owner is gone.
    List liveCopy() const {
        List next;
        if (!list_) return next;
        next.reserve(list_->size());
        for (auto& e : *list_)
            if (e.live()) next.push_back(e);
        return next;
    }
    void commit(List next) {
        if (next.empty())
            list_.reset();
        else
            list_ = std::make_shared<const List>(std::move(next));
    }
    void push(Entry e) {
        List next = liveCopy();
        next.push_back(std::move(e));
        commit(std::move(next));
    }
    void removeLast(const void* who, bool owned, const void* which) {
        List next = liveCopy();
        for (auto it = next.rbegin(); it != next.rend(); ++it) {
            if (it->is(who, owned) && it->which == which) {
                next.erase(std::next(it).base());
                break;
            }
        }
        commit(std::move(next));
    }
    void removeEvery(const void* who, bool owned) {
        List next = liveCopy();
        std::erase_if(next, [&](const Entry& e) { return e.is(who, owned); });
        commit(std::move(next));
    }

    // Shared with raises under way, which keep walking the list they began with.
    std::shared_ptr<const List> list_;
};

// An identity for a member-function handler, usable as the `which` of
// Event::add/remove: `handlerId<&ItemMover::OnTouchBegin>()`.
template <auto MemberFn>
const void* handlerId() {
    static const char tag = 0;
    return &tag;
}

}  // namespace pb
