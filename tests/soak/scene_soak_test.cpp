// Each building played by a random child, seed after seed, and what must hold
// after every play: nothing logged as an error, every thing to carry in the
// room, at least half seen and taken up by a press on what shows of it,
// nothing left in the air once the fingers are off, and the back key's prompt
// closed again. The play of each seed is written as an input script while it
// runs, so a failure (or a sanitizer's abort) leaves the script that replays
// it in the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "camera/character_bar_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/landing_spot.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "flow/quit_prompt.h"
#include "harness/scenario.h"
#include "persistence/save_file_store.h"
#include "platform/input/input_script.h"
#include "platform/io/services.h"
#include "platform/render/camera.h"
#include "platform/render/draw_order.h"
#include "platform/render/renderers.h"
#include "random_child.h"

namespace pb::test {
namespace {

// Frames of random play per seed (about seven seconds of a child's play).
constexpr int kPlayFrames = 420;
// The scenes played, and the seeds each plays by default (the playroom's
// take about two minutes under the sanitizers on one core);
// PEBBLE_SOAK_SEEDS=N runs every seed from 1 to N in every scene.
struct SoakScene {
    const char* label;  // the test's name
    const char* scene;  // the scene's name, for the replay
    const char* file;
    int defaultSeeds;
};
constexpr SoakScene kScenes[] = {
    {"Playroom", "Playroom", "content/scenes/playroom.json", 140},
    {"ClothesShop", "4. ClothesShop Scene", "content/scenes/clothes_shop.json", 60},
    {"CashRegister", "11. CashRegister Scene", "content/scenes/cash_register.json", 20},
};
// Seeds that still break a promise, left out of the default run until it is
// mended (PEBBLE_SOAK_SEEDS still plays them). None today: the table's spots
// and landings that step aside from a taken corner mended the last ones.
constexpr std::array<uint32_t, 0> kKnownBroken{};
// After the last finger lifts, every settle, glide, fall and swallow is over
// within this many frames.
constexpr int kSettleFrames = 60;
// A rest at least this long in the middle of a play is checked as well.
constexpr int kCheckedRestFrames = 45;

struct SoakCase {
    const SoakScene* room;
    uint32_t seed;
};
void PrintTo(const SoakCase& c, std::ostream* out) { *out << c.room->label << " seed " << c.seed; }

std::vector<SoakCase> soakCases() {
    const char* env = std::getenv("PEBBLE_SOAK_SEEDS");
    std::vector<SoakCase> cases;
    for (const SoakScene& room : kScenes) {
        const int n = env ? std::max(1, std::atoi(env)) : room.defaultSeeds;
        for (uint32_t i = 1; i <= static_cast<uint32_t>(n); ++i)
            if (env || std::find(std::begin(kKnownBroken), std::end(kKnownBroken), i) == std::end(kKnownBroken))
                cases.push_back({&room, i});
    }
    return cases;
}

std::filesystem::path buildFolder() {
    // The test program lives in <build>/tests.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
}

std::string pathOf(const Transform& t) {
    std::string p = t.gameObject().name;
    for (const Transform* at = t.parent(); at; at = at->parent()) p = at->gameObject().name + "/" + p;
    return p;
}

bool drawsPictures(const Renderer& r) {
    return dynamic_cast<const SpriteRenderer*>(&r) || dynamic_cast<const SkinnedSpriteMesh*>(&r);
}

Bounds2 merged(const Bounds2& a, const Bounds2& b) {
    if (a.isEmpty()) return b;
    const Vec3 lo(std::min(a.min().x, b.min().x), std::min(a.min().y, b.min().y), 0);
    const Vec3 hi(std::max(a.max().x, b.max().x), std::max(a.max().y, b.max().y), 0);
    return Bounds2::fromMinMax(lo.xy(), hi.xy());
}

// What a child sees of a thing as it stands: the share of the box around its
// pictures that lies inside the room and under no picture drawn after it,
// and the middle of that seen part.
struct Sight {
    float share = 0;
    Vec3 centre{};
    bool drawn = false;
    std::string coveredBy;  // what lies over it, for the report
};

Sight sightOf(const Interactable& thing, World& world, const Bounds2& room) {
    Sight sight;
    Bounds2 box;
    DrawKey key;
    // A thing held or worn by this one (a cat in a hand, a hat) is a thing of
    // its own: its pictures are not this one's, and they may lie over it.
    auto ownerOf = [](const Renderer& r) -> const Interactable* {
        for (const Transform* t = &r.transform(); t; t = t->parent())
            if (auto* i = t->gameObject().getComponent<Interactable>()) return i;
        return nullptr;
    };
    for (Renderer* r : thing.gameObject().getComponentsInChildren<Renderer>(false)) {
        if (!r->isVisible() || !drawsPictures(*r) || ownerOf(*r) != &thing) continue;
        const DrawKey k = drawKey(*r);
        if (!sight.drawn || k < key) key = k;
        box = merged(box, r->bounds());
        sight.drawn = true;
    }
    if (!sight.drawn || box.isEmpty()) return sight;
    std::vector<Bounds2> over;
    for (Renderer* r : world.findObjectsOfType<Renderer>()) {
        if (!r->isVisible() || !drawsPictures(*r) || ownerOf(*r) == &thing) continue;
        if (!(key < drawKey(*r)) || !r->bounds().intersects(box)) continue;
        over.push_back(r->bounds());
        sight.coveredBy += (sight.coveredBy.empty() ? "" : ", ") + pathOf(r->transform());
    }
    // Cut the box along every edge of the room and of what lies over it; each
    // cell is seen or not as a whole.
    const Vec3 lo = box.min(), hi = box.max();
    std::vector<float> xs{lo.x, hi.x, room.min().x, room.max().x}, ys{lo.y, hi.y, room.min().y, room.max().y};
    for (const Bounds2& b : over) {
        xs.insert(xs.end(), {b.min().x, b.max().x});
        ys.insert(ys.end(), {b.min().y, b.max().y});
    }
    auto inside = [](std::vector<float>& v, float a, float b) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](float x) { return x < a || x > b; }), v.end());
        std::sort(v.begin(), v.end());
    };
    inside(xs, lo.x, hi.x);
    inside(ys, lo.y, hi.y);
    float seen = 0;
    Vec3 sum{};
    struct Cell {
        Bounds2 box;
        float area;
    };
    std::vector<Cell> cells;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const Bounds2 cell = Bounds2::fromMinMax({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]});
            const float area = (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
            if (area <= 0 || !room.contains(cell.center)) continue;
            if (std::any_of(over.begin(), over.end(),
                            [&](const Bounds2& b) { return b.contains(cell.center); }))
                continue;
            seen += area;
            sum = sum + cell.center * area;
            cells.push_back({cell, area});
        }
    }
    const float total = (hi.x - lo.x) * (hi.y - lo.y);
    sight.share = total > 0 ? seen / total : 0;
    if (cells.empty()) return sight;
    // The middle of what shows; when that falls on a hidden cell, the middle
    // of the seen cell nearest to it.
    const Vec3 mean = sum * (1.f / seen);
    sight.centre = mean;
    if (std::none_of(cells.begin(), cells.end(), [&](const Cell& c) { return c.box.contains(mean); }))
        sight.centre = std::min_element(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) {
                           return Vec3::distance(a.box.center, mean) < Vec3::distance(b.box.center, mean);
                       })->box.center;
    return sight;
}

