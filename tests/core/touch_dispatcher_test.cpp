// The touch dispatcher: the first touch becomes three class-level events, a
// touch begun on a button is not passed on as a begin.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/input/input.h"
#include "platform/scene/fields.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

struct Heard {
    std::vector<std::string> events;
    std::vector<Vec3> downAt;
    void listen() {
        MainScript::OnMouseDown.addUnowned(this, nullptr, [this](Vec3 p) {
            events.push_back("down");
            downAt.push_back(p);
        });
        MainScript::OnMouseMoved.addUnowned(this, nullptr, [this] { events.push_back("moved"); });
        MainScript::OnMouseEnded.addUnowned(this, nullptr, [this] { events.push_back("ended"); });
    }
    std::vector<std::string> take() { return std::exchange(events, {}); }
};

// Counts presses from the moment it is switched on and never removes its
// handler, so the handler is still on the class-level event when it goes.
class Forgetful : public Component {
public:
    int presses = 0;
    void onEnable() override {
        MainScript::OnMouseDown.add(this, nullptr, [this](Vec3) { ++presses; });
    }
};

// A button covering the left half of the screen.
struct LeftHalfButton : EventSystem::Provider {
    bool isPointerOverControl(Vec2 screen) const override { return screen.x < 640; }
    bool hasSelectedControl() const override { return false; }
};

class TouchDispatcher : public ::testing::Test {
protected:
    void SetUp() override {
        SceneKit kit(s.world(), {40, 12});
        kit.finish();
        s.step();
        heard.listen();
    }
    void TearDown() override { EventSystem::setProvider(nullptr); }
    Scenario s;
    Heard heard;
};

TEST_F(TouchDispatcher, PublishesHalfTheBackgroundHeightAndRecomputesItOnEnable) {
    EXPECT_FLOAT_EQ(MainScript::maxHeightFromCenter, 6.f);
    MainScript* dispatcher = MainScript::instance.get();
    ASSERT_NE(dispatcher, nullptr);
    dispatcher->bgTransform->gameObject().getComponent<SpriteRenderer>()->size = {40, 8};
    dispatcher->setEnabled(false);
    dispatcher->setEnabled(true);
    EXPECT_FLOAT_EQ(MainScript::maxHeightFromCenter, 4.f);
}

TEST_F(TouchDispatcher, TurnsTheFirstTouchIntoDownMovedEndedAndStaysQuietWhileStill) {
    s.fingerDownScreen({700, 300});
    s.step();
    s.step(3);  // stationary frames raise nothing
    s.fingerMoveScreen({720, 310});
    s.step();
    s.fingerUp();
    s.step();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"down", "moved", "ended"}));
    ASSERT_EQ(heard.downAt.size(), 1u);
    EXPECT_EQ(heard.downAt[0], Vec3(700, 300, 0));
}

TEST_F(TouchDispatcher, ATouchBegunOnAButtonIsNoBeginButItsMovesAndEndStillCome) {
    LeftHalfButton button;
    EventSystem::setProvider(&button);
    s.fingerDownScreen({100, 300});
    s.step();
    s.fingerMoveScreen({900, 300});
    s.step();
    s.fingerUp();
    s.step();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"moved", "ended"}));
}

TEST_F(TouchDispatcher, ACancelledTouchEndsAsALiftWould) {
    s.fingerDownScreen({700, 300});
    s.step();
    s.fingerCancel();
    s.step(2);
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"down", "ended"}));
}

TEST_F(TouchDispatcher, WithTwoFingersOnlyTheFirstIsFollowedThenTheNextFromItsPhase) {
    s.fingerDownScreen({700, 300}, 0);
    s.step();
    s.fingerDownScreen({900, 300}, 1);
    s.step();
    s.fingerMoveScreen({950, 320}, 1);  // the second finger's move is not the first touch's
    s.step();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"down"}));
    s.fingerUp(0);
    s.step();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"ended"}));
    s.fingerMoveScreen({980, 330}, 1);  // now the first touch: its move is reported
    s.step();
    EXPECT_EQ(heard.take(), (std::vector<std::string>{"moved"}));
}

// The room's sticker goes with the room without removing its handler from
// the class-level press event; nothing subscribes after the load, so the
// next press, in the yard, meets that handler and must skip it.
TEST(TouchDispatcherAcrossLoads, AHandlerLeftOnThePressEventByAComponentGoneWithItsSceneIsSkipped) {
    Scenario s;
    ASSERT_TRUE(s.loadText(R"({"scene": "Room", "objects": [{"name": "Logic", "components": [
        {"type": "MainScript"}, {"type": "Forgetful"}]}]})"));
    s.world().registerSceneText("Yard", R"({"scene": "Yard", "objects": [{"name": "Logic", "components": [
        {"type": "MainScript"}]}]})");
    GameObject* helper = s.world().createObject("Helper");
    auto* kept = helper->addComponent<Forgetful>();
    s.world().dontDestroyOnLoad(helper);
    auto press = [&] {
        s.fingerDownScreen({700, 300});
        s.step();
        s.fingerUp();
        s.step();
    };
    s.step();
    press();
    ASSERT_EQ(s.get("Logic").getComponent<Forgetful>()->presses, 1);
    ASSERT_TRUE(s.world().loadSceneNow("Yard"));
    ASSERT_EQ(s.find("Logic")->getComponent<Forgetful>(), nullptr) << "the room's sticker is gone";
    s.step();

    press();  // the room's sticker's handler would write into freed memory
    EXPECT_EQ(kept->presses, 2) << "the kept helper still hears";
    EXPECT_EQ(MainScript::OnMouseDown.count(), 1u);
}

}  // namespace

PB_COMPONENT(Forgetful, Component) {}

}  // namespace pb::test
