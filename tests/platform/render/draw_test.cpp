// What reaches the screen: reference pixels of small scenes drawn with the
// SDL backend in an offscreen window (each checked within a tolerance).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/app/presentation.h"
#include "platform/render/camera.h"
#include "platform/render/overlay.h"
#include "platform/render/renderers.h"
#include "platform/render/sdl_picture.h"
#include "platform/ui/ui.h"

using namespace pb;

namespace {

// The largest Image::distance allowed between a drawn pixel and its reference colour. It takes up
// rounding in blending, scaling and gradients. Tests that compare two frames with each other use
// tighter limits of their own.
constexpr int kTolerance = 10;

// Each test gets a fresh scenario and a hidden window drawn in software, so no screen or GPU is
// needed. A test builds its objects in s.world(), calls frame() to step the game and read the
// pixels back, and then looks at chosen world points with expectColour().
class DrawTest : public ::testing::Test {
protected:
    // pixelOf() has this size built in, so tests that open another window must look at pixels
    // directly.
    void SetUp() override { open(1280, 723); }
    void TearDown() override {
        // The window is empty when open() failed, and TearDown runs even then.
        if (window) window->detach(s.world());
        window.reset();
    }

    void open(int w, int h) {
        // The world is released from the old window before another one is made and attached, so it
        // is not tied to two windows at once. A test can therefore call open() again to change the
        // size.
        if (window) window->detach(s.world());
        WindowOptions o;
        o.width = w, o.height = h;
        o.hidden = true;
        o.software = true;
        std::string error;
        window = Presentation::create(o, &error);
        // A failed ASSERT leaves only this function. When SetUp made the call, GoogleTest then
        // skips the test body; a test that calls open() itself carries on after it.
        ASSERT_TRUE(window) << error;
        window->attach(s.world(), false);
    }

    GameObject* camera(Vec3 at = {0, 0, -10}) {
        GameObject* go = s.world().createObject("Main Camera");
        go->tag = "MainCamera";
        go->transform().setLocalPosition(at);
        auto* cam = go->addComponent<Camera>();
        // With a black background, a pixel that nothing covers reads 0, 0, 0, which is what many
        // tests expect beside a shape.
        cam->backgroundColour = Colour::black();
        return go;
    }

    // A square of `side` world units in one colour (the white shape, tinted).
    SpriteRenderer* square(const char* name, Vec3 at, float side, Colour c, const char* layer = "Default",
                           int order = 0) {
        GameObject* go = s.world().createObject(name);
        go->transform().setLocalPosition(at);
        // The white shape is 0.16 units wide at scale 1. A side of 2 gives a scale of 12.5, and
        // 12.5 times 0.16 is 2 again. The square is centred on `at`, so it reaches side / 2 each
        // way.
        go->transform().setLocalScale({side / 0.16f, side / 0.16f, 1});
        auto* r = go->addComponent<SpriteRenderer>();
        r->sprite = Assets::sprite("shape:white");
        r->colour = c;
        r->sortingLayerName = layer;
        r->sortingOrder = order;
        return r;
    }

    // The step comes first so that changes made since the last frame are in the picture. A failed
    // capture is recorded with EXPECT, because ASSERT cannot be used in a function that returns a
    // value, and an empty image is handed back.
    Image frame() {
        s.step();
        auto img = window->capture();
        EXPECT_TRUE(img);
        return img ? *img : Image{};
    }

    // The frame with a screen cover of `picture`, tinted `tint`, over the scene.
    Image covered(const SpritePtr& picture, Colour tint) {
        // The cover is asked for between the step and the capture because an overlay call lasts
        // for one frame only.
        s.step();
        Overlay::drawTexture(picture, 0, tint);
        auto img = window->capture();
        EXPECT_TRUE(img);
        return img ? *img : Image{};
    }

