// The character bar under the room, built from the shared CharacterBar
// template and driven by real touches: the button slides the view down to
// show the cast and back up, the row scrolls under a finger that starts on
// it, the others step aside for a person held over it, and a person let go
// over it joins the row with empty, hidden hands.
#include <gtest/gtest.h>

#include <set>

#include "camera/camera_controller.h"
#include "camera/character_bar_controller.h"
#include "core/attacher_objects.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/placing_object_data.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "platform/anim/animator.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

// The view is 10 units high at 1280 x 723 pixels; the bar in the template is
// 2.6 high and 24 wide, and sits under a background 10 high.
constexpr float kBarHeight = 2.6f;
const float kHalfView = 5.f * 1280.f / 723.f;
const char* const kCast[] = {"Ann", "Ben", "Cat", "Dan", "Eve"};
// The five points this scene keeps, 2.2 apart around the middle of the view.
constexpr float kPointX[] = {-4.4f, -2.2f, 0.f, 2.2f, 4.4f};
// The open bar's points stand this high in the world (camera at -2.6, bar at
// -6.3, points 0.1 below its middle).
constexpr float kRowY = -6.4f;
// The middle of the cast button while the bar is closed (24 + 130 / 2 pixels in).
const Vec2 kButtonClosed{89, 89};

struct BarCase {
    std::set<int> occupied{0, 1, 2, 3, 4};
    bool scrollingOff = false;
};

std::string kid(const std::string& name, const std::string& extra = "") {
    return R"({"template": "Kid", "name": ")" + name + R"(", "scale": 0.7)" + extra + "}";
}

std::string scene(const BarCase& setup) {
    std::string points;
    for (int i = 0; i < 10; ++i) {
        if (!points.empty()) points += ",";
        const std::string name = "\"Point " + std::to_string(i) + "\"";
        if (i >= 5) {
            points += "{\"name\": " + name + ", \"remove\": true}";
            continue;
        }
        points += "{\"name\": " + name + ", \"position\": [" + std::to_string(kPointX[i]) + ", -0.1]";
        if (setup.occupied.count(i)) {
            // Ann holds a balloon on a string.
            const std::string balloon =
                i == 0 ? R"(, "children": [{"name": "Balloon", "position": [0.5, 1.6], "components": [
                    {"type": "SpriteRenderer", "sprite": "emoji:🎈", "sortingOrder": 30},
                    {"type": "BoxCollider2D", "size": [0.8, 0.8]},
                    {"type": "AttacherObjects", "startingStaticPoint": "Main Camera/CharacterBar/Bar/Point 0/Ann",
                     "endingMovingPoint": "Main Camera/CharacterBar/Bar/Point 0/Ann/Balloon",
                     "ThreadPrefab": {"template": "Thread"}}]}])"
                       : "";
            points += ", \"children\": [" + kid(kCast[i], balloon) + "]";
        }
        points += "}";
    }
    return std::string(R"({"scene": "CastBar",
  "templates": {
    "Thread": {"components": [
      {"type": "LineRenderer", "sortingOrder": 25},
      {"type": "ThreadRenderer", "arrayOfThreadPoints": ["./Start", "./End"]}],
      "children": [{"name": "Start"}, {"name": "End"}]},
    "Kid": {"tag": "Character", "layer": "InteractableObject", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🧒@2", "sortingOrder": 10},
      {"type": "BoxCollider2D", "size": [1.4, 2.4]},
      {"type": "Animator", "clips": ["Still", "Sway"]},
      {"type": "PlacingObjectData"},
      {"type": "CharacterManager", "arrayOfHands": ["./Left Hand", "./Right Hand"], "isAllowToChangeAnimation": false}],
      "children": [
        {"name": "Left Hand", "position": [-0.8, -0.2], "components": [
          {"type": "SpriteRenderer", "sprite": "emoji:✋", "sortingOrder": 11}], "children": [{"name": "Grip"}]},
        {"name": "Right Hand", "position": [0.8, -0.2], "components": [
          {"type": "SpriteRenderer", "sprite": "emoji:✋", "sortingOrder": 11}], "children": [{"name": "Grip"}]}]}
  },
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [
      {"type": "Camera", "orthographicSize": 5}, {"type": "CameraController"}], "children": [
      {"template": "CharacterBar", "children": [{"name": "Bar", "components": [
        {"type": "CharacterBarController", "isScrollingOff": )") +
           (setup.scrollingOff ? "true" : "false") + R"(}], "children": [)" + points + R"(]}]}]},
    {"name": "Logic", "components": [
      {"type": "MainScript", "bgTransform": "Background"},
      {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "BottomYLimit": -4, "minScaling": 0.8, "maxScaling": 1.1},
      {"type": "AudioSource"}, {"type": "AudioSource", "loop": true},
      {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}]},
    {"name": "Background", "components": [
      {"type": "SpriteRenderer", "sprite": "shape:wall_clothes", "sortingOrder": -1000, "drawMode": "Sliced", "size": [30, 10]}]},
    {"name": "Floor", "tag": "Ground", "position": [0, -3.5], "components": [{"type": "BoxCollider2D", "size": [30, 3]}]},
    {"name": "Apple", "position": [-6, 2], "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🍎", "sortingOrder": 5},
      {"type": "BoxCollider2D", "size": [0.8, 0.8]}, {"type": "Interactable"}]},
    )" + kid("Bob", R"(, "position": [3, -2.5])") +
           R"(
  ]})";
}

