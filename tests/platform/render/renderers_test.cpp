// Renderer bounds and corners (what hit tests, culling and the depth rule
// read), sorting layers, draw serials and the renderers' scene-file fields.
#include "platform/render/renderers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "harness/scenario.h"

using namespace pb;

namespace {

// Makes a sprite that has only a size and a pivot, with no picture behind it, which is all that
// bounds and corners read. The pixels per unit are left at the sprite's default, and the tests
// count on that being 100: a 200 by 100 sprite is 2 by 1 units.
SpritePtr spriteOf(float w, float h, Vec2 pivot = {0.5f, 0.5f}) {
    auto s = std::make_shared<Sprite>();
    s->widthPx = w, s->heightPx = h, s->pivot = pivot;
    return s;
}

// Compares x and y only, so a wrong depth would pass unnoticed here. The tolerance absorbs the
// rounding that rotations and square roots bring in, and the case's name goes into each message
// because many cases share these four checks.
void expectBounds(const Bounds2& b, Vec2 centre, Vec2 extents, const std::string& what) {
    constexpr float eps = 1e-4f;
    EXPECT_NEAR(b.center.x, centre.x, eps) << what;
    EXPECT_NEAR(b.center.y, centre.y, eps) << what;
    EXPECT_NEAR(b.extents.x, extents.x, eps) << what;
    EXPECT_NEAR(b.extents.y, extents.y, eps) << what;
}

// One row of the bounds table. The position, rotation and scale are local to a parent that stands
// at the origin with parentScale, while the expected centre is in world units and the extents are
// half sizes.
struct BoundsCase {
    const char* what;
    Vec2 px;  // sprite size in pixels (100 per unit)
    Vec2 pivot;
    Vec3 position;
    float degrees;
    Vec3 scale;
    Vec3 parentScale;
    bool flipX;
    Vec2 centre, extents;
};

}  // namespace

TEST(SpriteBounds, FollowTheTransformAndPivot) {
    // A 1 by 1 square turned by 45 degrees reaches half its diagonal along each axis: 0.5 * cos 45
    // + 0.5 * sin 45, about 0.7071.
    const float r2 = std::sqrt(2.f) * 0.5f;
    const BoundsCase cases[] = {
        {"plain", {100, 100}, {0.5f, 0.5f}, {2, 3, 0}, 0, {1, 1, 1}, {1, 1, 1}, false, {2, 3}, {0.5f, 0.5f}},
        {"scaled", {100, 100}, {0.5f, 0.5f}, {0, 0, 0}, 0, {2, 1, 1}, {1, 1, 1}, false, {0, 0}, {1, 0.5f}},
        {"turned a quarter",
         {200, 100},
         {0.5f, 0.5f},
         {0, 0, 0},
         90,
         {1, 1, 1},
         {1, 1, 1},
         false,
         {0, 0},
         {0.5f, 1}},
        {"turned an eighth",
         {100, 100},
         {0.5f, 0.5f},
         {0, 0, 0},
         45,
         {1, 1, 1},
         {1, 1, 1},
         false,
         {0, 0},
         {r2, r2}},
        {"pivot at the corner",
         {100, 100},
         {0, 0},
         {0, 0, 0},
         0,
         {1, 1, 1},
         {1, 1, 1},
         false,
         {0.5f, 0.5f},
         {0.5f, 0.5f}},
        {"flipped about its pivot",
         {100, 100},
         {0, 0},
         {0, 0, 0},
         0,
         {1, 1, 1},
         {1, 1, 1},
         true,
         {-0.5f, 0.5f},
         {0.5f, 0.5f}},
        {"mirrored by scale",
         {100, 100},
         {0, 0},
         {0, 0, 0},
         0,
         {-1, 1, 1},
         {1, 1, 1},
         false,
         {-0.5f, 0.5f},
         {0.5f, 0.5f}},
        {"under a scaled parent",
         {100, 100},
         {0.5f, 0.5f},
         {1, 0, 0},
         0,
         {1, 1, 1},
         {3, 3, 1},
         false,
         {3, 0},
         {1.5f, 1.5f}},
    };
    for (const auto& c : cases) {
        // A fresh scenario for each row, so that no object from an earlier row is in the world.
        test::Scenario s;
        GameObject* parent = s.world().createObject("Parent");
        parent->transform().setLocalScale(c.parentScale);
        GameObject* go = s.world().createObject("Thing", &parent->transform());
        go->transform().setLocalPosition(c.position);
        go->transform().setLocalRotation(Quat::aroundZ(c.degrees));
        go->transform().setLocalScale(c.scale);
        auto* r = go->addComponent<SpriteRenderer>();
        r->sprite = spriteOf(c.px.x, c.px.y, c.pivot);
        // The flip mirrors the picture about the pivot, not about its middle. With the pivot at
        // the corner the picture covers 0 to 1 in x, and flipped it covers -1 to 0, which puts the
        // centre at -0.5. A scale of -1 has to give the same box, with extents that stay positive.
        r->flipX = c.flipX;
        expectBounds(r->bounds(), c.centre, c.extents, c.what);
    }
}

