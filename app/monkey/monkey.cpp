/*
 * Drives a World with seeded random gestures and, between them, tests what must hold while it is
 * at rest. run() loops: view() gathers what can be touched, child_ turns that into script text,
 * play() writes and parses the text, and frame() steps the world. frame() also keeps scene_,
 * sceneChanged_ and sinceCheck_, which tell run() when to rest and check. Checks report through
 * fault(), and a fault in report_ ends the loop. checkSaveFiles() stands apart: it loads saves
 * into fresh worlds and resets ClassState around them.
 */
#include "app/monkey/monkey.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/monkey/sight.h"
#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/landing_spot.h"
#include "core/main_script.h"
#include "flow/quit_prompt.h"
#include "persistence/save_file_store.h"
#include "platform/ads/parental_gate.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/input/input_script.h"
#include "platform/io/app_lifecycle.h"
#include "platform/io/services.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

namespace {

constexpr float kFrame = 1.f / 60.f;
// Frames of play between two checks, and the rest before each.
constexpr long long kCheckEvery = 300;
constexpr int kSettleFrames = 60;
// Rests more before a check while each one began a scene (coming back from
// the background: a loading screen, the street, another loading screen and
// the building, one after the other).
constexpr int kLastRests = 8;
// Things pressed by each check to see that they are taken up.
constexpr int kPicksPerCheck = 2;
// A scene may hold this many more objects on a later visit than on its
// first (spawned things are kept in its save), and no more.
constexpr double kGrowthShare = 1.5;
constexpr size_t kGrowthSlack = 300;
// Tap targets wider than this are floors and walls, not things.
constexpr float kMaxTargetWidth = 6.f;

bool onScreen(Vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x <= RandomChild::kScreenWidth && p.y <= RandomChild::kScreenHeight;
}

// Converts two opposite corners from canvas units to screen pixels, the unit that
// ScreenRect::contains and the child's "downpx" points use.
ScreenRect screenRectOf(const GameObject& obj) {
    const UiRect r = uiVisibleRectOf(obj);
    return {Canvas::canvasToScreen({r.x, r.y}), Canvas::canvasToScreen({r.x + r.w, r.y + r.h})};
}

bool calls(const UiButton& b, const char* name) {
    return std::any_of(b.onClickCalls.begin(), b.onClickCalls.end(),
                       [&](const OperationCall& c) { return c.call == name; });
}

// The gate's number button that would start the right answer.
bool startsTheAnswer(const UiButton& b, const ads::ParentalGate& gate) {
    // Only the leading digit matters: for an expected answer of 42 the button whose Digit argument
    // is 4 is the one to avoid. Without that first press the full answer cannot be entered. The
    // answer must not be negative, as stoi cannot convert a lone minus sign.
    const int first = std::stoi(std::to_string(gate.expected()).substr(0, 1));
    return std::any_of(b.onClickCalls.begin(), b.onClickCalls.end(), [&](const OperationCall& c) {
        return c.call == "Digit" && c.argument.kind == OpArg::Kind::Number && int(c.argument.number) == first;
    });
}

// The pointers are raw and hold for the current frame only. A caller that plays frames while using
// them must wrap them in Ref, as checkPicks() does.
std::vector<Interactable*> thingsToCarry(World& world) {
    std::vector<Interactable*> out;
    for (Interactable* t : world.findObjectsOfType<Interactable>())
        if (t->isAllowToDrag && !t->isDestroyPending()) out.push_back(t);
    return out;
}

bool promptOpen(World& world) {
    for (QuitPrompt* p : world.findObjectsOfType<QuitPrompt>(true))
        if (p->isOpen()) return true;
    return false;
}

size_t countBelow(const Transform& t) {
    size_t n = 1;
    for (size_t i = 0; i < t.childCount(); ++i) n += countBelow(*t.child(i));
    return n;
}

}  // namespace

// The values are in KiB: 3 << 20 is 3 GiB and 768 << 10 is 768 MiB. GCC announces the address
// sanitizer with a macro and Clang through __has_feature, which is tested in a nested #if because
// a preprocessor without it could not parse the call.
long long MonkeyPlan::defaultMaxResidentKb() {
#if defined(__SANITIZE_ADDRESS__)
    return 3LL << 20;  // the sanitizer keeps freed memory aside for a while
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 3LL << 20;
#else
    return 768LL << 10;
#endif
#else
    return 768LL << 10;
#endif
}

