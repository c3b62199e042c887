#pragma once
// Scenario tests: a fresh World with the engine systems the game registers
// (registerEngineSystems) and the headless backends, real scene files, and
// fingers put down, moved and lifted frame by frame.
//
//   pb::test::Scenario s;
//   ASSERT_TRUE(s.loadFile("content/scenes/playroom.json"));
//   s.drag({-3, 1}, {2, 2.5f});
//   s.run(0.5f);
//   EXPECT_EQ(s.get("Room/Shelf/Point 1").transform().childCount(), 1u);
#include <string>

#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/scene/world.h"

namespace pb::test {

class Scenario {
public:
    static constexpr float kFrame = 1.f / 60.f;

    Scenario();
    ~Scenario();
    Scenario(const Scenario&) = delete;
    Scenario& operator=(const Scenario&) = delete;

    World& world() { return *world_; }
    ScriptedInput& input() { return *input_; }

    // Loading: the scene is registered and loaded at once; false (and the
    // error in the log) when the file is bad.
    bool loadText(const std::string& json);
    bool loadFile(const std::string& pathFromRepo);
    bool loadScene(const std::string& name);  // a scene of content/scenes

    void step(int frames = 1);
    void run(float seconds);  // whole frames, rounded up

    // Fingers (finger 0 unless told) in world units, through the main camera.
    void fingerDown(Vec3 world, int finger = 0);
    void fingerMove(Vec3 world, int finger = 0);
    void fingerUp(int finger = 0);
    void fingerCancel(int finger = 0);
    void fingerDownScreen(Vec2 screen, int finger = 0);
    void fingerMoveScreen(Vec2 screen, int finger = 0);
    // Down at `from`, one frame, moves in `frames` even steps to `to`
    // (a frame each), up, one frame.
    void drag(Vec3 from, Vec3 to, int frames = 10, int finger = 0);
    void tap(Vec3 world, int finger = 0);
    void pressBack();

    Vec2 toScreen(Vec3 world) const;
    GameObject* find(const std::string& path) const;  // includes inactive ones
    GameObject& get(const std::string& path) const;   // fails the test when absent
    const std::string& dataDir() const { return dataDir_; }
    bool logHas(const std::string& text) const { return Log::contains(text); }
    // Brings the view over x, as far as the room's camera scroller lets it go.
    void lookAt(float x);
    // How many times `clip` has been played since the log was last cleared.
    static int heard(const std::string& clip);

private:
    std::unique_ptr<World> world_;
    std::shared_ptr<ScriptedInput> input_;
    std::string dataDir_;
    int sceneCounter_ = 0;
};

// The repository's folder (tests run from there, but be sure).
std::string repoPath(const std::string& relative);

}  // namespace pb::test
