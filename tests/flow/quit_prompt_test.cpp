// The back key's prompt before the game quits, from the shared template a
// scene adds with one line: back opens it, a second back or the play-on
// picture closes it and the room plays on, the house asks the app to quit;
// while it is up a touch does not reach the room.
#include "flow/quit_prompt.h"

#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/audio/audio.h"
#include "platform/io/services.h"
#include "platform/ui/ui.h"

namespace pb::test {
namespace {

// A room with one toy a finger can carry, and the prompt's one line.
const char* kRoom = R"({"scene": "Room With Prompt", "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera", "orthographicSize": 5}]},
  {"name": "Background", "components": [{"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [18, 10], "sortingOrder": -1000}]},
  {"name": "Logic", "components": [{"type": "MainScript", "bgTransform": "Background"},
    {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "BottomYLimit": -4}]},
  {"name": "Toy", "layer": "InteractableObject", "position": [-3, -2], "components": [
    {"type": "SpriteRenderer", "sprite": "emoji:🧸"}, {"type": "BoxCollider2D"}, {"type": "Interactable"}]},
  {"template": "QuitPrompt"}]})";

class QuitPromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadText(kRoom));
        s.step(2);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        prompt = s.get("QuitPrompt").getComponent<QuitPrompt>();
        ASSERT_NE(prompt, nullptr);
    }
    void back() {
        s.pressBack();
        s.step();
    }
    // A tap on one of the prompt's pictures, at the middle of its button.
    void tapButton(const std::string& name) {
        UiRect r = uiVisibleRectOf(s.get("QuitPrompt/Panel/Card/" + name));
        s.fingerDownScreen(Canvas::canvasToScreen({r.x + r.w / 2, r.y + r.h / 2}));
        s.step();
        s.fingerUp();
        s.step();
    }
    Vec3 toy() { return s.get("Toy").transform().position(); }
    // Presses on the toy and moves the finger three units right; returns how
    // far the toy came along while the finger was still down.
    float dragToy() {
        Vec3 from = toy();
        s.fingerDown(from);
        s.step();
        for (int f = 1; f <= 10; ++f) {
            s.fingerMove(from + Vec3(0.3f * f, 0, 0));
            s.step();
        }
        float moved = toy().x - from.x;
        s.fingerUp();
        s.run(0.5f);
        return moved;
    }

    Scenario s;
    QuitPrompt* prompt = nullptr;
};

TEST_F(QuitPromptTest, BackAsksAndASecondBackOrPlayOnClosesItAndTheRoomPlaysOn) {
    EXPECT_FALSE(prompt->isOpen()) << "hidden until back is pressed";
    back();
    EXPECT_TRUE(prompt->isOpen());
    EXPECT_TRUE(s.get("QuitPrompt/Panel").activeInHierarchy());
    EXPECT_FALSE(Device::quitRequested()) << "back only asks";
    back();
    EXPECT_FALSE(prompt->isOpen()) << "a second back closes it";

    back();
    Audio::clearPlayedLog();
    tapButton("Play On");
    EXPECT_FALSE(prompt->isOpen());
    EXPECT_FALSE(Device::quitRequested());
    EXPECT_EQ(Audio::playedLog(), std::vector<std::string>{"synth:button"});

    EXPECT_GT(dragToy(), 2.5f) << "the room plays on: the toy is carried";
}

TEST_F(QuitPromptTest, WhileItIsUpTouchesDoNotReachTheRoom) {
    back();
    Vec3 before = toy();
    EXPECT_EQ(dragToy(), 0.f);
    EXPECT_EQ(toy(), before) << "the toy under the backdrop stays where it is";
    EXPECT_TRUE(prompt->isOpen()) << "a touch beside the pictures leaves the question up";
    EXPECT_FALSE(Device::quitRequested());
}

TEST_F(QuitPromptTest, TheHouseAsksTheAppToQuit) {
    back();
    tapButton("Leave");
    EXPECT_TRUE(Device::quitRequested());
}

TEST_F(QuitPromptTest, APromptWithoutAPanelSaysSoAndBackDoesNothing) {
    Log::clearRecorded();
    GameObject* go = s.world().createObject("Bare");
    auto* bare = go->addComponent<QuitPrompt>();
    EXPECT_TRUE(s.logHas("has no panel"));
    prompt->panel.reset();  // the template's own prompt is left without one too
    back();
    EXPECT_FALSE(bare->isOpen());
    EXPECT_FALSE(Device::quitRequested());
}

}  // namespace
}  // namespace pb::test
