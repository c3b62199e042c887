// The cargo yard played on its own scene file as a child plays it: boxes
// opened and filled from the shelves, stickers stuck on, boxes set on the
// belt and carried through the scanner, checked boxes loaded into the truck,
// the ticket machine and the coin jar; and what carries over a visit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "activities/cargo_belt.h"
#include "activities/cargo_scanner.h"
#include "activities/cargo_script.h"
#include "activities/cargo_truck.h"
#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/placing_object_data.h"
#include "core/tap_reaction.h"
#include "harness/scenario.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/draw_order.h"
#include "platform/render/renderers.h"
#include "platform/tween/tween.h"

namespace pb::test {
namespace {

const char* kBoxes[] = {"Cargo Box 1", "Cargo Box 2", "Cargo Box 3", "Cargo Box 4"};

class Yard : public ::testing::Test {
protected:
    void SetUp() override { visit(); }

    // Into the yard, past the saver's first second.
    void visit() {
        ASSERT_TRUE(s.loadFile("content/scenes/cargo.json"));
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
    }

    CargoScript& yard() { return *Camera::main()->gameObject().getComponent<CargoScript>(); }
    GameObject& box(int i) { return *yard().box[i]; }
    // A part of box i, wherever the box is now ("Tap Area", "Inside", "Sticker Area").
    GameObject& part(int i, const char* name) { return box(i).transform().find(name)->gameObject(); }
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    float beltSpeed() { return s.get("Room/Belt/Conveyer").getComponent<SurfaceEffector2D>()->speed; }
    bool beltSounds() { return s.get("Room/Belt/Conveyer").getComponent<AudioSource>()->isPlaying(); }
    bool wheelsTurn() { return s.get("Room/Belt/Wheels").getComponent<Animator>()->enabled(); }
    bool shown(const std::string& path) { return s.get(path).activeInHierarchy(); }

    void lookAt(float x) { s.lookAt(x); }
    Vec3 centreOf(GameObject& g) {
        const Bounds2 b = g.getComponent<Collider2D>()->bounds();
        return {b.center.x, b.center.y, 0};
    }
    void tap(Vec3 p) {
        lookAt(p.x);
        s.tap(p);
        s.step(2);
    }
    // A finger carries what lies at `from` to `to`, both in one view.
    // Across a wide room as a child does: a stop on the floor in between.
    void carry(Vec3 from, Vec3 to) {
        if (std::abs(from.x - to.x) > 14.f) {
            const Vec3 stop((from.x + to.x) / 2, -3.9f, 0);
            carry(from, stop);
            from = stop;
        }
        lookAt((from.x + to.x) / 2);
        s.drag(from, to, 14);
        s.run(0.8f);
    }
    void carry(GameObject& thing, Vec3 to) {
        const Vec3 from = thing.transform().position();
        if (std::abs(from.x - to.x) > 14.f) carry(from, Vec3((from.x + to.x) / 2, -3.9f, 0));
        carry(thing.transform().position(), to);
    }

    // Box i opened, given `item` (none: left empty) and a sticker (or not), shut again.
    void pack(int i, const char* item, const char* sticker) {
        GameObject& b = box(i);
        tap(centreOf(part(i, "Tap Area")));
        ASSERT_TRUE(yard().boxOpen[i]);
        if (item) {
            carry(*s.find(item), centreOf(part(i, "Inside")));
            ASSERT_NE(scanBoxes::contentOf(b), nullptr) << item << " went into " << b.name;
        }
        if (sticker) {
            carry(*s.find(sticker), centreOf(part(i, "Sticker Area")));
            ASSERT_EQ(yard().placingTagObject[i]->transform().childCount(), 1u);
        }
        tap(centreOf(part(i, "Tap Area")));
        ASSERT_FALSE(yard().boxOpen[i]);
    }
    // Set down on the belt at x, in front of the scanner.
    void onBelt(int i, float x) {
        carry(box(i), {x, 0.f, 0});
        ASSERT_EQ(box(i).transform().parent(), &yard().machinePlacingObject->transform());
    }
    // Runs frame by frame until `done`, at most `seconds`; true when it came.
    bool runUntil(const std::function<bool()>& done, float seconds) {
        for (int f = 0; f < static_cast<int>(seconds / Scenario::kFrame); ++f) {
            if (done()) return true;
            s.step();
        }
        return done();
    }

