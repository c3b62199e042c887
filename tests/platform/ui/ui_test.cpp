// The UI canvas: layout in reference pixels, hit tests, the event system's
// answers, and button clicks with listeners bound in scene files. All of it
// headless: nothing here needs a window.
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

using namespace pb;

namespace {

// A component whose operations buttons call.
class Counter : public Component {
public:
    const char* typeName() const override { return "Counter"; }
    int count = 0;
    float last = 0;
    std::string word;
    GameObject* who = nullptr;
    // The operations in the order they ran. SetCount and Twice leave no entry.
    std::vector<std::string> calls;
    void Add() { ++count, calls.push_back("Add"); }
    void SetLast(float v) { last = v, calls.push_back("SetLast"); }
    void Say(const std::string& w) { word = w, calls.push_back("Say"); }
    void Who(GameObject* g) { who = g, calls.push_back("Who"); }
    void SetCount(int n) { count = n; }
};

// Inherits the operations of Counter and adds one, so that calls can be tried through the base
// type and through the type itself.
class BigCounter : public Counter {
public:
    const char* typeName() const override { return "BigCounter"; }
    void Twice() { count += 2; }
};

}  // namespace

// Each string is the name that "call" uses in scene files and that Operations::call takes; `f`
// comes from the macro.
PB_COMPONENT(Counter, Component) {
    pb::operation(f, "Add", &Counter::Add);
    pb::operation(f, "SetLast", &Counter::SetLast);
    pb::operation(f, "Say", &Counter::Say);
    pb::operation(f, "Who", &Counter::Who);
    pb::operation(f, "SetCount", &Counter::SetCount);
}
// Registers just its own operation; the inherited ones are found through the base type named as
// the second argument.
PB_COMPONENT(BigCounter, Counter) { pb::operation(f, "Twice", &BigCounter::Twice); }

namespace {

// The counter object carries a BigCounter, yet most bindings ask for a Counter, so the lookup has
// to accept a derived component. Between them the bindings pass no argument, a number, a string,
// an object and a boolean, and their order here is the order the tests expect.
const char* kButtonScene = R"({
  "scene": "Buttons",
  "objects": [
    { "name": "Counter", "components": [{ "type": "BigCounter" }] },
    { "name": "Panel" },
    { "name": "Canvas", "components": [{ "type": "Canvas" }], "children": [
      { "name": "Button", "components": [
        { "type": "RectTransform", "sizeDelta": [200, 100] },
        { "type": "UiImage" },
        { "type": "UiButton", "onClick": [
          { "target": "Counter", "component": "Counter", "call": "Add" },
          { "target": "Counter", "component": "BigCounter", "call": "SetLast", "argument": 2.5 },
          { "target": "Counter", "component": "Counter", "call": "Say", "argument": "hello" },
          { "target": "Counter", "component": "Counter", "call": "Who", "argument": { "object": "Canvas/Button" } },
          { "target": "Panel", "component": "GameObject", "call": "SetActive", "argument": false }
        ] }
      ], "children": [
        { "name": "Label", "components": [
          { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
          { "type": "UiText", "text": "Go" }
        ] }
      ] },
      { "name": "Glass", "position": [400, 0], "components": [
        { "type": "RectTransform", "sizeDelta": [200, 100] },
        { "type": "UiImage", "raycastTarget": false }
      ] }
    ] }
  ]
})";

// Half of the 1280 by 723 reference canvas. The button of 200 by 100 around it spans x 540 to 740
// and y 311.5 to 411.5.
constexpr Vec2 kButtonCentre{640, 361.5f};

class Buttons : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_TRUE(s.loadText(kButtonScene));
        // Finds the BigCounter by its base class.
        counter = s.get("Counter").getComponent<Counter>();
        button = s.get("Canvas/Button").getComponent<UiButton>();
        ASSERT_TRUE(counter && button);
        s.step();
    }
    // Press and lift get a frame each, so the event system sees the finger down before it sees it
    // go up.
    void tapScreen(Vec2 p) {
        s.fingerDownScreen(p);
        s.step();
        s.fingerUp();
        s.step();
    }
    test::Scenario s;
    // Both pointers refer to components that belong to the scenario's world.
    Counter* counter = nullptr;
    UiButton* button = nullptr;
};

}  // namespace