    // The largest difference between two frames from (x0, y0) to the far
    // corner, looking at every `stepX`-th pixel of every `stepY`-th row.
    static int worstDifference(const Image& a, const Image& b, int x0, int y0, int stepX, int stepY) {
        // Stops at the edge of the smaller frame. If either one is empty the result is 0, but
        // covered() has by then already failed the test for the missing capture.
        int worst = 0;
        for (int y = y0; y < a.height && y < b.height; y += stepY)
            for (int x = x0; x < a.width && x < b.width; x += stepX) {
                auto p = b.at(x, y);
                worst = std::max(worst, a.distance(x, y, p.r, p.g, p.b));
            }
        return worst;
    }

    // A world point's pixel in a 1280x723 window with the camera at the origin.
    static std::pair<int, int> pixelOf(Vec2 w, Vec2 cam = {0, 0}) {
        // The camera shows 10 units from top to bottom, so a unit is 72.3 pixels, and the camera's
        // own position falls on (640, 361.5). World y grows upwards and pixel y downwards, hence
        // the minus sign. The point (2, 2) gives 640 + 144.6 and 361.5 - 144.6, cut to pixel (784,
        // 216).
        float unit = 723.f / 10.f;
        return {static_cast<int>(640 + (w.x - cam.x) * unit),
                static_cast<int>(361.5f - (w.y - cam.y) * unit)};
    }

    void expectColour(const Image& img, Vec2 world, int r, int g, int b, const char* what,
                      Vec2 cam = {0, 0}) {
        // `cam` has to match where the test put its camera; the default fits a camera at the
        // origin. A mismatch does not stop the test, so one run reports all wrong points.
        auto [x, y] = pixelOf(world, cam);
        auto p = img.at(x, y);
        EXPECT_LE(img.distance(x, y, r, g, b), kTolerance)
            << what << " at (" << x << ", " << y << "): got " << p.r << " " << p.g << " " << p.b;
    }

    // Declared before the window so that it is destroyed after it: members go in reverse order,
    // and the window works on this scenario's world.
    test::Scenario s;
    std::unique_ptr<Presentation> window;
};

}  // namespace

TEST_F(DrawTest, ASceneWithoutACameraShowsOnlyTheBackgroundAndSaysWhy) {
    ASSERT_TRUE(s.loadText(R"({"scene": "Unlit", "objects": [
        {"name": "Block", "scale": [12, 12, 1], "components": [{"type": "SpriteRenderer", "sprite": "shape:white"}]}]})"));
    EXPECT_TRUE(s.logHas("the scene \"Unlit\" has no camera"));
    Image img = frame();
    // The block would be 12 times 0.16 = 1.92 units wide around the origin. The first two points
    // lie inside that area and the third outside it, and all must be equally black.
    for (Vec2 at : {Vec2{0, 0}, Vec2{-0.5f, 0.5f}, Vec2{4, -3}})
        expectColour(img, at, 0, 0, 0, "the background where the block would be");
    // Nothing is reloaded: adding a camera to the running scene is enough for the next frame to
    // show the block.
    camera();
    expectColour(frame(), {0, 0}, 255, 255, 255, "the block, once there is a camera");
}

TEST_F(DrawTest, OrdersByLayerThenOrderThenCreation) {
    camera();
    // The squares overlap in a row. Red covers x -4 to -2, blue -3.5 to -1.5 and green -2.5 to
    // -0.5, so -3.2 is shared by red and blue, and -1.8 by blue and green. Green has the lowest
    // order of all but still wins there, because layers are compared before orders.
    square("A red", {-3, 0}, 2, {1, 0, 0}, "Default", 5);
    square("B blue", {-2.5f, 0}, 2, {0, 0, 1}, "Default", 0);
    square("C green", {-1.5f, 0}, 2, {0, 1, 0}, "Drag_Layer", -10);
    // Yellow covers x 1 to 3 and magenta 1.5 to 3.5, with the same layer and order. At 2.2 only
    // their creation decides, while 1.2 belongs to yellow alone.
    square("D yellow", {2, 0}, 2, {1, 1, 0}, "Default", 3);
    square("E magenta", {2.5f, 0}, 2, {1, 0, 1}, "Default", 3);
    Image img = frame();
    expectColour(img, {-3.8f, 0}, 255, 0, 0, "red alone");
    expectColour(img, {-3.2f, 0}, 255, 0, 0, "red over blue (higher order)");
    expectColour(img, {-1.8f, 0}, 0, 255, 0, "green over blue (later layer)");
    expectColour(img, {1.2f, 0}, 255, 255, 0, "yellow alone");
    expectColour(img, {2.2f, 0}, 255, 0, 255, "magenta over yellow (created later)");
    expectColour(img, {0.5f, 3}, 0, 0, 0, "the camera's background");
}

