// Clothes: a dress or trousers piece swapped with the person it is dropped on,
// hung on rack spots, let fall to the floor, swallowed by a bin, and shown
// folded or unfolded with its collider fitted to the picture. Each case is a
// small scene written as scene-file text and played with a finger.
#include <gtest/gtest.h>

#include <string>

#include "core/depth_rule.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "interactables/cloth_attacher_objects.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// Garment n is the same emoji in every list: small when folded, full size unfolded.
const char* const kDresses[] = {"👗", "👘", "🥻", "👚"};
// Two entries against four dresses, so a piece tagged "pant" must have number 0 or 1; the lists
// and the shown picture are indexed with it directly.
const char* const kPants[] = {"👖", "🩳"};

// The text serves twice: as the sprite entry in the scene file and as the name that shown() is
// compared with. Both uses must go through this function and unfolded(), or the comparisons stop
// matching.
std::string folded(const char* glyph) { return std::string("emoji:") + glyph + "@0.5"; }
std::string unfolded(const char* glyph) { return std::string("emoji:") + glyph; }

// Takes the array by reference so that N is deduced: the list gets one entry per garment and its
// positions stay equal to the garment numbers. For kPants unfolded the result is ["emoji:👖",
// "emoji:🩳"].
template <size_t N>
std::string pictureList(const char* const (&glyphs)[N], bool isFolded) {
    std::string out;
    for (size_t i = 0; i < N; ++i)
        out +=
            std::string(i ? ", " : "") + "\"" + (isFolded ? folded(glyphs[i]) : unfolded(glyphs[i])) + "\"";
    return "[" + out + "]";
}

// Camera, dispatcher, item mover, sound manager and, unless left out, a floor
// (tagged "Ground") under the lower half, with `objects` added.
std::string sceneText(const std::string& objects, bool withFloor = true) {
    // Centred on y -3 and 4 high, the box reaches from -5 to -1, so drops at y -2 or -3 are
    // already inside it. The fragment ends in a comma, as must every text passed in as `objects`.
    const std::string floor = R"({"name": "Floor", "tag": "Ground", "position": [0, -3], "components": [
      {"type": "BoxCollider2D", "size": [20, 4]}]},)";
    // The bare "End" object closes the list, so the fragments before it can each end with a comma
    // whether or not the floor or any other object is present.
    return R"({"scene": "Clothes Room", "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Logic", "components": [
      {"type": "MainScript", "bgTransform": "Background"},
      {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "TopYLimit": 4, "BottomYLimit": -4},
      {"type": "AudioSource"},
      {"type": "AudioSource", "loop": true},
      {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}
    ]},
    {"name": "Background", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🟪", "drawMode": "Sliced", "size": [20, 10], "sortingOrder": -1000}
    ]},
    )" + (withFloor ? floor : "") +
           objects + R"(
    {"name": "End"}
  ]})";
}

// A person at (-3, -2) tagged "Character" with `count` dresses, wearing dress
// `dress` and trousers 0.
std::string person(int dress = 0, int count = 4) {
    // Two texts grow side by side: dressList holds the paths the CharacterManager refers to,
    // dresses the child objects themselves. The names in both must agree, or the references point
    // at nothing.
    std::string dresses, dressList, pants;
    // Just the child numbered `dress` starts active. `count` can be at most 4, the length of
    // kDresses; with 3 she has dresses 0 to 2 and nothing to wear for a piece numbered 3.
    for (int i = 0; i < count; ++i) {
        dressList += std::string(i ? ", " : "") + "\"Ann/Dress " + std::to_string(i) + "\"";
        dresses += std::string(i ? "," : "") + R"({"name": "Dress )" + std::to_string(i) +
                   R"(", "active": )" + (i == dress ? "true" : "false") + R"(, "components": [
          {"type": "SpriteRenderer", "sprite": ")" +
                   unfolded(kDresses[i]) + R"(", "sortingOrder": "depth+2"}]})";
    }
    for (int i = 0; i < 2; ++i)
        pants += std::string(i ? "," : "") + R"({"name": "Pants )" + std::to_string(i) + R"(", "active": )" +
                 (i == 0 ? "true" : "false") + R"(, "position": [0, -1], "components": [
          {"type": "SpriteRenderer", "sprite": ")" +
                 unfolded(kPants[i]) + R"(", "sortingOrder": "depth+1"}]})";
    // The collider, 1.4 by 3 around (-3, -2), covers x -3.7 to -2.3 and y -3.5 to -0.5. Drops
    // meant for her must land in that range, and drops meant to miss her must stay out of it.
    return R"({"name": "Ann", "tag": "Character", "layer": "InteractableObject", "position": [-3, -2],
     "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🙂@2", "sortingOrder": "depth"},
      {"type": "BoxCollider2D", "size": [1.4, 3]},
      {"type": "CharacterManager",
       "arrayOfDress": [)" +
           dressList + R"(],
       "arrayOfPants": ["Ann/Pants 0", "Ann/Pants 1"]}
     ], "children": [)" +
           dresses + "," + pants + "]},";
}

