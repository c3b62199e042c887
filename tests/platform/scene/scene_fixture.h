#pragma once
// A fresh headless World per case, and scene files built from strings the
// way the World builds them when it loads a scene.
#include <gtest/gtest.h>

#include <string>

#include "platform/scene/scene_file.h"
#include "probes.h"
#include "scenario.h"

namespace scene_test {

class SceneFixture : public ::testing::Test {
protected:
    pb::test::Scenario scenario;
    pb::World& world() { return scenario.world(); }

    pb::SceneFile::Result build(const std::string& text, const std::string& label = "test.json") {
        world().beginLoading();
        pb::SceneFile::Result r = pb::SceneFile::build(world(), text, label);
        world().adoptLoaded(r.ok ? r.roots : std::vector<pb::GameObject*>{});
        return r;
    }

    // A scene of one object "P" with one TestProbe holding `fields`, next to
    // an object "Other" (with a child "Kid") for references.
    pb::SceneFile::Result buildProbe(const std::string& fields) {
        return build(R"({"scene": "Probe", "objects": [
            {"name": "P", "components": [{"type": "TestProbe", )" +
                     fields + R"(}]},
            {"name": "Other", "children": [{"name": "Kid"}]}]})");
    }

    pb::GameObject& get(const std::string& path) { return scenario.get(path); }
    TestProbe& probe(const std::string& path = "P") {
        TestProbe* p = get(path).getComponent<TestProbe>();
        if (!p) throw std::runtime_error("no TestProbe on " + path);
        return *p;
    }
};

}  // namespace scene_test
