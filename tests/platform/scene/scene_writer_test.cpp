// Writing scenes back to scene files: every field type written and read back
// to the same value, only what differs from the defaults or the template
// written, references in each of their forms, one clear error for a
// reference no path can name, and every scene of the game written, loaded
// again and found the same.
#include "platform/core/content_layout.h"
#include "platform/scene/scene_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "platform/render/scene_dump.h"
#include "platform/scene/operations.h"
#include "platform/ui/ui.h"
#include "scene_fixture.h"

using namespace pb;
using namespace scene_test;
using Json = nlohmann::ordered_json;

namespace {

// Values only: a reference is an error here (those are tested through scenes).
struct NoReferences : LoadContext, SaveContext {
    // Throwing, where an empty body would drop the request, makes a value that unexpectedly asks
    // for a reference fail the test at once. One object serves both directions: `readBack` hands
    // it to `readField`, `writeValue` to `writeField`.
    void deferReference(JsonView, std::function<void(GameObject*)>) override {
        throw FieldError{"no references here"};
    }
    void deferSelection(JsonView, std::function<void(const std::vector<GameObject*>&)>) override {
        throw FieldError{"no references here"};
    }
    void deferDepthOrder(int, bool, std::function<void(int)>) override { throw FieldError{"no depth rule here"}; }
    std::string reference(const GameObject&, size_t) override { throw FieldError{"no references here"}; }
};

// Parses the text as a JSON document of its own and runs the same kind of field reader a scene
// file goes through, so `T` has to be named by the caller and be default constructible. Text that
// is not valid JSON throws from `Json::parse`, before any value is compared.
template <class T>
T readBack(const std::string& text) {
    Json j = Json::parse(text);
    NoReferences ctx;
    T out{};
    // The view is made from the address of `j`, so `j` has to stay alive until the read is done;
    // the result is returned by value and doesn't depend on it.
    readField(JsonView(&j), out, ctx);
    return out;
}

// Lets a `FieldError` pass through to the caller, which is what `ValuesNoFileCanHoldAreErrors`
// waits for.
std::string writeValue(const auto& v) {
    NoReferences ctx;
    return writeField(v, ctx);
}

// Assets are compared by name, and a null one gets a name too, so the case that writes "null" can
// be compared without following a null pointer.
std::string assetName(const auto& p) { return p ? p->name : "(none)"; }

// The written text of the active scene (the test fails when writing does).
std::string written(World& world) {
    // An EXPECT and not an ASSERT, because a gtest ASSERT can't be used in a function that returns
    // a value. After a failed write the caller therefore goes on with whatever text the result
    // holds.
    SceneWriter::Result r = SceneWriter::write(world);
    EXPECT_TRUE(r.ok) << r.error;
    return r.text;
}

// The written object at `path` (names from the top of "objects").
Json writtenObject(const std::string& text, const std::vector<std::string>& path) {
    // Static, because `list` may point at it: an object without children is followed by this empty
    // array, so a path that goes on below it ends in the throw and not in a bad pointer.
    static const Json none = Json::array();
    Json doc = Json::parse(text);
    const Json* list = &doc["objects"];
    // Stays null for an empty path and is followed at the end, so callers must give at least one
    // name.
    const Json* found = nullptr;
    for (auto& part : path) {
        found = nullptr;
        // The first match wins. An object written without a name is found by its template:
        // {"template": "Apple"} answers to "Apple", but {"name": "Red", "template": "Apple"} only
        // to "Red".
        for (auto& o : *list)
            if (o.value("name", "") == part || (!o.contains("name") && o.value("template", "") == part)) {
                found = &o;
                break;
            }
        // `found` is cleared for each part, so a miss on a lower level throws here and can't pass
        // for the parent that was found before it.
        if (!found) throw std::runtime_error("no written object " + part);
        list = found->contains("children") ? &(*found)["children"] : &none;
    }
    // Returns a copy, since `found` points into `doc`, which ends with this function.
    return *found;
}

// Where each user-interface element is laid out (the dump shows only
// transforms), path by path.
std::string uiLayout(const World& world) {
    std::string out;
    // A `std::function` held in a named variable, so that the lambda can call itself through the
    // captured reference.
    std::function<void(const GameObject&, const std::string&)> visit = [&](const GameObject& g,
                                                                           const std::string& parent) {
        std::string path = parent.empty() ? g.name : parent + "/" + g.name;
        // An object without a RectTransform adds no line, but its children are still visited, so
        // an element below a plain object is not lost.
        if (g.getComponent<RectTransform>()) {
            UiRect r = uiRectOf(g);
            // Each line starts with the whole path, so when two layouts differ the failed
            // comparison shows which element moved.
            out += path + " " + std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.w) +
                   " " + std::to_string(r.h) + "\n";
        }
        for (auto* ch : g.transform().children()) visit(ch->gameObject(), path);
    };
    for (auto* r : world.roots()) visit(*r, "");
    return out;
}

