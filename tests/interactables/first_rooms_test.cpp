// The first rooms of the buildings, each played as a child plays it: its own
// scene file, fingers put down, moved and lifted frame by frame. One table of
// the rooms that still play like a first room (the other buildings check the
// same in their own tests); every case runs in each of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "activities/show_pop_up.h"
#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/placing_object_data.h"
#include "core/tap_reaction.h"
#include "flow/door_script.h"
#include "flow/screen_fader.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

struct RoomCase {
    const char* file;
    const char* scene;
    const char* staff;               // the member of staff, standing in the room
    std::vector<const char*> doors;  // doors into other buildings
};

std::ostream& operator<<(std::ostream& os, const RoomCase& c) { return os << c.file; }

const RoomCase kRooms[] = {
    {"hospital.json", "5. Hospital Scene", "Room/Dr Ana", {"Room/Dentist Door", "Room/Eye Door"}},
    {"dentist.json", "6. DentalOffice Scene", "Room/Dr Eli", {}},
};

// The path of an object from the top of the scene ("Room/Shelf/Spot 1").
std::string pathOf(const Transform& t) {
    std::string path = t.gameObject().name;
    for (const Transform* p = t.parent(); p; p = p->parent()) path = p->gameObject().name + "/" + path;
    return path;
}

bool below(const Transform& t, const Transform& ancestor) {
    for (const Transform* p = &t; p; p = p->parent())
        if (p == &ancestor) return true;
    return false;
}

// Where a thing would go on an area: its first free point, or (an area
// without points) the middle of its collider. None when the area is full.
struct Target {
    PlacingObjectData* area = nullptr;
    Transform* place = nullptr;  // the point, or the area itself
    Vec3 at;
};

std::optional<Target> freePlaceOn(PlacingObjectData& area) {
    if (area.arrayOfPoints.empty()) {
        Collider2D* box = area.gameObject().getComponent<Collider2D>();
        const Vec3 c = box->bounds().center;
        return Target{&area, &area.transform(), Vec3(c.x, c.y, 0)};
    }
    for (const Ref<Transform>& p : area.arrayOfPoints)
        if (p && p->childCount() == 0) return Target{&area, p.get(), p->position()};
    return std::nullopt;
}

class FirstRoom : public ::testing::TestWithParam<RoomCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadFile(std::string("content/scenes/") + GetParam().file));
        // Past the saver's first-visit second: things placed, orders given.
        s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
    }
    Transform& at(const std::string& path) { return s.get(path).transform(); }
    Bounds2 room() { return s.get("Room/Background").getComponent<SpriteRenderer>()->bounds(); }
    // Brings the view over x, as far as the room goes.
    void lookAt(float x) { s.lookAt(x); }
    bool seen(Vec3 p) const {
        return std::abs(p.x - Camera::main()->transform().position().x) < 8.6f && std::abs(p.y) < 5.f;
    }
    int heard(const std::string& clip) const { return Scenario::heard(clip); }
    // Everything a child can pick up now.
    std::vector<Interactable*> carried() {
        std::vector<Interactable*> out;
        for (Interactable* i : s.world().findObjectsOfType<Interactable>())
            if (i->isAllowToDrag) out.push_back(i);
        return out;
    }
    // The nearest area of the thing's own list, other than the one it is on,
    // with room for it; a bin is left out (it sends things home).
    std::optional<Target> somewhereElse(Interactable& thing) {
        std::optional<Target> best;
        const Vec3 home = thing.transform().position();
        for (const Ref<Collider2D>& c : thing.arrayOfAreasToCollideWith) {
            if (!c) continue;
            auto* area = c->gameObject().getComponent<PlacingObjectData>();
            if (!area || area->isTouchedObjectReset || below(thing.transform(), area->transform())) continue;
            auto place = freePlaceOn(*area);
            if (!place) continue;
            if (!best || std::abs(place->at.x - home.x) < std::abs(best->at.x - home.x)) best = place;
        }
        return best;
    }
    // Carries the thing from where it is to `to`, the view between the two;
    // across a wide room, as a child does: a stop on the floor near the
    // front on the way, then on.
    void carry(Interactable& thing, Vec3 to) {
        for (int leg = 0; leg < 3; ++leg) {
            const Vec3 from = thing.transform().position();
            const float step = std::clamp(to.x - from.x, -14.f, 14.f);
            const bool last = std::abs(to.x - from.x) <= 14.f;
            const Vec3 next = last ? to : Vec3(from.x + step, -4.0f, 0);
            lookAt((from.x + next.x) / 2);
            ASSERT_TRUE(seen(from) && seen(next)) << "both ends in one view";
            s.drag(from, next, 14);
            s.run(0.8f);
            if (last) return;
        }
        ADD_FAILURE() << "not there in three legs";
    }
    Scenario s;
};