// The child's generator takes the low 32 bits of the seed, so seeds 1 and 4294967297 give it the
// same start.
Monkey::Monkey(World& world, ScriptedInput& input, MonkeyPlan plan)
    : world_(world), input_(input), plan_(std::move(plan)), child_(static_cast<uint32_t>(plan_.seed)) {}

size_t Monkey::objectCount(const World& world) {
    size_t n = 0;
    for (const GameObject* root : world.roots()) n += countBelow(root->transform());
    return n;
}

// The second field of statm is the resident size in pages. With 4096-byte pages, 25600 pages give
// 25600 * 4 = 102400 KiB. When the file cannot be read the result is 0, which passes any ceiling
// in checkCounts().
long long Monkey::residentKb() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Opens, appends and closes on each call, so the text has left the process before the frames it
// describes are played. Appending also keeps what an existing file already holds. An empty path
// turns the writing off.
void Monkey::writeScript(const std::string& text) {
    if (plan_.scriptPath.empty()) return;
    std::ofstream out(plan_.scriptPath, std::ios::app);
    out << text;
}

void Monkey::fault(const std::string& what) {
    report_.faults.push_back("frame " + std::to_string(report_.frames) + " in \"" + scene_ + "\": " + what);
}

// Builds the picture from the world as it is now, so it must be made anew for each gesture.
// `places` stays empty, which makes the child aim its moves at its built-in list.
ChildView Monkey::view() {
    ChildView v;
    v.promptOpen = promptOpen(world_);
    Camera* cam = Camera::main();
    for (Interactable* t : thingsToCarry(world_)) v.things.push_back(t->transform().position());
    // Taps on what answers them: doors, spawners, switches (those in view).
    if (cam)
        for (Collider2D* c : world_.findObjectsOfType<Collider2D>()) {
            // The width is in world units: a collider 6 wide is kept, one 6.1 wide is dropped.
            // Only the centre has to be on screen, since that is the point the child taps.
            const Bounds2 b = c->bounds();
            if (b.isEmpty() || b.max().x - b.min().x > kMaxTargetWidth) continue;
            if (onScreen(cam->worldToScreenPoint(b.center).xy())) v.targets.push_back(b.center.xy());
        }
    ads::ParentalGate* gate = ads::ParentalGate::current();
    for (UiButton* b : world_.findObjectsOfType<UiButton>()) {
        if (!b->interactable || !canvasOf(b->gameObject())) continue;
        const ScreenRect r = screenRectOf(b->gameObject());
        // A button goes into exactly one of the two lists. The child picks from `buttons` and
        // rejects screen points that fall in `avoid`, so a new button that ends the game has to be
        // named here.
        if (calls(*b, "Quit") || calls(*b, "YesButton") || (gate && startsTheAnswer(*b, *gate)))
            v.avoid.push_back(r);
        else
            v.buttons.push_back(r);
    }
    // With the gate up only the screen is touched (a point on a thing could
    // fall on the right answer).
    if (gate) v.promptOpen = true;
    return v;
}

// Serves pending app events before the step, so the step already sees their effect. This is the
// one place that advances the world and the frame counts, and all play and rests go through it.
void Monkey::frame() {
    AppLifecycle::servicePending();
    world_.step(kFrame);
    ++report_.frames;
    ++sinceCheck_;
    const std::string& now = world_.activeSceneName();
    // Scenes are told apart by name, so loading the same scene again does not count as a change.
    // The flag stays set until a rest or a check clears it.
    if (now != scene_) {
        scene_ = now;
        sceneChanged_ = true;
        if (std::find(report_.scenes.begin(), report_.scenes.end(), now) == report_.scenes.end())
            report_.scenes.push_back(now);
    }
}