// Opened as binary so the bytes come through unchanged, line ends included. A file that can't be
// opened gives an empty string, which the caller meets as a scene without a name.
std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

class SceneWriterTest : public SceneFixture {
protected:
    // Loads `text` as the active scene; then `written()` writes it.
    void load(const std::string& text) { ASSERT_TRUE(scenario.loadText(text)); }
    // The leading :: picks the free function; a plain `written` would find this member, which
    // takes no world.
    std::string written() { return ::written(world()); }
    // Loads the written text in place of the scene and writes it again.
    std::string reloadWritten(const std::string& text) {
        // Registering under the name of the active scene makes the load below take this text. The
        // load replaces the scene's objects, so tests look theirs up again afterwards and don't
        // keep references across this call.
        world().registerSceneText(world().activeSceneName(), text);
        EXPECT_TRUE(world().loadSceneNow(world().activeSceneName())) << text;
        return written();
    }
};

// ---- values ----------------------------------------------------------------------

TEST_F(SceneWriterTest, EveryFieldTypeWritesATextThatReadsBackToTheSameValue) {
    // `set` changes one field of a default probe, `text` is the exact text the writer must give
    // for it, and `same` compares the original with the probe read back. A field appears several
    // times where its written form depends on the value.
    struct Case {
        const char* field;
        std::function<void(TestProbe&)> set;
        const char* text;
        std::function<void(const TestProbe&, const TestProbe&)> same;
    };
    // Turns a pointer to a member into a comparison of that member with ==. Negative zero passes
    // through it although it is written as "0", because -0 == 0; the asset fields bring their own
    // comparison by name.
    auto eq = [](auto m) {
        return [m](const TestProbe& a, const TestProbe& b) { EXPECT_TRUE(a.*m == b.*m); };
    };
    // The mask cases show the choice between names and a number: bits 8 and 10 are both written by
    // name, while bits 8 and 30 give 256 + 1073741824 = 1073742080, one number for the whole mask.
    const Case cases[] = {
        {"flag", [](auto& p) { p.flag = true; }, "true", eq(&TestProbe::flag)},
        {"count", [](auto& p) { p.count = -2147483647 - 1; }, "-2147483648", eq(&TestProbe::count)},
        {"bits", [](auto& p) { p.bits = 4000000000u; }, "4000000000", eq(&TestProbe::bits)},
        {"speed", [](auto& p) { p.speed = 0.1f; }, "0.1", eq(&TestProbe::speed)},
        {"speed", [](auto& p) { p.speed = 3.f; }, "3", eq(&TestProbe::speed)},
        {"speed", [](auto& p) { p.speed = -0.f; }, "0", eq(&TestProbe::speed)},
        {"speed", [](auto& p) { p.speed = 1e-7f; }, "1e-07", eq(&TestProbe::speed)},
        {"speed", [](auto& p) { p.speed = 3.4028235e38f; }, "3.4028235e+38", eq(&TestProbe::speed)},
        {"label", [](auto& p) { p.label = "say \"hi\"\\\n\t🍎\x01"; }, R"("say \"hi\"\\\n\t🍎\u0001")",
         eq(&TestProbe::label)},
        {"point",
         [](auto& p) {
             p.point = {1.5f, -2};
         },
         "[1.5, -2]", eq(&TestProbe::point)},
        {"place",
         [](auto& p) {
             // A z of 0 is left out, giving two numbers; the next case has z = -10 and needs all
             // three.
             p.place = {1, 2, 0};
         },
         "[1, 2]", eq(&TestProbe::place)},
        {"place",
         [](auto& p) {
             p.place = {1, 2, -10};
         },
         "[1, 2, -10]", eq(&TestProbe::place)},
        {"turn", [](auto& p) { p.turn = Quat::aroundZ(90); }, "90", eq(&TestProbe::turn)},
        {"turn", [](auto& p) { p.turn = Quat::aroundZ(-30); }, "-30", eq(&TestProbe::turn)},
        {"turn", [](auto& p) { p.turn = Quat::aroundZ(270); }, "270", eq(&TestProbe::turn)},
        {"turn", [](auto& p) { p.turn = Quat::aroundZ(37.3f); }, "37.3", eq(&TestProbe::turn)},
        {"turn", [](auto& p) { p.turn = Quat(); }, "0", eq(&TestProbe::turn)},
        {"turn", [](auto& p) { p.turn = Quat::euler(10, 20, 30); }, "[10, 20, 30]", eq(&TestProbe::turn)},
        {"tint",
         [](auto& p) {
             // Channels that are whole steps of 1/255 are written as hex: 1, 0, 0 and 128/255 give
             // ff, 00, 00 and 80. The alpha pair is there because alpha is not 1.
             p.tint = {1, 0, 0, 128 / 255.f};
         },
         R"("#ff000080")", eq(&TestProbe::tint)},
        {"tint",
         [](auto& p) {
             // 252, 232 and 216 are fc, e8 and d8; with alpha left at its default there is no
             // fourth pair.
             p.tint = {252 / 255.f, 232 / 255.f, 216 / 255.f};
         },
         R"("#fce8d8")", eq(&TestProbe::tint)},
        {"tint",
         [](auto& p) {
             // 0.25 * 255 = 63.75 is no whole step, so hex would change the value and the channels
             // are written as plain numbers.
             p.tint = {0.25f, 0.5f, 1};
         },
         "[0.25, 0.5, 1]", eq(&TestProbe::tint)},
        {"tint",
         [](auto& p) {
             // The alpha alone is enough to rule hex out: 0.85 * 255 = 216.75.
             p.tint = {1, 1, 1, 0.85f};
         },
         "[1, 1, 1, 0.85]", eq(&TestProbe::tint)},
        {"mask", [](auto& p) { p.mask = LayerMask((1u << 8) | (1u << 10)); },
         R"(["InteractableObject", "Ground"])", eq(&TestProbe::mask)},
        {"mask", [](auto& p) { p.mask = LayerMask((1u << 8) | (1u << 30)); }, "1073742080",
         eq(&TestProbe::mask)},
        {"mask", [](auto& p) { p.mask = LayerMask(0); }, "0", eq(&TestProbe::mask)},
        {"mask", [](auto& p) { p.mask = LayerMask(); }, "4294967295", eq(&TestProbe::mask)},
        {"mood", [](auto& p) { p.mood = Mood::Sleepy; }, R"("Sleepy")", eq(&TestProbe::mood)},
        {"mood", [](auto& p) { p.mood = static_cast<Mood>(7); }, "7", eq(&TestProbe::mood)},
        {"weights",
         [](auto& p) {
             p.weights = {0.5f, 1, 2};
         },
         "[0.5, 1, 2]", eq(&TestProbe::weights)},
        {"weights", [](auto& p) { p.weights = {}; }, "[]", eq(&TestProbe::weights)},
        {"switches",
         [](auto& p) {
             p.switches = {true, false, true};
         },
         "[true, false, true]", eq(&TestProbe::switches)},
        {"moods",
         [](auto& p) {
             p.moods = {Mood::Happy, Mood::Calm};
         },
         R"(["Happy", "Calm"])", eq(&TestProbe::moods)},
        {"picture", [](auto& p) { p.picture = Assets::sprite("emoji:🍎@1.5"); }, R"("emoji:🍎@1.5")",
         [](auto& a, auto& b) { EXPECT_EQ(assetName(a.picture), assetName(b.picture)); }},
        {"picture", [](auto& p) { p.picture = nullptr; }, "null",
         [](auto& a, auto& b) { EXPECT_EQ(assetName(a.picture), assetName(b.picture)); }},
        {"sound", [](auto& p) { p.sound = Assets::clip("synth:pop"); }, R"("synth:pop")",
         [](auto& a, auto& b) { EXPECT_EQ(assetName(a.sound), assetName(b.sound)); }},
        {"clip", [](auto& p) { p.clip = Assets::animation("Sample_Bob"); }, R"("Sample_Bob")",
         [](auto& a, auto& b) { EXPECT_EQ(assetName(a.clip), assetName(b.clip)); }},
    };
    // The registry gives the field's own writer by name, the one belonging to the component type,
    // so the table also checks how `TestProbe` is registered.
    const ComponentTypeInfo* info = ComponentRegistry::find("TestProbe");
    ASSERT_TRUE(info);
    NoReferences ctx;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text);
        // This probe belongs to no object and no scene; writing a plain value needs only the
        // component itself.
        TestProbe original;
        c.set(original);
        std::string text = info->field(c.field)->write(original, ctx);
        EXPECT_EQ(text, c.text);
        // Read back through a scene file, the way the game reads it.
        auto r = buildProbe("\"" + std::string(c.field) + "\": " + text);
        // An ASSERT, because `probe()` below throws when there is no "P" with a probe to be found.
        ASSERT_TRUE(r.ok) << r.error;
        c.same(original, probe());
        // Writing the value that was read must give the same text again, which also catches a
        // difference that `same` would let through, such as one hidden by ==.
        EXPECT_EQ(info->field(c.field)->write(probe(), ctx), text);
        // All cases share the fixture's world, so each one's objects are removed; otherwise
        // several objects named "P" would stand side by side and `probe()` could find one from an
        // earlier case.
        for (auto* root : r.roots) world().destroyImmediate(root);
    }
}