TEST_P(FirstRoom, LoadsAsARoomWithItsFurnitureThingsPeopleSaverAndTheWayBack) {
    const Bounds2 r = room();
    const float views = 2 * r.extents.x / 17.7f;
    EXPECT_GE(views, 0.99f);
    EXPECT_LE(views, 2.01f) << "one to two views wide";
    EXPECT_NEAR(r.extents.y, 5.f, 1e-3f);
    ASSERT_NE(StateSaverAndLoader::instance, nullptr);
    EXPECT_EQ(StateSaverAndLoader::instance->listProblem(), "");
    EXPECT_FALSE(StateSaverAndLoader::instance->arrayOfObjectStateToSave.empty());
    // The back button and the back key lead to the street, under the screen cover.
    EXPECT_NE(s.find("BuildingLogic/BackButton/Back Button"), nullptr);
    EXPECT_NE(s.find("BuildingLogic/BackButton/Back Key"), nullptr);
    EXPECT_NE(ScreenFader::instance, nullptr);
    ASSERT_NE(CameraController::instance, nullptr);
    EXPECT_GT(CameraController::instance->maximumX(), CameraController::instance->minimumX()) << "it scrolls";

    int things = 0, people = 0, seated = 0;
    for (Interactable* i : carried()) {
        auto* person = dynamic_cast<CharacterManager*>(i);
        if (!person) {
            ++things;
            continue;
        }
        ++people;
        Transform* point = person->transform().parent();
        if (point && point->parent() && point->parent()->gameObject().getComponent<PlacingObjectData>()) {
            ++seated;
            // Seated in front of the seat, not hidden behind it.
            auto* seat = point->parent()->gameObject().getComponent<PlacingObjectData>();
            EXPECT_GT(person->GetLowesetSortingOrder(), seat->getSortingOrderToPlace() - 1)
                << person->gameObject().name;
        }
    }
    EXPECT_GE(things, 8);
    EXPECT_LE(things, 15);
    EXPECT_GE(people, 2);
    EXPECT_GE(seated, 1) << "a visitor sits";
    GameObject& staff = s.get(GetParam().staff);
    EXPECT_NE(staff.getComponent<CharacterManager>(), nullptr);
    EXPECT_EQ(staff.transform().parent(), &at("Room")) << "the staff stands in the room";

    int areas = 0;
    for (PlacingObjectData* a : s.world().findObjectsOfType<PlacingObjectData>())
        if (!a->gameObject().getComponentInParent<CharacterManager>()) ++areas;
    EXPECT_GE(areas, 4) << "shelves, a counter or tables, seats";

    // The top-left corner of the first view is kept for the back button.
    for (Collider2D* c : s.world().findObjectsOfType<Collider2D>()) {
        const Bounds2 b = c->bounds();
        const bool inCorner = b.center.x - b.extents.x < -6.2f && b.center.y + b.extents.y > 2.3f;
        EXPECT_FALSE(inCorner) << pathOf(c->transform()) << " lies where the back button goes";
    }
    // The hospital's doors lead into the dentist (6) and the eye specialist (7).
    int expected = 6;
    for (const char* door : GetParam().doors) {
        SCOPED_TRACE(door);
        auto* script = s.get(door).getComponent<DoorScript>();
        ASSERT_NE(script, nullptr);
        EXPECT_TRUE(script->gotoNextScene);
        EXPECT_EQ(script->SceneNumber, expected++);
    }
}

