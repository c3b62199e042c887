// Where people land among other people, and how they are drawn there: a
// child seen picture by picture (the chair's back shows beside his neck), an
// arm that swings behind the body, an arm raised in a wave.
#include <gtest/gtest.h>

#include "app/monkey/sight.h"
#include "core/landing_spot.h"
#include "core/placing_object_data.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "platform/anim/animator.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// The orders of a person's pictures but her arms (an arm swings in front of
// her body and behind it as she moves).
std::vector<int> bodyOrdersOf(const GameObject& g) {
    std::vector<int> out;
    for (auto* m : g.getComponentsInChildren<SkinnedSpriteMesh>(true))
        if (m->gameObject().name != "LeftArm_2" && m->gameObject().name != "RightArm_2") out.push_back(m->sortingOrder);
    return out;
}

void expectSeen(Scenario& s, const Interactable& who, const std::string& when) {
    const Sight sight = sightOf(who, s.world(), roomBounds());
    EXPECT_GE(sight.share, LandingSpot::kMinVisibleShare)
        << who.gameObject().name << " " << when << ", under " << sight.coveredBy;
}

// The children waiting on the dentist's chairs are drawn from their seat's
// order on the first visit, as a child seated there again is: their arms and
// legs count from themselves, not from the chair under them.
TEST(PeopleLanding, ChildrenSeatedWhenTheRoomOpensAreDrawnAsIfSeatedThere) {
    constexpr int kStack = 16;  // a person's pictures lie within this many orders
    Scenario s;
    ASSERT_TRUE(s.loadFile("content/scenes/dentist.json"));
    s.run(0.5f);
    for (const char* chair : {"Room/Chair A", "Room/Chair B"}) {
        const std::string point = std::string(chair) + "/Seat/Seat Point";
        ASSERT_EQ(s.get(point).transform().childCount(), 1u) << chair;
        GameObject& child = s.get(point).transform().child(0)->gameObject();
        auto* person = child.getComponent<CharacterManager>();
        ASSERT_TRUE(person) << chair;
        const int seat = s.get(std::string(chair) + "/Seat").getComponent<PlacingObjectData>()->getSortingOrderToPlace();
        auto fromTheSeat = [&](const char* when) {
            for (int order : bodyOrdersOf(child)) {
                EXPECT_GE(order, seat) << child.name << " " << when;
                EXPECT_LE(order, seat + kStack) << child.name << " " << when;
            }
        };
        fromTheSeat("when the room opens");
        person->InteractedWith();  // let go where he sits
        s.run(0.5f);
        fromTheSeat("seated again");
    }
}

// The dentist's room, with Dr Eli carried by his chest and let go with his
// feet at `feet`.
CharacterManager* doctorLetGoAt(Scenario& s, Vec3 feet) {
    EXPECT_TRUE(s.loadFile("content/scenes/dentist.json"));
    s.run(1.f);
    GameObject& eli = s.get("Room/Dr Eli");
    s.lookAt(3.f);
    s.drag(eli.transform().position() + Vec3(0, 1.f, 0), feet + Vec3(0, 1.f, 0), 30);
    s.run(1.5f);
    return eli.getComponent<CharacterManager>();
}

// The dentist let go just behind the waiting chair where Sam sits: he must
// not stand where the chair and Sam hide him (nor, stepped forward, hide
// Sam), now or when his arm swings behind his body or Sam is seated again
// (monkey seed 700: the dentist stood 36 % seen behind the chair).
TEST(PeopleLanding, ADoctorLetGoBehindASeatedChildStandsWhereBothAreSeen) {
    Scenario s;
    CharacterManager* doctor = doctorLetGoAt(s, {3.04f, -1.66f, 0});
    GameObject& sam = s.get("Room/Chair B/Seat/Seat Point/Sam");
    auto* child = sam.getComponent<CharacterManager>();
    ASSERT_TRUE(doctor && child);
    auto seen = [&](const Interactable& who, const char* when) { expectSeen(s, who, when); };
    seen(*doctor, "once he stands");
    seen(*child, "once he stands");
    doctor->ChangeRightHandSorting(0);  // his arm swung behind his body
    seen(*doctor, "with his arm behind him");
    // Sam lifted and let go where he sits: seated again, at his seat's order.
    s.tap(sam.transform().position() + Vec3(0, 0.8f, 0));
    s.run(1.f);
    ASSERT_EQ(sam.transform().parent(), &s.get("Room/Chair B/Seat/Seat Point").transform());
    seen(*doctor, "once Sam is seated again");
    seen(*child, "once he is seated again");
}

// The dentist stands at the front of the room; an apple is let go behind him
// where his hand comes up when he waves: it must land where his wave leaves
// it seen (monkey seed 713: Mia's wave covered the crutch behind her).
TEST(PeopleLanding, AThingLetGoWhereAPersonWavesLandsOutOfTheWave) {
    Scenario s;
    CharacterManager* doctor = doctorLetGoAt(s, {3.5f, -3.3f, 0});
    ASSERT_TRUE(doctor);
    GameObject& eli = doctor->gameObject();
    auto* wave = eli.getComponent<Animator>();
    ASSERT_TRUE(wave);
    Transform* hand = eli.transform().find("Bones/Spine/RightArm_3/RightHand");
    ASSERT_TRUE(hand);
    wave->play("Person_Wave");
    s.run(0.3f);  // his hand at its highest
    const Vec3 raised = hand->position();
    s.run(2.f);
    ASSERT_LT(hand->position().y, raised.y - 0.5f) << "the wave is over";

    auto& apple = *s.get("Room/Apple").getComponent<Interactable>();
    s.drag(apple.transform().position(), raised, 30);
    s.run(1.5f);
    expectSeen(s, apple, "once it lies");
    wave->play("Person_Wave");
    for (int frame = 0; frame < 100; ++frame) {
        s.step();
        const Sight sight = sightOf(apple, s.world(), roomBounds());
        ASSERT_GE(sight.share, LandingSpot::kMinVisibleShare)
            << "frame " << frame << " of the wave: the apple at " << apple.transform().position().x << ", "
            << apple.transform().position().y << " under " << sight.coveredBy;
    }
}

}  // namespace
}  // namespace pb::test