// Settings for piece(), with defaults that make a dress Ann can wear. Tests override single fields
// by name, which has to follow the order of declaration here.
struct Piece {
    std::string name = "Frock";
    std::string tag = "dress";
    int number = 2;
    // The tests that use the default start their drags from a literal {3, -3}, so a change here
    // has to be made there too.
    Vec3 at{3, -3, 0};
    // Names keep their quotes, as in "Rack", "Shelf"; left empty, the piece gets an empty list.
    std::string areas;  // the scene-file list of accepted areas, without brackets
    std::string target = "Character";
    // A whole component, spliced in as text. The default gives no size; the collider test passes
    // one that fits neither picture.
    std::string collider = R"({"type": "BoxCollider2D"})";
};

// A clothing piece lying folded; trousers when tagged "pant".
std::string piece(const Piece& p) {
    // Any other tag takes the dress pictures, so the "hat" case still has something to draw and
    // differs from a dress in its tag alone.
    const bool pant = p.tag == "pant";
    const std::string foldedList = pant ? pictureList(kPants, true) : pictureList(kDresses, true);
    const std::string unfoldedList = pant ? pictureList(kPants, false) : pictureList(kDresses, false);
    // The starting picture agrees with currentIndexHolding, so a later change of picture can be
    // put down to the component.
    const std::string shown = folded(pant ? kPants[p.number] : kDresses[p.number]);
    return R"({"name": ")" + p.name + R"(", "tag": ")" + p.tag +
           R"(", "layer": "InteractableObject", "position": [)" + std::to_string(p.at.x) + ", " +
           std::to_string(p.at.y) + R"(], "components": [
      {"type": "SpriteRenderer", "sprite": ")" +
           shown + R"(", "sortingOrder": 3},
      )" + p.collider +
           R"(,
      {"type": "ClothAttacherObjects", "currentIndexHolding": )" +
           std::to_string(p.number) + R"(, "targetObjectTag": ")" + p.target +
           R"(", "arrayOfFoldedTextures": )" + foldedList + R"(, "arrayOfUnfoldedTextures": )" +
           unfoldedList + R"(, "arrayOfAreasToCollideWith": [)" + p.areas + R"(]}
    ]},)";
}

// A drop area at `at`, 1.6 x 1, with `spots` spots along it (none: an area
// without spots); `extra` adds fields or components after its PlacingObjectData.
std::string area(const std::string& name, Vec3 at, int spots, const std::string& extra = "") {
    // Spots start at the middle of the area and go right in steps of 0.6. Its half width is 0.8,
    // so spots 0 and 1 lie inside the box, while a third, at 1.2, would lie outside.
    std::string children;
    for (int i = 0; i < spots; ++i)
        children += std::string(i ? "," : "") + R"({"name": "Spot )" + std::to_string(i) +
                    R"(", "position": [)" + std::to_string(0.6f * i) + ", 0]}";
    // `extra` lands just before the brace that closes PlacingObjectData. Text starting with a
    // comma adds a field; text starting with "}, {" ends that component and opens another, whose
    // closing brace is then the one written here.
    return R"({"name": ")" + name + R"(", "position": [)" + std::to_string(at.x) + ", " +
           std::to_string(at.y) +
           R"(], "components": [
      {"type": "BoxCollider2D", "size": [1.6, 1]},
      {"type": "PlacingObjectData", "isAutoGet": true, "isManualMode": true, "sortingOrderOfPlacingObject": 5)" +
           extra + R"(}
    ], "children": [)" +
           children + "]},";
}

