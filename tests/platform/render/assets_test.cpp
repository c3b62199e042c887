// Pictures by name: emoji, drawn shapes and PNG files, their sizes (needed
// headless) and their pixels, and what a missing picture becomes.
#include "platform/assets/assets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "harness/scenario.h"
#include "platform/assets/shapes.h"
#include "platform/render/image.h"

using namespace pb;
namespace fs = std::filesystem;

namespace {

// Counts entries, not occurrences: an entry that holds the needle twice still adds one. The search
// covers whatever Log::recorded() holds at the time of the call, so a message logged before the
// step under test counts too.
size_t logCount(const std::string& needle) {
    size_t n = 0;
    for (auto& l : Log::recorded())
        if (l.text.find(needle) != std::string::npos) ++n;
    return n;
}

// A content folder of the test's own, with the given shapes file.
fs::path contentWithShapes(const test::Scenario& s, const std::string& shapesJson) {
    // The folder lies inside the scenario's own data folder, so the repository's content is not
    // touched. create_directories accepts folders that already exist and the stream replaces an
    // older file, so a test may call this again to change its shapes while it runs.
    fs::path dir = fs::path(s.dataDir()) / "content";
    fs::create_directories(dir / "pictures");
    // The stream is a temporary and closes at the end of this statement. The file is therefore
    // complete on disk before the next line points Assets at the folder.
    std::ofstream(dir / "shapes.json") << shapesJson;
    Assets::setContentDir(dir.string());
    return dir;
}

// Compares each colour channel by itself and leaves alpha out, so a test that cares about
// transparency has to look at the pixel's a as well.
bool near(Image::Pixel p, int r, int g, int b, int tolerance = 3) {
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

}  // namespace

TEST(Assets, ContentFolderIsTheRepositorysContent) {
    test::Scenario s;
    EXPECT_TRUE(fs::exists(fs::path(Assets::contentDir()) / "shapes.json"));
}

TEST(EmojiPictures, HaveTheFontsSizeTimesTheirScale) {
    test::Scenario s;
    struct Case {
        const char* name;
        // At scale 1 a glyph is 136 by 128 pixels, and the number after @ multiplies both sides:
        // 1.5 gives 204 by 192, and 0.5 gives 68 by 64. The last name is several code points
        // joined into one emoji, and it must come out as wide as a single glyph, not as two side
        // by side.
        float w, h;
    } cases[] = {{"emoji:🍎", 136, 128},
                 {"emoji:🍎@1.5", 204, 192},
                 {"emoji:🦊@0.5", 68, 64},
                 {"emoji:🧑‍🍳", 136, 128}};
    for (auto& c : cases) {
        SpritePtr sp = Assets::sprite(c.name);
        ASSERT_TRUE(sp) << c.name;
        EXPECT_FALSE(sp->missing) << c.name;
        EXPECT_FLOAT_EQ(sp->widthPx, c.w) << c.name;
        EXPECT_FLOAT_EQ(sp->heightPx, c.h) << c.name;
        // Emoji are placed at 100 pixels to a world unit, so 136 pixels are 1.36 units wide.
        EXPECT_NEAR(sp->worldSize().x, c.w / 100, 1e-5) << c.name;
    }
}

TEST(EmojiPictures, AreInColour) {
    test::Scenario s;
    auto px = spritePixels(*Assets::sprite("emoji:🍎"));
    ASSERT_TRUE(px);
    EXPECT_EQ(px->width, 136);
    // The middle of the 136 by 128 picture, well inside the apple. Strong red with limited green
    // tells a coloured glyph from a white or grey one, where the channels would be about equal.
    Image::Pixel centre = px->at(68, 64);
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 140);
    EXPECT_EQ(centre.a, 255);
    EXPECT_EQ(px->at(0, 0).a, 0);  // transparent around the glyph
}

TEST(EmojiPictures, WithoutAGlyphAreMissingAndLoggedOnce) {
    test::Scenario s;
    SpritePtr a = Assets::sprite("emoji:\xee\x80\x80");  // U+E000, a private-use code point
    SpritePtr b = Assets::sprite("emoji:\xee\x80\x80");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->missing);
    // Compares the pointers: the second request must return the very same sprite. That is also why
    // the message below is logged once and not for each request.
    EXPECT_EQ(a, b);
    EXPECT_EQ(logCount("no emoji glyph"), 1u);
}