class CharacterBar : public ::testing::Test {
protected:
    void build(const BarCase& setup = {}) {
        ASSERT_TRUE(s.loadText(scene(setup)));
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        s.step(2);
        bar = CharacterBarController::instance.get();
        ASSERT_TRUE(bar);
        ASSERT_EQ(bar->arrayOfStandingPoints.size(), 5u)
            << "the copy's points, taken from the bar's children";
        s.run(CharacterBarController::kSlideSeconds);  // the scene starts with the bar sliding shut
        ASSERT_FALSE(barObject().activeSelf());
    }
    void open() {
        tapButton();
        s.run(CharacterBarController::kSlideSeconds);
        ASSERT_TRUE(bar->isCharacterPanelOpen);
    }
    void tapButton() {
        // The button's place on the screen as it is drawn now.
        const UiRect r = uiVisibleRectOf(s.get("Main Camera/CharacterBar/Button Canvas/Cast Button"));
        const Vec2 at = Canvas::canvasToScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
        s.fingerDownScreen(at);
        s.step();
        s.fingerUp();
        s.step();
    }
    GameObject& barObject() { return s.get("Main Camera/CharacterBar/Bar"); }
    Transform& point(int i) {
        return s.get("Main Camera/CharacterBar/Bar/Point " + std::to_string(i)).transform();
    }
    GameObject& person(const char* name) {
        for (int i = 0; i < 5; ++i)
            for (Transform* c : point(i).children())
                if (c->gameObject().name == name) return c->gameObject();
        return s.get(name);
    }
    std::string standingOn(int i) {
        std::string names;
        for (Transform* c : point(i).children()) names += (names.empty() ? "" : "+") + c->gameObject().name;
        return names;
    }
    std::vector<std::string> row() {
        std::vector<std::string> out;
        for (int i = 0; i < 5; ++i) out.push_back(standingOn(i));
        return out;
    }
    Transform& camera() { return Camera::main()->transform(); }
    UiButton& button() {
        return *s.get("Main Camera/CharacterBar/Button Canvas/Cast Button").getComponent<UiButton>();
    }
    Scenario s;
    CharacterBarController* bar = nullptr;
};

// ---- opening and closing ------------------------------------------------------------

