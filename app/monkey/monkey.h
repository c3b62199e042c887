#pragma once
// The monkey: a random child playing the real game headless, wherever the
// game leads (menu, street, buildings, activities, pop-ups, adverts,
// prompts), and what must hold all the while. Every gesture is written to an
// input script before it is played, so a failed check (or a sanitizer's
// abort) leaves the script that replays the whole play in
// `pebblestreet --headless --input-script`.
//
// Checked after every scene change and every few hundred frames, at rest
// (every finger up and a second to settle): no error logged; no link opened
// (the parental gate keeps them shut, and the monkey never answers it
// right); nothing held and nothing on the drag layer; every thing to carry
// inside the room, at least half seen, and taken up by a press on what shows
// of it (a few at each check); the counts of objects, tweens and timed
// sequences bounded and not growing visit after visit; the memory bounded.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/monkey/random_child.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"

namespace pb {

struct MonkeyPlan {
    uint64_t seed = 1;
    double seconds = 60;  // of game time (60 frames a second)
    // Where the play is written as an input script, and the command that
    // replays it (written at its top).
    std::string scriptPath;
    std::string replayCommand;
    // Ceilings that no play may pass.
    size_t maxObjects = 20000;
    size_t maxTweens = 2000;
    size_t maxRoutines = 2000;
    long long maxResidentKb = defaultMaxResidentKb();

    static long long defaultMaxResidentKb();
};

struct MonkeyReport {
    long long frames = 0;
    std::vector<std::string> faults;  // empty: every check held
    std::vector<std::string> scenes;  // in the order first reached
    int checks = 0;                   // checks at rest made
    int picks = 0;                    // things taken up by the checks' presses
    bool closed = false;              // the game was asked to end
    size_t peakObjects = 0, peakTweens = 0, peakRoutines = 0;
    long long peakResidentKb = 0;
    bool ok() const { return faults.empty(); }
};

// What a play kept in one scene measured (see Monkey::playInPlace).
struct InPlacePlay {
    std::vector<double> frameSeconds;  // each frame played in the scene
    int returns = 0;                   // times the game left and the scene was loaded again
    bool closed = false;               // the game was asked to end (the play stopped)
};

class Monkey {
public:
    // Plays `world` (its scene loaded) through `input` (the world's source).
    Monkey(World& world, ScriptedInput& input, MonkeyPlan plan);
    // Plays until the time is used, the game ends or a check fails.
    MonkeyReport run();

    // The live objects of the world, counted with their children.
    static size_t objectCount(const World& world);
    // The process's resident memory in KiB (0 when unknown).
    static long long residentKb();

    // The child plays `frames` frames in the scene that is up and nowhere
    // else, for the figures of that scene: the back key is never pressed,
    // and when the game leaves all the same (a door, a button, a loading
    // screen's full bar) the scene is loaded again at once. Each frame is
    // timed as the game's headless loop runs it (pending app events, then
    // the World's step, which draws when a window is attached), except a
    // frame that left the scene. No checks are made and nothing is written.
    // Defined in in_place.cpp.
    InPlacePlay playInPlace(int frames);

private:
    ChildView view();
    // Writes the gesture to the script and plays it a frame at a time.
    // False when the game was asked to end.
    bool play(const std::string& gesture);
    void frame();
    // Rests before a check; a rest that began a scene (a loading screen
    // leading on) is followed by another, so that no check looks at a scene
    // before its first frame has laid it out. False when the play ended;
    // `settled` false when scenes still began after kLastRests more rests.
    bool restBeforeCheck(bool& settled);
    void checkAtRest();
    void checkErrorsAndLinks();
    void checkNothingHeld();
    void checkThings();
    void checkCounts();
    void checkPicks();
    void fault(const std::string& what);
    void writeScript(const std::string& text);
    // The next gesture of the monkey's mix that does not press the back key.
    std::string nextInPlace();

    World& world_;
    ScriptedInput& input_;
    MonkeyPlan plan_;
    RandomChild child_;
    MonkeyReport report_;
    std::string scene_;         // the scene of the last frame
    bool sceneChanged_ = true;  // since the last check
    long long sinceCheck_ = 0;  // frames
    size_t linksSeen_ = 0;
    // The objects counted at the first check in each scene.
    std::map<std::string, size_t> firstCount_;
};

// Every save file in the data folder is read back whole and each building
// is loaded from its own (in a fresh world from `makeWorld`) with no error
// logged and nothing set aside as unreadable. The faults found, if any.
std::vector<std::string> checkSaveFiles(const std::string& dataDir,
                                        const std::function<std::unique_ptr<World>()>& makeWorld);

}  // namespace pb