TEST(ShapePictures, TakeSizeAndLookFromTheirDeclaration) {
    test::Scenario s;
    SpritePtr shelf = Assets::sprite("shape:shelf_wood");
    ASSERT_TRUE(shelf);
    EXPECT_FALSE(shelf->missing);
    EXPECT_FLOAT_EQ(shelf->widthPx, 400);
    EXPECT_FLOAT_EQ(shelf->heightPx, 40);
    EXPECT_NEAR(shelf->worldSize().y, 0.4f, 1e-6);
    auto px = spritePixels(*shelf);
    ASSERT_TRUE(px);
    // Row 30 of 40 is below the light edge and above the lower outline, so the plain fill shows
    // there. Row 1 falls in the outline and row 5 in the light edge.
    EXPECT_TRUE(near(px->at(200, 30), 0xDD, 0xAA, 0x78)) << "fill";
    EXPECT_TRUE(near(px->at(200, 1), 0x8F, 0x5E, 0x3C)) << "outline";
    Image::Pixel lit = px->at(200, 5);
    // The fill's channels add up to 221 + 170 + 120 = 511, so the lit pixel must total more than
    // 541. Only the sum is tested, which leaves the exact light colour free to change.
    EXPECT_GT(lit.r + lit.g + lit.b, 0xDD + 0xAA + 0x78 + 30) << "light top edge";
    EXPECT_EQ(px->at(0, 0).a, 0) << "rounded corner";
    EXPECT_EQ(px->at(200, 20).a, 255);
}

TEST(ShapePictures, DrawGradientsEllipsesAndSliceBorders) {
    test::Scenario s;
    // The gradients are 101 pixels long so that pixel 50 is the exact middle, with 50 pixels on
    // either side, and pixels 0 and 100 are the two ends. Colours are given both as hex text and
    // as lists of numbers from 0 to 1, and "sky" leaves out its kind.
    contentWithShapes(s, R"({"shapes": {
        "band": {"kind": "rect", "size": [101, 10], "gradient": {"direction": "horizontal", "from": "#FF0000", "to": "#0000FF"}},
        "sky": {"size": [10, 101], "gradient": {"direction": "vertical", "from": [1, 1, 1], "to": [0, 0, 0]}},
        "ball": {"kind": "ellipse", "size": [100, 50], "fill": "#00FF0080", "pixelsPerUnit": 50, "pivot": [0.5, 0]},
        "pill": {"kind": "roundedRect", "size": [60, 30], "radius": 10, "outline": "#000000", "outlineWidth": 4}
    }})");
    auto band = spritePixels(*Assets::sprite("shape:band"));
    ASSERT_TRUE(band);
    EXPECT_TRUE(near(band->at(0, 5), 255, 0, 0));
    // Halfway from red to blue both channels are 127.5, which may round either way, hence the
    // slightly wider tolerance.
    EXPECT_TRUE(near(band->at(50, 5), 128, 0, 128, 4));
    EXPECT_TRUE(near(band->at(100, 5), 0, 0, 255));
    auto sky = spritePixels(*Assets::sprite("shape:sky"));
    ASSERT_TRUE(sky);
    EXPECT_TRUE(near(sky->at(5, 0), 255, 255, 255)) << "vertical gradients start at the top";
    EXPECT_TRUE(near(sky->at(5, 100), 0, 0, 0));

    SpritePtr ball = Assets::sprite("shape:ball");
    // 100 pixels at the declared 50 pixels per unit make 2 units, where the usual 100 per unit
    // would give 1.
    EXPECT_FLOAT_EQ(ball->worldSize().x, 2);
    EXPECT_EQ(ball->pivot, Vec2(0.5f, 0));
    auto bp = spritePixels(*ball);
    ASSERT_TRUE(bp);
    // The ellipse has its centre at (50, 25) and radii 50 and 25. For (2, 2) the squared distances
    // add up to 0.92 + 0.85, which is more than 1, so the pixel lies outside. (1, 25) is just
    // inside on the left, where a smoothed edge may be partly transparent, so any alpha above 0
    // will do.
    EXPECT_EQ(bp->at(2, 2).a, 0) << "outside the ellipse";
    EXPECT_NEAR(bp->at(50, 25).a, 128, 2) << "the fill's own alpha";
    EXPECT_EQ(bp->at(1, 25).a > 0, true) << "the ellipse reaches the sides";

    SpritePtr pill = Assets::sprite("shape:pill");
    EXPECT_GE(pill->border[0], 10) << "slicing keeps the rounded corners";
    EXPECT_GE(pill->border[3], 10);
}

TEST(ShapePictures, BadOrUnknownDeclarationsAreMissingAndSayWhy) {
    test::Scenario s;
    contentWithShapes(s, R"({"shapes": {"blob": {"kind": "star", "size": [10, 10]}}})");
    SpritePtr blob = Assets::sprite("shape:blob");
    EXPECT_TRUE(blob->missing);
    EXPECT_TRUE(s.logHas("shape \"blob\": kind: unknown \"star\""));
    SpritePtr nope = Assets::sprite("shape:nothing");
    EXPECT_TRUE(nope->missing);
    // A missing sprite still has pixels to draw, so callers get a visible placeholder instead of a
    // null picture.
    auto px = spritePixels(*nope);
    ASSERT_TRUE(px);
    EXPECT_TRUE(near(px->at(1, 1), 255, 0, 255)) << "missing pictures show as a magenta checkerboard";
}