TEST_F(CharacterBar, TheButtonOpensTheBarInEightTenthsOfASecondWithTheCastReadyToCarry) {
    build();
    const float barY = barObject().transform().localPosition().y;
    EXPECT_NEAR(bar->barHeight(), kBarHeight, 1e-4);
    EXPECT_NEAR(barObject().transform().position().y, -5.f - kBarHeight * 0.5f, 1e-4)
        << "the bar's top meets the background's lower edge";
    for (const char* name : kCast) {
        EXPECT_NEAR(person(name).transform().localScale().x, bar->CharacterScalingDownFactor, 1e-4) << name;
        EXPECT_FALSE(person(name).getComponent<Interactable>()->isAllowToDrag) << name;
    }

    tapButton();
    EXPECT_TRUE(barObject().activeSelf());
    s.run(0.4f);
    EXPECT_FALSE(bar->isCharacterPanelOpen);
    EXPECT_FALSE(button().interactable) << "no second press while it slides";
    EXPECT_FALSE(person("Ben").getComponent<Interactable>()->isAllowToDrag);

    s.run(0.4f);
    EXPECT_TRUE(bar->isCharacterPanelOpen);
    EXPECT_FALSE(bar->isStopped());
    EXPECT_TRUE(button().interactable);
    EXPECT_FALSE(CameraController::stop);
    EXPECT_NEAR(camera().position().y, -kBarHeight, 1e-4);
    EXPECT_NEAR(barObject().transform().localPosition().y, barY + kBarHeight, 1e-4);
    EXPECT_NEAR(s.get("Main Camera/CharacterBar/Button Canvas/Cast Button").transform().localPosition().y,
                bar->ButtonYPositionWithShowingPanel, 1e-3);
    for (const char* name : kCast) {
        GameObject& p = person(name);
        EXPECT_NEAR(p.transform().localScale().x, 0.7f, 1e-4) << name;
        EXPECT_TRUE(p.getComponent<Interactable>()->isAllowToDrag) << name;
        EXPECT_FALSE(p.getComponent<PlacingObjectData>()->enabled()) << name;
        for (const Ref<Transform>& hand : p.getComponent<CharacterManager>()->arrayOfHands)
            EXPECT_FALSE(hand->gameObject().activeSelf()) << name << " hides its hands";
    }

    // Ben is carried out of the open bar like any thing.
    s.drag({kPointX[1], kRowY}, {-1, -2}, 8);
    EXPECT_EQ(standingOn(1), "");

    tapButton();
    s.run(CharacterBarController::kSlideSeconds);
    EXPECT_FALSE(bar->isCharacterPanelOpen);
    EXPECT_FALSE(barObject().activeSelf());
    EXPECT_NEAR(camera().position().y, 0, 1e-4);
    EXPECT_NEAR(barObject().transform().localPosition().y, barY, 1e-4);
    EXPECT_NEAR(person("Ann").transform().localScale().x, 0.1f, 1e-4);
    EXPECT_FALSE(person("Ann").getComponent<Interactable>()->isAllowToDrag);
    EXPECT_FALSE(CameraController::stop);
}

TEST_F(CharacterBar, ClosingSendsATetheredThingInTheBarBackFirst) {
    build();
    open();
    GameObject& balloon = s.get("Main Camera/CharacterBar/Bar/Point 0/Ann/Balloon");
    const Vec3 home = balloon.transform().localPosition();
    // Tugged away on its string, not yet back.
    balloon.transform().setLocalPosition(home + Vec3(1.5f, 0.8f, 0));
    tapButton();
    s.run(Interactable::kGlideSeconds + 0.05f);
    EXPECT_NEAR((balloon.transform().localPosition() - home).length(), 0, 1e-3);
    EXPECT_EQ(balloon.transform().parent(), &person("Ann").transform());
}

// ---- making room --------------------------------------------------------------------