TEST_F(SceneWriterTest, FloatsAndTurnsAboutZReadBackExactlyWhateverTheirBits) {
    // A fixed seed, so a failure comes back with the same values on the next run.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bits, not random numbers, so that very small, very large and subnormal floats are
        // tried as well. Infinities and NaN turn up too and are skipped, since no file can hold
        // them.
        float f = std::bit_cast<float>(static_cast<uint32_t>(rng()));
        if (!std::isfinite(f)) continue;
        std::string text = writeValue(f);
        // Compares bits because == would not tell -0 from 0. The one allowed change is written
        // into the expected value: -0 must come back as +0.
        ASSERT_EQ(std::bit_cast<uint32_t>(readBack<float>(text)), std::bit_cast<uint32_t>(f == 0 ? 0.f : f))
            << text;
    }
    // The range goes past a full turn both ways, so the writer has to find degrees for rotations
    // that were made from angles such as 500 or -700.
    std::uniform_real_distribution<float> angle(-720, 720);
    for (int i = 0; i < 5000; ++i) {
        Quat q = Quat::aroundZ(angle(rng));
        std::string text = writeValue(q);
        ASSERT_EQ(text.find_first_of("[{"), std::string::npos) << text;  // plain degrees
        ASSERT_EQ(readBack<Quat>(text), q) << text;
    }
    // A turn of all three axes reads back to the same rotation, if not always to the last bit.
    for (int i = 0; i < 500; ++i) {
        Quat q = Quat::euler(angle(rng), angle(rng), angle(rng));
        Quat back = readBack<Quat>(writeValue(q));
        // A quaternion and its negative are the same rotation, so the size of the dot product
        // counts and not its sign: for unit quaternions it is 1 when the rotations agree.
        float dot = q.x * back.x + q.y * back.y + q.z * back.z + q.w * back.w;
        ASSERT_NEAR(std::abs(dot), 1.f, 1e-6f) << writeValue(q);
    }
}