TEST_F(DrawTest, TintsWithAlphaAndRotates) {
    camera();
    square("Half", {-4, 0}, 2, {1, 1, 1, 0.5f});
    SpriteRenderer* turned = square("Turned", {3, 0}, 2, {0, 1, 1});
    // Turned by 45 degrees, the square of side 2 reaches 1.41 units along the axes, so 1.3 to the
    // right is inside. The point (0.9, 0.9) would be inside the unturned square, but 0.9 + 0.9 is
    // more than 1.41, so now it must be background.
    turned->transform().setLocalRotation(Quat::aroundZ(45));
    Image img = frame();
    expectColour(img, {-4, 0}, 128, 128, 128, "half see-through white on black");
    expectColour(img, {3 + 1.3f, 0}, 0, 255, 255, "a corner of the turned square");
    expectColour(img, {3 + 0.9f, 0.9f}, 0, 0, 0, "outside the turned square");
}

TEST_F(DrawTest, FlipsAndFollowsTheCamera) {
    std::filesystem::path dir = std::filesystem::path(s.dataDir()) / "content";
    std::filesystem::create_directories(dir);
    // Each picture is 200 by 100 pixels, which is 2 by 1 units. The sampled points lie 0.1 units
    // from the band's ends and 0.05 from the shade's, a twentieth of the way in, where 255 has
    // dropped to about 242 and the other channel has risen to about 13.
    std::ofstream(dir / "shapes.json")
        << R"({"shapes": {"band": {"size": [200, 100], "gradient": {"direction": "horizontal", "from": "#FF0000", "to": "#0000FF"}},
                         "shade": {"size": [200, 100], "gradient": {"direction": "vertical", "from": "#FF0000", "to": "#0000FF"}}}})";
    Assets::setContentDir(dir.string());
    // The camera stands at x 5, so the pictures at x 3 and 7 appear 2 units left and right of the
    // middle. The same offset goes into expectColour() through `cam`.
    camera({5, 0, -10});
    auto picture = [&](const char* name, const char* shape, Vec3 at) {
        auto* r = s.world().createObject(name)->addComponent<SpriteRenderer>();
        r->sprite = Assets::sprite(shape);
        r->transform().setLocalPosition(at);
        return r;
    };
    // Shaded top to bottom (drawn band by band without a GPU), upright and upside down.
    picture("Shade", "shape:shade", {7, 2, 0});
    picture("Upside down", "shape:shade", {7, -2, 0})->flipY = true;
    picture("Plain", "shape:band", {3, 2, 0});
    picture("Flipped", "shape:band", {3, -2, 0})->flipX = true;
    Image img = frame();
    Vec2 cam{5, 0};
    expectColour(img, {2.1f, 2}, 243, 0, 12, "the band's red end", cam);
    expectColour(img, {3.9f, 2}, 12, 0, 243, "the band's blue end", cam);
    expectColour(img, {2.1f, -2}, 12, 0, 243, "flipped: blue on the left", cam);
    expectColour(img, {7, 2.45f}, 243, 0, 12, "the shade's red top", cam);
    expectColour(img, {7, 1.55f}, 12, 0, 243, "the shade's blue bottom", cam);
    expectColour(img, {7, -1.55f}, 12, 0, 243, "upside down: blue at the top", cam);
    expectColour(img, {7, -2.45f}, 243, 0, 12, "upside down: red at the bottom", cam);
}