TEST(ShapePictures, FileFaultsNameLineColumnAndShape) {
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"shapes\": {\n  \"a\": {\"size\": [1, 2]]}}", "shapes.json: line 2, column 23: not valid JSON"},
        {"[]", "shapes.json: line 1, column 1: expected {\"shapes\""},
        {"{\"shapes\": {\"a\": {\"size\": [10, 10]},\n  \"b\": {\"size\": [10, 10], \"fill\": \"#12345\"}}}",
         "shapes.json: line 2, column 35: shape \"b\": fill: expected a colour"},
        {"{\"shapes\": {\"c\": {\"size\": [10, 10], \"outline\": [1, 2, 0]}}}",
         "shapes.json: line 1, column 52: shape \"c\": outline: expected a colour"},
        {"{\"shapes\": {\"d\": {\"size\": [10, \"tall\"]}}}",
         "shapes.json: line 1, column 32: shape \"d\": size: expected [width, height]"},
        {"{\"shapes\": {\"e\": {\"kind\": \"star\", \"size\": [9, 9]}}}",
         "shapes.json: line 1, column 27: shape \"e\": kind: unknown \"star\""},
        {"{\"shapes\": {\"f\": {\"size\": [9, 9], \"radius\": \"big\"}}}",
         "shapes.json: line 1, column 45: shape \"f\": radius: expected a number"},
        {"{\"shapes\": {\"g\": {\"size\": [9, 9], \"pivot\": [0.5]}}}",
         "shapes.json: line 1, column 44: shape \"g\": pivot: expected [x, y]"},
    };
    for (auto& c : cases) {
        std::string error;
        // One fault rejects the whole file: in the third case "a" is well formed, yet the result
        // must be empty because "b" is not.
        EXPECT_TRUE(render::parseShapesFile(c.text, "shapes.json", &error).empty()) << c.text;
        // rfind with position 0 can match only at the start, so this compares a prefix and leaves
        // the rest of the message free.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
    std::string error;
    // Both kinds of C++ comment are accepted in a shapes file, before, inside and after the
    // declarations, although plain JSON has none.
    auto shapes = render::parseShapesFile(R"(// the test's shapes
        {"shapes": {/* a dot */ "dot": {"kind": "ellipse", "size": [4, 2], "fill": [1, 0, 0]} // red
        }})",
                                          "shapes.json", &error);
    EXPECT_TRUE(error.empty()) << error;
    ASSERT_EQ(shapes.count("dot"), 1u);
    EXPECT_EQ(shapes["dot"].fill, Colour(1, 0, 0));
}

TEST(PngPictures, LoadTheirSizeAndPixels) {
    test::Scenario s;
    fs::path dir = contentWithShapes(s, R"({"shapes": {}})");
    Image img;
    img.width = 3, img.height = 2;
    // Four bytes a pixel, row by row from the top. Pixel (1, 0) is the second group, pure green,
    // and pixel (1, 1) is the fifth, whose alpha is 128. PNG is lossless, so the colour below is
    // compared with no tolerance.
    img.rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 255, 40, 50, 60, 128, 0, 0, 0, 0};
    ASSERT_TRUE(savePng(img, (dir / "pictures/tiny.png").string()));

    SpritePtr sp = Assets::sprite("pictures/tiny.png");
    ASSERT_TRUE(sp);
    EXPECT_FALSE(sp->missing);
    EXPECT_FLOAT_EQ(sp->widthPx, 3);
    EXPECT_FLOAT_EQ(sp->heightPx, 2);
    auto px = spritePixels(*sp);
    ASSERT_TRUE(px);
    EXPECT_TRUE(near(px->at(1, 0), 0, 255, 0, 0));
    EXPECT_EQ(px->at(1, 1).a, 128);

    SpritePtr gone = Assets::sprite("pictures/none.png");
    EXPECT_TRUE(gone->missing);
    EXPECT_TRUE(s.logHas("pictures/none.png"));
}

TEST(Assets, ClearingTheCacheLoadsPicturesAfresh) {
    test::Scenario s;
    SpritePtr a = Assets::sprite("shape:white");
    EXPECT_EQ(a, Assets::sprite("shape:white"));
    Assets::clearCache();
    // The old sprite is still held in a, so its address cannot be used again for the new one, and
    // different pointers prove that a new sprite was made.
    EXPECT_NE(a, Assets::sprite("shape:white"));
    EXPECT_EQ(Assets::sprite(""), nullptr);
}

