// A person waiting in the character bar wears clothes that are things of
// their own, in a layer of their own; saving the shop must record the
// person in the bar's layer all the same, or the restored person is drawn
// under the bar's picture (found by the monkey in the clothes shop).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "camera/character_bar_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "harness/scenario.h"
#include "persistence/save_file_store.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// The layer of each bar person's first own picture that shows with it (not
// those of what it wears).
std::map<std::string, std::string> barPeopleLayers() {
    std::map<std::string, std::string> out;
    CharacterBarController* bar = CharacterBarController::instance.get();
    if (!bar) return out;
    for (const Ref<Transform>& point : bar->arrayOfStandingPoints) {
        if (!point || point->childCount() == 0) continue;
        GameObject& person = point->child(0)->gameObject();
        // (The bar may be closed, its people hidden with it.)
        for (Renderer* mesh : person.getComponentsInChildren<Renderer>(true)) {
            const Transform* owner = &mesh->transform();
            bool shown = mesh->enabled();
            for (; owner && !owner->gameObject().getComponent<Interactable>(); owner = owner->parent())
                shown = shown && owner->gameObject().activeSelf();
            if (owner == &person.transform() && shown) {
                out[person.name] = mesh->sortingLayerName;
                break;
            }
        }
    }
    return out;
}

TEST(SavedLayers, BarPeopleWearingClothesComeBackInTheBarsLayer) {
    Scenario s;
    ASSERT_TRUE(s.loadScene("4. ClothesShop Scene"));
    s.step(60);
    const auto before = barPeopleLayers();
    ASSERT_FALSE(before.empty()) << "the shop's bar has people";
    for (const auto& [name, layer] : before) EXPECT_EQ(layer, "Character_Layer") << name;
    ASSERT_TRUE(StateSaverAndLoader::instance);
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(SaveFileStore::flush());
    // Each of them is recorded in the bar's layer.
    auto saved = SaveFileStore::read(SaveFileStore::pathFor("4. ClothesShop Scene"));
    ASSERT_TRUE(saved.data);
    size_t inBarLayer = 0;
    for (const auto& layer : saved.data->arrayOfSortingLayerName) inBarLayer += layer == "Character_Layer";
    EXPECT_EQ(inBarLayer, before.size());

    ASSERT_TRUE(s.loadScene("4. ClothesShop Scene"));
    s.step(60);
    EXPECT_EQ(barPeopleLayers(), before);
}

// The shop's top hat let go where it does not stay: a few frames later,
// while it is still on its way, the child leaves. On the next visit it is
// where it was going, drawn in the room and not in the air, and the child
// can take it again (found by the monkey: the hat came back on the drag
// layer, over everything, for good).
struct LeftOnTheWay {
    const char* what;
    Vec3 letGoAt;
    bool home;  // a refused drop glides home; else it falls to the floor
};

class ThingLeftOnItsWay : public ::testing::TestWithParam<LeftOnTheWay> {};

TEST_P(ThingLeftOnItsWay, ComesBackWhereItWasGoingAndCanBeTakenAgain) {
    const LeftOnTheWay c = GetParam();
    Scenario s;
    ASSERT_TRUE(s.loadScene("4. ClothesShop Scene"));
    s.step(60);
    const std::string shelf = "Room/Hat Shelf/Spot 1";
    auto& hat = *s.get(shelf + "/Top Hat").getComponent<Interactable>();
    const Vec3 home = hat.transform().position();
    const int homeOrder = hat.GetLowesetSortingOrder();
    s.drag(home, c.letGoAt);
    s.step(6);  // let go, settled, and on its way
    ASSERT_TRUE(hat.isGlidingHome() == c.home) << c.what;
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(SaveFileStore::flush());

    ASSERT_TRUE(s.loadScene("4. ClothesShop Scene"));
    s.step(90);  // the restore's wait
    auto& back = *s.get(c.home ? shelf + "/Top Hat" : "Top Hat").getComponent<Interactable>();
    for (Renderer* r : back.gameObject().getComponentsInChildren<Renderer>(true))
        EXPECT_EQ(r->sortingLayerName, "Default") << r->gameObject().name;
    if (c.home) {
        EXPECT_EQ(back.transform().position(), home);
        EXPECT_EQ(back.GetLowesetSortingOrder(), homeOrder) << "its shelf's order";
    } else {
        EXPECT_LT(back.transform().position().y, c.letGoAt.y - 1) << "on the floor, not up where it was let go";
        EXPECT_EQ(back.GetLowesetSortingOrder(), back.floorOrderAt(back.transform().position()) + 1);
    }
    const Vec3 at = back.transform().position();
    s.fingerDown(at);
    s.step(2);
    EXPECT_EQ(ItemMover::selectedItem.get(), &back.gameObject());
    s.fingerUp();
    s.step(30);
}

INSTANTIATE_TEST_SUITE_P(SavedLayers, ThingLeftOnItsWay,
                         ::testing::Values(LeftOnTheWay{"falling to the floor", {3, 4.9f, 0}, false},
                                           LeftOnTheWay{"gliding home", {3, -4.5f, 0}, true}),
                         [](const auto& info) { return info.param.home ? "GlidingHome" : "FallingToTheFloor"; });

// Sam is in a finger when the child leaves the dentist, and his seat has
// been taken meanwhile: he is saved where a refused drop would put him, not
// on Nia's lap (found by the monkey: two on one chair after a visit).
TEST(SavedPlaces, AThingInAFingerWhoseSeatWasTakenIsNotSavedOntoTheOtherThing) {
    Scenario s;
    ASSERT_TRUE(s.loadScene("6. DentalOffice Scene"));
    s.run(1.f);
    const std::string seat = "Room/Chair B/Seat/Seat Point";
    GameObject& sam = s.get(seat + "/Sam");
    s.lookAt(3.f);
    s.fingerDown(sam.transform().position() + Vec3(0, 0.8f, 0));
    s.step(2);
    s.fingerMove(Vec3(0, 0, 0));
    s.step(2);
    ASSERT_EQ(ItemMover::selectedItem.get(), &sam) << "Sam is in the finger";
    // Nia moves over from the other chair meanwhile.
    s.get("Room/Chair A/Seat/Seat Point/Nia").transform().setParent(&s.get(seat).transform(), false);
    StateSaverAndLoader::instance->SaveTheState();
    ASSERT_TRUE(SaveFileStore::flush());
    s.fingerUp();

    ASSERT_TRUE(s.loadScene("6. DentalOffice Scene"));
    s.run(1.5f);
    EXPECT_EQ(s.get(seat).transform().childCount(), 1u) << "one on the seat";
    GameObject* back = s.find("Sam");
    if (!back) back = s.find("Room/Sam");
    for (Transform* t = back ? &back->transform() : nullptr; t; t = t->parent())
        EXPECT_NE(t, &s.get(seat).transform()) << "Sam came back on Nia's seat";
}

}  // namespace
}  // namespace pb::test