TEST_F(DrawTest, APictureHangingOffTheScreenShowsTheRightPart) {
    std::filesystem::path dir = std::filesystem::path(s.dataDir()) / "content";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "shapes.json")
        << R"({"shapes": {"band": {"size": [200, 100], "gradient": {"direction": "horizontal", "from": "#FF0000", "to": "#0000FF"}}}})";
    Assets::setContentDir(dir.string());
    camera();
    // 16 by 8 units from x -14 to 2 and y -1 to 7: over the left and top edges.
    auto* band = s.world().createObject("Band")->addComponent<SpriteRenderer>();
    band->sprite = Assets::sprite("shape:band");
    band->transform().setLocalPosition({-6, 3, 0});
    // The screen shows x -8.85 to 8.85 and y -5 to 5, so more than 5 units of the band are cut off
    // on the left and 2 at the top. The visible part must keep its colours and not be squeezed to
    // fit.
    band->transform().setLocalScale({8, 8, 1});
    Image img = frame();
    auto expectAlong = [&](float x, float y) {
        // How far x lies along the whole band, hidden part included. At x 0 this is 14 / 16 =
        // 0.875, so red is 32 and blue 223. If the gradient began at the screen's edge instead,
        // the colours there would be quite different.
        float f = (x + 14) / 16;
        int red = static_cast<int>(std::lround(255 * (1 - f))), blue = static_cast<int>(std::lround(255 * f));
        expectColour(img, {x, y}, red, 0, blue, ("the band at x " + std::to_string(x)).c_str());
    };
    expectAlong(-8.5f, 0);
    expectAlong(-8.5f, 4.8f);
    expectAlong(0, 0);
    expectAlong(1.8f, 4.8f);
    expectColour(img, {2.3f, 0}, 0, 0, 0, "right of the band");
    expectColour(img, {0, -1.3f}, 0, 0, 0, "below the band");
}

TEST_F(DrawTest, ASpriteDrawnAgainAfterChangingShowsItsNewSizeAndTint) {
    camera();
    SpriteRenderer* sq = square("Square", {0, 0}, 2, {1, 0, 0});
    // The square is drawn before anything changes, so that whatever the renderer keeps from
    // earlier frames is in place and would show if it were used after the change.
    frame();
    expectColour(frame(), {0.8f, 0}, 255, 0, 0, "the square, drawn a few times at one size");
    sq->colour = {0, 0, 1};
    expectColour(frame(), {0.8f, 0}, 0, 0, 255, "the square tinted blue");
    // The half side grows from 1 to 2 units, which puts 1.8 inside and leaves 2.2 outside. Several
    // frames are taken so that the new size must hold and not just appear once.
    sq->transform().setLocalScale({4 / 0.16f, 4 / 0.16f, 1});
    for (int i = 0; i < 3; ++i) {
        Image img = frame();
        expectColour(img, {1.8f, 0}, 0, 0, 255, "the square grown to 4 units");
        expectColour(img, {2.2f, 0}, 0, 0, 0, "just outside it");
    }
}

TEST_F(DrawTest, LetterboxesAWideWindow) {
    // Replaces the window from SetUp. The game area stays 1280 wide, so 1400 - 1280 = 120 pixels
    // are left over, 60 on each side.
    open(1400, 723);
    camera();
    square("Everywhere", {0, 0}, 30, {0, 0.5f, 1});
    Image img = frame();
    ASSERT_EQ(img.width, 1400);
    EXPECT_EQ(window->gameArea(), (GameArea{60, 0, 1280, 723}));
    // The square is far larger than the view, so it would spill into the bars if drawing were not
    // kept to the game area. The bars must be exactly black, hence the limit of 0.
    EXPECT_LE(img.distance(30, 360, 0, 0, 0), 0) << "left bar";
    EXPECT_LE(img.distance(1370, 360, 0, 0, 0), 0) << "right bar";
    EXPECT_LE(img.distance(70, 360, 0, 128, 255), kTolerance) << "inside the game area";
    // The game is told the width of its own area, not that of the window, so its layout does not
    // depend on the bars.
    EXPECT_EQ(Screen::width(), 1280);
}