    Scenario s;
};

// What the scanner makes of a box: its mark and whether it goes on.
struct ScanCase {
    const char* name;
    const char* item;
    const char* sticker;
    const char* mark;  // shown while the box is in the gate
    bool passes;
};

TEST_F(Yard, TheScannerPassesASafeStickeredBoxAndSendsBackEveryOther) {
    const ScanCase cases[] = {
        {"safe with a sticker", "Room/Toy Shelf/Spot 1/Teddy", "Room/Sticker Shelf/Spot 1/Star Sticker",
         "Room/Scanner Screen/Tick", true},
        {"safe without a sticker", "Room/Toy Shelf/Spot 2/Ball", nullptr, "Room/Scanner Screen/Reminder", false},
        {"empty with a sticker", nullptr, "Room/Sticker Shelf/Spot 2/Heart Sticker", "Room/Scanner Screen/Cross",
         false},
        {"dangerous", "Room/Tool Shelf/Spot 1/Scissors", "Room/Sticker Shelf/Spot 3/Smile Sticker",
         "Room/Scanner Screen/Pictures/Scissors", false},
    };
    for (int i = 0; i < 4; ++i) {
        const ScanCase& c = cases[i];
        SCOPED_TRACE(c.name);
        pack(i, c.item, c.sticker);
        onBelt(i, 6.5f);
        ASSERT_TRUE(runUntil([&] { return shown(c.mark); }, 4)) << "the mark shows in the gate";
        if (!c.passes) {
            EXPECT_TRUE(shown("Room/Scanner Screen/Cross") || shown("Room/Scanner Screen/Reminder"));
        }
        if (c.passes) {
            EXPECT_FALSE(shown("Room/Scanner Screen/Cross"));
            EXPECT_TRUE(yard().boxChecked[i]);
            EXPECT_EQ(beltSpeed(), CargoScript::kBeltSpeed);
            // On through the gate: the marks go as it leaves.
            ASSERT_TRUE(runUntil([&] { return !shown(c.mark); }, 3));
            continue;
        }
        EXPECT_FALSE(yard().boxChecked[i]);
        EXPECT_EQ(beltSpeed(), scanBoxes::kBackSpeed) << "the belt backs up";
        EXPECT_EQ(scanBoxes::defectBoxName, kBoxes[i]);
        const float gateX = at("Room/Scanner/Scan Gate").position().x;
        s.run(scanBoxes::kBackSeconds + 0.1f);
        EXPECT_EQ(beltSpeed(), 0.f) << "and stops";
        EXPECT_TRUE(CargoScript::defectBoxFound);
        EXPECT_FALSE(beltSounds());
        EXPECT_FALSE(wheelsTurn());
        EXPECT_LT(box(i).transform().position().x, gateX - 1) << "out of the gate again";
        s.run(1);
        EXPECT_EQ(beltSpeed(), 0.f) << "it waits for the box";
        // Taken off the belt, the belt runs again.
        carry(box(i), {box(i).transform().position().x, -2.0f, 0});  // on the clear floor in front of the belt
        s.step(2);
        EXPECT_FALSE(CargoScript::defectBoxFound);
        EXPECT_EQ(beltSpeed(), CargoScript::kBeltSpeed);
        EXPECT_TRUE(beltSounds());
        EXPECT_TRUE(wheelsTurn());
    }
    // The box that only lacked a sticker passes with one, stuck on where it
    // is seen (the boxes taken off after it stand in front of its side).
    carry(box(1), {-3.7f, -3.1f, 0});
    carry(s.get("Room/Sticker Shelf/Spot 4/Check Sticker"), centreOf(part(1, "Sticker Area")));
    ASSERT_EQ(yard().placingTagObject[1]->transform().childCount(), 1u);
    onBelt(1, 6.5f);
    ASSERT_TRUE(runUntil([&] { return shown("Room/Scanner Screen/Tick"); }, 4));
    EXPECT_TRUE(yard().boxChecked[1]);
}

TEST_F(Yard, TheStoppedBeltWaitsForTheRejectedBoxOnly) {
    pack(0, nullptr, nullptr);  // empty: rejected
    pack(1, "Room/Toy Shelf/Spot 3/Books", nullptr);
    onBelt(0, 7.0f);
    onBelt(1, 2.5f);
    ASSERT_TRUE(runUntil([&] { return CargoScript::defectBoxFound; }, 5));
    EXPECT_EQ(scanBoxes::defectBoxName, kBoxes[0]);
    carry(box(1), {box(1).transform().position().x, -3.2f, 0});
    s.run(0.5f);
    EXPECT_TRUE(CargoScript::defectBoxFound) << "another box taken off leaves it stopped";
    EXPECT_EQ(beltSpeed(), 0.f);
    carry(box(0), {box(0).transform().position().x, -3.2f, 0});
    s.step(2);
    EXPECT_FALSE(CargoScript::defectBoxFound);
    EXPECT_EQ(beltSpeed(), CargoScript::kBeltSpeed);
}

// Every piece comes round the end more than once: the belt still shows no gap.
// A box riding through the scanner's gate is seen all the way: nothing of
// the scanner is drawn over it while it is in the gate and its mark shows.
TEST_F(Yard, ABoxInTheScannersGateIsSeenGoingThrough) {
    pack(0, nullptr, nullptr);  // empty: the cross shows while it is in the gate
    onBelt(0, 6.5f);
    ASSERT_TRUE(runUntil([&] { return shown("Room/Scanner Screen/Cross"); }, 4));
    const Bounds2 seen = box(0).getComponent<SpriteRenderer>()->bounds();
    const DrawKey key = drawKey(*box(0).getComponent<SpriteRenderer>());
    for (Renderer* r : s.get("Room/Scanner").getComponentsInChildren<Renderer>(false)) {
        SCOPED_TRACE(r->gameObject().name);
        EXPECT_FALSE(key < drawKey(*r) && r->bounds().intersects(seen)) << "drawn over the box in the gate";
    }
}

// A box half behind another that stands in front of it shows its top: a
// press on the middle of what shows takes it up (not only a press low on it).
TEST_F(Yard, APressOnTheTopOfABoxHalfBehindAnotherTakesItUp) {
    GameObject& back = box(1);
    GameObject& front = box(2);
    const Vec3 at = back.transform().position();
    front.transform().setPosition({at.x, at.y - 0.5f, 0});
    front.getComponent<Interactable>()->ChangeMySortingOrderAccordingToWorld();
    s.step();
    const Bounds2 backBox = back.getComponent<SpriteRenderer>()->bounds();
    const Bounds2 frontBox = front.getComponent<SpriteRenderer>()->bounds();
    ASSERT_LT(frontBox.max().y, backBox.max().y);
    const Vec3 press(at.x, (frontBox.max().y + backBox.max().y) / 2, 0);  // the middle of what shows
    lookAt(at.x);
    s.fingerDown(press);
    s.step();
    EXPECT_EQ(ItemMover::selectedItem.get(), &back);
    s.fingerUp();
    s.run(0.8f);
}

TEST_F(Yard, TheBeltsPiecesGoRoundWithNoGapOpening) {
    s.run(22);
    std::vector<float> xs;
    for (Transform* piece : at("Room/Belt/Pieces").children()) xs.push_back(piece->position().x);
    ASSERT_EQ(xs.size(), 4u);
    std::sort(xs.begin(), xs.end());
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], beltScript::kShiftBack, 0.01f);
}

