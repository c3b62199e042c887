// Calling the family and their pets into the hospital with the row of call
// buttons, on the hospital's own scene file: the row folding and unfolding,
// a call, a second press that sends the visitor away, and the buttons that
// stay shut meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "camera/character_bar_controller.h"
#include "core/interactable.h"
#include "core/landing_spot.h"
#include "core/item_mover.h"
#include "harness/scenario.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"
#include "street/call_character.h"

namespace pb::test {
namespace {

constexpr const char* kRow = "CallButtons/Row/Call ";
constexpr const char* kVisitors[] = {"Room/Visitors/Mum", "Room/Visitors/Kid", "Room/Visitors/Dog",
                                     "Room/Visitors/Cat"};

class CallingVisitors : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadFile("content/scenes/hospital.json"));
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        call = s.get("CallButtons").getComponent<CallCharacter>();
        ASSERT_NE(call, nullptr);
        Audio::clearPlayedLog();
    }
    UiButton& button(const std::string& path) { return *s.get(path).getComponent<UiButton>(); }
    UiButton& callButton(int i) { return button(kRow + std::to_string(i)); }
    UiButton& mainButton() { return button("CallButtons/Main Button"); }
    // A finger on the control where it is drawn now, and off again.
    void press(UiButton& b) {
        const UiRect r = uiVisibleRectOf(b.gameObject());
        s.fingerDownScreen(Canvas::canvasToScreen({r.x + r.w * 0.5f, r.y + r.h * 0.5f}));
        s.step();
        s.fingerUp();
        s.step();
    }
    int interactableCalls() {
        int n = 0;
        for (int i = 0; i < 4; ++i) n += callButton(i).interactable;
        return n;
    }
    void unfold() {
        press(mainButton());
        s.run(0.45f);
        ASSERT_TRUE(call->isRowUnfolded());
    }
    GameObject& visitor(int i) { return s.get(kVisitors[i]); }
    Vec3 pointOf(int i) { return call->points[static_cast<size_t>(i)]->transform().position(); }
    int heardCalls() const {
        int n = 0;
        for (const std::string& clip : Audio::playedLog())
            n += clip == "synth:clinic_call" || clip == "synth:clinic_hello";
        return n;
    }
    Scenario s;
    CallCharacter* call = nullptr;
};

TEST_F(CallingVisitors, FourButtonsPopUpInFourTenthsOfASecondAndFoldAwayShut) {
    ASSERT_EQ(call->animalButtonsR.size(), 4u);
    EXPECT_FALSE(call->isRowUnfolded());
    EXPECT_EQ(interactableCalls(), 0) << "a folded row takes no calls";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(callButton(i).transform().localScale().x, 0.f);

    press(mainButton());  // two frames
    EXPECT_FALSE(mainButton().interactable) << "the main button waits while the row moves";
    s.run(0.4f - 3 * Scenario::kFrame);
    EXPECT_FALSE(call->isRowUnfolded());
    EXPECT_EQ(interactableCalls(), 0) << "none of them before the last is out";
    EXPECT_GT(callButton(2).transform().localScale().x, 0.99f) << "first to last";
    EXPECT_LT(callButton(3).transform().localScale().x, 1.f);
    s.run(3 * Scenario::kFrame);
    EXPECT_TRUE(call->isRowUnfolded());
    EXPECT_EQ(interactableCalls(), 4) << "all four together at the end";
    EXPECT_TRUE(mainButton().interactable);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(callButton(i).getComponent<Animator>()->enabled());
    EXPECT_EQ(call->animalButtons.size(), 4u) << "the working list is full again";

    press(mainButton());
    EXPECT_EQ(interactableCalls(), 0) << "folding shuts every call button at once";
    EXPECT_FALSE(callButton(3).getComponent<Animator>()->enabled());
    s.run(0.2f);
    EXPECT_EQ(callButton(3).transform().localScale().x, 0.f) << "last to first";
    EXPECT_GT(callButton(0).transform().localScale().x, 0.f);
    s.run(0.25f);
    EXPECT_FALSE(call->isRowUnfolded());
    EXPECT_TRUE(mainButton().interactable);
    EXPECT_EQ(interactableCalls(), 0) << "they stay shut until the row is out again";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(callButton(i).transform().localScale().x, 0.f);

    unfold();
    EXPECT_EQ(interactableCalls(), 4);
}

