// The World's lists of enabled components by type, and the remembered type
// tests that getComponent makes, against a walk of the scene and
// dynamic_cast.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/render/renderers.h"
#include "scenario.h"

using namespace pb;
using pb::test::Scenario;

namespace {

// Robot is also a Toy, so an enabled Robot belongs in both lists, while Note is unrelated and must
// appear in neither.
class Toy : public Component {};
class Robot : public Toy {};
class Note : public Component {};
// A second base at an offset from the Component.
struct Wound {
    virtual ~Wound() = default;
    int turns = 3;
};
// Casting a Clock to Wound has to move the pointer to the second base. A cast that kept the
// Component's address would give a wrong pointer, which the tests notice by comparing it and by
// reading turns.
class Clock : public Component, public Wound {};

// What a walk of the whole scene finds enabled (onEnable run, onDisable not).
template <class T>
std::set<const Component*> walked(World& world) {
    std::set<const Component*> out;
    // A std::function, because the lambda has to call itself for the children. The walk goes into
    // switched-off objects too and leaves it to enableCalled to decide what counts.
    std::function<void(const GameObject&)> visit = [&](const GameObject& g) {
        for (const auto& c : g.components())
            if (c->enableCalled() && dynamic_cast<const T*>(c.get())) out.insert(c.get());
        for (const Transform* ch : g.transform().children()) visit(ch->gameObject());
    };
    for (const GameObject* r : world.roots()) visit(*r);
    return out;
}

// Gathers the world's own list into a set so that it can be compared whatever its order. A set
// would hide a component listed twice, so each insertion is checked.
template <class T>
std::set<const Component*> listed(World& world) {
    std::set<const Component*> out;
    for (T* c : world.enabledComponents<T>()) EXPECT_TRUE(out.insert(c).second) << "listed twice";
    return out;
}

TEST(EnabledLists, FollowEnableDisableActivationReparentingAndDestruction) {
    // The list of Toy is asked for before anything exists, the list of Robot
    // only once the scene has changed, so both ways of starting one are seen.
    Scenario s;
    World& w = s.world();
    (void)listed<Toy>(w);
    GameObject* shelf = w.createObject("Shelf");
    GameObject* box = w.createObject("Box");
    std::vector<Toy*> toys;
    for (int i = 0; i < 6; ++i) {
        // Odd toys go on the shelf and even ones in the box. Toys 0 and 3 are Robots, so each
        // container starts with one.
        GameObject* g = w.createObject("Toy " + std::to_string(i), &(i % 2 ? shelf : box)->transform());
        toys.push_back(i % 3 ? g->addComponent<Toy>() : g->addComponent<Robot>());
        g->addComponent<Note>();
    }
    s.step();
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    // The steps run in order and each builds on the state the last one left. A step must not use a
    // toy that an earlier one destroyed: toys[3] is gone once the frame ends, and toys[5] right
    // after destroyImmediate.
    const std::vector<Step> steps{
        {"a toy switched off", [&] { toys[1]->setEnabled(false); }},
        {"and on again", [&] { toys[1]->setEnabled(true); }},
        {"the shelf put away", [&] { shelf->setActive(false); }},
        {"a toy moved from the box onto the hidden shelf",
         [&] { toys[0]->transform().setParent(&shelf->transform(), true); }},
        {"the shelf back", [&] { shelf->setActive(true); }},
        {"a toy moved under another toy",
         [&] { toys[2]->transform().setParent(&toys[4]->transform(), true); }},
        {"a toy asked to go (still there until the frame ends)", [&] { w.destroy(&toys[3]->gameObject()); }},
        {"the frame ends", [&] { s.step(); }},
        {"a robot added to a live object", [&] { toys.push_back(box->addComponent<Robot>()); }},
        {"a toy destroyed at once", [&] { w.destroyImmediate(toys[5]); }},
        {"the box and all in it destroyed", [&] {
             // Destroying takes effect at the end of the frame, so the step is needed before the
             // lists can be compared without the box.
             w.destroy(box);
             s.step();
         }},
    };
    for (const Step& st : steps) {
        st.run();
        SCOPED_TRACE(st.what);
        EXPECT_EQ(listed<Toy>(w), walked<Toy>(w));
        EXPECT_EQ(listed<Robot>(w), walked<Robot>(w));
        EXPECT_EQ(listed<Note>(w), walked<Note>(w));
    }
}

TEST(EnabledLists, ComponentCastAnswersAsDynamicCastForEveryKindAskedAgain) {
    Scenario s;
    GameObject* g = s.world().createObject("Shelf");
    std::vector<Component*> all{&g->transform(), g->addComponent<Toy>(), g->addComponent<Robot>(),
                                g->addComponent<Note>(), g->addComponent<Clock>(), g->addComponent<SpriteRenderer>()};
    // The second round asks the same questions again, so answers remembered from the first are
    // checked as well, including the remembered refusals.
    for (int again = 0; again < 2; ++again)
        for (Component* c : all) {
            EXPECT_EQ(componentCast<Toy>(c), dynamic_cast<Toy*>(c)) << c->typeName();
            EXPECT_EQ(componentCast<Robot>(c), dynamic_cast<Robot*>(c)) << c->typeName();
            EXPECT_EQ(componentCast<Wound>(c), dynamic_cast<Wound*>(c)) << c->typeName();
            if (auto* w = componentCast<Wound>(c)) {
                EXPECT_EQ(w->turns, 3);
            }
            EXPECT_EQ(componentCast<Renderer>(c), dynamic_cast<Renderer*>(c)) << c->typeName();
        }
    // The null needs its type spelled out so that the template sees a Component pointer.
    EXPECT_EQ(componentCast<Toy>(static_cast<Component*>(nullptr)), nullptr);
}

}  // namespace