TEST(PictureCache, AChangedShapeNeverShowsItsOldPixels) {
    // A shape's pixels are kept in the data folder's cache; the same name
    // with another description is made afresh (and each is kept apart).
    test::Scenario s;
    const fs::path cache = fs::path(s.dataDir()) / "cache" / "pictures";
    const char* red = R"({"shapes": {"box": {"size": [8, 8], "fill": "#FF0000"}}})";
    const char* blue = R"({"shapes": {"box": {"size": [8, 8], "fill": "#0000FF"}}})";
    struct Step {
        const char* shapes;
        // Red comes back in the third step. Its description is the same as in the first, so it
        // must find the first step's file, and three steps leave two files.
        int r, b;
    } steps[] = {{red, 255, 0}, {blue, 0, 255}, {red, 255, 0}};
    for (const Step& step : steps) {
        contentWithShapes(s, step.shapes);  // also empties the asset caches
        auto px = spritePixels(*Assets::sprite("shape:box"));
        ASSERT_TRUE(px);
        EXPECT_TRUE(near(px->at(4, 4), step.r, 0, step.b)) << step.shapes;
    }
    size_t files = 0;
    for (auto& e : fs::directory_iterator(cache)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << "one cached picture for each description";
}

TEST(PictureCache, KeysFollowEveryFieldThatChangesThePixels) {
    render::ShapeDesc base;
    std::vector<std::pair<const char*, render::ShapeDesc>> changed;
    // Each call starts again from the untouched base and changes one field, so a key that ignores
    // the field shows up under its own name. Changes do not pile up from one line to the next.
    auto with = [&](const char* what, auto change) {
        render::ShapeDesc d = base;
        change(d);
        changed.emplace_back(what, d);
    };
    with("kind", [](auto& d) { d.kind = render::ShapeKind::Ellipse; });
    with("width", [](auto& d) { d.width = 101; });
    with("height", [](auto& d) { d.height = 99; });
    with("radius", [](auto& d) { d.radius = 0.5f; });
    with("fill", [](auto& d) { d.fill.g = 0.999f; });
    with("gradient", [](auto& d) { d.gradient = render::GradientDir::Vertical; });
    with("gradient end", [](auto& d) { d.fillEnd.a = 0.5f; });
    // Some of the changes are tiny on purpose. A key built from rounded bytes could miss this one,
    // since 0.001 of 255 is about 0.26 and rounds to 0.
    with("outline", [](auto& d) { d.outline.r = 0.001f; });
    with("outline width", [](auto& d) { d.outlineWidth = 1e-6f; });
    with("light", [](auto& d) { d.light.b = 0.5f; });
    with("light width", [](auto& d) { d.lightWidth = 2; });
    for (auto& [what, d] : changed) EXPECT_NE(render::pixelKey(d), render::pixelKey(base)) << what;
    // Shapes that differ only in placing get the same key, so they can share one cached picture.
    render::ShapeDesc placed = base;  // where a picture sits does not change its pixels
    placed.pivot = {0, 0};
    placed.pixelsPerUnit = 50;
    placed.border[0] = 9;
    EXPECT_EQ(render::pixelKey(placed), render::pixelKey(base));
}

TEST(PictureCache, ADamagedCachedPictureIsMadeAgain) {
    test::Scenario s;
    const fs::path cache = fs::path(s.dataDir()) / "cache" / "pictures";
    contentWithShapes(s, R"({"shapes": {"dot": {"kind": "ellipse", "size": [20, 20], "fill": "#00FF00"}}})");
    // The first load writes the cache file that the loop below damages. Its size is noted while it
    // is still whole.
    ASSERT_TRUE(spritePixels(*Assets::sprite("shape:dot")));
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(cache)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const auto whole = fs::file_size(files[0]);
    // The last damage has exactly the right length but the wrong content, so comparing sizes alone
    // would not catch it.
    for (const std::string& damage : std::vector<std::string>{"", "PBCACHE1 but nothing after",
                                                              std::string(static_cast<size_t>(whole), 'x')}) {
        std::ofstream(files[0], std::ios::binary | std::ios::trunc) << damage;
        // Without this the sprite already in memory would be returned and the damaged file would
        // never be read.
        Assets::clearCache();
        auto px = spritePixels(*Assets::sprite("shape:dot"));
        ASSERT_TRUE(px) << damage.size();
        EXPECT_TRUE(near(px->at(10, 10), 0, 255, 0)) << damage.size();
        EXPECT_EQ(px->at(0, 0).a, 0) << damage.size();
        EXPECT_EQ(fs::file_size(files[0]), whole) << "stored whole again";
    }
}