// The size is the span between the anchors plus sizeDelta, and the position moves the pivot from
// the anchor, with y pointing up. Stretched: 1280 - 20 = 1260 wide. Bottom right: the pivot is at
// 1280 - 40 = 1240, so the left edge is at 1240 - 220 = 1020. Top left: the top is at 723 - 10 =
// 713 and the bottom at 613.
TEST(UiLayout, PlacesRectsFromAnchorsPivotSizeAndPosition) {
    struct Case {
        const char* what;
        Vec2 anchorMin, anchorMax, pivot, size, position;
        UiRect expected;
    } cases[] = {
        {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {0, 0}, {590, 336.5f, 100, 50}},
        {"bottom right corner", {1, 0}, {1, 0}, {1, 0}, {220, 110}, {-40, 40}, {1020, 40, 220, 110}},
        {"top left corner", {0, 1}, {0, 1}, {0, 1}, {100, 100}, {10, -10}, {10, 613, 100, 100}},
        {"stretched with a margin", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -20}, {0, 0}, {10, 10, 1260, 703}},
        {"a strip along the bottom", {0, 0}, {1, 0}, {0.5f, 0}, {0, 80}, {0, 0}, {0, 0, 1280, 80}},
    };
    // A new scenario for each case, so that no canvas is left over from the one before.
    for (auto& c : cases) {
        test::Scenario s;
        GameObject* canvas = s.world().createObject("Canvas");
        canvas->addComponent<Canvas>();
        GameObject* go = s.world().createObject("Thing", &canvas->transform());
        auto* rt = go->addComponent<RectTransform>();
        rt->anchorMin = c.anchorMin, rt->anchorMax = c.anchorMax, rt->pivot = c.pivot, rt->sizeDelta = c.size;
        rt->setAnchoredPosition(c.position);
        EXPECT_EQ(rt->rect(), c.expected) << c.what;
    }
}

// The panel's bottom left is at (100, 100). The child's anchors cover half of its 400 width and
// all of its 200 height, which makes 200 by 200.
TEST(UiLayout, ChildrenLayOutInTheirParentAndScaleWithIt) {
    test::Scenario s;
    GameObject* canvas = s.world().createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* panel = s.world().createObject("Panel", &canvas->transform());
    auto* prt = panel->addComponent<RectTransform>();
    prt->anchorMin = prt->anchorMax = prt->pivot = {0, 0};
    prt->sizeDelta = {400, 200};
    panel->transform().setLocalPosition({100, 100, 0});
    GameObject* half = s.world().createObject("Half", &panel->transform());
    auto* hrt = half->addComponent<RectTransform>();
    hrt->anchorMin = {0, 0}, hrt->anchorMax = {0.5f, 1}, hrt->sizeDelta = {0, 0};
    EXPECT_EQ(hrt->rect(), (UiRect{100, 100, 200, 200}));
    // A child without a rect transform fills its parent.
    GameObject* plain = s.world().createObject("Plain", &half->transform());
    EXPECT_EQ(uiRectOf(*plain), (UiRect{100, 100, 200, 200}));

    panel->transform().setLocalScale({0.5f, 0.5f, 1});  // about the panel's pivot, its bottom left
    EXPECT_EQ(hrt->rect(), (UiRect{100, 100, 200, 200})) << "layout ignores scale";
    // Halved towards the panel's corner at (100, 100), so the corner stays and the size becomes
    // 100 by 100.
    EXPECT_EQ(hrt->visibleRect(), (UiRect{100, 100, 100, 100}));
}

// 2560 / 1280 and 1446 / 723 are both 2. On the 1480 wide screen the height limits the scale to 1,
// and the spare 200 pixels are split, so the canvas starts at x = 100.
TEST(UiLayout, TheCanvasScalesToTheScreenAndKeepsItsAspect) {
    test::Scenario s;
    Screen::setSize(2560, 1446);
    EXPECT_FLOAT_EQ(Canvas::scaleFactor(), 2);
    EXPECT_EQ(Canvas::screenToCanvas({1280, 723}), Vec2(640, 361.5f));
    Screen::setSize(1480, 723);  // wider: the canvas is centred
    EXPECT_FLOAT_EQ(Canvas::scaleFactor(), 1);
    EXPECT_EQ(Canvas::canvasToScreen({0, 0}), Vec2(100, 0));
}

