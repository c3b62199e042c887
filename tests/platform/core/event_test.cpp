// Multicast events: order, identity, changes made while an event is raised,
// and handlers whose owner is freed without removing them. Every owned
// handler writes into its owner, so calling one after its owner is freed is a
// use after free under the sanitizers.
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace pb;

namespace {

struct Owner : Object {
    explicit Owner(std::string n) : name(std::move(n)) {}
    std::string name;
    int heard = 0;
};

class Events : public ::testing::Test {
protected:
    // Adds a handler of `o` that counts in `o` and notes its name and the value.
    void listen(Owner* o, const void* which = nullptr) { e.add(o, which, noteFrom(o, o->name)); }
    Event<int>::Fn noteFrom(Owner* o, std::string label) {
        return [this, o, label](int v) {
            ++o->heard;
            seen.push_back(label + std::to_string(v));
        };
    }
    std::vector<std::string> take() { return std::exchange(seen, {}); }

    Event<int> e;
    std::vector<std::string> seen;
};

TEST(EventsUnowned, HandlersRunInOrderAndMayRemoveThemselvesWhileRaised) {
    Event<int> e;
    std::vector<std::string> seen;
    int a = 0, b = 0;
    e.addUnowned(&a, nullptr, [&](int v) {
        seen.push_back("a" + std::to_string(v));
        e.remove(&a, nullptr);
    });
    e.addUnowned(&b, nullptr, [&](int v) { seen.push_back("b" + std::to_string(v)); });
    e.invoke(1);
    e.invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "b2"}));
    e.remove(&b, nullptr);
    EXPECT_FALSE(e.hasSubscribers());
    e.invoke(3);  // nothing, and no crash
}

TEST_F(Events, AHandlerWhoseOwnerWasFreedIsSkippedAndLetGo) {
    auto a = std::make_unique<Owner>("a");
    auto b = std::make_unique<Owner>("b");
    auto c = std::make_unique<Owner>("c");
    listen(a.get());
    listen(b.get());
    listen(c.get());
    auto token = std::make_shared<int>(0);
    e.add(b.get(), &token, [token](int) {});
    uint32_t freedSlot = b->slot();
    b.reset();     // gone without removing its handlers
    Owner d("d");  // a new object in the freed slot is not the old owner
    ASSERT_EQ(d.slot(), freedSlot);

    EXPECT_EQ(e.count(), 2u) << "a freed owner's handlers are not counted";
    e.invoke(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a1", "c1"}));
    EXPECT_EQ(token.use_count(), 1) << "the freed owner's handlers are dropped from the list";
    a.reset();
    c.reset();
    EXPECT_FALSE(e.hasSubscribers());
    e.invoke(2);
    EXPECT_TRUE(take().empty());
}

TEST_F(Events, AnOwnerFreedByAnEarlierHandlerOfTheSameRaiseMissesItsTurn) {
    auto a = std::make_unique<Owner>("a");
    auto b = std::make_unique<Owner>("b");
    auto c = std::make_unique<Owner>("c");
    e.add(a.get(), nullptr, [&](int) { b.reset(); });
    listen(b.get());
    listen(c.get());
    e.invoke(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(e.count(), 2u);
}

// An event held by a component, raised while a freed owner's handler is
// still on it, whose first handler frees the component and so the event.
TEST(EventsOwnedByTheirObject, AHandlerMayFreeTheEventBeingRaised) {
    struct Holder : Object {
        Event<> touched;
    };
    auto holder = std::make_unique<Holder>();
    auto gone = std::make_unique<Owner>("gone");
    Owner listener("listener");
    std::vector<std::string> ran;
    holder->touched.add(gone.get(), nullptr, [o = gone.get()] { ++o->heard; });
    holder->touched.add(holder.get(), nullptr, [&] {
        ran.push_back("first");
        holder.reset();
    });
    holder->touched.add(&listener, nullptr, [&] { ran.push_back("second"); });
    gone.reset();
    holder->touched.invoke();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}))
        << "the raise goes on with the list it began with";
    EXPECT_EQ(holder, nullptr);
}

TEST_F(Events, AHandlerAddedWhileRaisedIsFirstCalledByTheNextRaise) {
    Owner a("a"), b("b");
    e.add(&a, nullptr, [&](int v) {
        seen.push_back("a" + std::to_string(v));
        if (v == 1) listen(&b);
    });
    e.invoke(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a1"}));
    e.invoke(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"a2", "b2"}));
}

TEST_F(Events, AHandlerRemovedWhileRaisedStillHasItsTurnInThatRaiseOnly) {
    Owner a("a"), b("b"), c("c");
    e.add(&a, nullptr, [&](int v) {
        seen.push_back("a" + std::to_string(v));
        e.remove(&c, nullptr);
        e.removeAll(&b);
    });
    listen(&b);
    listen(&c);
    e.invoke(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a1", "b1", "c1"}));
    e.invoke(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"a2"}));
}

TEST_F(Events, RemovalTakesTheLastHandlerWithThatOwnerAndWhich) {
    Owner a("a"), b("b");
    const char x = 0, y = 0;
    int key = 0;
    e.add(&a, &x, noteFrom(&a, "a.x first "));
    e.add(&a, &y, noteFrom(&a, "a.y "));
    e.add(&b, &x, noteFrom(&b, "b.x "));
    e.add(&a, &x, noteFrom(&a, "a.x second "));
    e.addUnowned(&key, &x, [&](int v) { seen.push_back("key.x " + std::to_string(v)); });
    e.add(nullptr, &x, [&](int) { seen.push_back("no owner"); });  // counts as gone: not added

    e.remove(&a, &x);
    e.invoke(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"a.x first 1", "a.y 1", "b.x 1", "key.x 1"}));
    e.removeAll(&a);
    e.invoke(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"b.x 2", "key.x 2"}));
    e.remove(&key, &y);  // no such handler
    e.remove(&key, &x);
    e.invoke(3);
    EXPECT_EQ(take(), (std::vector<std::string>{"b.x 3"}));
}

}  // namespace
