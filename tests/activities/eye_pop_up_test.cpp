// Close-up pop-ups on a small examination room: opening one from its opener,
// the room kept still behind it, the first 5 seconds of the instruction, the
// close button, and the chart dealt to the picture tiles.
#include <gtest/gtest.h>

#include <string>

#include "activities/show_pop_up.h"
#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "harness/scenario.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// Two openers with their pop-ups (copies of the shared ExamPopUp), a bell to
// tap, an apple to carry (in two of the lists), a pear that may not be
// carried, a sign that hides.
const char* kRoom = R"({
  "scene": "Exam Room",
  "objects": [
    {"template": "BuildingLogic", "children": [
      {"name": "Main Camera", "children": [
        {"template": "ExamPopUp", "name": "Ear PopUp", "children": [
          {"name": "Close Button", "components": [{"type": "PopUpCloseButton", "showPopUp": "Exam"}]}
        ]},
        {"template": "ExamPopUp", "name": "Heart PopUp", "children": [
          {"name": "Close Button", "components": [{"type": "PopUpCloseButton", "showPopUp": "Exam"}]}
        ]}
      ]}
    ]},
    {"name": "Exam", "components": [{
      "type": "ShowPopUp",
      "popupObject": ["Room/Otoscope", "Room/Stethoscope"],
      "popup": ["BuildingLogic/Main Camera/Ear PopUp", "BuildingLogic/Main Camera/Heart PopUp"],
      "dialogueBox": ["BuildingLogic/Main Camera/Ear PopUp/Dialogue", "BuildingLogic/Main Camera/Heart PopUp/Dialogue"],
      "tapObject": ["Room/Bell"],
      "dragObject": ["Room/Apple", "Room/Pear"],
      "characterObject": ["Room/Apple"],
      "buttons": ["Room/Sign"]
    }]},
    {"name": "Room", "children": [
      {"name": "Background", "components": [
        {"type": "SpriteRenderer", "sprite": "shape:wall_eye", "drawMode": "Sliced", "size": [30, 10]}]},
      {"name": "Otoscope", "position": [-4, 1], "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🔦"}, {"type": "BoxCollider2D", "isTrigger": true}]},
      {"name": "Stethoscope", "position": [4, 1], "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🩺"}, {"type": "BoxCollider2D", "isTrigger": true}]},
      {"name": "Bell", "position": [0, 3], "components": [
        {"type": "SpriteRenderer", "sprite": "emoji:🔔"}, {"type": "BoxCollider2D", "isTrigger": true}]},
      {"template": "Carry", "name": "Apple", "position": [-2, -2],
       "components": [{"type": "SpriteRenderer", "sprite": "emoji:🍎"}]},
      {"template": "Carry", "name": "Pear", "position": [2, -2],
       "components": [{"type": "SpriteRenderer", "sprite": "emoji:🍐"}, {"type": "Interactable", "isAllowToDrag": false}]},
      {"name": "Sign", "position": [0, 4], "components": [{"type": "SpriteRenderer", "sprite": "emoji:🪧"}]}
    ]}
  ]
})";

class ExamPopUps : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadText(kRoom));
        s.step(2);
        Audio::clearPlayedLog();
    }
    ShowPopUp& exam() { return *s.get("Exam").getComponent<ShowPopUp>(); }
    GameObject& popUp(const char* name) { return s.get(std::string("BuildingLogic/Main Camera/") + name); }
    bool draggable(const char* path) { return s.get(path).getComponent<Interactable>()->isAllowToDrag; }
    bool bellTakesPresses() { return s.get("Room/Bell").getComponent<Collider2D>()->enabled(); }
    void pressClose(const char* popUpName) {
        s.tap(popUp(popUpName).transform().find("Close Button")->position());
    }
    Scenario s;
};

TEST_F(ExamPopUps, AnOpenerShowsItsPopUpAndTheRoomStandsStillBehindIt) {
    s.tap(s.get("Room/Stethoscope").transform().position());
    EXPECT_TRUE(popUp("Heart PopUp").activeSelf());
    EXPECT_FALSE(popUp("Ear PopUp").activeSelf());
    EXPECT_EQ(exam().openPopUp(), &popUp("Heart PopUp"));
    EXPECT_TRUE(popUp("Heart PopUp").transform().find("Dialogue")->gameObject().activeInHierarchy());
    EXPECT_FALSE(bellTakesPresses());
    EXPECT_FALSE(draggable("Room/Apple"));
    EXPECT_FALSE(s.get("Room/Sign").activeSelf());
    EXPECT_FALSE(CameraController::instance->enabled());
    EXPECT_GE(Audio::playedLog().size(), 1u);

    // A press on the other opener while one is open opens nothing.
    s.tap(s.get("Room/Otoscope").transform().position());
    EXPECT_FALSE(popUp("Ear PopUp").activeSelf());
    EXPECT_EQ(exam().openPopUp(), &popUp("Heart PopUp"));
}