TEST_F(CharacterBar, APersonHeldOverTheRowMakesTheOthersStepTowardsTheFreePoint) {
    build();
    open();
    // Eve leaves point 4, the only free one, and is held over point 1.
    s.fingerDown({kPointX[4], kRowY});
    s.step();
    s.fingerMove({kPointX[1], kRowY});
    s.step();
    EXPECT_EQ(row(), (std::vector<std::string>{"Ann", "", "Ben", "Cat", "Dan"}));
    s.run(CharacterBarController::kStepAsideSeconds);
    for (int i : {2, 3, 4}) EXPECT_NEAR(point(i).child(0)->localPosition().x, 0, 1e-4) << "point " << i;

    // Over point 3, with point 1 free: Cat and Ben step back to the left.
    s.fingerMove({kPointX[3], kRowY});
    s.step();
    EXPECT_EQ(row(), (std::vector<std::string>{"Ann", "Ben", "Cat", "", "Dan"}));

    s.fingerUp();
    s.step();
    s.run(0.2f);
    EXPECT_EQ(row(), (std::vector<std::string>{"Ann", "Ben", "Cat", "Eve", "Dan"}));
}

TEST_F(CharacterBar, WithEveryPointTakenTheRowCrowdsOntoPointZero) {
    build();
    open();
    // Bob comes from the room: the row is full, and a finger that started
    // off the bar makes no room.
    s.fingerDown({3, -2.5f});
    s.step();
    s.fingerMove({kPointX[3], kRowY});
    s.step();
    EXPECT_EQ(row(), (std::vector<std::string>{"Ann", "Ben", "Cat", "Dan", "Eve"}));
    s.fingerUp();
    s.step();
    EXPECT_EQ(standingOn(0), "Ann+Bob");
    s.run(0.1f);

    // One of the two on point 0 is held over point 3 with every point still
    // taken: those on 3, 2 and 1 step one place left, onto point 0.
    s.fingerDown({kPointX[0], kRowY});
    s.step();
    ASSERT_TRUE(ItemMover::selectedItem);
    const std::string held = ItemMover::selectedItem->name;
    const std::string other = standingOn(0);
    s.fingerMove({kPointX[3], kRowY});
    s.step();
    EXPECT_EQ(row(), (std::vector<std::string>{other + "+Ben", "Cat", "Dan", "", "Eve"}));
    s.fingerUp();
    s.step();
    EXPECT_EQ(standingOn(3), held);
}

// ---- taking a person in -------------------------------------------------------------

TEST_F(CharacterBar, APersonLetGoOverTheBarStandsOnTheNearestFreePointWithEmptyHiddenHands) {
    build({.occupied = {0, 1, 3}});
    open();
    GameObject& bob = s.get("Bob");
    GameObject& apple = s.get("Apple");
    Transform& grip = *bob.getComponent<CharacterManager>()->arrayOfHands[0]->child(0);
    apple.transform().setParent(&grip, false);  // Bob holds the apple
    bob.getComponent<Animator>()->play("Sway");

    s.drag({3, -2.5f}, {kPointX[3] + 0.4f, kRowY}, 8);  // over Dan, nearest free: point 4
    EXPECT_EQ(ItemMover::selectedItem, nullptr);
    EXPECT_EQ(bob.transform().parent(), &point(4));
    EXPECT_NEAR(bob.transform().localPosition().length(), 0, 1e-5);
    EXPECT_NEAR(bob.transform().localScale().x, 0.7f, 1e-5);
    for (auto* r : bob.getComponentsInChildren<SpriteRenderer>(false))
        EXPECT_EQ(r->sortingLayerName, "Character_Layer") << r->gameObject().name;
    for (const Ref<Transform>& hand : bob.getComponent<CharacterManager>()->arrayOfHands)
        EXPECT_FALSE(hand->gameObject().activeSelf());
    EXPECT_EQ(bob.getComponent<Animator>()->currentState(), "Still");
    EXPECT_FALSE(bob.getComponent<PlacingObjectData>()->enabled());
    EXPECT_EQ(apple.transform().parent(), nullptr);
    EXPECT_NEAR((apple.transform().position() - Vec3(-6, 2, 0)).length(), 0, 1e-4)
        << "the apple is back home";

    s.run(0.5f);  // the item mover's end of the drag does nothing more for him
    EXPECT_EQ(bob.transform().parent(), &point(4));
    EXPECT_NEAR(bob.transform().localPosition().length(), 0, 1e-5);
    EXPECT_FALSE(CameraController::stop);
}

