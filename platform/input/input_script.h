#pragma once
// Scripted fingers and keys for a whole run (the --input-script option and
// scenario tests). One command a line; '#' starts a comment:
//
//   wait 30              let 30 frames pass
//   down -3 1.5          finger 0 goes down at world point (-3, 1.5)
//   move 2 1.5 20        it moves there in a straight line over 20 frames
//   up                   it lifts
//   downpx 640 360       the same in screen pixels (origin bottom left)
//   movepx 700 360 10
//   finger 1             the following commands use finger 1
//   cancel               the platform takes the finger away
//   back                 the back key is pressed
//   background           the app goes to the background and comes back: the
//                        platform takes every finger away and the game is
//                        told, as a phone does (it saves), before the frame
//
// World points are turned into screen points with the main camera of the
// frame in which the command runs.
#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace pb {

class InputScript {
public:
    // Parses a script; on error returns null and says where in `error`:
    // "LABEL: line L, column C: what" (`label` names the file).
    static std::unique_ptr<InputScript> parse(const std::string& text, std::string* error,
                                              const std::string& label = "input script");
    // Runs the commands due before the next frame.
    void beforeFrame(ScriptedInput& input);
    bool finished() const { return pc_ >= commands_.size() && moveLeft_ == 0 && waitLeft_ == 0; }

private:
    enum class Op { Wait, Down, Move, Up, Cancel, Back, Background, Finger };
    struct Command {
        Op op;
        bool pixels = false;
        float x = 0, y = 0;
        int frames = 0;
        int line = 0;
    };
    std::vector<Command> commands_;
    size_t pc_ = 0;
    int waitLeft_ = 0;
    int finger_ = 0;
    // A move in progress.
    int moveLeft_ = 0, moveTotal_ = 0;
    Vec2 moveFrom_{}, moveTo_{};
    Vec2 fingerAt_[10]{};
};

}  // namespace pb
