// The hospital and the dentist as a child plays them, on their own scene
// files: the dental tools held to the mouth with and without a patient in
// the chair, and the hospital's doors into the dentist and the eye specialist.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "activities/mouth_effects_script.h"
#include "activities/show_pop_up.h"
#include "camera/camera_controller.h"
#include "camera/character_bar_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/tap_reaction.h"
#include "core/sound_manager.h"
#include "flow/door_script.h"
#include "flow/loading_scene.h"
#include "harness/scenario.h"
#include "interactables/placement_reactions.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "street/call_character.h"

namespace pb::test {
namespace {

class ClinicRoom : public ::testing::Test {
protected:
    bool open(const std::string& file) {
        seatScript::seating = false;
        if (!s.loadFile("content/scenes/" + file)) return false;
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
        return true;
    }
    void TearDown() override { seatScript::seating = false; }
    void lookAt(float x) { s.lookAt(x); }
    Vec3 where(const std::string& path) { return s.get(path).transform().position(); }
    // What the sound manager's loop plays now ("" for nothing).
    static std::string loop() {
        AudioSource* src = SoundManager::instance ? SoundManager::instance->loopSource.get() : nullptr;
        return src && src->clip && src->isPlaying() ? src->clip->name : "";
    }
    // Picks the thing up and holds it so that its child `tip` is over `to`.
    void holdAt(GameObject& thing, const std::string& tip, Vec3 to) {
        const Vec3 from = thing.transform().position();
        lookAt((from.x + to.x) / 2);
        s.fingerDown(from);
        s.step();
        ASSERT_EQ(ItemMover::selectedItem.get(), &thing);
        const Vec3 offset = thing.transform().find(tip)->position() - thing.transform().position();
        const Vec3 target = to - offset;
        for (int i = 1; i <= 12; ++i) {
            s.fingerMove(from + (target - from) * (static_cast<float>(i) / 12));
            s.step();
        }
        s.step(6);
    }
    // The held tool is taken from the mouth and put down on the floor in front.
    void putDown(Vec3 mouth) {
        const Vec3 floor = mouth + Vec3(3.f, -2.6f, 0);
        s.fingerMove(floor);
        s.step(3);
        s.fingerUp();
        s.run(1.f);
    }
    void carry(GameObject& thing, Vec3 to) {
        const Vec3 from = thing.transform().position();
        lookAt((from.x + to.x) / 2);
        s.drag(from, to, 14);
        s.run(0.8f);
    }
    Scenario s;
};

TEST_F(ClinicRoom, TheToolsAreSilentWithNobodyInTheChairAndWorkOnASeatedPatient) {
    ASSERT_TRUE(open("dentist.json"));
    GameObject& mouth = s.get("Room/Patient Chair/Mouth");
    auto& effects = *mouth.getComponent<mouthEffectsScript>();
    ASSERT_EQ(effects.toolCollider.size(), 4u);
    EXPECT_EQ(effects.toolCollider[3]->name, "toolCollider4");
    GameObject& drill = s.get("Room/Tray Table/Table Top/Spot 1/Drill");
    GameObject& brush = s.get("Room/Tool Shelf/Spot 1/Toothbrush");
    GameObject& water = s.get("Room/Tray Table/Table Top/Spot 2/Water Spray");
    auto* drillDust = effects.toolEffect[0].get();
    const Vec3 mouthAt = mouth.transform().position();

    // Nobody in the chair: the drill at the mouth makes no sound.
    EXPECT_EQ(s.get("Room/Patient Chair/Seat/Seat Point").transform().childCount(), 0u);
    holdAt(drill, "toolCollider1", mouthAt);
    EXPECT_FALSE(effects.isPlaying());
    EXPECT_EQ(loop(), "");
    EXPECT_FALSE(drillDust->isPlaying());
    putDown(mouthAt);

    // The boy waiting on chair B is carried into the patient's chair.
    GameObject& sam = s.get("Room/Chair B/Seat/Seat Point/Sam");
    carry(sam, where("Room/Patient Chair/Seat/Seat Point") + Vec3(0, 0.3f, 0));
    ASSERT_EQ(sam.transform().parent(), &s.get("Room/Patient Chair/Seat/Seat Point").transform());
    EXPECT_TRUE(seatScript::seating);
    const Vec3 face = sam.transform().find("Bones/Spine/Head")->position();
    EXPECT_TRUE(mouth.getComponent<Collider2D>()->bounds().contains({face.x, face.y - 0.3f, 0}))
        << "the mouth is on the seated patient's face";

    // The drill whirrs and throws its dust while it touches the mouth.
    Audio::clearPlayedLog();
    holdAt(drill, "toolCollider1", mouthAt);
    EXPECT_TRUE(effects.isPlaying());
    EXPECT_EQ(effects.playingIndex(), 0);
    EXPECT_EQ(loop(), "synth:clinic_drill");
    EXPECT_TRUE(drillDust->isPlaying());
    s.step(30);
    EXPECT_EQ(std::count(Audio::playedLog().begin(), Audio::playedLog().end(), "synth:clinic_drill"), 1)
        << "started once, not again every step it stays";
    // Taken away: the whirr and the dust stop.
    s.fingerMove(mouthAt + Vec3(2.5f, -1.5f, 0));
    s.step(4);
    EXPECT_FALSE(effects.isPlaying());
    EXPECT_EQ(loop(), "");
    EXPECT_FALSE(drillDust->isPlaying());
    putDown(mouthAt);

    // The toothbrush foams at the mouth itself.
    holdAt(brush, "toolCollider4", mouthAt);
    EXPECT_EQ(loop(), "synth:clinic_brush");
    auto* foam = effects.toolEffect[3].get();
    EXPECT_TRUE(foam->isPlaying());
    EXPECT_LT(Vec3::distance(foam->transform().position(), mouthAt), 1e-3f);
    putDown(mouthAt);
    EXPECT_FALSE(foam->isPlaying());

    // The patient gets up: the chair is empty, and the water spray is silent again.
    carry(sam, where("Room/Chair A/Seat/Seat Point") + Vec3(2.f, -1.5f, 0));
    s.step(2);
    EXPECT_NE(sam.transform().parent(), &s.get("Room/Patient Chair/Seat/Seat Point").transform())
        << "the patient got up";
    EXPECT_FALSE(seatScript::seating);
    holdAt(water, "toolCollider2", mouthAt);
    EXPECT_EQ(loop(), "");
    EXPECT_FALSE(effects.isPlaying());
    putDown(mouthAt);
}

// A second tool arriving while one works changes nothing; the one that
// leaves stops the sound, and the one still there is heard from then on.
TEST_F(ClinicRoom, ASecondToolAtTheMouthAddsNothing) {
    ASSERT_TRUE(open("dentist.json"));
    GameObject& mouth = s.get("Room/Patient Chair/Mouth");
    auto& effects = *mouth.getComponent<mouthEffectsScript>();
    GameObject& sam = s.get("Room/Chair B/Seat/Seat Point/Sam");
    carry(sam, where("Room/Patient Chair/Seat/Seat Point") + Vec3(0, 0.3f, 0));
    ASSERT_TRUE(seatScript::seating);
    // The mirror is laid down on the mouth as if held there: its tip rests on the trigger.
    GameObject& mirror = s.get("Room/Tool Shelf/Spot 3/Mirror");
    holdAt(mirror, "toolCollider3", mouth.transform().position());
    ASSERT_EQ(loop(), "synth:clinic_mirror");
    GameObject& second = s.get("Room/Tray Table/Table Top/Spot 2/Water Spray");
    Transform& tip = *second.transform().find("toolCollider2");
    tip.setPosition(mouth.transform().position());  // another tool touches as well
    s.step(4);
    EXPECT_EQ(effects.playingIndex(), 2);
    EXPECT_EQ(loop(), "synth:clinic_mirror");
    // The mirror is taken away: its sound stops, and the spray still there is heard instead.
    s.fingerMove(mouth.transform().position() + Vec3(-3.f, -1.5f, 0));
    s.step(4);
    EXPECT_EQ(effects.playingIndex(), 1);
    EXPECT_EQ(loop(), "synth:clinic_water");
    tip.setLocalPosition({0, 0.35f, 0});  // and the spray goes too
    s.step(4);
    EXPECT_EQ(loop(), "");
    EXPECT_FALSE(effects.isPlaying());
    putDown(mouth.transform().position());
}

// The examination walls' close-ups, each opened from its opener and shut by
// its close button: the room keeps still meanwhile, the close button waits
// for the instruction to go, and a shut close-up is not offered again.
struct CloseUp {
    const char* file;
    const char* opener;
    const char* popup;
    const char* tapped;   // something in the room that answers a tap
    const char* carried;  // something in the room to carry
};
void PrintTo(const CloseUp& c, std::ostream* os) { *os << c.popup; }

class ExaminationCloseUp : public ClinicRoom, public ::testing::WithParamInterface<CloseUp> {};

TEST_P(ExaminationCloseUp, OpensFromItsOpenerKeepsTheRoomStillAndShutsForGoodByItsCloseButton) {
    const CloseUp& c = GetParam();
    ASSERT_TRUE(open(c.file));
    auto& exam = *s.get("Examination").getComponent<ShowPopUp>();
    GameObject& popup = s.get(std::string("BuildingLogic/Main Camera/") + c.popup);
    GameObject& tapped = s.get(c.tapped);
    auto& carried = *s.get(c.carried).getComponent<Interactable>();
    GameObject& back = s.get("BuildingLogic/BackButton/Back Button");
    ASSERT_FALSE(popup.activeSelf());

    const Vec3 opener = s.get(c.opener).getComponent<Collider2D>()->bounds().center;
    lookAt(opener.x);
    s.tap({opener.x, opener.y, 0});
    ASSERT_TRUE(popup.activeInHierarchy());
    EXPECT_EQ(exam.openPopUp(), &popup);
    EXPECT_GE(std::count(Audio::playedLog().begin(), Audio::playedLog().end(), "synth:button"), 1);
    EXPECT_FALSE(tapped.getComponent<Collider2D>()->enabled()) << "the room answers no tap";
    EXPECT_FALSE(carried.isAllowToDrag) << "nor can its things be carried";
    EXPECT_FALSE(back.activeSelf()) << "nor left";
    EXPECT_FALSE(CameraController::instance->enabled()) << "the view stays";
    const Vec3 at = popup.transform().position();
    const Vec3 view = Camera::main()->transform().position();
    EXPECT_LT(std::abs(at.x - view.x), 0.01f) << "in front of the child";

    // The close-up's picture answers a tap with its sound and a throb.
    GameObject& picture = s.get(std::string("BuildingLogic/Main Camera/") + c.popup + "/Picture");
    auto* reaction = picture.getComponent<TapReaction>();
    ASSERT_NE(reaction, nullptr);
    Audio::clearPlayedLog();
    const Vec3 p = picture.getComponent<Collider2D>()->bounds().center;
    s.tap({p.x, p.y, 0});
    EXPECT_EQ(reaction->reactions(), 1);
    EXPECT_EQ(std::count(Audio::playedLog().begin(), Audio::playedLog().end(), reaction->sound->name), 1);

    // The close button waits for the instruction to go.
    const Vec3 close = s.get(std::string("BuildingLogic/Main Camera/") + c.popup + "/Close Button").transform().position();
    s.tap({close.x, close.y, 0});
    EXPECT_TRUE(popup.activeSelf()) << "not during the instruction";
    s.run(ShowPopUp::kDialogueSeconds);
    EXPECT_FALSE(s.get(std::string("BuildingLogic/Main Camera/") + c.popup + "/Dialogue").activeSelf());
    s.tap({close.x, close.y, 0});
    EXPECT_FALSE(popup.activeSelf());
    EXPECT_FALSE(exam.isPopUpOn());
    EXPECT_TRUE(tapped.getComponent<Collider2D>()->enabled());
    EXPECT_TRUE(carried.isAllowToDrag);
    EXPECT_TRUE(back.activeSelf());
    EXPECT_FALSE(CameraController::instance->enabled()) << "the view stays where it is for the visit";

    // Shut for good: the opener opens nothing again.
    s.tap({opener.x, opener.y, 0});
    EXPECT_FALSE(popup.activeSelf());
    EXPECT_FALSE(exam.isPopUpOn());
}

INSTANTIATE_TEST_SUITE_P(
    Rooms, ExaminationCloseUp,
    ::testing::Values(CloseUp{"hospital.json", "Room/X-Ray Box", "XRay PopUp", "Room/Desk Bell", "Room/Teddy"},
                      CloseUp{"hospital.json", "Room/Heart Chart", "Heart PopUp", "Room/Window", "Room/Apple"},
                      CloseUp{"hospital.json", "Room/Fever Chart", "Fever PopUp", "Room/Clock", "Room/Crutch"},
                      CloseUp{"dentist.json", "Room/Teeth X-Ray", "Teeth PopUp", "Room/Lamp", "Room/Toy Car"},
                      CloseUp{"dentist.json", "Room/Smile Chart", "Smile PopUp", "Room/Fish Tank", "Room/Candy"}),
    [](const ::testing::TestParamInfo<CloseUp>& info) {
        std::string name = info.param.popup;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

// While one close-up is open another opener opens nothing; once it is shut,
// the others still open, and the doors and the call buttons wait meanwhile.
TEST_F(ClinicRoom, OneHospitalCloseUpAtATimeWhileTheDoorsAndCallButtonsWait) {
    ASSERT_TRUE(open("hospital.json"));
    auto& exam = *s.get("Examination").getComponent<ShowPopUp>();
    auto centre = [&](const char* path) { return s.get(path).getComponent<Collider2D>()->bounds().center; };
    const Vec3 heart = centre("Room/Heart Chart"), fever = centre("Room/Fever Chart");
    lookAt((heart.x + fever.x) / 2);
    s.tap({heart.x, heart.y, 0});
    ASSERT_TRUE(exam.isPopUpOn());
    s.run(ShowPopUp::kDialogueSeconds + 0.1f);
    s.tap({fever.x, fever.y, 0});
    EXPECT_EQ(exam.openPopUp(), &s.get("BuildingLogic/Main Camera/Heart PopUp"));
    EXPECT_FALSE(s.get("CallButtons/Main Button").activeSelf());
    EXPECT_FALSE(s.get("Room/Dentist Door/Door Closed").getComponent<Collider2D>()->enabled());
    exam.closeByButton();
    EXPECT_TRUE(s.get("CallButtons/Main Button").activeSelf());
    EXPECT_TRUE(s.get("Room/Dentist Door/Door Closed").getComponent<Collider2D>()->enabled());
    s.tap({fever.x, fever.y, 0});
    EXPECT_EQ(exam.openPopUp(), &s.get("BuildingLogic/Main Camera/Fever PopUp"));
}

// The bar's button pressed with a finger: its lift reaches the bar too, which
// has just begun to slide and to listen to fingers. The lift must not let go
// of the lock on the view that the slide holds, or a close-up opens during
// the slide and the slide's end lets the bar's people be carried from under
// its dim (the monkey, seed 700 from the menu).
TEST_F(ClinicRoom, TheLiftThatOpensTheCharacterBarKeepsCloseUpsShutWhileItSlides) {
    ASSERT_TRUE(open("hospital.json"));
    auto& exam = *s.get("Examination").getComponent<ShowPopUp>();
    const Vec3 heart = s.get("Room/Heart Chart").getComponent<Collider2D>()->bounds().center;
    lookAt(heart.x);
    CharacterBarController& bar = *CharacterBarController::instance;
    ASSERT_TRUE(bar.characterPanelTransform);
    const UiRect button = uiVisibleRectOf(bar.characterPanelTransform->gameObject());
    s.fingerDownScreen(Canvas::canvasToScreen({button.x + button.w / 2, button.y + button.h / 2}));
    s.step();
    s.fingerUp();
    s.step();
    ASSERT_TRUE(bar.gameObject().activeSelf()) << "the button opens the bar";
    ASSERT_TRUE(bar.isSliding());
    const Vec3 chart = s.get("Room/Heart Chart").getComponent<Collider2D>()->bounds().center;
    s.tap({chart.x, chart.y, 0});
    EXPECT_FALSE(exam.isPopUpOn()) << "not while the bar slides";
    s.run(1.f);
    EXPECT_TRUE(bar.isCharacterPanelOpen);
    EXPECT_FALSE(CameraController::stop) << "given back when the slide ends";
}

// A close-up asked for while the character bar slides open waits: the slide
// ends by letting the bar's people be carried, and under the close-up's dim
// a press would take one up. Once the bar is open the close-up opens and
// holds the bar's people still with the room, and gives them back on closing.
TEST_F(ClinicRoom, ACloseUpWaitsForTheCharacterBarsSlideAndHoldsItsPeopleStill) {
    ASSERT_TRUE(open("hospital.json"));
    auto& exam = *s.get("Examination").getComponent<ShowPopUp>();
    const Vec3 heart = s.get("Room/Heart Chart").getComponent<Collider2D>()->bounds().center;
    lookAt(heart.x);
    CharacterBarController& bar = *CharacterBarController::instance;
    bar.PanelButtonFunction();
    s.step(5);
    const Vec3 chart = s.get("Room/Heart Chart").getComponent<Collider2D>()->bounds().center;  // the view slides too
    s.tap({chart.x, chart.y, 0});
    EXPECT_FALSE(exam.isPopUpOn()) << "not while the bar slides";
    s.run(1.f);
    ASSERT_TRUE(bar.isCharacterPanelOpen);
    const Vec3 opener = s.get("Room/Heart Chart").getComponent<Collider2D>()->bounds().center;
    s.tap({opener.x, opener.y, 0});
    ASSERT_TRUE(exam.isPopUpOn());
    s.run(1.f);
    for (const char* path : {"BuildingLogic/Main Camera/CharacterBar/Bar/Point 0/Mia",
                             "BuildingLogic/Main Camera/CharacterBar/Bar/Point 1/Tom"}) {
        SCOPED_TRACE(path);
        GameObject& person = s.get(path);
        EXPECT_FALSE(person.getComponent<Interactable>()->isAllowToDrag);
        s.fingerDown(person.transform().position() + Vec3(0, 0.5f, 0));
        s.step();
        EXPECT_EQ(ItemMover::selectedItem.get(), nullptr) << "nothing is taken from under the dim";
        s.fingerUp();
        s.run(0.3f);
    }
    s.run(ShowPopUp::kDialogueSeconds);
    exam.closeByButton();
    GameObject& mia = s.get("BuildingLogic/Main Camera/CharacterBar/Bar/Point 0/Mia");
    EXPECT_TRUE(mia.getComponent<Interactable>()->isAllowToDrag) << "given back with the room";
}

// Forty things to touch in each room: things and people to carry (those
// waiting in the character bar and those the call buttons bring too), things
// that answer a tap (in the room and in its close-ups), doors, and the
// buttons on the screen.
TEST_F(ClinicRoom, EachRoomHasFortyThingsToTouch) {
    for (const char* file : {"hospital.json", "dentist.json"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(open(file));
        int things = 0;
        for (Interactable* i : s.world().findObjectsOfType<Interactable>()) things += i->isAllowToDrag;
        // The close-ups' own pictures answer taps too, once their pop-up is open.
        int taps = static_cast<int>(s.world().findObjectsOfType<TapReaction>(true).size());
        int doors = static_cast<int>(s.world().findObjectsOfType<DoorScript>().size());
        int buttons = static_cast<int>(s.world().findObjectsOfType<UiButton>().size());
        int called = 0;
        for (CallCharacter* c : s.world().findObjectsOfType<CallCharacter>()) called += static_cast<int>(c->characters.size());
        EXPECT_GE(things + taps + doors + buttons + called, 40)
            << things << " to carry, " << taps << " to tap, " << doors << " doors, " << buttons << " buttons, "
            << called << " to call";
    }
}

// The hospital's far wall: the tooth door leads to the dentist, the eye door
// to the eye specialist, each through the loading screen.
TEST_F(ClinicRoom, TheHospitalsDoorsLeadToTheDentistAndTheEyeSpecialist) {
    struct Way {
        const char* door;
        int number;
        const char* scene;
    };
    for (const Way& way : {Way{"Room/Dentist Door", 6, "6. DentalOffice Scene"},
                           Way{"Room/Eye Door", 7, "7. EyeSpecialist Scene"}}) {
        SCOPED_TRACE(way.door);
        ASSERT_TRUE(open("hospital.json"));
        const Vec3 at = s.get(std::string(way.door) + "/Door Closed").getComponent<Collider2D>()->bounds().center;
        lookAt(at.x);
        s.tap({at.x, at.y, 0});
        int frames = 0;
        while (s.world().activeSceneName() != "LoadingScene" && frames++ < 300) s.step();
        ASSERT_EQ(s.world().activeSceneName(), "LoadingScene");
        EXPECT_EQ(LoadingScene::SceneNumber, way.number);
        frames = 0;
        while (s.world().activeSceneName() != way.scene && frames++ < 600) s.step();
        EXPECT_EQ(s.world().activeSceneName(), way.scene);
    }
}

}  // namespace
}  // namespace pb::test