TEST_F(SceneWriterTest, ValuesNoFileCanHoldAreErrors) {
    for (float bad : {NAN, INFINITY, -INFINITY}) EXPECT_THROW(writeValue(bad), FieldError);
    // One channel above 1 is enough to make the colour an error; it is neither clamped nor written
    // as a list of numbers.
    EXPECT_THROW(writeValue(Colour(1.5f, 0.2f, 0.2f)), FieldError);
    // A quaternion of zeros stands for no rotation, so there is no angle to write.
    EXPECT_THROW(writeValue(Quat(0, 0, 0, 0)), FieldError);
    EXPECT_THROW(writeValue(std::vector<float>{1, NAN}), FieldError);
    std::string message;
    try {
        writeValue(std::vector<float>{1, 2, INFINITY});
    } catch (const FieldError& e) {
        message = e.message;
    }
    // `rfind` with position 0 tests for a prefix. Items are counted from 0, so the infinity in
    // third place is item 2. If nothing was thrown, `message` is still empty and the check fails.
    EXPECT_EQ(message.rfind("item 2: ", 0), 0u) << message;
}

// ---- what is left out ------------------------------------------------------------------

TEST_F(SceneWriterTest, DefaultsAreLeftOut) {
    // The first object spells out its defaults, of which only the speed of 2.5 may survive. The
    // second has values that differ, and must keep every one of them.
    load(R"({"scene": "D", "objects": [
      {"name": "GameObject", "tag": "Untagged", "layer": 0, "active": true, "position": [0, 0], "rotation": 0,
       "scale": 1, "components": [{"type": "TestProbe", "enabled": true, "count": 0, "speed": 2.5}]},
      {"name": "Off", "active": false, "layer": "InteractableObject", "position": [1, 2, 3], "rotation": 45,
       "scale": [2, 3], "components": [{"type": "TestMarker", "enabled": false}],
       "children": [{"name": "Kid", "scale": [1, 1, 2]}]}]})");
    std::string text = written();
    // Even the name "GameObject" goes, being the default. `ordered_json` compares keys in their
    // order, so these comparisons check the order of the keys along with the values.
    EXPECT_EQ(Json::parse(text)["objects"][0], Json::parse(R"(
      {"components": [{"type": "TestProbe", "speed": 2.5}]})"));
    // "enabled" stays because it is false here, while the probe above lost its "enabled": true.
    // The kid's scale keeps three numbers since its z is 2 and differs from x and y.
    EXPECT_EQ(writtenObject(text, {"Off"}), Json::parse(R"(
      {"name": "Off", "layer": "InteractableObject", "active": false, "position": [1, 2, 3], "rotation": 45,
       "scale": [2, 3], "components": [{"type": "TestMarker", "enabled": false}],
       "children": [{"name": "Kid", "scale": [1, 1, 2]}]})"));
    // Keys come in the format's order, children last.
    EXPECT_LT(text.find("\"layer\": \"InteractableObject\""), text.find("\"position\": [1, 2, 3]"));
    EXPECT_LT(text.find("\"components\": [{\"type\": \"TestMarker\""), text.find("\"children\""));
}

TEST_F(SceneWriterTest, CopiesOfTemplatesListOnlyWhatDiffersFromTheTemplate) {
    load(R"({"scene": "T",
      "templates": {
        "Apple": {"tag": "food", "position": [1, 1],
          "components": [{"type": "TestProbe", "count": 1, "target": "./Leaf", "partner": "."},
                         {"type": "TestMarker"}, {"type": "TestProbe", "count": 2}],
          "children": [{"name": "Leaf", "children": [{"name": "Vein"}]}, {"name": "Stem"}, {"name": "Core"}]}},
      "objects": [
        {"template": "Apple"},
        {"template": "Apple", "name": "Red", "position": [3, 4],
         "components": [{"type": "TestProbe"}, {"type": "TestProbe", "count": 5}, {"type": "TestProbe", "label": "new"}]}]})");
    // Code changes a part of the copy, takes one off and adds one.
    world().find("Red/Leaf/Vein", true)->transform().setLocalScale({2, 2, 2});
    // Taking off a child that the template has must leave a trace in the file, or loading the copy
    // would bring "Stem" back.
    world().destroyImmediate(world().find("Red/Stem", true));
    world().createObject("Worm", &world().find("Red", true)->transform());
    std::string text = written();
    Json doc = Json::parse(text);
    // An untouched copy shrinks to its template's name; even its own name is left out, as it is
    // the template's.
    EXPECT_EQ(doc["objects"][0], Json::parse(R"({"template": "Apple"})"));
    // Components are matched with the template's by type, in order. The bare first entry holds the
    // place of the probe with count 1, so that count 5 lands on the second probe (2 in the
    // template) and the third entry is an added one. "TestMarker" and "Core" are unchanged and not
    // listed; "Leaf" appears only because "Vein" below it was scaled.
    EXPECT_EQ(doc["objects"][1], Json::parse(R"(
      {"name": "Red", "template": "Apple", "position": [3, 4],
       "components": [{"type": "TestProbe"}, {"type": "TestProbe", "count": 5}, {"type": "TestProbe", "label": "new"}],
       "children": [{"name": "Leaf", "children": [{"name": "Vein", "scale": 2}]}, {"name": "Stem", "remove": true},
                    {"name": "Worm"}]})"));
    // The template itself is written with its paths from its root.
    EXPECT_EQ(doc["templates"]["Apple"]["components"][0],
              Json::parse(R"({"type": "TestProbe", "count": 1, "target": "./Leaf", "partner": "."})"));
    EXPECT_EQ(doc["templates"]["Apple"].count("name"), 0u);  // the template's name is the default
    // The patch loads back to the same copy: a patched grandchild, a child left out, one added.
    EXPECT_EQ(reloadWritten(text), text);
}

TEST_F(SceneWriterTest, ACopyThatNoLongerFitsItsTemplateIsWrittenInFull) {
    const char* scene = R"({"scene": "F",
      "templates": {"Pear": {"components": [{"type": "TestMarker"}, {"type": "TestProbe", "count": 3}],
                             "children": [{"name": "A"}, {"name": "B"}]}},
      "objects": [{"template": "Pear", "name": "Lost"}, {"template": "Pear", "name": "Turned"}]})";
    load(scene);
    // The copy now lacks a component its template has, so it is written without "template" and the
    // probe's count of 3, which came from the template, has to be spelled out.
    world().destroyImmediate(world().find("Lost", true)->getComponent<TestMarker>());
    // Puts "B" before "A". Nothing else changes, yet the order of children alone is enough for the
    // full form.
    world().find("Turned/B", true)->transform().setSiblingIndex(0);
    std::string text = written();
    EXPECT_EQ(writtenObject(text, {"Lost"}), Json::parse(R"(
      {"name": "Lost", "components": [{"type": "TestProbe", "count": 3}], "children": [{"name": "A"}, {"name": "B"}]})"));
    EXPECT_EQ(writtenObject(text, {"Turned"}), Json::parse(R"(
      {"name": "Turned", "components": [{"type": "TestMarker"}, {"type": "TestProbe", "count": 3}],
       "children": [{"name": "B"}, {"name": "A"}]})"));
    // The full form must stand by itself: loaded again, neither object is tied to "Pear" any more
    // and the text stays the same.
    EXPECT_EQ(reloadWritten(text), text);
}

TEST_F(SceneWriterTest, TemplatesBuiltFromTemplatesAndCopiesMadeByCodeAreWrittenAsCopies) {
    load(R"({"scene": "N",
      "templates": {
        "Seed": {"components": [{"type": "TestProbe", "count": 1}]},
        "Plant": {"template": "Seed", "name": "Plant", "children": [{"template": "Seed", "name": "Bud", "position": [0, 1]}]}},
      "objects": [{"name": "Pot"}]})");
    // A copy made by code, not by a scene file, must still be recognised as a copy of "Plant" when
    // it is written.
    GameObject* made = world().instantiate(*world().findTemplate("Plant"), &world().find("Pot")->transform());
    made->getComponent<TestProbe>()->count = 9;
    std::string text = written();
    Json doc = Json::parse(text);
    // "Plant" is itself a copy of "Seed", so its name is written, unlike that of a template built
    // from nothing. The probe that comes from "Seed" is not repeated, neither in the root nor in
    // "Bud".
    EXPECT_EQ(doc["templates"]["Plant"], Json::parse(R"(
      {"name": "Plant", "template": "Seed", "children": [{"name": "Bud", "template": "Seed", "position": [0, 1]}]})"));
    // The raw string has the delimiter js because the text holds a closing bracket followed by a
    // quote, in "Plant (Clone)", which would end a plain raw string there.
    EXPECT_EQ(writtenObject(text, {"Pot", "Plant (Clone)"}), Json::parse(R"js(
      {"name": "Plant (Clone)", "template": "Plant", "components": [{"type": "TestProbe", "count": 9}]})js"));
}

// ---- references ----------------------------------------------------------------------

TEST_F(SceneWriterTest, ReferencesAreWrittenTheWayTheFormatNamesThem) {
    load(R"({"scene": "R",
      "templates": {"Apple": {"components": [{"type": "TestProbe", "target": "./Leaf/Vein", "anchor": "."}],
                              "children": [{"name": "Leaf", "children": [{"name": "Vein"}]}]}},
      "objects": [
        {"name": "P", "components": [{"type": "TestProbe", "target": "Room/Shelf/Point 1", "anchor": "Room",
          "partner": "Q", "prefab": {"template": "Apple"}, "points": ["Room", null, "Room/Shelf"]}]},
        {"name": "Room", "children": [{"name": "Shelf", "children": [{"name": "Point 1"}]}]},
        {"name": "Q", "components": [{"type": "TestMarker"}, {"type": "TestProbe"}, {"type": "TestProbe"}]},
        {"template": "Apple", "name": "Red"}]})");
    std::string text = written();
    Json p = writtenObject(text, {"P"})["components"][0];
    EXPECT_EQ(p["target"], "Room/Shelf/Point 1");
    EXPECT_EQ(p["anchor"], "Room");
    EXPECT_EQ(p["partner"], "Q");
    EXPECT_EQ(p["prefab"], Json::parse(R"({"template": "Apple"})"));
    // A null inside a list is written, as leaving it out would move "Room/Shelf" from item 2 to
    // item 1. A single field that is null is left out, as the target of "P" shows further down.
    EXPECT_EQ(p["points"], Json::parse(R"(["Room", null, "Room/Shelf"])"));
    // The copy's references point into the copy, as the template's do: nothing to write.
    EXPECT_EQ(writtenObject(text, {"Red"}), Json::parse(R"({"name": "Red", "template": "Apple"})"));
    // Besides checking the text, this replaces the scene with the reloaded one, and the second
    // half of the test works on those objects.
    EXPECT_EQ(reloadWritten(text), text);

    // A later component of the field's type on its object is named by its place.
    TestProbe& partner = *get("Q").getComponents<TestProbe>()[1];
    probe().partner = &partner;
    probe().target = nullptr;
    GameObject& red = get("Red");
    red.getComponent<TestProbe>()->target = &get("Room");
    text = written();
    // The index counts only components of the field's type, from 0: "Q" holds a marker and two
    // probes, so the second probe is 1 although it is the third component. The first probe needs
    // no index and was written as plain "Q" above.
    EXPECT_EQ(writtenObject(text, {"P"})["components"][0]["partner"],
              Json::parse(R"({"path": "Q", "index": 1})"));
    EXPECT_EQ(writtenObject(text, {"P"})["components"][0].count("target"), 0u);
    // The target now leaves the copy and differs from the template's "./Leaf/Vein", so it is
    // written. The anchor still points to the copy's own root, as the template's does, and is not.
    EXPECT_EQ(writtenObject(text, {"Red"})["components"],
              Json::parse(R"([{"type": "TestProbe", "target": "Room"}])"));
    EXPECT_EQ(reloadWritten(text), text);
}

TEST_F(SceneWriterTest, AReferenceNoPathCanNameIsOneClearError) {
    load(R"({"scene": "E",
      "templates": {"Apple": {"children": [{"name": "Leaf"}]}},
      "objects": [
        {"name": "Room", "children": [{"name": "Point"}, {"name": "Point"}]},
        {"name": "P", "components": [{"type": "TestMarker"}, {"type": "TestProbe"}]},
        {"name": "Keeper"}]})");
    // Takes "Keeper" out of the scene that is written, though it can still be found in the world
    // and pointed at.
    world().dontDestroyOnLoad(world().find("Keeper", true));
    // The second of two children named "Point". The path "Room/Point" leads to the first, so this
    // one has no path of its own.
    GameObject& second = world().find("Room", true)->transform().child(1)->gameObject();
    const std::pair<GameObject*, std::string> targets[] = {
        {&second,
         R"(object "P": component "TestProbe": field "target": the object "Room/Point" cannot be named by a path: an object of the same name "Point" comes before it)"},
        {world().find("Keeper", true),
         R"(object "P": component "TestProbe": field "target": the object "Keeper" cannot be named from here: it is kept across scene loads, not a part of the scene)"},
        {&world().findTemplate("Apple")->transform().child(0)->gameObject(),
         R"(object "P": component "TestProbe": field "target": the object "./Leaf" of the template "Apple" cannot be named from here: it is a part of the template "Apple", of which only the root can be named)"},
    };
    // Each round overwrites the target of the same probe, so exactly one reference is at fault and
    // the whole message can be compared.
    for (auto& [target, message] : targets) {
        probe().target = target;
        // Calls the writer directly, because the fixture's `written()` would count the expected
        // error as a failure of the test.
        SceneWriter::Result r = SceneWriter::write(world());
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, message);
    }
    // In a list, the item is named too.
    probe().target = nullptr;
    // Item 0 can be named and item 1 can't, so the message must point to item 1 and not just to
    // the field.
    probe().points = {&get("Room"), &second};
    EXPECT_NE(SceneWriter::write(world()).error.find(R"(field "points": item 1: the object "Room/Point")"),
              std::string::npos);
}