class SceneSoak : public ::testing::TestWithParam<SoakCase> {
protected:
    void SetUp() override {
        Device::resetQuit();
        room = GetParam().room;
        seed = GetParam().seed;
        scriptFile = buildFolder() / "soak" / (std::string(room->label) + "-seed-" + std::to_string(seed) + ".txt");
        std::filesystem::create_directories(scriptFile.parent_path());
        std::ofstream(scriptFile, std::ios::trunc).close();
        writeScript("# The soak of " + std::string(room->scene) + ", seed " + std::to_string(seed) + ": " +
                    replayCommand() + "\n");
        std::printf("[soak] seed %u plays into %s\n", seed, scriptFile.string().c_str());
        ASSERT_TRUE(s.loadFile(room->file));
        places = placesOf();
        // A building's back key leaves it (the playroom asks first).
        backLeaves = s.world().findObjectsOfType<QuitPrompt>(true).empty();
    }
    void TearDown() override {
        if (!HasFailure()) std::filesystem::remove(scriptFile);
        Device::resetQuit();
    }

    std::string replayCommand() const {
        return (buildFolder() / "pebblestreet").string() + " --scene '" + room->scene +
               "' --seed 1 --input-script " + scriptFile.string();
    }
    void writeScript(const std::string& text) {
        std::ofstream out(scriptFile, std::ios::app);
        out << text;
    }
    // Records a broken promise of the room with what reproduces it.
    void broken(const std::string& what) {
        ADD_FAILURE() << "seed " << seed << ", frame " << frames << ": " << what
                      << "\n  replay: " << replayCommand();
    }