TEST_P(FirstRoom, EveryCarriedThingLetGoOverAnotherDropAreaLandsThere) {
    int moved = 0;
    for (Interactable* thing : carried()) {
        GameObject& g = thing->gameObject();
        SCOPED_TRACE(g.name);
        ASSERT_TRUE(thing->tappingSound) << "lifted with a sound";
        auto target = somewhereElse(*thing);
        ASSERT_TRUE(target) << "some other area takes it";
        const std::string place = pathOf(*target->place);
        Transform* home = g.transform().parent();
        const Vec3 was = g.transform().position();
        Audio::clearPlayedLog();
        carry(*thing, target->at + Vec3(0.2f, 0.1f, 0));
        EXPECT_GE(heard(thing->tappingSound->name), 1);
        ASSERT_EQ(g.transform().parent(), target->place) << "let go over " << place;
        if (!target->area->arrayOfPoints.empty()) {
            EXPECT_LT(Vec3::distance(g.transform().position(), target->place->position()), 1e-3f);
        }
        // And back where it came from, so that the next thing finds room.
        carry(*thing, was);
        if (home && home->gameObject().getComponent<PlacingObjectData>() == nullptr && home != &at("Room")) {
            EXPECT_EQ(g.transform().parent(), home)
                << "back on " << pathOf(*home) << ", not "
                << (g.transform().parent() ? pathOf(*g.transform().parent()) : "the floor");
        }
        ++moved;
    }
    EXPECT_GE(moved, 10);
    // A thing in the bin comes back where it was.
    if (GameObject* bin = s.find("Room/Bin/Bin Mouth")) {
        Interactable* thing = nullptr;
        for (Interactable* i : carried()) {
            Transform* p = i->transform().parent();
            if (!dynamic_cast<CharacterManager*>(i) && p && p->parent() &&
                p->parent()->gameObject().getComponent<PlacingObjectData>())
                thing = i;
        }
        ASSERT_NE(thing, nullptr) << "a thing on a shelf, a counter or a table";
        Transform* home = thing->transform().parent();
        const Vec3 was = thing->transform().position();
        carry(*thing, bin->transform().position());
        s.run(0.5f);
        EXPECT_TRUE(heard("synth:whoosh"));
        EXPECT_EQ(thing->transform().parent(), home);
        EXPECT_LT(Vec3::distance(thing->transform().position(), was), 1e-3f);
    }
}

TEST_P(FirstRoom, EveryThingThatLooksTouchableAnswersATapWithASoundAndAMotion) {
    int answered = 0;
    for (TapReaction* r : s.world().findObjectsOfType<TapReaction>()) {
        GameObject& g = r->gameObject();
        SCOPED_TRACE(g.name);
        ASSERT_TRUE(r->sound) << "a tap is heard";
        ASSERT_TRUE(r->clip) << "and seen";
        if (g.getComponentInChildren<Interactable>()) continue;  // someone sits there: the press is theirs
        const Bounds2 box = g.getComponent<Collider2D>()->bounds();
        const Vec3 centre(box.center.x, box.center.y, 0);
        lookAt(centre.x);
        ASSERT_TRUE(seen(centre));
        EXPECT_GT(centre.y, -4.5f);
        EXPECT_LT(centre.y, 3.6f);
        Audio::clearPlayedLog();
        const int before = r->reactions();
        s.tap(centre);
        EXPECT_EQ(r->reactions(), before + 1) << "nothing else takes the press";
        EXPECT_EQ(heard(r->sound->name), 1);
        EXPECT_EQ(g.getComponent<Animator>()->currentState(), r->clip->name);
        s.run(1.5f);
        // A tap on an examination wall's opener opens a close-up: shut, the room answers again.
        for (ShowPopUp* exam : s.world().findObjectsOfType<ShowPopUp>())
            if (exam->isPopUpOn()) exam->closePopUp();
        ++answered;
    }
    EXPECT_GE(answered, 3);

    // An emoji picture looks touchable: each one is a thing to carry, or part
    // of one, or of something that answers a tap.
    for (SpriteRenderer* sr : s.world().findObjectsOfType<SpriteRenderer>()) {
        if (!sr->sprite || sr->sprite->name.rfind("emoji:", 0) != 0 || sr->colour.a == 0) continue;
        GameObject& g = sr->gameObject();
        const bool answers = g.getComponentInParent<Interactable>() ||
                             g.getComponentInParent<TapReaction>() || g.getComponentInParent<DoorScript>() ||
                             g.getComponentInChildren<PlacingObjectData>();
        EXPECT_TRUE(answers) << pathOf(g.transform()) << " (" << sr->sprite->name << ") looks touchable";
    }
}