TEST_F(SceneWriterTest, BoundCallsWriteTheirTargetAndArgument) {
    // The calls cover a bool, a number, a string, an object and no argument at all. The one
    // without "component" goes to the object itself, and one call targets the very button that
    // holds it.
    load(R"({"scene": "B", "objects": [
      {"name": "Button", "components": [{"type": "UiButton", "onClick": [
        {"target": "Box", "call": "SetActive", "argument": false},
        {"target": "Box", "component": "TestProbe", "call": "Go", "argument": 2.5},
        {"target": "Button", "component": "TestProbe", "call": "Say", "argument": "hi"},
        {"target": "Box", "component": "TestProbe", "call": "Take", "argument": {"object": "Button"}},
        {"target": "Box", "component": "TestProbe", "call": "Stop"}]}]},
      {"name": "Box"}]})");
    std::string text = written();
    EXPECT_EQ(writtenObject(text, {"Button"})["components"][0]["onClick"], Json::parse(R"([
        {"target": "Box", "call": "SetActive", "argument": false},
        {"target": "Box", "component": "TestProbe", "call": "Go", "argument": 2.5},
        {"target": "Button", "component": "TestProbe", "call": "Say", "argument": "hi"},
        {"target": "Box", "component": "TestProbe", "call": "Take", "argument": {"object": "Button"}},
        {"target": "Box", "component": "TestProbe", "call": "Stop"}])"));
    // The calls must also survive a load, not only match the text they came from.
    EXPECT_EQ(reloadWritten(text), text);
}