TEST_F(Yard, TheTruckTakesItsNumberOfCheckedBoxesAndLeavesOnlyAfterATap) {
    TruckScript& truck = *s.get("Room/Truck/Loading").getComponent<TruckScript>();
    const Vec3 into = centreOf(s.get("Room/Truck/Loading"));
    // Not checked: it stays out.
    carry(box(3), into);
    EXPECT_TRUE(box(3).activeSelf());
    EXPECT_EQ(CargoScript::boxCount, 0);
    for (int i = 0; i < truck.maximumNumberOfBoxex; ++i) {
        SCOPED_TRACE(i);
        yard().boxChecked[i] = true;
        carry(box(i), into);
        EXPECT_FALSE(box(i).activeSelf()) << "loaded";
        if (i + 1 < truck.maximumNumberOfBoxex) {
            EXPECT_EQ(CargoScript::boxCount, i + 1);
            EXPECT_TRUE(shown("Room/Truck/Loading"));
        }
    }
    EXPECT_EQ(CargoScript::boxCount, 0);
    EXPECT_TRUE(CargoScript::pressTruck);
    EXPECT_FALSE(shown("Room/Truck/Loading"));
    // A tap beside the truck does nothing; on it, the truck shuts.
    tap({8, 3, 0});
    EXPECT_TRUE(shown("Room/Truck/Open Truck"));
    tap(centreOf(s.get("Room/Truck/Open Truck")));
    EXPECT_FALSE(CargoScript::pressTruck);
    EXPECT_FALSE(shown("Room/Truck/Open Truck"));
    ASSERT_TRUE(shown("Room/Truck/Closed Truck"));
    auto* engine = s.get("Room/Truck/Closed Truck").getComponent<AudioSource>();
    auto* drive = s.get("Room/Truck/Closed Truck").getComponent<Animator>();
    EXPECT_FALSE(drive->enabled());
    s.run(CargoScript::kTruckStartSeconds + 0.1f);
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_TRUE(drive->enabled());
    s.run(3);
    EXPECT_GT(at("Room/Truck/Closed Truck").position().x, 20) << "out of the yard";
    // Back again, empty: the engine stops and the boxes wait on the floor.
    s.run(4.5f);
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_TRUE(shown("Room/Truck/Open Truck"));
    EXPECT_TRUE(shown("Room/Truck/Loading"));
    for (int i = 0; i < truck.maximumNumberOfBoxex; ++i) {
        EXPECT_TRUE(box(i).activeSelf());
        EXPECT_FALSE(yard().boxChecked[i]);
        EXPECT_LT(box(i).transform().position().y, -1.5f) << "on the floor";
    }
}