TEST_F(ExamPopUps, TheCloseButtonWaitsForTheInstructionThenShutsThePopUpForGood) {
    s.tap(s.get("Room/Stethoscope").transform().position());
    s.run(ShowPopUp::kDialogueSeconds - 0.3f);
    pressClose("Heart PopUp");
    EXPECT_TRUE(exam().isPopUpOn()) << "no press counts while the instruction shows";
    EXPECT_TRUE(popUp("Heart PopUp").transform().find("Dialogue")->gameObject().activeSelf());

    s.run(0.4f);
    EXPECT_FALSE(popUp("Heart PopUp").transform().find("Dialogue")->gameObject().activeSelf());
    EXPECT_TRUE(exam().takesPresses());
    pressClose("Heart PopUp");
    EXPECT_FALSE(exam().isPopUpOn());
    EXPECT_FALSE(popUp("Heart PopUp").activeSelf());

    // The room moves again as it was: the pear that could not be carried still cannot.
    EXPECT_TRUE(bellTakesPresses());
    EXPECT_TRUE(draggable("Room/Apple"));
    EXPECT_FALSE(draggable("Room/Pear"));
    EXPECT_TRUE(s.get("Room/Sign").activeSelf());
    // The view stays still after a pop-up closes.
    EXPECT_FALSE(CameraController::instance->enabled());

    // Its opener opens nothing any more; the other one still does.
    s.tap(s.get("Room/Stethoscope").transform().position());
    EXPECT_FALSE(exam().isPopUpOn());
    ASSERT_EQ(exam().popupObject.size(), 1u);
    s.tap(s.get("Room/Otoscope").transform().position());
    EXPECT_EQ(exam().openPopUp(), &popUp("Ear PopUp"));
}

TEST_F(ExamPopUps, APopUpShutEarlyLeavesTheNextOnesInstructionItsFiveSeconds) {
    s.tap(s.get("Room/Stethoscope").transform().position());
    s.run(1.f);
    exam().closePopUp();  // as a scene's own button may, at any time
    s.tap(s.get("Room/Otoscope").transform().position());
    s.run(ShowPopUp::kDialogueSeconds - 1.f);  // the first one's timer is over now
    EXPECT_FALSE(exam().takesPresses());
    EXPECT_TRUE(popUp("Ear PopUp").transform().find("Dialogue")->gameObject().activeSelf());
    s.run(1.1f);
    EXPECT_TRUE(exam().takesPresses());
}

// Dealing: tile j and one chart picture get the same picture; the last entry
// of either list is drawn only once it is the only one left.
struct DealCase {
    int tiles, pictures, chart;
    std::vector<int> tileGets;   // index into the pictures, per tile (-1: any)
    std::vector<int> chartSlot;  // which chart picture shows tile j's picture
};

class Dealing : public ::testing::TestWithParam<DealCase> {};

TEST_P(Dealing, EveryTilesPictureIsOnExactlyOneChartPicture) {
    const DealCase& c = GetParam();
    Scenario s;
    for (uint64_t seed : {1u, 2u, 3u, 17u, 99u}) {
        SCOPED_TRACE(seed);
        Random::seed(seed);
        std::string tiles, pictures, chart, big;
        const char* emoji[] = {"🍎", "⭐", "🐟", "🚗"};
        std::string objects;
        for (int i = 0; i < c.tiles; ++i) {
            tiles += std::string(i ? ", " : "") + "\"Tile " + std::to_string(i) + "\"";
            objects += R"(, {"name": "Tile )" + std::to_string(i) +
                       R"(", "components": [{"type": "SpriteRenderer"}, {"type": "BoxCollider2D"}]})";
        }
        for (int i = 0; i < c.pictures; ++i)
            pictures += std::string(i ? ", " : "") + "\"emoji:" + emoji[i] + "\"";
        for (int i = 0; i < c.chart; ++i) {
            chart += std::string(i ? ", " : "") + "\"Pic " + std::to_string(i) + "\"";
            big += std::string(i ? ", " : "") + "\"Big " + std::to_string(i) + "\"";
            objects += R"(, {"name": "Pic )" + std::to_string(i) +
                       R"(", "components": [{"type": "SpriteRenderer"}, {"type": "BoxCollider2D"}]})";
            objects += R"(, {"name": "Big )" + std::to_string(i) +
                       R"(", "components": [{"type": "SpriteRenderer"}]})";
        }
        const std::string text =
            R"({"scene": "Deal", "objects": [{"name": "Main Camera", "tag": "MainCamera", )"
            R"("components": [{"type": "Camera"}]}, {"name": "Exam", "components": [{"type": "ShowPopUp", )"
            R"("elements": [)" +
            tiles + R"(], "elementSprite": [)" + pictures + R"(], "images": [)" + chart +
            R"(], "imagesBig": [)" + big + R"(], "imagesR": [)" + chart + R"(], "imagesBigR": [)" + big +
            R"(]}]})" + objects + "]}";
        ASSERT_TRUE(s.loadText(text));
        s.step();
        ShowPopUp& exam = *s.get("Exam").getComponent<ShowPopUp>();
        EXPECT_EQ(exam.images.size(), static_cast<size_t>(c.chart)) << "the full chart is back";
        for (int j = 0; j < c.tiles; ++j) {
            const SpritePtr got = s.get("Tile " + std::to_string(j)).getComponent<SpriteRenderer>()->sprite;
            if (c.tileGets[j] >= 0) {
                EXPECT_EQ(got, Assets::sprite(std::string("emoji:") + emoji[c.tileGets[j]])) << "tile " << j;
            }
            int shown = 0;
            for (int k = 0; k < c.chart; ++k)
                if (s.get("Pic " + std::to_string(k)).getComponent<SpriteRenderer>()->sprite == got) {
                    ++shown;
                    EXPECT_EQ(k, c.chartSlot[j]) << "tile " << j;
                    EXPECT_EQ(s.get("Big " + std::to_string(k)).getComponent<SpriteRenderer>()->sprite, got);
                }
            EXPECT_EQ(shown, 1) << "tile " << j;
        }
    }
}

// With two of everything the draws are forced: the first tile cannot take the
// last entry, so every seed deals the same.
INSTANTIATE_TEST_SUITE_P(Bounds, Dealing,
                         ::testing::Values(DealCase{1, 2, 2, {0}, {0}}, DealCase{2, 2, 2, {0, 1}, {0, 1}},
                                           DealCase{1, 1, 1, {0}, {0}}, DealCase{2, 3, 2, {-1, -1}, {0, 1}}));

}  // namespace
}  // namespace pb::test
