// Field tables of the test-only components.
#include "probes.h"

using namespace scene_test;

// The strings are the keys a scene file writes, and the tests and the loader's error messages use
// the same spelling.
PB_COMPONENT(TestProbe, Component) {
    f.field("flag", &TestProbe::flag);
    f.field("count", &TestProbe::count);
    f.field("bits", &TestProbe::bits);
    f.field("speed", &TestProbe::speed);
    f.field("label", &TestProbe::label);
    f.field("point", &TestProbe::point);
    f.field("place", &TestProbe::place);
    f.field("turn", &TestProbe::turn);
    f.field("tint", &TestProbe::tint);
    f.field("mask", &TestProbe::mask);
    f.field("picture", &TestProbe::picture);
    f.field("sound", &TestProbe::sound);
    f.field("clip", &TestProbe::clip);
    f.field("mood", &TestProbe::mood);
    f.field("target", &TestProbe::target);
    f.field("anchor", &TestProbe::anchor);
    f.field("partner", &TestProbe::partner);
    f.field("prefab", &TestProbe::prefab);
    f.field("points", &TestProbe::points);
    f.field("weights", &TestProbe::weights);
    f.field("switches", &TestProbe::switches);
    f.field("moods", &TestProbe::moods);
}

PB_COMPONENT(TestBase, Component) {
    f.field("baseValue", &TestBase::baseValue);
    f.field("baseTarget", &TestBase::baseTarget);
}

// Lists only the field TestDerived adds. Naming TestBase as the parent is what makes baseValue and
// baseTarget loadable on it too.
PB_COMPONENT(TestDerived, TestBase) { f.field("extra", &TestDerived::extra); }

// The type has a pure virtual method, so no object of it can be made. Being registered lets the
// loader answer "abstract" instead of "unknown component type".
PB_COMPONENT(TestAbstract, Component) { f.field("value", &TestAbstract::value); }

PB_COMPONENT(TestMarker, Component) {}

PB_COMPONENT(TestLists, Component) {
    f.field("spots", &TestLists::spots);
    f.field("heights", &TestLists::heights);
    f.field("markers", &TestLists::markers);
    f.field("order", &TestLists::order);
    // Takes the registered strings, not members, so renaming either field above means changing it
    // here as well.
    f.sameLength("spots", "heights");
}
