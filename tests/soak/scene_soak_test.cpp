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

#include "app/monkey/random_child.h"
#include "app/monkey/sight.h"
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
    {"CashRegister", "11. CashRegister Scene", "content/scenes/cash_register.json", 20},
    {"ClothesShop", "4. ClothesShop Scene", "content/scenes/clothes_shop.json", 60},
    {"EyeSpecialist", "7. EyeSpecialist Scene", "content/scenes/eye_specialist.json", 20},
    {"Cargo", "9. Cargo Scene", "content/scenes/cargo.json", 20},
    {"Restaurant", "3. Resturant Scene", "content/scenes/restaurant.json", 20},
    {"Hospital", "5. Hospital Scene", "content/scenes/hospital.json", 20},
    {"Dentist", "6. DentalOffice Scene", "content/scenes/dentist.json", 20},
    {"Market", "10. Market Scene", "content/scenes/market.json", 20},
    {"Pharmacy", "8. MedicalShop Scene", "content/scenes/pharmacy.json", 20},
};
// Seeds that still break a promise, left out of the default run until it is
// mended (PEBBLE_SOAK_SEEDS still plays them), by scene. None at present; a
// new one is written {"Market", 7}.
struct KnownBroken {
    const char* label;
    uint32_t seed;
};
constexpr std::array<KnownBroken, 0> kKnownBroken{};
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
            if (env || std::none_of(kKnownBroken.begin(), kKnownBroken.end(), [&](const KnownBroken& k) {
                    return std::string(k.label) == room.label && k.seed == i;
                }))
                cases.push_back({&room, i});
    }
    return cases;
}

std::filesystem::path buildFolder() {
    // The test program lives in <build>/tests.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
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
            // Where a button lies over the thing at this view, a press there
            // goes to the button: the child presses what shows beside it.
            const Sight beside = sightOf(*t, s.world(), roomBounds(), LandingSpot::buttonBoxes());
            if (beside.share <= 0) {
                broken(pathOf(t->transform()) + " shows only under buttons where the view can show it");
                continue;
            }
            const Vec3 at = beside.centre;
            writeScript("# the check: a press at " + std::to_string(at.x) + " " + std::to_string(at.y) + " takes " +
                        pathOf(t->transform()) + "\n");
            s.fingerDown(at);
            s.step();
            GameObject* held = ItemMover::selectedItem.get();
            if (held != &t->gameObject())
                broken("a press on what shows of " + pathOf(t->transform()) + " at " + std::to_string(at.x) + ", " +
                       std::to_string(at.y) + " took " +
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
    // A door into another building opened at the end leads out during the rest.
    const bool rested = going && play(RandomChild::rest(kSettleFrames));
    if (going && !rested && left()) going = false;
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
    ASSERT_TRUE(rested);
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