// Returns false in two cases: the text does not parse, which adds a fault, or the game asked to
// end, which sets `closed`. Callers must stop playing on false.
bool Monkey::play(const std::string& gesture) {
    writeScript(gesture);
    std::string error;
    auto script = InputScript::parse(gesture, &error, "monkey gesture");
    if (!script) {
        fault("the child's gesture is no script: " + error + "\n" + gesture);
        return false;
    }
    // Input for a frame has to be set before the world steps, or the gesture would act one frame
    // late.
    while (!script->finished()) {
        script->beforeFrame(input_);
        frame();
        // Tested after each frame, so a gesture can stop halfway with a finger still down, though
        // its whole text is in the script.
        if (Device::quitRequested()) {
            report_.closed = true;
            return false;
        }
    }
    return true;
}

MonkeyReport Monkey::run() {
    writeScript("# The monkey, seed " + std::to_string(plan_.seed) + ", from \"" + world_.activeSceneName() +
                "\". Replay: " + plan_.replayCommand + "\n");
    scene_ = world_.activeSceneName();
    report_.scenes.push_back(scene_);
    // 60 seconds give 3600 frames. The limit is tested between gestures, so the last gesture or
    // check may run past it.
    const long long limit = static_cast<long long>(plan_.seconds * 60);
    while (report_.frames < limit && report_.ok()) {
        // sceneChanged_ starts out true, so the first turn checks the opening scene before any
        // gesture. Frames spent in gestures and rests count towards the 300, which is five seconds
        // of play.
        if (sceneChanged_ || sinceCheck_ >= kCheckEvery) {
            bool settled = false;
            if (!restBeforeCheck(settled)) break;
            // When scenes were still changing, sceneChanged_ is still true and the next turn rests
            // again without a check. The frame limit keeps this from going on forever.
            if (settled) checkAtRest();
            continue;
        }
        if (!play(child_.nextAnywhere(view()))) break;
    }
    // The last check, at rest.
    bool settled = false;
    if (!report_.closed && report_.ok() && restBeforeCheck(settled) && settled) checkAtRest();
    // Needed even after a check at rest: it catches errors and links from the presses of
    // checkPicks(), and from a play that closed or never settled.
    if (report_.ok()) checkErrorsAndLinks();
    return report_;
}

// Clears the flag before each rest, so afterwards it tells whether that rest itself began a scene.
// At most 1 + 8 rests are played, 540 frames or nine seconds.
bool Monkey::restBeforeCheck(bool& settled) {
    sceneChanged_ = false;
    if (!play(RandomChild::rest(kSettleFrames))) return false;
    for (int more = 0; sceneChanged_ && more < kLastRests; ++more) {
        sceneChanged_ = false;
        if (!play(RandomChild::rest(kSettleFrames))) return false;
    }
    settled = !sceneChanged_;
    return true;
}

void Monkey::checkAtRest() {
    ++report_.checks;
    // Both are reset before the checks, because checkPicks() plays frames: a scene its presses
    // open must set the flag again and bring on a new check.
    sceneChanged_ = false;
    sinceCheck_ = 0;
    checkErrorsAndLinks();
    checkNothingHeld();
    checkCounts();
    // A pop-up or a prompt holds the room still and covers it: the things
    // are checked once it has gone.
    const bool covered = CameraController::stop || promptOpen(world_) || ads::ParentalGate::current() ||
                         world_.isSceneLoadPending();
    if (!covered && MainScript::instance) {
        checkThings();
        // The presses change the world, so they come last and are skipped once a fault is found,
        // leaving the state as the fault describes it.
        if (report_.ok()) checkPicks();
    }
}

void Monkey::checkErrorsAndLinks() {
    for (const LogLine& line : Log::recorded())
        if (line.level == LogLevel::Error) fault("error logged: " + line.text);
    // The log is emptied so that a line is reported once. The list of links is not emptied here,
    // so linksSeen_ marks how far it has been read.
    Log::clearRecorded();
    const auto& links = Device::openedUris();
    for (size_t i = linksSeen_; i < links.size(); ++i)
        fault("a link left the game past the parental gate: " + links[i]);
    linksSeen_ = links.size();
}

void Monkey::checkNothingHeld() {
    if (ItemMover::selectedItem)
        fault("still held with no finger down: " + pathOf(ItemMover::selectedItem->transform()));
    for (Renderer* r : world_.findObjectsOfType<Renderer>())
        if (r->sortingLayerName == "Drag_Layer") fault("left on the drag layer: " + pathOf(r->transform()));
}