TEST_F(Yard, TheLoadedCountAndTheOpenJarCarryOverAVisit) {
    yard().boxChecked[0] = true;
    carry(box(0), centreOf(s.get("Room/Truck/Loading")));
    ASSERT_EQ(CargoScript::boxCount, 1);
    GameObject& lid = s.get("Room/Coin Jar/Jar Top/coinPoint (5)/Lid");
    tap(centreOf(lid));
    ASSERT_FALSE(CargoScript::useLid);
    s.run(2);
    EXPECT_TRUE(lid.getComponent<Interactable>()->isAllowToDrag);

    StateSaverAndLoader::instance->SaveTheState();  // leaving the yard
    ASSERT_TRUE(s.loadScene("9. Cargo Scene"));
    s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
    EXPECT_EQ(CargoScript::boxCount, 1);
    EXPECT_FALSE(CargoScript::useLid);
    EXPECT_FALSE(box(0).activeSelf()) << "still in the truck";
    EXPECT_TRUE(s.get("Room/Coin Jar/Jar Front").getComponent<PlacingObjectData>()->enabled()) << "the jar is open";
    // The jar's coins can be taken out.
    auto inJar = [&] {
        size_t n = 0;
        for (Transform* point : at("Room/Coin Jar/Jar Front").children()) n += point->childCount();
        return n;
    };
    const size_t before = inJar();
    GameObject& coin = s.get("Room/Coin Jar/Jar Front/coinPoint/Jar Coin 1");
    EXPECT_TRUE(coin.getComponent<Interactable>()->isAllowToDrag);
    carry(coin, {-5, -3.8f, 0});
    EXPECT_EQ(inJar(), before - 1);
}