TEST_P(FirstRoom, NothingLiesOutsideTheRoomOrWhereAFingerCannotReachIt) {
    const Bounds2 r = room();
    auto inside = [&](const Bounds2& b) {
        return b.center.x - b.extents.x >= r.center.x - r.extents.x - 0.05f &&
               b.center.x + b.extents.x <= r.center.x + r.extents.x + 0.05f &&
               b.center.y - b.extents.y >= r.center.y - r.extents.y - 0.05f &&
               b.center.y + b.extents.y <= r.center.y + r.extents.y + 0.05f;
    };
    for (SpriteRenderer* sr : s.world().findObjectsOfType<SpriteRenderer>())
        if (sr->sprite && below(sr->transform(), at("Room"))) {
            EXPECT_TRUE(inside(sr->bounds())) << pathOf(sr->transform());
        }
    for (SkinnedSpriteMesh* m : s.world().findObjectsOfType<SkinnedSpriteMesh>())
        EXPECT_TRUE(inside(m->bounds())) << pathOf(m->transform());
    for (Interactable* i : carried()) {
        const Vec3 p = i->transform().position();
        EXPECT_GT(p.y, -4.5f) << i->gameObject().name << ": above the strip where a wrist rests";
        EXPECT_LT(p.y, 3.6f) << i->gameObject().name << ": below the top strip";
    }
    // A thing thrown at the room's far end, high on the wall, comes down on
    // the floor inside the room, in front of what stands there.
    Interactable* thing = carried().front();
    const float farEnd = r.center.x + r.extents.x - 0.3f;
    lookAt(farEnd);
    const Vec3 from = thing->transform().position();
    lookAt((from.x + farEnd) / 2);
    s.drag(from, {std::min(farEnd, Camera::main()->transform().position().x + 8.4f), 3.3f, 0}, 16);
    s.run(1.2f);
    const Vec3 p = thing->transform().position();
    EXPECT_TRUE(inside(Bounds2(Vec3(p.x, p.y, 0), Vec3(0.5f, 0.5f, 0)))) << p.x << ", " << p.y;
    EXPECT_LT(p.y, 3.6f);
    EXPECT_GT(p.y, -4.5f);
}

TEST_P(FirstRoom, TheSaverPutsAMovedThingBackOnTheNextVisit) {
    Interactable* thing = nullptr;
    for (Interactable* i : carried())
        if (!dynamic_cast<CharacterManager*>(i) && i->transform().parent() != &at("Room")) thing = i;
    ASSERT_NE(thing, nullptr) << "a thing on a piece of furniture";
    const std::string name = thing->gameObject().name;
    auto target = somewhereElse(*thing);
    ASSERT_TRUE(target) << pathOf(thing->transform());
    const std::string place = pathOf(*target->place);
    const bool onAPoint = !target->area->arrayOfPoints.empty();
    carry(*thing, target->at);
    ASSERT_NE(s.find(place + "/" + name), nullptr);

    StateSaverAndLoader::instance->SaveTheState();  // leaving the building
    ASSERT_TRUE(s.loadScene(GetParam().scene));
    s.step(2);
    EXPECT_EQ(s.find(place + "/" + name), nullptr) << "the authored room shows for a moment";
    s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
    GameObject* back = s.find(place + "/" + name);
    ASSERT_NE(back, nullptr) << "on " << place << " again";
    if (onAPoint) {
        EXPECT_LT(Vec3::distance(back->transform().position(), at(place).position()), 1e-3f);
    }
    for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

INSTANTIATE_TEST_SUITE_P(Buildings, FirstRoom, ::testing::ValuesIn(kRooms), [](const auto& info) {
    std::string n = info.param.file;
    n = n.substr(0, n.find('.'));
    n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
    return n;
});

}  // namespace
}  // namespace pb::test
