// A person waiting in the character bar wears clothes that are things of
// their own, in a layer of their own; saving the shop must record the
// person in the bar's layer all the same, or the restored person is drawn
// under the bar's picture (found by the monkey in the clothes shop).
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "camera/character_bar_controller.h"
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

}  // namespace
}  // namespace pb::test
