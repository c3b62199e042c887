// The shopping activity as a child plays it: the market basket and the
// pharmacy checkout on their own scene files, and the shopping list's draw on
// a small fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "core/tap_reaction.h"
#include "persistence/state_saver_and_loader.h"
#include "platform/core/time.h"
#include "shopping_kit.h"

namespace pb::test {
namespace {

using namespace shops;

class Shop : public ::testing::Test {
protected:
    // Loads a shop with the random source at `seed`, past the saver's first second.
    void open(const std::string& file, uint64_t seed = 1) {
        s = std::make_unique<Scenario>();
        Random::seed(seed);
        ASSERT_TRUE(s->loadFile("content/scenes/" + file));
        s->run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        Audio::clearPlayedLog();
    }
    ShoppingScript& shop() { return checkout(*s); }
    void lookAt(float x) { s->lookAt(x); }
    // The things of a kind that are not in the basket, nearest the room's left first.
    std::vector<Interactable*> spare(const std::string& name) {
        std::vector<Interactable*> out;
        Transform& basket = shop().table->transform();
        for (Interactable* i : s->world().findObjectsOfType<Interactable>())
            if (i->gameObject().name == name && !i->transform().isChildOf(&basket)) out.push_back(i);
        std::sort(out.begin(), out.end(), [](Interactable* a, Interactable* b) {
            return a->transform().position().x < b->transform().position().x;
        });
        return out;
    }
    // Carries a thing to `to` with the view between the two, and lets it settle.
    void carry(Interactable& thing, Vec3 to) {
        const Vec3 from = thing.transform().position();
        lookAt((from.x + to.x) / 2);
        s->drag(from, to, 14);
        s->run(0.7f);
    }
    Vec3 basketCentre() {
        const Bounds2 b = shop().table->getComponent<Collider2D>()->bounds();
        return {b.center.x, b.center.y, 0};
    }
    // Fills the basket with exactly what the list asks for.
    void fillBasket() {
        for (size_t k = 0; k < shop().itemTagName.size(); ++k)
            for (int n = 0; n < shop().totalCount[k]; ++n) {
                std::vector<Interactable*> left = spare(shop().itemTagName[k]);
                ASSERT_FALSE(left.empty()) << shop().itemTagName[k];
                carry(*left.front(), basketCentre());
            }
    }
    std::unique_ptr<Scenario> s;
};

TEST_F(Shop, TheMarketBasketIsCompletedBrokenByOneTooManyAndCompletedAgain) {
    // A list with a row that asks for fewer than the room has of its product.
    int spareRow = -1;
    for (uint64_t seed = 1; seed < 40 && spareRow < 0; ++seed) {
        open("market.json", seed);
        for (size_t k = 0; k < shop().itemTagName.size(); ++k)
            if (static_cast<int>(spare(shop().itemTagName[k]).size()) > shop().totalCount[k]) spareRow = static_cast<int>(k);
    }
    ASSERT_GE(spareRow, 0);
    ShoppingScript& m = shop();
    // The list: four rows, all shown by now (0.25 s apart), each a picture, a number and its dots.
    ASSERT_EQ(m.itemTagName.size(), 4u);
    for (int k = 1; k <= 4; ++k) {
        const std::string row = "Shop Canvas/List/Row " + std::to_string(k);
        EXPECT_TRUE(s->get(row).activeSelf());
        const int a = m.totalCount[k - 1];
        EXPECT_EQ(uiText(*s, row + "/Count"), std::to_string(a));
        const std::string dots = uiText(*s, row + "/Dots");
        EXPECT_EQ(std::count(dots.begin(), dots.end(), ' '), a - 1);
        // The row's picture object is named after its picture.
        GameObject& picture = *m.itemListImage[static_cast<size_t>(k - 1)];
        EXPECT_EQ(picture.getComponent<UiImage>()->sprite->name, picture.name);
        EXPECT_EQ(picture.transform().parent(), &s->get(row).transform());
    }
    EXPECT_FALSE(s->get("Shop Canvas/Way On").activeSelf());

    fillBasket();
    EXPECT_TRUE(m.basketComplete());
    EXPECT_EQ(heard("synth:shops_basket"), 1);
    s->run(1.1f);
    EXPECT_TRUE(s->get("Shop Canvas/Way On").activeSelf());

    // One more of a listed product: not complete any more.
    Interactable& extra = *spare(m.itemTagName[static_cast<size_t>(spareRow)]).front();
    carry(extra, basketCentre());
    ASSERT_TRUE(extra.transform().isChildOf(&m.table->transform()));
    EXPECT_FALSE(m.basketComplete());
    // Taken off again: complete again, with the effect once more.
    carry(extra, {-1.5f, -3.6f, 0});
    EXPECT_FALSE(extra.transform().isChildOf(&m.table->transform()));
    EXPECT_TRUE(m.basketComplete());
    EXPECT_EQ(heard("synth:shops_basket"), 2);
    // Nothing in the market froze: the basket's things can still be carried.
    for (Transform* holder : m.table->transform().children())
        if (holder->childCount()) {
            EXPECT_TRUE(holder->child(0)->gameObject().getComponent<Interactable>()->isAllowToDrag);
        }
}

TEST_F(Shop, ThePharmacyFromTheGreetingToTheSlip) {
    open("pharmacy.json");
    ShoppingScript& p = shop();
    // The greeting: the shop keeps still for five seconds.
    EXPECT_TRUE(s->get("Shop Canvas/Dialogue").activeSelf());
    EXPECT_FALSE(s->get("Room/Medicine Shelf/Spot 1/Pills").getComponent<Interactable>()->isAllowToDrag);
    EXPECT_FALSE(s->get("Shop Canvas/List/Row 1").activeSelf());
    s->run(4.0f);
    EXPECT_FALSE(s->get("Shop Canvas/Dialogue").activeSelf());
    s->run(0.8f);
    EXPECT_TRUE(s->get("Shop Canvas/List/Row 3").activeSelf());
    EXPECT_EQ(heard("synth:shops_row"), 3);

    // Where each product was set up, to see it back on its shelf at the end.
    std::map<std::string, Transform*> home;
    for (const std::string& name : p.itemTagName) home[name] = spare(name).front()->transform().parent();

    fillBasket();
    ASSERT_TRUE(p.basketFrozen());
    const int items = p.itemsToScan();
    EXPECT_EQ(items, 3);
    int expected = 0;
    for (size_t k = 0; k < p.itemCost.size(); ++k) {
        EXPECT_GE(p.itemCost[k], 2);
        EXPECT_LE(p.itemCost[k], 9);
        expected += p.itemCost[k] * p.totalCount[k];
    }
    // Frozen: a drag of a thing on the tray leaves it there.
    Transform& tray = p.table->transform();
    Transform* first = tray.child(0);
    const Vec3 was = first->position();
    s->drag(was, {was.x - 3, was.y - 2, 0}, 8);
    s->run(0.6f);
    EXPECT_EQ(first->parent(), &tray);

    // The scanner over each tag on the tray.
    lookAt(tray.position().x + 2);
    std::vector<Transform*> bought(tray.children().begin(), tray.children().end());
    for (Transform* thing : bought) {
        scanAt(*s, "Room/Scanner Machine", thing->find("Tag")->position());
        s->run(2.2f);
    }
    EXPECT_EQ(uiText(*s, "Shop Canvas/List/Total/Amount"), std::to_string(expected));
    s->run(2.2f);
    ASSERT_TRUE(s->get(kMachine).activeSelf());
    EXPECT_TRUE(p.inPopUpPhase());
    EXPECT_FALSE(s->get("Room/Pharmacy Counter/Bell").getComponent<Collider2D>()->enabled()) << "the shop is locked";

    cardToSlot(*s);
    s->run(1.6f);
    keys(*s, "1234");
    key(*s, "Ok");
    s->run(2.2f);
    ASSERT_TRUE(p.mayTakeSlip());
    s->tap(where(*s, kMachine + "/Slip"));
    s->run(2.2f);
    EXPECT_FALSE(s->get(kMachine).activeSelf());
    EXPECT_FALSE(s->get("Shop Canvas/List").activeSelf());
    EXPECT_FALSE(s->get("Room/Tray/Table Top").activeSelf());
    EXPECT_EQ(heard("synth:cheer_big"), 1);
    EXPECT_TRUE(CameraController::instance->enabled());
    // The bought things are back on their shelves, to be bought again.
    for (Transform* thing : bought) {
        EXPECT_TRUE(thing->gameObject().activeInHierarchy()) << thing->gameObject().name;
        EXPECT_EQ(thing->parent(), home[thing->gameObject().name]) << thing->gameObject().name;
        EXPECT_TRUE(thing->gameObject().getComponent<Interactable>()->isAllowToDrag);
    }
    // And saved so: the next visit restores them at home.
    StateSaverAndLoader::instance->SaveTheState();
    s->run(0.2f);
    ASSERT_TRUE(s->loadFile("content/scenes/pharmacy.json"));
    s->run(StateSaverAndLoader::kRestoreDelaySeconds + 0.5f);
    EXPECT_TRUE(s->get("Room/Medicine Shelf/Spot 1/Pills").activeInHierarchy());
    EXPECT_TRUE(s->get("Room/Tray/Table Top").activeSelf());
}

// Both shops, once their list shows: every tap-driven thing answers a tap
// with its sound and its motion, every emoji picture belongs to something
// that answers, and there are at least 40 things to touch.
TEST_F(Shop, EveryThingThatLooksTouchableAnswersAndThereIsPlentyToTouch) {
    for (const char* file : {"market.json", "pharmacy.json"}) {
        SCOPED_TRACE(file);
        open(file);
        s->run(ShoppingScript::kDialogueSeconds);
        int things = 0;
        for (TapReaction* r : s->world().findObjectsOfType<TapReaction>()) {
            GameObject& g = r->gameObject();
            SCOPED_TRACE(g.name);
            ++things;
            if (g.getComponentInChildren<Interactable>()) continue;  // someone sits there: the press is theirs
            const Bounds2 box = g.getComponent<Collider2D>()->bounds();
            const Vec3 centre(box.center.x, box.center.y, 0);
            lookAt(centre.x);
            EXPECT_GT(centre.y, -4.5f);
            EXPECT_LT(centre.y, 3.6f);
            Audio::clearPlayedLog();
            const int before = r->reactions();
            s->tap(centre);
            EXPECT_EQ(r->reactions(), before + 1) << "nothing else takes the press";
            EXPECT_EQ(heard(r->sound->name), 1);
            s->run(1.5f);
        }
        for (Interactable* i : s->world().findObjectsOfType<Interactable>()) things += i->isAllowToDrag ? 1 : 0;
        for (UiButton* b : s->world().findObjectsOfType<UiButton>(true)) things += b->gameObject().name != "Back Button";
        if (s->find("Room/Scanner Machine")) things += 3;  // the scanner, the card and the slip
        EXPECT_GE(things, 40);
        for (SpriteRenderer* sr : s->world().findObjectsOfType<SpriteRenderer>()) {
            if (!sr->sprite || sr->sprite->name.rfind("emoji:", 0) != 0 || sr->colour.a == 0) continue;
            GameObject& g = sr->gameObject();
            EXPECT_TRUE(g.getComponentInParent<Interactable>() || g.getComponentInParent<TapReaction>() ||
                        g.getComponentInChildren<PlacingObjectData>())
                << g.name << " (" << sr->sprite->name << ") looks touchable";
        }
    }
}

// The list's draw on a small fixture: a catalogue of `n` products, all with
// stock bound `bound`, and three rows.
std::string listFixture(int n, int bound) {
    std::string images, stock, names, costs;
    for (int i = 0; i < n; ++i) {
        const std::string sep = i ? ", " : "";
        images += sep + "\"emoji:🍎\"";
        stock += sep + std::to_string(bound);
        names += sep + "\"P" + std::to_string(i) + "\"";
        costs += sep + "0";
    }
    std::string rows;
    for (int k = 1; k <= 3; ++k)
        rows += std::string(k > 1 ? ", " : "") + "{\"name\": \"Row " + std::to_string(k) +
                "\", \"components\": [{\"type\": \"RectTransform\"}, {\"type\": \"UiImage\"}, {\"type\": \"UiText\"}]}";
    return R"({"scene": "Some Other Shop", "objects": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
      {"name": "List", "components": [{"type": "Canvas"}], "children": [)" +
           rows + R"(]},
      {"name": "Checkout", "components": [{"type": "ShoppingScript", "itemImages": [)" + images +
           "], \"numberOfItemsInStock\": [" + stock + "], \"itemName\": [" + names + "], \"cost\": [" + costs +
           R"(], "itemListImage": ["List/Row 1", "List/Row 2", "List/Row 3"],
         "numText": [{"path": "List/Row 1"}, {"path": "List/Row 2"}, {"path": "List/Row 3"}]}]}]})";
}