// Peaks are stored before the ceilings are tested, so the report holds the figure that broke one.
// A world without a TweenSystem counts as 0 tweens.
void Monkey::checkCounts() {
    const size_t objects = objectCount(world_);
    const TweenSystem* tweens = world_.system<TweenSystem>();
    const size_t running = tweens ? tweens->activeCount() : 0;
    const size_t routines = world_.routineCount();
    const long long kb = residentKb();
    report_.peakObjects = std::max(report_.peakObjects, objects);
    report_.peakTweens = std::max(report_.peakTweens, running);
    report_.peakRoutines = std::max(report_.peakRoutines, routines);
    report_.peakResidentKb = std::max(report_.peakResidentKb, kb);
    if (objects > plan_.maxObjects)
        fault(std::to_string(objects) + " objects (at most " + std::to_string(plan_.maxObjects) + ")");
    if (running > plan_.maxTweens)
        fault(std::to_string(running) + " tweens running (at most " + std::to_string(plan_.maxTweens) + ")");
    if (routines > plan_.maxRoutines)
        fault(std::to_string(routines) + " timed sequences (at most " + std::to_string(plan_.maxRoutines) +
              ")");
    if (kb > plan_.maxResidentKb)
        fault(std::to_string(kb / 1024) + " MB resident (at most " +
              std::to_string(plan_.maxResidentKb / 1024) + ")");
    // emplace keeps the count already stored, so later checks compare with the first one and slow
    // growth adds up instead of slipping through. With 1000 objects at first, 1800 still pass
    // (1000 * 1.5 + 300) and 1801 are a fault.
    auto [first, isFirst] = firstCount_.emplace(scene_, objects);
    if (!isFirst &&
        objects > static_cast<size_t>(static_cast<double>(first->second) * kGrowthShare) + kGrowthSlack)
        fault("the scene holds " + std::to_string(objects) + " objects, " + std::to_string(first->second) +
              " at its first check: something is made on every visit and never goes");
}

void Monkey::checkThings() {
    const Bounds2 room = roomBounds();
    for (Interactable* t : thingsToCarry(world_)) {
        // Depth is set to 0 for the room test, so only x and y decide whether a thing is inside.
        const Vec3 at = t->transform().position();
        if (!room.contains(Vec3(at.x, at.y, 0)))
            fault(pathOf(t->transform()) + " is outside the room at " + std::to_string(at.x) + ", " +
                  std::to_string(at.y));
        // A thing that is not drawn has no share to judge and passes. The percentage in the
        // message is cut, not rounded: a share of 0.379 reads 37%.
        const Sight sight = sightOf(*t, world_, room);
        if (sight.drawn && sight.share < LandingSpot::kMinVisibleShare)
            fault(pathOf(t->transform()) + " is only " + std::to_string(int(sight.share * 100)) +
                  "% seen at " + std::to_string(at.x) + ", " + std::to_string(at.y) + " (under " +
                  sight.coveredBy + ")");
    }
}