// One scene with shortcuts for reading it. Each test, and each case in a loop, makes its own, so a
// swap in one cannot alter what the next starts with. load() has to come before the other calls.
struct Shop {
    // A failed ASSERT leaves this function, not the test that called it, so the failure is
    // recorded but the test body goes on.
    void load(const std::string& objects, bool withFloor = true) {
        ASSERT_TRUE(s.loadText(sceneText(objects, withFloor)));
        s.step();
    }
    // Carries the thing lying at `from` to `to`, lets go and waits `settle` seconds.
    void carry(Vec3 from, Vec3 to, float settle = 0.6f) {
        // The finger is already up when this returns, so `settle` counts from the release. A short
        // value such as 0.25 catches a piece in mid-fall, while 0.6 lets it come to rest.
        s.drag(from, to, 8);
        s.run(settle);
    }
    // The object must exist and carry the component: the pointer is dereferenced unchecked.
    ClothAttacherObjects& cloth(const std::string& path = "Frock") {
        return *s.get(path).getComponent<ClothAttacherObjects>();
    }
    CharacterManager& ann() { return *s.get("Ann").getComponent<CharacterManager>(); }
    // Gives the name of the current picture, or an empty string when there is none, so a missing
    // picture fails the comparison instead of crashing the test.
    std::string shown(const std::string& path = "Frock") {
        const Sprite* p = cloth(path).shownPicture();
        return p ? p->name : "";
    }
    // Collects every active index rather than the first, so comparing with {2} proves both that
    // dress 2 is on and that the others are off.
    std::vector<int> worn(const std::vector<Ref<GameObject>>& variants) {
        std::vector<int> on;
        for (size_t i = 0; i < variants.size(); ++i)
            if (variants[i]->activeSelf()) on.push_back(static_cast<int>(i));
        return on;
    }
    // Returned by value, so a position saved before a drag keeps its old numbers while the piece
    // moves.
    Vec3 at(const std::string& path = "Frock") { return s.get(path).transform().position(); }

    Scenario s;
};

TEST(Clothes, DressTwoOnAPersonInDressZeroSwapsBothFallsFoldedAndSwapsBackOnTheNextDrop) {
    Shop shop;
    shop.load(person(0) + piece({}));
    // Let go at y -2, the piece comes to rest at -3. After 0.25 seconds the swap must already be
    // done while the fall is not, which shows that the swap doesn't wait for the landing.
    shop.carry({3, -3}, {-3, -2}, 0.25f);
    EXPECT_EQ(shop.ann().currentDressNumber, 2);
    EXPECT_EQ(shop.worn(shop.ann().arrayOfDress), std::vector<int>{2});
    EXPECT_EQ(shop.worn(shop.ann().arrayOfPants), std::vector<int>{0}) << "the trousers stay";
    EXPECT_EQ(shop.cloth().currentIndexHolding, 0);
    EXPECT_EQ(shop.shown(), folded(kDresses[0])) << "what she took off, folded";
    EXPECT_GT(shop.at().y, -2.9f) << "still falling";
    shop.s.run(0.35f);
    EXPECT_NEAR(shop.at().y, -3, 1e-3f) << "on the floor";
    EXPECT_NEAR(shop.at().x, -3, 1e-3f);
    EXPECT_EQ(shop.s.get("Frock").transform().parent(), nullptr);
    // The piece was set up with order 3; after landing, its order has to come from its height,
    // here -3, as for anything else standing at that depth.
    const int order = shop.s.get("Frock").getComponent<SpriteRenderer>()->sortingOrder;
    EXPECT_EQ(order, DepthRule::sortingOrderAt(-3, MainScript::maxHeightFromCenter));

    // Picked up again it shows the dress it now is, unfolded.
    shop.s.fingerDown(shop.at());
    // A step must pass between touching and checking, so that the touch is handled. The drag is
    // spelled out here because carry() gives no chance to look while the finger is down.
    shop.s.step();
    EXPECT_EQ(shop.shown(), unfolded(kDresses[0]));
    shop.s.fingerMove({-3, -2});
    shop.s.step();
    shop.s.fingerUp();
    shop.s.run(0.6f);
    EXPECT_EQ(shop.ann().currentDressNumber, 0);
    EXPECT_EQ(shop.worn(shop.ann().arrayOfDress), std::vector<int>{0});
    // Two swaps bring both sides back: the piece goes from 2 to 0 to 2, and Ann from 0 to 2 to 0.
    EXPECT_EQ(shop.cloth().currentIndexHolding, 2);
    EXPECT_EQ(shop.shown(), folded(kDresses[2]));
}