// ---- scrolling ----------------------------------------------------------------------

TEST_F(CharacterBar, OnlyAFingerThatStartsOnTheBarScrollsItWithinItsEnds) {
    build();
    open();
    const float ends = 12.f - kHalfView;
    EXPECT_NEAR(bar->maximumX(), ends, 1e-4);
    EXPECT_NEAR(bar->minimumX(), -ends, 1e-4);
    Transform& row = barObject().transform();
    const float cameraX = camera().position().x;

    s.drag({7, kRowY}, {5, kRowY}, 6);  // the empty end of the bar
    EXPECT_NEAR(row.localPosition().x, -2, 0.01f);
    EXPECT_FLOAT_EQ(camera().position().x, cameraX) << "the room stays still";
    s.drag({7, kRowY}, {2, kRowY}, 6);
    EXPECT_NEAR(row.localPosition().x, -ends, 1e-4);

    s.drag({0, 1}, {0, kRowY}, 4);  // starts on the wall, ends on the bar
    s.drag({0, 1}, {-4, 1}, 4);
    EXPECT_NEAR(row.localPosition().x, -ends, 1e-4);
}

TEST_F(CharacterBar, ABarThatMayNotScrollSpansTheViewAndStaysPut) {
    build({.scrollingOff = true});
    open();
    auto* picture = barObject().getComponent<SpriteRenderer>();
    EXPECT_EQ(picture->drawMode, SpriteDrawMode::Sliced);
    EXPECT_NEAR(picture->bounds().size().x, 2 * kHalfView, 1e-3);
    EXPECT_NEAR(bar->minimumX(), 0, 1e-4);
    EXPECT_NEAR(bar->maximumX(), 0, 1e-4);
    EXPECT_FALSE(bar->isScrollingOff);
    s.drag({7, kRowY}, {2, kRowY}, 6);
    EXPECT_NEAR(barObject().transform().localPosition().x, 0, 1e-4);
}

// ---- the button during a drag -------------------------------------------------------

TEST_F(CharacterBar, TheButtonPressedDuringADragEndsItFirst) {
    build();
    open();
    // Cat is carried up into the room and back over the bar, the finger still down.
    s.fingerDown({kPointX[2], kRowY});
    s.step();
    for (Vec3 at : {Vec3(0, -2, 0), Vec3(0.5f, -3, 0), Vec3(0.3f, kRowY, 0)}) {
        s.fingerMove(at);
        s.step();
    }
    ASSERT_EQ(ItemMover::selectedItem, &person("Cat"));
    button().click();  // as the button does when pressed
    EXPECT_EQ(ItemMover::selectedItem, nullptr);
    EXPECT_EQ(standingOn(2), "Cat") << "taken into the bar before it closes";
    EXPECT_TRUE(bar->isStopped());
    s.fingerMove({2, -1});
    s.step();
    s.fingerUp();
    s.step();
    s.run(CharacterBarController::kSlideSeconds);
    EXPECT_FALSE(barObject().activeSelf());
    EXPECT_EQ(standingOn(2), "Cat");
    EXPECT_NEAR(person("Cat").transform().localScale().x, 0.1f, 1e-4);
    EXPECT_FALSE(CameraController::stop);

    // Dragged over the room when the button goes: the drag goes on and the bar closes.
    open();
    s.fingerDown({kPointX[1], kRowY});
    s.step();
    s.fingerMove({-1, -2});
    s.step();
    button().click();
    EXPECT_EQ(ItemMover::selectedItem, &person("Ben"));
    s.fingerMove({-1.5f, -2.2f});
    s.step();
    EXPECT_NEAR(person("Ben").transform().position().x, -1.5f, 0.05f) << "still in the finger";
    s.fingerUp();
    s.run(CharacterBarController::kSlideSeconds);
    EXPECT_FALSE(bar->isCharacterPanelOpen);
}

}  // namespace
}  // namespace pb::test