    std::vector<Interactable*> things() {
        std::vector<Interactable*> out;
        for (Interactable* t : s.world().findObjectsOfType<Interactable>())
            if (t->isAllowToDrag && !t->isDestroyPending()) out.push_back(t);
        return out;
    }
    QuitPrompt* prompt() {
        auto all = s.world().findObjectsOfType<QuitPrompt>(true);
        return all.empty() ? nullptr : all.front();
    }
    ChildView view() {
        ChildView v;
        for (Interactable* t : things()) v.things.push_back(t->transform().position());
        v.places = places;
        v.backLeaves = backLeaves;
        v.promptOpen = prompt() && prompt()->isOpen();
        return v;
    }
    // The background the things must stay on.
    Bounds2 roomBounds() {
        Transform* bg = MainScript::instance ? MainScript::instance->bgTransform.get() : nullptr;
        SpriteRenderer* picture = bg ? bg->gameObject().getComponent<SpriteRenderer>() : nullptr;
        if (!picture) return Bounds2::fromMinMax({-1e6f, -1e6f}, {1e6f, 1e6f});
        // The open character bar below the picture is where its people belong.
        CharacterBarController* bar = CharacterBarController::instance.get();
        SpriteRenderer* barPicture = bar ? bar->myBarRenderer.get() : nullptr;
        if (barPicture && barPicture->isVisible()) return merged(picture->bounds(), barPicture->bounds());
        return picture->bounds();
    }
    // Where the child takes things: every placing point and the middle of
    // every drop area, and a few places far outside the room. The playroom
    // keeps the table its seeds were written with.
    std::vector<Vec2> placesOf() {
        if (std::string(room->label) == "Playroom") return {};
        std::vector<Vec2> out;
        for (PlacingObjectData* area : s.world().findObjectsOfType<PlacingObjectData>(true)) {
            out.push_back(area->transform().position().xy());
            for (const Ref<Transform>& p : area->arrayOfPoints)
                if (p) out.push_back(p->position().xy());
        }
        const Bounds2 r = roomBounds();
        out.push_back({r.min().x - 8, 0});
        out.push_back({r.max().x + 8, 0});
        out.push_back({r.center.x, r.max().y + 6});
        out.push_back({r.center.x, r.min().y - 6});
        return out;
    }

    // Writes the gesture down, then plays it frame by frame as the binary
    // does. False when the game was asked to end.
    bool play(const std::string& gesture) {
        writeScript(gesture);
        std::string error;
        auto script = InputScript::parse(gesture, &error, "soak gesture");
        if (!script) {
            ADD_FAILURE() << error << "\n" << gesture;
            return false;
        }
        while (!script->finished()) {
            script->beforeFrame(s.input());
            s.step();
            ++frames;
            if (Device::quitRequested()) return false;
            if (left()) return false;
        }
        return true;
    }
    // The back key or the back button took the child out of the building.
    bool left() { return s.world().activeSceneName() != room->scene; }