TEST(SpriteBounds, SlicedSpritesUseTheirSize) {
    test::Scenario s;
    GameObject* go = s.world().createObject("Wall");
    go->transform().setLocalPosition({1, -1, 0});
    auto* r = go->addComponent<SpriteRenderer>();
    r->sprite = spriteOf(64, 512);
    r->drawMode = SpriteDrawMode::Sliced;
    r->size = {18, 5};
    expectBounds(r->bounds(), {1, -1}, {9, 2.5f}, "sliced");
}

// The index of a corner belongs to the picture, not to the place on screen: 0 is the picture's
// bottom left, 1 its bottom right and 2 its top right, wherever a flip puts them.
TEST(SpriteBounds, CornersKeepThePictureOrderWhenFlipped) {
    test::Scenario s;
    auto* r = s.world().createObject("Thing")->addComponent<SpriteRenderer>();
    r->sprite = spriteOf(200, 100);
    Vec3 c[4];
    r->worldCorners(c);
    EXPECT_EQ(c[0], Vec3(-1, -0.5f, 0));
    EXPECT_EQ(c[2], Vec3(1, 0.5f, 0));
    r->flipX = true;
    r->worldCorners(c);
    // The picture's bottom-left corner is now on the right.
    EXPECT_EQ(c[0], Vec3(1, -0.5f, 0));
    // Corner 1 has changed sides with corner 0, so the order around the quad runs the other way
    // when one axis is flipped.
    EXPECT_EQ(c[1], Vec3(-1, -0.5f, 0));
}

// Code that reads the centre still gets the object's own place, not the world's origin, even
// though there is nothing to draw.
TEST(SpriteBounds, WithoutASpriteTheyAreEmptyAtTheObject) {
    test::Scenario s;
    GameObject* go = s.world().createObject("Empty");
    go->transform().setLocalPosition({4, 5, 0});
    auto* r = go->addComponent<SpriteRenderer>();
    EXPECT_TRUE(r->bounds().isEmpty());
    EXPECT_EQ(r->bounds().center, Vec3(4, 5, 0));
}

// The mesh sits on its own object until it is given a root bone, and from then on the bone's
// position and rotation place it. The bone's quarter turn swaps the half sizes, from 1 by 0.5 to
// 0.5 by 1.
TEST(SkinnedMeshBounds, FollowTheRootBone) {
    test::Scenario s;
    GameObject* body = s.world().createObject("Body");
    GameObject* bone = s.world().createObject("Arm", &body->transform());
    bone->transform().setLocalPosition({2, 1, 0});
    bone->transform().setLocalRotation(Quat::aroundZ(90));
    auto* mesh = body->addComponent<SkinnedSpriteMesh>();
    mesh->sprite = spriteOf(200, 100);
    expectBounds(mesh->bounds(), {0, 0}, {1, 0.5f}, "on its own transform");
    mesh->rootBone = &bone->transform();
    expectBounds(mesh->bounds(), {2, 1}, {0.5f, 1}, "on the bone");
}

// The points span 4 by 2, so their half sizes are 2 and 1. Half of the wider end, 0.6 / 2 = 0.3,
// is added on every side, giving 2.3 and 1.3. The object's position (1, 1) counts only when the
// points are in local space, where it moves the centre from (2, 1) to (3, 2).
TEST(LineBounds, CoverThePointsAndTheWidestWidth) {
    test::Scenario s;
    GameObject* go = s.world().createObject("Thread");
    go->transform().setLocalPosition({1, 1, 0});
    auto* line = go->addComponent<LineRenderer>();
    line->points = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}};
    line->startWidth = 0.2f, line->endWidth = 0.6f;
    expectBounds(line->bounds(), {2, 1}, {2.3f, 1.3f}, "world space");
    line->useWorldSpace = false;
    expectBounds(line->bounds(), {3, 2}, {2.3f, 1.3f}, "local space");
}

