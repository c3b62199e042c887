// Things set up in a scene file with "depth" values stand exactly as the drag
// code would put them there: same draw order, same size, with the scene's own
// background and item mover settings.
#include <gtest/gtest.h>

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