TEST_F(CallingVisitors, AVisitorComesWithAChimeAndASparkleBreathesAndGoesOnTheSecondPress) {
    unfold();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kVisitors[i]);
        GameObject& who = visitor(i);
        ASSERT_FALSE(who.activeSelf()) << "away until called";
        Audio::clearPlayedLog();
        press(callButton(i));
        EXPECT_TRUE(who.activeInHierarchy());
        EXPECT_TRUE(call->pointsOccupied[static_cast<size_t>(i)]);
        EXPECT_FALSE(callButton(i).interactable);
        EXPECT_EQ(heardCalls(), 1);
        EXPECT_LT(std::abs(who.transform().position().x - pointOf(i).x), 0.6f) << "at its own point";
        auto* sparkle = s.get("Room/Call Sparkle").getComponent<ParticleSystem>();
        EXPECT_TRUE(sparkle->isAlive());
        EXPECT_LT(Vec3::distance(sparkle->transform().position(), pointOf(i)), 1e-3f);
        Animator& animator = *who.getComponent<Animator>();
        EXPECT_EQ(animator.currentState(), "Clinic_Arrive");
        for (SkinnedSpriteMesh* m : who.getComponentsInChildren<SkinnedSpriteMesh>(true))
            EXPECT_EQ(m->sortingLayerName, "Default");

        // A second press while it arrives finds the button shut.
        s.run(1.f);
        press(callButton(i));
        EXPECT_TRUE(who.activeSelf());
        EXPECT_EQ(heardCalls(), 1);
        s.run(CallCharacter::kCallSeconds - 1.f);
        EXPECT_TRUE(callButton(i).interactable);
        EXPECT_EQ(animator.currentState(), CallCharacter::kBreathingState);
        auto* thing = who.getComponent<Interactable>();
        EXPECT_TRUE(thing->isAllowToDrag) << "a visitor can be carried";
        const float y = who.transform().position().y;
        EXPECT_GT(y, -4.5f) << "landed where a finger reaches it";
        EXPECT_LT(y, 0.5f) << "on the floor or a seat";
    }
    // Each one again: the button sends it away, 2.5 seconds later it has gone.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kVisitors[i]);
        Audio::clearPlayedLog();
        press(callButton(i));
        EXPECT_EQ(heardCalls(), 1);
        EXPECT_EQ(visitor(i).getComponent<Animator>()->currentState(), "Clinic_Arrive");
        EXPECT_FALSE(callButton(i).interactable);
        s.run(CallCharacter::kCallSeconds - 0.1f);
        EXPECT_TRUE(visitor(i).activeSelf()) << "it waves goodbye first";
        EXPECT_TRUE(call->pointsOccupied[static_cast<size_t>(i)]);
        s.run(0.15f);
        EXPECT_FALSE(visitor(i).activeSelf());
        EXPECT_FALSE(call->pointsOccupied[static_cast<size_t>(i)]);
        EXPECT_TRUE(callButton(i).interactable);
    }
}

// With the character bar open the view has moved down to show it under the
// room: a visitor called then still comes into the room, not into the bar's
// strip under it (the monkey, seed 706: the dog stood under the open bar).
TEST_F(CallingVisitors, AVisitorCalledWhileTheCharacterBarIsOpenComesIntoTheRoom) {
    CharacterBarController& bar = *CharacterBarController::instance;
    bar.PanelButtonFunction();
    s.run(1.f);
    ASSERT_TRUE(bar.isCharacterPanelOpen);
    ASSERT_GT(bar.viewLowered(), 1.f) << "the open bar lowers the view";
    unfold();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(kVisitors[i]);
        press(callButton(i));
        s.run(CallCharacter::kCallSeconds);
        auto* thing = visitor(i).getComponent<Interactable>();
        const Vec3 at = visitor(i).transform().position();
        EXPECT_GT(at.y, -4.5f) << "on the room's floor";
        EXPECT_GE(LandingSpot::visibleShare(*thing, at), LandingSpot::kMinVisibleShare);
    }
}

TEST_F(CallingVisitors, AVisitorCarriedElsewhereIsSentAwayFromThereAndComesBackToItsPoint) {
    unfold();
    GameObject& dog = visitor(2);
    press(callButton(2));
    s.run(CallCharacter::kCallSeconds + 0.1f);
    const Vec3 arrived = dog.transform().position();
    const Vec3 elsewhere = arrived + Vec3(-3.f, 0.6f, 0);
    s.drag(arrived, elsewhere, 12);
    s.run(0.8f);
    ASSERT_GT(Vec3::distance(dog.transform().position(), arrived), 1.f) << "the finger took it";

    press(callButton(2));
    s.run(CallCharacter::kCallSeconds + 0.1f);
    EXPECT_FALSE(dog.activeSelf());
    press(callButton(2));
    EXPECT_TRUE(dog.activeSelf());
    EXPECT_LT(std::abs(dog.transform().position().x - pointOf(2).x), 0.6f);
}

// The row folded while a visitor's wait runs: the wait ends while the
// working list is shorter than the row, and the visitor's own button (not a
// neighbour's) opens again; unfolding then opens them all.
TEST_F(CallingVisitors, AWaitThatEndsWhileTheRowFoldsOpensTheVisitorsOwnButton) {
    unfold();
    press(callButton(3));
    s.run(CallCharacter::kCallSeconds - 0.25f);
    press(mainButton());  // folding: the list is already shorter when the wait ends
    s.run(0.3f);
    EXPECT_LT(call->animalButtons.size(), 4u);
    EXPECT_TRUE(callButton(3).interactable) << "its own button";
    EXPECT_EQ(interactableCalls(), 1);
    s.run(0.2f);
    EXPECT_FALSE(call->isRowUnfolded());
    unfold();
    EXPECT_EQ(interactableCalls(), 4);
    EXPECT_EQ(visitor(3).getComponent<Animator>()->currentState(), CallCharacter::kBreathingState);
}

}  // namespace
}  // namespace pb::test