TEST_F(DrawTest, DrawsLinesWithWidthAndColourGradient) {
    camera();
    auto* line = s.world().createObject("Line")->addComponent<LineRenderer>();
    line->points = {{-4, 2, 0}, {4, 2, 0}};
    // The width is spread evenly about the points, so the line covers y 1.75 to 2.25: the samples
    // at 1.9 and 2.1 are on it and 2.4 is past its edge. The colour runs along the 8 units of
    // length, giving half red and half blue at x 0.
    line->startWidth = line->endWidth = 0.5f;
    line->startColour = {1, 0, 0};
    line->endColour = {0, 0, 1};
    Image img = frame();
    expectColour(img, {-3.9f, 2}, 250, 0, 5, "the start");
    expectColour(img, {0, 2.1f}, 128, 0, 128, "the middle");
    expectColour(img, {3.9f, 1.9f}, 5, 0, 250, "the end");
    expectColour(img, {0, 2.4f}, 0, 0, 0, "beyond the width");
}

TEST_F(DrawTest, DrawsParticlesAndMissingPictures) {
    camera();
    auto* ps = s.world().createObject("Sparks")->addComponent<ParticleSystem>();
    ps->startColour = {1, 1, 0, 1};
    auto* missing = s.world().createObject("Missing")->addComponent<SpriteRenderer>();
    missing->sprite = Assets::sprite("shape:not_declared");
    missing->transform().setLocalPosition({4, 0, 0});
    s.step();
    // Added after the step and just before the capture, so the step cannot move or age the
    // particle first.
    ps->particles.push_back({{-3, 0, 0}, {0, 0, 0}, 0, 10, 2});
    auto img = window->capture();
    ASSERT_TRUE(img);
    expectColour(*img, {-3, 0}, 255, 255, 0, "the middle of a soft particle");
    auto [x, y] = pixelOf({4 - 0.45f, 0.45f});
    auto p = img->at(x, y);
    // Accepts either colour of the checkerboard, magenta or the dark one, so the test does not
    // depend on which square the sampled point falls in.
    EXPECT_TRUE((p.r > 200 && p.g < 30 && p.b > 200) || (p.r < 60 && p.g < 30 && p.b < 60))
        << "a missing picture is a magenta checkerboard, got " << p.r << " " << p.g << " " << p.b;
    EXPECT_GE(window->lastItems(), 2);
}

TEST_F(DrawTest, OverlayCoversTheSceneInDepthOrder) {
    camera();
    square("Below", {0, 0}, 4, {1, 1, 1});
    s.step();
    // Without a picture the tint itself fills the screen. The higher depth lies underneath: opaque
    // red first, then half green over it, which leaves 128, 128, 0.
    Overlay::drawTexture(nullptr, 5, {1, 0, 0, 1});
    Overlay::drawTexture(nullptr, 1, {0, 1, 0, 0.5f});
    auto img = window->capture();
    ASSERT_TRUE(img);
    // Red covers the white square; the half green over it (lower depth, on top).
    EXPECT_LE(img->distance(640, 361, 128, 128, 0), kTolerance);
    // The white square is only 4 units wide, so this corner pixel shows that the covers reach
    // beyond it to the edge of the screen.
    EXPECT_LE(img->distance(5, 5, 128, 128, 0), kTolerance);
    s.step();
    img = window->capture();
    EXPECT_LE(img->distance(640, 361, 255, 255, 255), kTolerance) << "overlay calls last one frame";
}