// ---- whole scenes --------------------------------------------------------------------------

// Each scene of the game is written as it stands once built (before it wakes:
// what components make when they wake, such as a thread an attacher spawns,
// would otherwise be made a second time), loaded from the written text, and
// found the same once both are awake; the reloaded scene writes the same text.
TEST(SceneWriterRoundTrip, EveryGameSceneLoadsBackFromWhatIsWritten) {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(test::repoPath("content/scenes")))
        if (e.path().extension() == ".json") files.push_back(e.path());
    // Without this, a folder with no scene files would let the test pass without checking
    // anything.
    ASSERT_FALSE(files.empty());
    for (auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // The world knows a scene by the name declared inside the file, which need not be the
        // file's name.
        std::string name = SceneFile::declaredName(readText(file), file.string());
        ASSERT_FALSE(name.empty());
        std::string first, second, dumpFirst, dumpSecond;
        {
            test::Scenario s;
            // Begun before the load, so that the built objects don't wake yet and can be written
            // first. `adoptLoaded` ends this state, and the dump is taken only after it.
            s.world().beginLoading();
            ASSERT_TRUE(s.world().loadSceneNow(name));
            first = written(s.world());
            s.world().adoptLoaded({});
            dumpFirst = SceneDump::describe(s.world()) + uiLayout(s.world());
        }
        {
            // A new scenario, after the first one has gone with its block: only the strings pass
            // between the two, so nothing left over in a world can make them agree.
            test::Scenario s;
            // Must come before the load, so that the name leads to the written text and not to the
            // game's own file.
            s.world().registerSceneText(name, first);
            s.world().beginLoading();
            ASSERT_TRUE(s.world().loadSceneNow(name)) << first;
            second = written(s.world());
            s.world().adoptLoaded({});
            dumpSecond = SceneDump::describe(s.world()) + uiLayout(s.world());
        }
        // The dumps compare the awake scenes and the next line the texts written before waking; a
        // value lost in writing could be missing from both texts and still show up here.
        EXPECT_EQ(dumpFirst, dumpSecond);
        EXPECT_EQ(first, second);
        // Written in the layout of every content file (the formatter leaves it as it is).
        std::string layoutError;
        // When the formatter gives no result, its error message takes the place of the text, so
        // the failed comparison shows the reason.
        EXPECT_EQ(layOutContent(first, layoutError).value_or(layoutError), first);
    }
}

// The scene as it plays (spawned things, moved things) writes and loads too.
TEST(SceneWriterRoundTrip, AScenePlayedForAWhileWritesAndLoadsBack) {
    // Two scenes are enough here, as every scene is already covered above in its built state.
    for (const char* name : {"Playroom", "Sample"}) {
        SCOPED_TRACE(name);
        std::string text;
        {
            test::Scenario s;
            ASSERT_TRUE(s.loadScene(name));
            // Runs the scene before it is written, so the text holds objects that are awake and
            // have been changed by play, unlike in the test above.
            s.run(1);
            text = written(s.world());
        }
        test::Scenario s;
        s.world().registerSceneText(name, text);
        // Only the loading is checked. Components that spawn things when they wake would do so
        // again on top of those already written, so the dumps are not compared.
        EXPECT_TRUE(s.world().loadSceneNow(name)) << text;
    }
}