// Ann wears dress 3 and trousers 0, and the piece is trousers 1. With a dress number unlike either
// trousers number, a mix-up of the two counters would show.
TEST(Clothes, TrousersChangeOnlyTheTrousersAndShowUnfoldedWhenCarriedOnlyAfterASwap) {
    Shop shop;
    shop.load(person(3) + piece({.name = "Jeans", .tag = "pant", .number = 1}));
    shop.s.fingerDown({3, -3});
    shop.s.step();
    EXPECT_EQ(shop.shown("Jeans"), folded(kPants[1])) << "never swapped: the picture stays";
    shop.s.fingerMove({-3, -2});
    shop.s.step();
    shop.s.fingerUp();
    shop.s.run(0.7f);
    EXPECT_EQ(shop.ann().currentPantNumber, 1);
    EXPECT_EQ(shop.worn(shop.ann().arrayOfPants), std::vector<int>{1});
    EXPECT_EQ(shop.ann().currentDressNumber, 3);
    EXPECT_EQ(shop.worn(shop.ann().arrayOfDress), std::vector<int>{3});
    EXPECT_EQ(shop.cloth("Jeans").currentIndexHolding, 0);
    EXPECT_EQ(shop.shown("Jeans"), folded(kPants[0]));

    shop.s.fingerDown(shop.at("Jeans"));
    shop.s.step();
    EXPECT_EQ(shop.shown("Jeans"), unfolded(kPants[0]));
    // Well to the right of Ann's collider, which ends at x -2.3, so this release causes no second
    // swap and trousers 0 stay in the piece.
    shop.s.fingerMove({4, -3.5f});
    shop.s.step();
    shop.s.fingerUp();
    shop.s.run(0.6f);
    EXPECT_EQ(shop.shown("Jeans"), unfolded(kPants[0])) << "trousers keep their picture when let go";
}