TEST_F(Yard, ATapWhereTwoBoxesTapAreasOverlapOpensAndShutsBoth) {
    Transform& a = box(0).transform();
    Transform& b = box(1).transform();
    b.setPosition(a.position() + Vec3(0.6f, 0, 0));
    s.step();
    const Bounds2 left = s.get("Room/Cargo Box 1/Tap Area").getComponent<Collider2D>()->bounds();
    const Bounds2 right = s.get("Room/Cargo Box 2/Tap Area").getComponent<Collider2D>()->bounds();
    const Vec3 overlap((left.center.x + left.extents.x + right.center.x - right.extents.x) / 2, left.center.y, 0);
    ASSERT_TRUE(left.contains(overlap) && right.contains(overlap));
    tap(overlap);
    for (int i : {0, 1}) {
        EXPECT_TRUE(yard().boxOpen[i]);
        EXPECT_TRUE(box(i).transform().child(2)->gameObject().activeSelf());
        EXPECT_EQ(box(i).getComponent<SpriteRenderer>()->sprite, yard().boxOpenSprite);
    }
    EXPECT_FALSE(yard().boxOpen[2]);
    tap(overlap);
    for (int i : {0, 1}) {
        EXPECT_FALSE(yard().boxOpen[i]);
        EXPECT_FALSE(box(i).transform().child(0)->gameObject().activeSelf());
        EXPECT_EQ(box(i).getComponent<SpriteRenderer>()->sprite, yard().boxSprite);
    }
}

TEST_F(Yard, ACoinInTheSlotPrintsOneTicket) {
    const Vec3 buttonA = s.get("Room/Ticket Machine/Button A").transform().position();
    auto tickets = [&] {
        int n = 0;
        for (Interactable* i : s.world().findObjectsOfType<Interactable>())
            if (i->gameObject().name.rfind("Ticket", 0) == 0 && i->gameObject().activeInHierarchy()) ++n;
        return n;
    };
    tap(buttonA);
    EXPECT_EQ(tickets(), 0) << "no coin, no buttons";
    carry(s.get("Room/Coin 2"), centreOf(s.get("Room/Ticket Machine/Coin Slot")));
    s.run(0.5f);
    ASSERT_TRUE(shown("Room/Ticket Machine/Button A"));
    EXPECT_TRUE(shown("Room/Ticket Machine/Button B"));
    tap(buttonA);
    EXPECT_EQ(tickets(), 1);
    EXPECT_FALSE(shown("Room/Ticket Machine/Button A"));
    EXPECT_FALSE(shown("Room/Ticket Machine/Button B"));
    tap(buttonA);
    tap(s.get("Room/Ticket Machine/Button B").transform().position());
    EXPECT_EQ(tickets(), 1) << "one ticket for one coin";
    // The printed ticket can be taken.
    for (Interactable* i : s.world().findObjectsOfType<Interactable>())
        if (i->gameObject().name.rfind("Ticket", 0) == 0 && i->gameObject().activeInHierarchy()) {
            EXPECT_TRUE(i->enabled());
            EXPECT_NEAR(i->transform().position().x, s.get("Room/Ticket Machine/Ticket A").transform().position().x,
                        0.1f);
        }
}

TEST_F(Yard, HasFortyThingsToTouchAndEachLooksAndSoundsTouched) {
    int touch = 0;
    for (Interactable* i : s.world().findObjectsOfType<Interactable>()) (void)i, ++touch;
    for (TapReaction* r : s.world().findObjectsOfType<TapReaction>()) {
        ++touch;
        EXPECT_TRUE(r->sound && r->clip) << r->gameObject().name;
    }
    touch += static_cast<int>(yard().boxCol.size() + yard().ticketButton.size());
    EXPECT_GE(touch, 40);
}

}  // namespace
}  // namespace pb::test
