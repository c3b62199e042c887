#pragma once
// Multicast events. Handlers are added and removed by identity (the owner
// object and a tag naming the handler), run synchronously in the order they
// were added, and raising walks a snapshot, so a handler may add or remove
// handlers (its own included) while the event is being raised.
#include <functional>
#include <memory>
#include <vector>

namespace pb {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    // `owner` and `which` identify the handler for removal: typically `this`
    // and the address of the member function, via the `handler()` helper.
    void add(const void* owner, const void* which, Fn fn) {
        auto next = std::make_shared<List>(list_ ? *list_ : List{});
        next->push_back({owner, which, std::move(fn)});
        list_ = std::move(next);
    }
    // Removes the last added handler with that identity (like removing one
    // delegate from a multicast list).
    void remove(const void* owner, const void* which) {
        if (!list_) return;
        auto next = std::make_shared<List>(*list_);
        for (auto it = next->rbegin(); it != next->rend(); ++it) {
            if (it->owner == owner && it->which == which) {
                next->erase(std::next(it).base());
                break;
            }
        }
        list_ = next->empty() ? nullptr : std::move(next);
    }
    // Removes every handler of an owner.
    void removeAll(const void* owner) {
        if (!list_) return;
        auto next = std::make_shared<List>();
        for (auto& e : *list_)
            if (e.owner != owner) next->push_back(e);
        list_ = next->empty() ? nullptr : std::move(next);
    }
    void clear() { list_.reset(); }
    bool hasSubscribers() const { return list_ && !list_->empty(); }
    size_t count() const { return list_ ? list_->size() : 0; }

    // Raises the event; does nothing without subscribers.
    void invoke(Args... args) const {
        auto snapshot = list_;
        if (!snapshot) return;
        for (auto& e : *snapshot) e.fn(args...);
    }

private:
    struct Entry {
        const void* owner;
        const void* which;
        Fn fn;
    };
    using List = std::vector<Entry>;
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