TEST_F(Buttons, ATapCallsTheBoundListenersInOrderThenTheRuntimeOnes) {
    // Added before the tap, yet expected last: the calls bound in the scene go first.
    button->onClick.addUnowned(this, nullptr, [this] { counter->calls.push_back("runtime"); });
    tapScreen(kButtonCentre);
    EXPECT_EQ(counter->count, 1);
    EXPECT_FLOAT_EQ(counter->last, 2.5f);
    EXPECT_EQ(counter->word, "hello");
    EXPECT_EQ(counter->who, &s.get("Canvas/Button"));
    // Shows that the boolean reached an operation of the object itself, not of a component on it.
    EXPECT_FALSE(s.get("Panel").activeSelf());
    EXPECT_EQ(counter->calls, (std::vector<std::string>{"Add", "SetLast", "Say", "Who", "runtime"}));
}

TEST_F(Buttons, TheLabelIsPartOfTheButtonButGlassIsNot) {
    // x is 730, still inside the button's right edge at 740. The label is stretched over the whole
    // button, so the touch lands on a child and has to find its way up to the button.
    tapScreen(kButtonCentre + Vec2(90, 0));  // on the label's edge, inside the button
    EXPECT_EQ(counter->count, 1);
    // x is 1040, the middle of the glass, which spans 940 to 1140.
    tapScreen(kButtonCentre + Vec2(400, 0));  // on an image that does not take touches
    EXPECT_EQ(counter->count, 1);
    // y is 421.5, ten above the button's top edge.
    tapScreen(kButtonCentre + Vec2(0, 60));  // just above the button
    EXPECT_EQ(counter->count, 1);
}

// A click needs the lift to be over the button too; the finger has left it a frame before it goes
// up.
TEST_F(Buttons, SlidingOffBeforeLiftingIsNoClick) {
    s.fingerDownScreen(kButtonCentre);
    s.step();
    s.fingerMoveScreen({100, 100});
    s.step();
    s.fingerUp();
    s.step();
    EXPECT_EQ(counter->count, 0);
}

TEST_F(Buttons, APressedButtonIsSelectedAndBlocksTheTouch) {
    s.fingerDownScreen(kButtonCentre);
    s.step();
    EXPECT_TRUE(EventSystem::isPointerOverGameObject());
    EXPECT_TRUE(EventSystem::hasSelected());
    EXPECT_TRUE(button->isPressed());
    s.fingerUp();
    s.step();
    // The selection lasts as long as the press, not until another thing is touched.
    EXPECT_FALSE(EventSystem::hasSelected());

    s.fingerDownScreen(kButtonCentre + Vec2(400, 0));
    s.step();
    EXPECT_FALSE(EventSystem::isPointerOverGameObject()) << "an image without raycastTarget";
    EXPECT_FALSE(EventSystem::hasSelected());
}

TEST_F(Buttons, NonInteractableButtonsAreGreyAndDoNothing) {
    auto* image = s.get("Canvas/Button").getComponent<UiImage>();
    auto* text = s.get("Canvas/Button/Label").getComponent<UiText>();
    // A strong red, so that there is a gap between red and green for the greying to narrow.
    image->colour = {1, 0.2f, 0.2f, 1};
    // Must be read before the button is switched off, as drawnColour follows the button's state
    // while `colour` keeps its value.
    Colour live = image->drawnColour();
    button->interactable = false;
    tapScreen(kButtonCentre);
    EXPECT_EQ(counter->count, 0);
    EXPECT_FALSE(EventSystem::hasSelected());
    Colour grey = image->drawnColour();
    EXPECT_LT(std::abs(grey.r - grey.g), std::abs(live.r - live.g)) << "less colourful";
    EXPECT_LT(grey.a, live.a);
    EXPECT_LT(text->drawnColour().a, 1.f) << "its label greys too";
    // A click made from code is refused as well, not just a touch.
    button->click();
    EXPECT_EQ(counter->count, 0);
}

TEST_F(Buttons, PressingShrinksTheButtonAndReleasingRestoresIt) {
    // Measured before the press, as both later checks compare with the size at rest.
    UiRect rest = uiVisibleRectOf(s.get("Canvas/Button"));
    s.fingerDownScreen(kButtonCentre);
    s.run(0.5f);
    EXPECT_NEAR(button->pressScale(), UiButton::kPressedScale, 0.01f);
    // The label is stretched to the button's own size, so measuring it shows that the shrinking
    // reaches the children too.
    UiRect pressed = uiVisibleRectOf(s.get("Canvas/Button/Label"));
    EXPECT_NEAR(pressed.w, rest.w * UiButton::kPressedScale, 2);
    EXPECT_NEAR(pressed.x + pressed.w / 2, rest.x + rest.w / 2, 0.01f) << "about its centre";
    s.fingerUp();
    s.run(0.5f);
    EXPECT_FLOAT_EQ(button->pressScale(), 1);
}