    void checkNoErrorLogged() {
        for (const LogLine& line : Log::recorded())
            if (line.level == LogLevel::Error) broken("error logged: " + line.text);
        Log::clearRecorded();
    }
    // With every finger up and the settling time over, nothing is held.
    void checkNothingInTheAir() {
        if (ItemMover::selectedItem) broken("still held: " + pathOf(ItemMover::selectedItem->transform()));
        if (ItemMover::instance && ItemMover::instance->isBusy()) broken("the item mover is still busy");
        // The character bar holds the view while it slides (0.8 s, also at the start).
        CharacterBarController* bar = CharacterBarController::instance.get();
        const bool barSliding = bar && bar->gameObject().activeInHierarchy() && bar->isStopped();
        if (CameraController::stop && !barSliding) broken("the room cannot scroll: the camera is still held");
        for (Renderer* r : s.world().findObjectsOfType<Renderer>())
            if (r->sortingLayerName == "Drag_Layer")
                broken("left on the drag layer: " + pathOf(r->transform()));
    }
    void checkThingsSeen() {
        const Bounds2 inRoom = roomBounds();
        for (Interactable* t : things()) {
            const Vec3 at = t->transform().position();
            if (!inRoom.contains(Vec3(at.x, at.y, 0)))
                broken(pathOf(t->transform()) + " is outside the room at " + std::to_string(at.x) + ", " +
                       std::to_string(at.y));
            const Sight sight = sightOf(*t, s.world(), inRoom);
            if (sight.drawn && sight.share < LandingSpot::kMinVisibleShare)
                broken(pathOf(t->transform()) + " is only " + std::to_string(int(sight.share * 100)) +
                       "% seen at " + std::to_string(at.x) + ", " + std::to_string(at.y) + " (under " +
                       sight.coveredBy + ")");
        }
    }
    void checkRest() {
        checkNoErrorLogged();
        checkNothingInTheAir();
        checkThingsSeen();
    }
    // A press on the middle of what shows of each thing takes that thing up
    // (the view is brought to it first, as a child would scroll there).
    void checkEachThingPickable() {
        CameraController* view = CameraController::instance.get();
        Camera* cam = Camera::main();
        ASSERT_TRUE(view && cam);
        for (Interactable* t : things()) {
            Ref<Interactable> thing(t);
            const Sight sight = sightOf(*t, s.world(), roomBounds());
            if (!sight.drawn || sight.share < LandingSpot::kMinVisibleShare) continue;  // reported already
            // Things that travel with the view (the character bar's people) are in view already.
            if (!t->transform().isChildOf(&cam->transform())) {
                Vec3 camAt = cam->transform().position();
                camAt.x = std::clamp(sight.centre.x, view->minimumX(), view->maximumX());
                cam->transform().setPosition(camAt);
            }
            writeScript("# the check: a press at " + std::to_string(sight.centre.x) + " " +
                        std::to_string(sight.centre.y) + " takes " + pathOf(t->transform()) + "\n");
            s.fingerDown(sight.centre);
            s.step();
            GameObject* held = ItemMover::selectedItem.get();
            if (held != &t->gameObject())
                broken("a press on what shows of " + pathOf(t->transform()) + " at " +
                       std::to_string(sight.centre.x) + ", " + std::to_string(sight.centre.y) + " took " +
                       (held ? pathOf(held->transform()) : std::string("nothing")));
            s.fingerUp();
            s.step(kSettleFrames);
            if (!thing) broken("a thing went away after a press on it");
        }
        checkNothingInTheAir();
        checkNoErrorLogged();
    }

    Scenario s;
    const SoakScene* room = nullptr;
    std::vector<Vec2> places;
    bool backLeaves = false;
    uint32_t seed = 0;
    int frames = 0;
    std::filesystem::path scriptFile;
};

TEST_P(SceneSoak, ARandomChildLeavesEveryThingSeenTakeableAndNothingInTheAir) {
    checkNoErrorLogged();
    RandomChild child(seed);
    bool going = true;
    while (going && frames < kPlayFrames) {
        const std::string gesture = child.next(view());
        going = play(gesture);
        if (going && gesture.rfind("wait ", 0) == 0 && std::atoi(gesture.c_str() + 5) >= kCheckedRestFrames)
            checkRest();
    }
    if (going && prompt() && prompt()->isOpen()) going = play("back\n");
    if (!going && left()) {
        // Out of the building by its back key or button: the way out went
        // without a fault, and the arrangement was saved on the way.
        checkNoErrorLogged();
        if (!std::filesystem::exists(SaveFileStore::pathFor(room->scene)))
            broken("the building was left without saving");
        return;
    }
    if (!going) {
        // The leave picture was tapped after all: the game ends here, as the binary does.
        checkNoErrorLogged();
        return;
    }
    ASSERT_TRUE(play(RandomChild::rest(kSettleFrames)));
    if (prompt() && prompt()->isOpen()) broken("the back key's prompt did not close on back");
    checkRest();
    checkEachThingPickable();
}

INSTANTIATE_TEST_SUITE_P(Seeds, SceneSoak, ::testing::ValuesIn(soakCases()),
                         [](const ::testing::TestParamInfo<SoakCase>& info) {
                             return std::string(info.param.room->label) + "_seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace pb::test