TEST(ShoppingList, PricesAmountsAndNoProductTwice) {
    struct Case {
        int products, bound, minAmount, maxAmount;
    };
    const Case cases[] = {{3, 2, 1, 1}, {5, 5, 1, 4}, {8, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.products) + " products, bound " + std::to_string(c.bound));
        std::set<int> amounts;
        Scenario s;
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            Random::seed(seed);
            ASSERT_TRUE(s.loadText(listFixture(c.products, c.bound)));
            s.step();
            ShoppingScript& l = checkout(s);
            ASSERT_EQ(l.itemTagName.size(), 3u);
            EXPECT_EQ(std::set<std::string>(l.itemTagName.begin(), l.itemTagName.end()).size(), 3u);
            EXPECT_EQ(l.itemImages.size(), static_cast<size_t>(c.products - 3)) << "drawn products leave the catalogue";
            EXPECT_EQ(ShoppingScript::amount, l.totalCount) << "this visit's draw only";
            ASSERT_EQ(ShoppingScript::index.size(), 3u);
            for (size_t k = 0; k < 3; ++k) {
                EXPECT_GE(l.itemCost[k], 2);
                EXPECT_LE(l.itemCost[k], 9);
                EXPECT_GE(l.totalCount[k], c.minAmount);
                EXPECT_LE(l.totalCount[k], c.maxAmount);
                EXPECT_EQ(l.numText[k]->text, std::to_string(l.totalCount[k]));
                amounts.insert(l.totalCount[k]);
            }
        }
        EXPECT_EQ(static_cast<int>(amounts.size()), c.maxAmount - c.minAmount + 1) << "every amount comes up";
    }
}

}  // namespace
}  // namespace pb::test