// The cover has no rect transform and so fills its canvas, and its image takes touches without
// being told to. It swallows the tap although it has no button; once its canvas is inactive the
// same tap gets through.
TEST_F(Buttons, AHigherCanvasTakesTheTouchFirst) {
    GameObject* top = s.world().createObject("Top");
    top->addComponent<Canvas>()->sortingOrder = 10;
    s.world().createObject("Cover", &top->transform())->addComponent<UiImage>();  // fills the canvas
    s.step();
    tapScreen(kButtonCentre);
    EXPECT_EQ(counter->count, 0);
    top->setActive(false);
    tapScreen(kButtonCentre);
    EXPECT_EQ(counter->count, 1);
}

// The call's target lies inside the object being copied, so the copy's call must point to the
// copy's own label. Clicking the copy hides that label and leaves the original's showing.
TEST_F(Buttons, CopiesCallIntoTheCopy) {
    GameObject& original = s.get("Canvas/Button");
    auto* ub = original.getComponent<UiButton>();
    ub->onClickCalls = {{&s.get("Canvas/Button/Label"), "GameObject", "SetActive", OpArg::of(false)}};
    GameObject* copy = s.world().instantiate(original, &s.get("Canvas").transform());
    copy->getComponent<UiButton>()->click();
    EXPECT_FALSE(copy->transform().child(0)->gameObject().activeSelf());
    EXPECT_TRUE(s.get("Canvas/Button/Label").activeSelf());
}

// Twice adds 2 and Add, found on the base type, adds 1. The argument 7.9 is cut to 7 for the int
// parameter, not rounded to 8.
TEST(Operations, ReachBaseTypesAndConvertTheirArgument) {
    test::Scenario s;
    auto* c = s.world().createObject("C")->addComponent<BigCounter>();
    EXPECT_TRUE(Operations::call(*c, "Twice"));
    EXPECT_TRUE(Operations::call(*c, "Add"));
    EXPECT_EQ(c->count, 3);
    EXPECT_TRUE(Operations::call(*c, "SetCount", OpArg::of(7.9)));
    EXPECT_EQ(c->count, 7);
    EXPECT_TRUE(Operations::isOfType(*c, "Counter"));
    EXPECT_FALSE(Operations::isOfType(*c, "UiButton"));

    // An unknown name is not fatal: the call returns false and logs the name.
    EXPECT_FALSE(Operations::call(*c, "Fly"));
    EXPECT_TRUE(s.logHas("has no operation \"Fly\""));
}

// The result is the number of components that had the operation: the two counters answer and the
// RectTransform is passed over.
TEST(Operations, MessagesReachEveryComponentThatAnswers) {
    test::Scenario s;
    GameObject* go = s.world().createObject("Both");
    auto* a = go->addComponent<Counter>();
    auto* b = go->addComponent<BigCounter>();
    go->addComponent<RectTransform>();
    EXPECT_EQ(Operations::sendMessage(*go, "Add"), 2);
    EXPECT_EQ(a->count + b->count, 2);
    EXPECT_EQ(Operations::sendMessage(*go, "Nobody"), 0);
}

TEST(Operations, ACallWhoseTargetIsGoneFailsQuietly) {
    test::Scenario s;
    GameObject* go = s.world().createObject("Soon gone");
    go->addComponent<Counter>();
    // Made while the object still lives, so the call holds on to a target that is then destroyed;
    // invoking it has to detect that, return false and log it.
    OperationCall call{go, "Counter", "Add", {}};
    s.world().destroyImmediate(go);
    EXPECT_FALSE(Operations::invoke(call));
    EXPECT_TRUE(s.logHas("is gone"));
}

// The binding has a component and a call but no target, so the whole load fails and the log names
// the field that is absent.
TEST(Operations, BadBindingsInSceneFilesAreReported) {
    test::Scenario s;
    EXPECT_FALSE(s.loadText(R"({"scene": "Bad", "objects": [
      { "name": "B", "components": [{ "type": "UiButton", "onClick": [{ "component": "Counter", "call": "Add" }] }] }
    ]})"));
    EXPECT_TRUE(s.logHas("needs \"target\""));
}
