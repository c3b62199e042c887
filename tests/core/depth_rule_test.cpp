// Things set up in a scene file with "depth" values stand exactly as the drag
// code would put them there: same draw order, same size, with the scene's own
// background and item mover settings.
#include "core/depth_rule.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/interactable.h"
#include "platform/render/renderers.h"
#include "scenario.h"

using namespace pb;

namespace {

const char* kScene = R"({"scene": "Depth", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Background", "components": [{"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [40, 8], "sortingOrder": -1000}]},
  {"name": "Logic", "components": [{"type": "MainScript", "bgTransform": "Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "BottomYLimit": -4, "minScaling": 0.6, "maxScaling": 1.1}]},
  {"name": "Toy", "layer": "InteractableObject", "position": [1, -2.5], "scale": "depth", "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🧸", "sortingOrder": "depth"},
    {"type": "BoxCollider2D"}, {"type": "Interactable"}],
   "children": [{"name": "Bow", "position": [0, 0.4], "components": [{"type": "SpriteRenderer", "sprite": "emoji:🎀", "sortingOrder": "depth+1"}]}]}]})";

}  // namespace

TEST(DepthRuleTest, ASceneFilesDepthValuesAreWhatTheDragCodeGives) {
    test::Scenario s;
    ASSERT_TRUE(s.loadText(kScene));
    s.step();
    GameObject& toy = s.get("Toy");
    int order = toy.getComponent<SpriteRenderer>()->sortingOrder;
    int bowOrder = s.get("Toy/Bow").getComponent<SpriteRenderer>()->sortingOrder;
    float scale = toy.transform().localScale().x;
    // Height 4 above the centre, feet at -2.5: 650 hundredths, 35 orders each.
    EXPECT_EQ(order, 650 * 35);
    EXPECT_EQ(bowOrder, order + 1);
    EXPECT_NEAR(scale, 0.6f + 0.5f * 2.5f / 4.f, 1e-5f);

    toy.getComponent<Interactable>()->ChangeMySortingOrderAccordingToWorld();
    EXPECT_EQ(toy.getComponent<SpriteRenderer>()->sortingOrder, order);
    EXPECT_EQ(s.get("Toy/Bow").getComponent<SpriteRenderer>()->sortingOrder, bowOrder);
    EXPECT_FLOAT_EQ(toy.transform().localScale().x, scale);
}

// Heights no room has (a background 1e30 units tall, a thing sent to the end
// of the floats) give the highest order instead of overflowing int.
TEST(DepthRuleTest, FarHeightsSaturateAtTheHighestOrder) {
    const float inf = std::numeric_limits<float>::infinity(), big = std::numeric_limits<float>::max();
    struct Case {
        float y, top;
        int order;
    } cases[] = {
        {-2.5f, 4, 650 * 35},
        {4, 4, 0},
        {7, 4, 300 * 35},  // above the top counts as far as below it
        {-2.5f, 5e29f, DepthRule::kMaxSortingOrder},
        {1e30f, 4, DepthRule::kMaxSortingOrder},
        {-big, big, DepthRule::kMaxSortingOrder},
        {-inf, 4, DepthRule::kMaxSortingOrder},
        {0, inf, DepthRule::kMaxSortingOrder},
        {inf, inf, 0},                                           // both held at the same far end
        {std::numeric_limits<float>::quiet_NaN(), 4, 400 * 35},  // no height: at 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(DepthRule::sortingOrderAt(c.y, c.top), c.order) << "y " << c.y << ", top " << c.top;
}

TEST(DepthRuleTest, ASceneOnABackgroundTooTallToMeasureStillLoads) {
    std::string scene = kScene;
    scene.replace(scene.find("[40, 8]"), 7, "[40, 2e30]");
    test::Scenario s;
    ASSERT_TRUE(s.loadText(scene));
    s.step();
    EXPECT_EQ(s.get("Toy").getComponent<SpriteRenderer>()->sortingOrder, DepthRule::kMaxSortingOrder);
    EXPECT_EQ(s.get("Toy/Bow").getComponent<SpriteRenderer>()->sortingOrder, DepthRule::kMaxSortingOrder + 1);
}