// Proves that visible things can be taken: it presses a few at the middle of what shows, reads
// ItemMover::selectedItem while the finger is down, then lifts and rests. It plays frames, so
// things may be destroyed or the scene may change on the way.
void Monkey::checkPicks() {
    Camera* cam = Camera::main();
    if (!cam) return;
    // The things in view whose seen middle is not under a UI control.
    struct Candidate {
        Ref<Interactable> thing;
        Vec3 at;
    };
    std::vector<Candidate> inView;
    for (Interactable* t : thingsToCarry(world_)) {
        const Sight sight = sightOf(*t, world_, roomBounds());
        if (!sight.drawn || sight.share < LandingSpot::kMinVisibleShare) continue;
        const Vec2 screen = cam->worldToScreenPoint(sight.centre).xy();
        // A control over the point would take the press, and the thing under it would be blamed
        // wrongly.
        if (!onScreen(screen) || UiSystem::hit(screen)) continue;
        inView.push_back({Ref<Interactable>(t), sight.centre});
    }
    // A generator of its own leaves the child's sequence untouched. Its seed mixes in the check's
    // number, so each check shuffles differently: with seed 1 the first check uses 7919 + 1 =
    // 7920.
    std::mt19937 pick(static_cast<uint32_t>(plan_.seed * 7919u + static_cast<uint64_t>(report_.checks)));
    std::shuffle(inView.begin(), inView.end(), pick);
    if (inView.size() > kPicksPerCheck) inView.resize(kPicksPerCheck);
    for (const Candidate& c : inView) {
        // An earlier press may have destroyed this thing or started a scene load, and then the
        // remaining candidates no longer count.
        if (!c.thing || world_.isSceneLoadPending()) break;
        char line[96];
        std::snprintf(line, sizeof line, "finger 0\ndown %.3f %.3f\n", static_cast<double>(c.at.x),
                      static_cast<double>(c.at.y));
        writeScript("# the check: a press on what shows of " + pathOf(c.thing->transform()) + " takes it\n");
        // A copy, because frame() overwrites scene_ during the press.
        const std::string scene = scene_;
        if (!play(line)) return;
        // Read between the "down" and the "up", as the lift is meant to let go. The names are
        // taken here too, while the objects still exist.
        GameObject* held = ItemMover::selectedItem.get();
        const bool same = c.thing && held == &c.thing->gameObject();
        const std::string name = c.thing ? pathOf(c.thing->transform()) : std::string("a thing");
        const std::string took = held ? pathOf(held->transform()) : std::string("nothing");
        if (!play("up\n" + RandomChild::rest(kSettleFrames))) return;
        if (scene_ != scene) return;  // the press led somewhere else
        if (!same)
            fault("a press on what shows of " + name + " at " + std::to_string(c.at.x) + ", " +
                  std::to_string(c.at.y) + " took " + took);
        else
            ++report_.picks;
    }
    checkNothingHeld();
}

// Works in two passes: the first lists the folder and reports files set aside, the second reads
// each save and restores its scene in a new world. A folder that cannot be opened lists as empty
// and gives no faults.
std::vector<std::string> checkSaveFiles(const std::string& dataDir,
                                        const std::function<std::unique_ptr<World>()>& makeWorld) {
    namespace fs = std::filesystem;
    std::vector<std::string> faults;
    SaveFileStore::flush();
    std::error_code ec;
    std::vector<fs::path> saves;
    for (const auto& entry : fs::directory_iterator(dataDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 4 && name.ends_with(".bad"))
            faults.push_back(name + ": a save file was found unreadable");
        if (entry.path().extension() == ".dat") saves.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the order of the faults stable.
    std::sort(saves.begin(), saves.end());
    for (const fs::path& path : saves) {
        const std::string label = path.filename().string();
        SaveFileStore::ReadOutcome read = SaveFileStore::read(path.string());
        // Data that came from another path does not count: this very file has to be readable.
        if (!read.data || read.from != path.string()) {
            faults.push_back(label + ": not readable");
            continue;
        }
        ClassState::resetAll();
        std::unique_ptr<World> world = makeWorld();
        std::string scene;
        // No name is stored with the path here, so the scene is found by asking for each scene's
        // save path and comparing.
        for (const std::string& name : world->sceneNames())
            if (SaveFileStore::pathFor(name) == path.string()) scene = name;
        if (scene.empty()) {
            faults.push_back(label + ": no scene of the game saves to it");
            continue;
        }
        // Cleared after the world is made, so that only errors from the load and the frames after
        // it are charged to this save.
        Log::clearRecorded();
        if (!world->loadSceneNow(scene)) faults.push_back(label + ": \"" + scene + "\" did not load from it");
        // Half a second of play, so that errors raised in the scene's first frames count as well
        // as those of the load.
        for (int i = 0; i < 30; ++i) world->step(kFrame);
        for (const LogLine& line : Log::recorded())
            if (line.level == LogLevel::Error)
                faults.push_back(label + ": restoring \"" + scene + "\" logged " + line.text);
        if (fs::exists(SaveFileStore::badPathOf(path.string())))
            faults.push_back(label + ": set aside as unreadable when \"" + scene + "\" restored it");
        Log::clearRecorded();
        // The world goes before the reset, so its destructors still find the class state they
        // worked with.
        world.reset();
        ClassState::resetAll();
    }
    return faults;
}

}  // namespace pb