TEST(Clothes, APieceThePersonCannotWearIsNotTakenAndLiesOnTheFloor) {
    struct Case {
        const char* what;
        Piece piece;
        int dresses;
    };
    // Each case breaks one condition and leaves the others met: the tag, the wearer's tag, or the
    // number, where 3 is one past the last of her three dresses.
    const Case cases[] = {
        {"a hat among the clothes", {.tag = "hat"}, 4},
        {"for another kind of wearer", {.target = "Shopkeeper"}, 4},
        {"a number she has no dress for", {.number = 3}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shop shop;
        shop.load(person(0, c.dresses) + piece(c.piece));
        shop.carry({3, -3}, {-3, -2}, 0.6f);
        EXPECT_EQ(shop.ann().currentDressNumber, 0);
        EXPECT_EQ(shop.worn(shop.ann().arrayOfDress), std::vector<int>{0});
        // An unchanged number on the piece, together with Ann's unchanged dress, rules out a swap
        // done on one side only.
        EXPECT_EQ(shop.cloth().currentIndexHolding, c.piece.number);
        EXPECT_EQ(shop.s.get("Frock").transform().parent(), nullptr);
        // The release was at y -2, so both outcomes pass: staying at that height or dropping to
        // the floor at -3. Moving upwards fails.
        EXPECT_LE(shop.at().y, -2) << "on the floor where it was let go, or in front of her";
    }
}

TEST(Clothes, AFullRackIsPassedOverForWhatLiesBelowIt) {
    struct Case {
        const char* below;
        std::string objects;
        std::string areas;
        const char* parent;  // none: the floor
        float y;
    };
    // The rack covers y 1.5 to 2.5 and the shelf -0.5 to 0.5, so the areas do not overlap and the
    // piece has to drop to reach the lower one. A bench without spots becomes the parent itself.
    const Case cases[] = {
        {"a shelf with a free spot", area("Shelf", {0, 0}, 1), R"("Rack", "Shelf")", "Shelf/Spot 0", 0},
        {"a bench without spots", area("Bench", {0, -0.5f}, 0), R"("Rack", "Bench")", "Bench", -0.5f},
        {"only the floor", "", R"("Rack")", nullptr, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        Shop shop;
        shop.load(
            area("Rack", {0, 2}, 1) + c.objects +
            R"({"name": "Hanger", "position": [-4, 3], "components": [{"type": "SpriteRenderer", "sprite": "emoji:🧥@0.5"}]},)" +
            piece({.areas = c.areas}));
        // Any child makes a spot taken, even one that is no clothing. With the rack's single spot
        // filled this way, the rack has no room for the frock.
        shop.s.get("Hanger").transform().setParent(&shop.s.get("Rack/Spot 0").transform(), false);
        shop.carry({3, -3}, {0, 2}, 0.7f);
        Transform* parent = shop.s.get("Frock").transform().parent();
        if (c.parent)
            EXPECT_EQ(parent, &shop.s.get(c.parent).transform());
        else
            EXPECT_EQ(parent, nullptr);
        // The resting height tells the cases apart: 0 at the shelf's spot, -0.5 at the bench, -3
        // on the floor.
        EXPECT_NEAR(shop.at().y, c.y, 1e-3f);
        // Still one child, the hanger: the frock was neither added beside it nor put in its place.
        EXPECT_EQ(shop.s.get("Rack/Spot 0").transform().childCount(), 1u);
    }
}

TEST(Clothes, ARackWithAClothesHandlerShowsTheHangingPieceUnfoldedASecondAfterItArrives) {
    Shop shop;
    shop.load(area("Rack", {0, 2}, 2, R"(}, {"type": "clothesHandler")") + piece({.areas = R"("Rack")"}));
    shop.carry({3, -3}, {0, 2}, 0.3f);
    ASSERT_EQ(shop.s.get("Frock").transform().parent(), &shop.s.get("Rack/Spot 0").transform());
    EXPECT_EQ(shop.shown(), folded(kDresses[2])) << "let go folded";
    // Now 1.2 seconds after the release and still folded, so the second runs from the arrival on
    // the spot, not from letting go. The next check, at 1.35, must find it unfolded.
    shop.s.run(0.9f);
    EXPECT_EQ(shop.shown(), folded(kDresses[2]));
    shop.s.run(0.15f);
    EXPECT_EQ(shop.shown(), unfolded(kDresses[2]));
    // Unfolding on the rack has to refit the collider too, or the piece could be grabbed only by
    // the area of its folded picture.
    const Bounds2 picture = shop.s.get("Frock").getComponent<SpriteRenderer>()->bounds();
    const Bounds2 box = shop.s.get("Frock").getComponent<BoxCollider2D>()->bounds();
    EXPECT_NEAR(box.size().x, picture.size().x, 1e-4f);
    EXPECT_NEAR(box.size().y, picture.size().y, 1e-4f);

    // Taken off the rack within the second, it is not unfolded on the floor.
    shop.carry(shop.at(), {0.6f, 2}, 0.3f);  // onto the other spot
    ASSERT_EQ(shop.s.get("Frock").transform().parent(), &shop.s.get("Rack/Spot 1").transform());
    // The move to Spot 1 began a new wait, and the piece leaves about 0.3 seconds into it. Waiting
    // 1.2 more goes past the moment the unfolding was due, so one left pending would show up here.
    shop.carry(shop.at(), {4, -3}, 1.2f);
    EXPECT_EQ(shop.s.get("Frock").transform().parent(), nullptr);
    EXPECT_EQ(shop.shown(), folded(kDresses[2]));
}

TEST(Clothes, ABinSwallowsThePieceWhichComesBackAtItsStart) {
    Shop shop;
    shop.load(area("Bin", {0, 2}, 1, R"(, "isTouchedObjectReset": true)") + piece({.areas = R"("Bin")"}));
    // Position and scale are copied before the drag, because carrying the piece changes both.
    const Vec3 start = shop.at();
    const Vec3 size = shop.s.get("Frock").transform().localScale();
    shop.carry(start, {0, 2}, 0.12f);
    // Scale also depends on height, so the shrinking is measured against the scale for y 2.
    // Falling below 90 percent of that cannot come from the height alone.
    const float carried = ItemMover::instance->scaleForHeight(2);
    const float now = shop.s.get("Frock").transform().localScale().x;
    EXPECT_LT(now, 0.9f * carried) << "shrinking on its way in";
    EXPECT_GT(now, 0.f);
    shop.s.run(0.2f);
    EXPECT_EQ(shop.s.get("Frock").transform().parent(), nullptr);
    // Compared exactly, without a tolerance: the piece must get its starting values back, not end
    // up close to them.
    EXPECT_EQ(shop.at(), start);
    EXPECT_EQ(shop.s.get("Frock").transform().localScale(), size);
    EXPECT_EQ(shop.s.get("Bin/Spot 0").transform().childCount(), 0u);
}

TEST(Clothes, WithNoFloorInTheSceneASwappedPieceStaysWhereItWasLetGoDrawnByItsHeight) {
    Shop shop;
    shop.load(person(0) + piece({}), false);
    // Height -3.3 is still inside Ann's collider, which ends at -3.5, but differs from the -3
    // where pieces rest on the floor, so a piece that moved there would be noticed.
    shop.carry({3, -3}, {-3, -3.3f}, 0.6f);
    ASSERT_EQ(shop.ann().currentDressNumber, 2);
    EXPECT_NEAR(shop.at().x, -3, 1e-3f);
    EXPECT_NEAR(shop.at().y, -3.3f, 1e-3f);
    auto& frock = shop.s.get("Frock");
    EXPECT_EQ(frock.getComponent<SpriteRenderer>()->sortingLayerName, "Default");
    EXPECT_EQ(frock.getComponent<SpriteRenderer>()->sortingOrder,
              DepthRule::sortingOrderAt(shop.at().y, MainScript::maxHeightFromCenter));
    // Order and scale must both follow from the height where the piece stays, even though no
    // landing takes place to set them.
    EXPECT_NEAR(frock.transform().localScale().x, ItemMover::instance->scaleForHeight(-3.3f), 1e-4f);
}

TEST(Clothes, TheColliderFitsEachNewPicture) {
    Shop shop;
    // Set up with a box that fits neither picture.
    shop.load(piece({.collider = R"({"type": "BoxCollider2D", "size": [0.2, 0.2]})"}));
    auto& frock = shop.s.get("Frock");
    // Checks the centre as well as the size, since a box of the right size could still sit beside
    // the picture. Both bounds are read anew at each call, so it can be used after every change of
    // picture.
    auto fits = [&] {
        const Bounds2 picture = frock.getComponent<SpriteRenderer>()->bounds();
        const Bounds2 box = frock.getComponent<BoxCollider2D>()->bounds();
        return std::abs(box.size().x - picture.size().x) < 1e-4f &&
               std::abs(box.size().y - picture.size().y) < 1e-4f &&
               (box.center - picture.center).length() < 1e-4f;
    };
    // The finger goes down and up without moving, so the change of picture is what the collider
    // has to follow.
    shop.s.fingerDown({3, -3});
    shop.s.step();
    ASSERT_EQ(shop.shown(), unfolded(kDresses[2]));
    EXPECT_TRUE(fits()) << "carried, unfolded";
    // Measured while the dress is still unfolded. The point taken from it, 0.05 inside the right
    // edge, is on the dress now but must be off it once the dress is folded to half size.
    const Bounds2 big = frock.getComponent<BoxCollider2D>()->bounds();
    const Vec2 edge(big.max().x - 0.05f, big.center.y);
    shop.s.fingerUp();
    shop.s.run(0.6f);
    ASSERT_EQ(shop.shown(), folded(kDresses[2]));
    EXPECT_TRUE(fits()) << "let go, folded";
    // A second box left over from the larger picture would still catch touches out at the old
    // edge, even if the first one fitted.
    EXPECT_EQ(frock.getComponents<BoxCollider2D>().size(), 1u);
    // The edge of the unfolded dress is no longer the dress.
    for (Collider2D* c : Physics2D::overlapPointAll(edge)) EXPECT_NE(&c->gameObject(), &frock);
}

}  // namespace
}  // namespace pb::test