TEST(SortingLayers, DrawInTheGamesOrderAndUnknownNamesDrawAsDefault) {
    test::Scenario s;
    const char* order[] = {"Default",    "Default_Layer", "Character_Layer",
                           "Drag_Layer", "PopUp_Layer",   "PopUpDrag_Layer"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(SortingLayers::indexOf(order[i]), i) << order[i];
    EXPECT_EQ(SortingLayers::indexOf("Nowhere"), SortingLayers::indexOf("Default"));

    // Defining layers replaces the whole list. Default is moved away from index 0 here, which
    // shows that an unknown name is looked up as Default and does not simply become 0.
    SortingLayers::define({"Back", "Default", "Front"});
    EXPECT_EQ(SortingLayers::indexOf("Front"), 2);
    EXPECT_EQ(SortingLayers::indexOf("Nowhere"), 1);
}

TEST(SortingLayers, AreBackToTheGamesOrderForTheNextScenario) {
    {
        // The inner scope ends the first scenario before the second begins. The layers are shared
        // by the whole process, so without a reset the single layer defined here would leak into
        // later tests.
        test::Scenario s;
        SortingLayers::define({"Only"});
    }
    test::Scenario s;
    EXPECT_EQ(SortingLayers::all().size(), 6u);
}

TEST(Renderer, LaterRenderersAndCopiesHaveLaterSerials) {
    test::Scenario s;
    auto* a = s.world().createObject("A")->addComponent<SpriteRenderer>();
    auto* b = s.world().createObject("B")->addComponent<SpriteRenderer>();
    EXPECT_LT(a->drawSerial(), b->drawSerial());
    // The copy is made from the first renderer but must come after the second: a serial is handed
    // out anew for a copy and is not copied with the other fields.
    GameObject* copy = s.world().instantiate(a->gameObject());
    EXPECT_GT(copy->getComponent<SpriteRenderer>()->drawSerial(), b->drawSerial());
}

TEST(Renderer, SceneFilesFillEveryField) {
    test::Scenario s;
    // An assertion, because everything below looks up objects that exist only if the text loaded.
    ASSERT_TRUE(s.loadText(R"({
      "scene": "Fields",
      "objects": [
        { "name": "Bone" },
        { "name": "Sprite", "components": [{ "type": "SpriteRenderer", "sprite": "emoji:🍎", "colour": [1, 0, 0, 0.5],
            "flipX": true, "flipY": true, "sortingLayerName": "Drag_Layer", "sortingOrder": 7,
            "drawMode": "Sliced", "size": [3, 2] }] },
        { "name": "Mesh", "components": [{ "type": "SkinnedSpriteMesh", "sprite": "emoji:🍌", "rootBone": "Bone",
            "sortingOrder": -2 }] },
        { "name": "Line", "components": [{ "type": "LineRenderer", "points": [[0, 0], [1, 2, 0]], "useWorldSpace": false,
            "startWidth": 0.3, "endWidth": 0.1, "startColour": [0, 1, 0], "endColour": [0, 0, 1], "texture": "shape:white" }] }
      ]
    })"));
    auto* sr = s.get("Sprite").getComponent<SpriteRenderer>();
    ASSERT_TRUE(sr && sr->sprite);
    EXPECT_EQ(sr->sprite->name, "emoji:🍎");
    EXPECT_EQ(sr->colour, Colour(1, 0, 0, 0.5f));
    EXPECT_TRUE(sr->flipX && sr->flipY);
    EXPECT_EQ(sr->sortingLayerName, "Drag_Layer");
    EXPECT_EQ(sr->sortingOrder, 7);
    EXPECT_EQ(sr->drawMode, SpriteDrawMode::Sliced);
    EXPECT_EQ(sr->size, Vec2(3, 2));

    auto* mesh = s.get("Mesh").getComponent<SkinnedSpriteMesh>();
    ASSERT_TRUE(mesh);
    // The file names the bone as text, and loading has to turn that name into the transform of the
    // object in the same scene.
    EXPECT_EQ(mesh->rootBone.get(), &s.get("Bone").transform());
    EXPECT_EQ(mesh->sortingOrder, -2);

    auto* line = s.get("Line").getComponent<LineRenderer>();
    ASSERT_TRUE(line);
    ASSERT_EQ(line->points.size(), 2u);
    EXPECT_EQ(line->points[1], Vec3(1, 2, 0));
    EXPECT_FALSE(line->useWorldSpace);
    EXPECT_FLOAT_EQ(line->startWidth, 0.3f);
    // The file gives three numbers for this colour, and the missing alpha is filled in as 1.
    EXPECT_EQ(line->endColour, Colour(0, 0, 1, 1));
    ASSERT_TRUE(line->texture);
    EXPECT_EQ(line->texture->name, "shape:white");
}