TEST_F(DrawTest, DrawsTheCanvasOverTheScene) {
    camera();
    square("Scene", {0, 0}, 30, {0, 0, 1});
    GameObject* canvas = s.world().createObject("Canvas");
    canvas->addComponent<Canvas>();
    auto place = [&](const char* name, Vec2 at, Vec2 size) {
        GameObject* go = s.world().createObject(name, &canvas->transform());
        auto* rt = go->addComponent<RectTransform>();
        // With anchors and pivot at 0 a rect's position is its lower left corner, measured from
        // the canvas's lower left. Canvas y grows upwards while image rows grow downwards, so the
        // lines below read height y at row 723 - y.
        rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
        rt->sizeDelta = size;
        go->transform().setLocalPosition({at.x, at.y, 0});
        return go;
    };
    place("Red", {0, 0}, {200, 100})->addComponent<UiImage>()->colour = {1, 0, 0};
    auto* bar = place("Bar", {0, 200}, {200, 50})->addComponent<UiImage>();
    bar->colour = {0, 1, 0};
    bar->type = UiImageType::Filled;
    // Half of the 200 wide bar is filled from the left, so x 50 must be green and x 150 must let
    // the blue scene through.
    bar->fillAmount = 0.5f;
    auto* label = place("Label", {400, 400}, {400, 120})->addComponent<UiText>();
    label->text = "Hello";
    label->fontSize = 90;
    Image img = frame();
    EXPECT_LE(img.distance(50, 723 - 50, 255, 0, 0), kTolerance) << "image";
    EXPECT_LE(img.distance(50, 723 - 225, 0, 255, 0), kTolerance) << "the filled part";
    EXPECT_LE(img.distance(150, 723 - 225, 0, 0, 255), kTolerance) << "the empty part shows the scene";
    int white = 0, strayWhite = 0;
    // The label's rect spans heights 400 to 520. The second count looks at a band of the same
    // width from 560 to 700, where text that was flipped or placed too high would turn up.
    for (int y = 723 - 520; y < 723 - 400; ++y)
        for (int x = 400; x < 800; ++x) white += img.distance(x, y, 255, 255, 255) < 40;
    for (int y = 723 - 700; y < 723 - 560; ++y)
        for (int x = 400; x < 800; ++x) strayWhite += img.distance(x, y, 255, 255, 255) < 40;
    // Asks for a fiftieth of the rect, 960 pixels, to be nearly white. That shows there is real
    // text without tying the test to a font's exact shapes.
    EXPECT_GT(white, 400 * 120 / 50) << "the text is drawn in its rect";
    EXPECT_EQ(strayWhite, 0);
}

