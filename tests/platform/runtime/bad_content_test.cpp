// Content that is wrong in ways a scene file or its code can be: copies that
// copy themselves as they wake, trees nested thousands deep, a scene with no
// camera. Each is refused or reported, and the running scene keeps running.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "scenario.h"

using namespace pb;
using pb::test::Scenario;

namespace {

int g_copiesRefused = 0;

// Copies `prefab` whenever it is switched on, as a spawner or a thread would.
class CopiesOnEnable : public Component {
public:
    Ref<GameObject> prefab;
    void onEnable() override {
        if (!prefab) return;
        if (!World::current()->instantiate(*prefab)) ++g_copiesRefused;
    }
};

// Counts its enables and disables.
class Switches : public Component {
public:
    int on = 0, off = 0;
    void onEnable() override { ++on; }
    void onDisable() override { ++off; }
};

size_t linesWith(const std::string& text) {
    size_t n = 0;
    for (auto& l : Log::recorded()) n += l.text.find(text) != std::string::npos;
    return n;
}

}  // namespace

PB_COMPONENT(CopiesOnEnable, Component) { f.field("prefab", &CopiesOnEnable::prefab); }
PB_COMPONENT(Switches, Component) {}

TEST(BadContent, TemplatesThatCopyThemselvesWhenSwitchedOnAreRefusedOnceTheyLoop) {
    struct Case {
        const char* name;
        const char* templates;
        size_t copies;        // made before the refusal
        const char* refusal;  // in the one error
    };
    const std::string spawn = R"({"type": "CopiesOnEnable", "prefab": {"template": "Loop"}})";
    for (const Case& c : {
             // The copy's reference to its template points at the copy itself: every
             // copy is a new original, so only the nesting limit ends it.
             Case{"a template that copies itself",
                  R"({"Loop": {"components": [{"type": "CopiesOnEnable", "prefab": {"template": "Loop"}}]}})",
                  static_cast<size_t>(World::kMaxNestedCopies), "nest deeper than 8 (\"Loop\" began them)"},
             Case{"two templates that copy each other",
                  R"({"Loop": {"components": [{"type": "CopiesOnEnable", "prefab": {"template": "Back"}}]},
                      "Back": {"components": [{"type": "CopiesOnEnable", "prefab": {"template": "Loop"}}]}})",
                  2, "\"Loop\" is not copied: it is copied again while its copy is being made"},
         }) {
        SCOPED_TRACE(c.name);
        Scenario s;
        g_copiesRefused = 0;
        ASSERT_TRUE(s.loadText(std::string(R"({"scene": "Loops", "templates": )") + c.templates +
                               R"(, "objects": [{"name": "Spawner", "components": [)" + spawn + "]}]}"));
        EXPECT_EQ(s.world().roots().size(), 1 + c.copies);
        EXPECT_EQ(g_copiesRefused, 1);
        EXPECT_EQ(linesWith(c.refusal), 1u);
        s.step(3);

        // Switched on again it makes one more bounded chain, and copying from
        // code outside any wake-up still works.
        GameObject& spawner = s.get("Spawner");
        spawner.setActive(false);
        spawner.setActive(true);
        EXPECT_EQ(s.world().roots().size(), 1 + 2 * c.copies);
        EXPECT_EQ(g_copiesRefused, 2);
        s.world().find("Spawner")->getComponent<CopiesOnEnable>()->prefab = nullptr;
        EXPECT_NE(s.world().instantiate(spawner), nullptr);
        s.step();
    }
}

TEST(BadContent, ChildrenNestedTenThousandDeepStopAtTheDepthLimitAndEveryWalkStillWorks) {
    Scenario s;
    World& w = s.world();
    const size_t kLimit = Transform::kMaxDepth;
    GameObject* top = w.createObject("Level 0");
    GameObject* last = top;
    int refused = 0;
    for (int i = 1; i < 10000; ++i) {
        GameObject* g = w.createObject("Level " + std::to_string(i), &last->transform());
        if (!g->transform().parent()) ++refused;  // stays a root, and the next goes under it
        last = g;
    }
    EXPECT_EQ(refused, 10000 / static_cast<int>(kLimit + 1));
    EXPECT_GE(linesWith("deeper than " + std::to_string(kLimit) + " levels"), 1u);
    GameObject* deepest = w.find("Level " + std::to_string(kLimit));
    ASSERT_NE(deepest, nullptr) << "found by name at any depth";
    EXPECT_EQ(deepest->transform().depth(), kLimit);
    EXPECT_EQ(deepest->transform().root(), &top->transform());
    EXPECT_EQ(w.find("Level " + std::to_string(kLimit + 1))->transform().parent(), nullptr);

    // Switching off, on, copying and destroying walk the whole chain.
    auto* sw = deepest->addComponent<Switches>();
    s.step();
    top->setActive(false);
    EXPECT_EQ(sw->off, 1);
    top->setActive(true);
    EXPECT_EQ(sw->on, 2);
    GameObject* copy = w.instantiate(*top);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->transform().height(), kLimit);
    EXPECT_EQ(sw->on, 2);
    EXPECT_EQ(w.instantiate(*top, &deepest->transform()), nullptr) << "the copy would go too deep";

    // A tree moved under another is refused when the two together are too
    // deep: half of the first chain under the middle of the second.
    GameObject* half = w.find("Level " + std::to_string(kLimit / 2));
    Vec3 before = half->transform().localPosition();
    half->transform().setParent(&w.find("Level " + std::to_string(kLimit + 1 + kLimit / 2))->transform(),
                                false);
    EXPECT_EQ(half->transform().parent()->gameObject().name, "Level " + std::to_string(kLimit / 2 - 1));
    EXPECT_EQ(half->transform().localPosition(), before);

    Ref<Switches> kept(sw);
    w.destroy(top);
    w.destroy(copy);
    s.step();
    EXPECT_EQ(w.find("Level 0", true), nullptr);
    EXPECT_FALSE(kept) << "the deepest thing went with its chain";
}

TEST(BadContent, ASceneWithoutACameraSaysSoByNameAndKeepsRunning) {
    struct Case {
        const char* name;
        const char* objects;
        bool reported;
    };
    for (const Case& c : {
             Case{"no camera", R"([{"name": "Ball"}])", true},
             Case{"a camera", R"([{"name": "Eye", "components": [{"type": "Camera"}]}])", false},
             Case{"a camera switched off for now",
                  R"([{"name": "Eye", "active": false, "components": [{"type": "Camera"}]}])", false},
         }) {
        SCOPED_TRACE(c.name);
        Scenario s;
        ASSERT_TRUE(s.loadText(std::string(R"({"scene": "Dark Room", "objects": )") + c.objects + "}"));
        EXPECT_EQ(linesWith("the scene \"Dark Room\" has no camera"), c.reported ? 1u : 0u);
        s.fingerDownScreen({640, 360});
        s.step();
        s.fingerUp();
        s.step(2);
        EXPECT_NE(s.find(c.reported ? "Ball" : "Eye"), nullptr);
    }
}
