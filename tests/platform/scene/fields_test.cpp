// The component registry (lookup by name and by the component's own type,
// inherited fields, adding by name) and copying through the field table with
// references remapped into the copy.
#include <gtest/gtest.h>

#include <algorithm>

#include "scene_fixture.h"

using namespace pb;
using namespace scene_test;

namespace {

// The names come out in table order, so comparing the result with a list checks the order of the
// fields as well as which ones there are.
std::vector<std::string> fieldNames(const ComponentTypeInfo& info) {
    std::vector<std::string> out;
    for (auto& f : info.fields()) out.push_back(f.name);
    return out;
}

}  // namespace

class FieldsTest : public SceneFixture {};

TEST_F(FieldsTest, RegistryFindsTypesByNameAndByComponent) {
    const ComponentTypeInfo* probeInfo = ComponentRegistry::find("TestProbe");
    ASSERT_TRUE(probeInfo);
    EXPECT_EQ(probeInfo->name, "TestProbe");
    // An unknown name gives null rather than an error, so callers can test the pointer before they
    // use it.
    EXPECT_EQ(ComponentRegistry::find("Nope"), nullptr);
    auto names = ComponentRegistry::names();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_NE(std::find(names.begin(), names.end(), "TestDerived"), names.end());

    GameObject* g = world().createObject("Holder");
    // The type is chosen by text at run time, so the result is a plain Component pointer. The
    // typed lookup below must give back that same object.
    Component* made = g->addComponentByName("TestDerived");
    ASSERT_TRUE(made);
    EXPECT_EQ(g->getComponent<TestDerived>(), made);
    // By the exact type of the component, not a base it shares with others.
    EXPECT_EQ(ComponentRegistry::find(*made), ComponentRegistry::find("TestDerived"));
    EXPECT_STREQ(made->typeName(), "TestDerived");

    // Counted before the two refused adds, so that the comparison after them shows that neither
    // left a component behind.
    size_t count = g->components().size();
    EXPECT_EQ(g->addComponentByName("Nope"), nullptr);
    EXPECT_EQ(g->addComponentByName("TestAbstract"), nullptr);  // registered, but cannot be made
    EXPECT_EQ(g->components().size(), count);
}

TEST_F(FieldsTest, InheritedFieldsComeFromTheBaseByName) {
    const ComponentTypeInfo* derived = ComponentRegistry::find("TestDerived");
    ASSERT_TRUE(derived);
    // The base's fields come first, in their own order, and the derived type's field follows them.
    EXPECT_EQ(fieldNames(*derived), (std::vector<std::string>{"baseValue", "baseTarget", "extra"}));
    EXPECT_TRUE(derived->field("baseTarget"));
    // Inheritance runs one way: the derived table holds the base's fields, but the base's table
    // knows nothing of "extra".
    EXPECT_EQ(ComponentRegistry::find("TestBase")->field("extra"), nullptr);
    // A type without fields is still registered, with an empty table, so the lookup gives an entry
    // and not null.
    EXPECT_EQ(fieldNames(*ComponentRegistry::find("TestMarker")), std::vector<std::string>{});
}

TEST_F(FieldsTest, CopyingThroughTheFieldTableRemapsReferencesInsideTheCopy) {
    auto r = build(R"({"scene": "C", "objects": [
      {"name": "Box", "children": [{"name": "Lid"}], "components": [
        {"type": "TestProbe", "count": 5, "label": "box", "weights": [1, 2], "switches": [true, false],
         "target": "Box/Lid", "anchor": "Box/Lid", "partner": "Box", "points": ["Box/Lid", "Outside", null]},
        {"type": "TestDerived", "baseValue": 3, "extra": 0.5, "baseTarget": "Box/Lid"}]},
      {"name": "Outside"}]})");
    ASSERT_TRUE(r.ok) << r.error;
    GameObject& box = get("Box");
    GameObject& lid = get("Box/Lid");
    GameObject& outside = get("Outside");

    // The copy of Box and Lid, made by hand the way a copy of a subtree is.
    GameObject* boxCopy = world().createObject("Box copy");
    GameObject* lidCopy = world().createObject("Lid copy", &boxCopy->transform());
    auto* probeCopy = boxCopy->addComponent<TestProbe>();
    auto* derivedCopy = boxCopy->addComponent<TestDerived>();
    // The map pairs each original with its counterpart and must be filled before the first field
    // is copied, because the copying looks references up in it. "Outside" is left out on purpose.
    CloneContext ctx;
    ctx.map[&box] = boxCopy;
    // An object and its transform need an entry each, since "target" refers to an object and
    // "anchor" to a transform, though both are written "Box/Lid".
    ctx.map[&box.transform()] = &boxCopy->transform();
    ctx.map[&lid] = lidCopy;
    ctx.map[&lid.transform()] = &lidCopy->transform();
    ctx.map[box.getComponent<TestProbe>()] = probeCopy;
    ctx.map[box.getComponent<TestDerived>()] = derivedCopy;
    // Both pairs are held as Component pointers, so the table is found from the source's exact
    // type. For the TestDerived pair that table includes the base's two fields.
    for (auto [src, dst] : {std::pair<Component*, Component*>{box.getComponent<TestProbe>(), probeCopy},
                            {box.getComponent<TestDerived>(), derivedCopy}})
        for (auto& f : ComponentRegistry::find(*src)->fields()) f.copy(*src, *dst, ctx);

    EXPECT_EQ(probeCopy->count, 5);
    EXPECT_EQ(probeCopy->label, "box");
    EXPECT_EQ(probeCopy->weights, (std::vector<float>{1, 2}));
    EXPECT_EQ(probeCopy->switches, (std::vector<bool>{true, false}));
    EXPECT_EQ(probeCopy->target.get(), lidCopy);
    EXPECT_EQ(probeCopy->anchor.get(), &lidCopy->transform());
    // The original's "partner" is the probe itself, so the copy must point at itself and not back
    // at the original.
    EXPECT_EQ(probeCopy->partner.get(), probeCopy);
    ASSERT_EQ(probeCopy->points.size(), 3u);
    EXPECT_EQ(probeCopy->points[0].get(), lidCopy);
    EXPECT_EQ(probeCopy->points[1].get(), &outside);  // outside the copy: unchanged
    // An empty reference stays empty and keeps its place in the list.
    EXPECT_EQ(probeCopy->points[2].get(), nullptr);
    // Inherited fields are copied through the base's entries.
    EXPECT_EQ(derivedCopy->baseValue, 3);
    EXPECT_FLOAT_EQ(derivedCopy->extra, 0.5f);
    EXPECT_EQ(derivedCopy->baseTarget.get(), lidCopy);
    // The original is untouched.
    EXPECT_EQ(box.getComponent<TestProbe>()->target.get(), &lid);
}