// The screen cover of a scene change is drawn over the canvas: a cover hides
// a button and its label, and a half faded one dims them as much as the scene.
TEST_F(DrawTest, TheScreenCoverHidesTheCanvasButtonsAndTexts) {
    camera();
    GameObject* canvas = s.world().createObject("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* button = s.world().createObject("Play", &canvas->transform());
    auto* rt = button->addComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->sizeDelta = {400, 200};
    button->transform().setLocalPosition({440, 260, 0});
    button->addComponent<UiImage>()->colour = {0, 1, 0};
    button->addComponent<UiButton>();
    GameObject* label = s.world().createObject("Label", &button->transform());
    auto* lrt = label->addComponent<RectTransform>();
    // Anchors from 0 to 1 with no extra size stretch the label over the whole button, so the text
    // falls inside the rect counted below.
    lrt->anchorMin = {0, 0};
    lrt->anchorMax = {1, 1};
    lrt->sizeDelta = {0, 0};
    auto* text = label->addComponent<UiText>();
    text->text = "Go";
    text->fontSize = 120;
    // Pixels of the button's rect (window y grows downwards) near each colour.
    auto countNear = [](const Image& img, int r, int g, int b) {
        int n = 0;
        for (int y = 723 - 460; y < 723 - 260; ++y)
            for (int x = 440; x < 840; ++x) n += img.distance(x, y, r, g, b) <= kTolerance;
        return n;
    };
    Image shown = frame();
    // These counts come first because the zero expected for white later would mean nothing if the
    // label had never been drawn.
    ASSERT_GT(countNear(shown, 255, 255, 255), 1000) << "the label shows without a cover";
    ASSERT_GT(countNear(shown, 0, 255, 0), 1000) << "the button shows without a cover";

    s.step();
    Overlay::drawTexture(nullptr, 0, {0.2f, 0.4f, 0.6f, 1});
    auto covered = window->capture();
    ASSERT_TRUE(covered);
    // The tint comes to 51, 102, 153 in bytes. All 80,000 pixels of the button's rect must have
    // that colour, so a single pixel of text showing through fails the test.
    EXPECT_EQ(countNear(*covered, 51, 102, 153), 400 * 200) << "nothing of the button or its label shows";

    s.step();
    Overlay::drawTexture(nullptr, 0, {0, 0, 0, 0.5f});
    auto faded = window->capture();
    ASSERT_TRUE(faded);
    // Ten pixels in from the button's lower left corner, clear of the text: green 255 under half
    // black becomes 128. White text is halved in the same way, so none of it may still be near
    // 255.
    EXPECT_LE(faded->distance(450, 723 - 270, 0, 128, 0), kTolerance) << "the button is dimmed by half";
    EXPECT_EQ(countNear(*faded, 255, 255, 255), 0) << "the label is dimmed too";
}

TEST_F(DrawTest, APictureShadedRowByRowLooksAsAScaledCopyOfIt) {
    // A picture whose every row is one colour (a sky, a floor) is filled
    // band by band; its twin with one other pixel in a corner is scaled and
    // copied. Away from that corner the two frames must be the same, for
    // each tint, for rows that are see-through and for a hard edge between
    // rows, stretched and shrunk.
    auto picture = [](int rows, auto colourOfRow, bool marked) {
        render::SurfacePtr surf(SDL_CreateRGBSurfaceWithFormat(0, 16, rows, 32, SDL_PIXELFORMAT_RGBA32));
        auto* px = static_cast<Uint8*>(surf->pixels);
        for (int y = 0; y < rows; ++y) {
            const SDL_Color c = colourOfRow(y);
            for (int x = 0; x < 16; ++x) {
                // Rows are found through the pitch, which may be larger than 16 times 4 bytes. The
                // RGBA32 format keeps the bytes in the order red, green, blue, alpha on every
                // platform.
                Uint8* p = px + y * surf->pitch + x * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        }
        // Since 255 is odd, 255 - v can never equal v, so this always makes the corner pixel
        // differ from the rest of its row and the picture no longer counts as plain rows.
        if (marked) px[0] = static_cast<Uint8>(255 - px[0]);
        auto s = std::make_shared<Sprite>();
        s->name = marked ? "marked" : "shaded";
        s->widthPx = 16, s->heightPx = rows;
        s->texture = std::make_shared<render::Picture>(std::move(surf));
        return SpritePtr(s);
    };
    // The colours stay within a byte for 64 rows: at row 63 red is 203 and green 231, and the
    // fading alpha below ends at 66.
    auto sky = [](int y) { return SDL_Color{static_cast<Uint8>(140 + y), static_cast<Uint8>(200 + y / 2), 255, 255}; };
    auto fading = [](int y) { return SDL_Color{250, 120, 40, static_cast<Uint8>(255 - 3 * y)}; };
    auto stripes = [](int y) { return y % 20 < 10 ? SDL_Color{120, 70, 40, 255} : SDL_Color{240, 220, 190, 255}; };
    struct Case {
        const char* what;
        int rows;
        // Each lambda has a type of its own, and std::function lets them share one table.
        std::function<SDL_Color(int)> colourOfRow;
        Colour tint;
    };
    const Case cases[] = {
        {"a sky, untinted", 64, sky, {1, 1, 1, 1}},
        {"a sky, tinted and see-through", 64, sky, {1, 0.5f, 0.25f, 0.6f}},
        {"rows that fade out", 64, fading, {1, 1, 1, 1}},
        {"hard stripes, stretched", 64, stripes, {1, 1, 1, 1}},
        {"hard stripes, shrunk", 1400, stripes, {1, 1, 1, 1}},
    };
    camera();
    // White and blue lie side by side under the cover, so see-through rows are compared over
    // different backgrounds and a mistake in blending cannot hide.
    square("Left", {-3, 0}, 6, {1, 1, 1});
    square("Right", {3, 0}, 6, {0, 0.5f, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image shaded = covered(picture(c.rows, c.colourOfRow, false), c.tint);
        const Image marked = covered(picture(c.rows, c.colourOfRow, true), c.tint);
        // The odd pixel is stretched to about 80 by 11 screen pixels, so starting at (200, 100)
        // stays clear of it and of any smoothing around it. Every row is examined, since an error
        // would sit at the edge between rows, but only every seventh pixel across. A difference of
        // 2 leaves room for rounding.
        EXPECT_LE(worstDifference(shaded, marked, 200, 100, 7, 1), 2);
    }
}

TEST_F(DrawTest, APictureOfOneColourLooksAsAScaledCopyOfIt) {
    // A picture whose pixels are all one colour is drawn as a filled
    // rectangle; its twin with one other pixel in a corner is scaled and
    // copied. Away from that corner the two frames must be the same, for
    // each tint and for a picture that is itself see-through.
    auto picture = [](SDL_Color c, bool marked) {
        render::SurfacePtr surf(SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32));
        auto* px = static_cast<Uint8*>(surf->pixels);
        for (int i = 0; i < 16 * 16; ++i) px[i * 4] = c.r, px[i * 4 + 1] = c.g, px[i * 4 + 2] = c.b, px[i * 4 + 3] = c.a;
        // Changes the red of the top left pixel only, for example 30 to 225, which is enough to
        // make the picture more than one colour.
        if (marked) px[0] = static_cast<Uint8>(255 - c.r);
        auto s = std::make_shared<Sprite>();
        s->name = marked ? "marked" : "plain";
        s->widthPx = s->heightPx = 16;
        s->texture = std::make_shared<render::Picture>(std::move(surf));
        return SpritePtr(s);
    };
    struct Case {
        const char* what;
        // The picture's own alpha and the tint's alpha are varied separately, because both feed
        // into the blending. The last case is almost opaque, where a small rounding error in the
        // alpha would let the bright squares shine through differently.
        SDL_Color pixel;
        Colour tint;
    };
    const Case cases[] = {
        {"opaque, untinted", {30, 60, 90, 255}, {1, 1, 1, 1}},
        {"opaque, tinted and see-through", {200, 150, 100, 255}, {1, 0.5f, 0.25f, 0.6f}},
        {"a see-through picture", {0, 0, 0, 128}, {1, 1, 1, 1}},
        {"the screen cover nearly closed", {0, 0, 0, 255}, {1, 1, 1, 252 / 255.f}},
    };
    camera();
    square("Left", {-3, 0}, 6, {1, 1, 1});
    square("Right", {3, 0}, 6, {0, 0.5f, 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image plain = covered(picture(c.pixel, false), c.tint);
        const Image marked = covered(picture(c.pixel, true), c.tint);
        // A sixteenth of the screen is 80 by 45 pixels, so (200, 200) is well away from the odd
        // corner. With no edges between rows to watch, every third pixel each way is enough, and
        // the limit can be as tight as 1.
        EXPECT_LE(worstDifference(plain, marked, 200, 200, 3, 3), 1);
    }
}
