/*
 * Turns a text script into a list of commands and plays it into a ScriptedInput, one step per
 * frame. parse() checks the whole text up front and gives up at the first fault, so playback meets
 * only commands with checked numbers. beforeFrame() then acts as a small interpreter: it first
 * continues a move or wait in progress, and otherwise runs commands from pc_ until one uses up the
 * frame. It must be called once before each frame, since its calls are its only clock.
 */
#include "platform/input/input_script.h"

#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/core/content_file.h"
#include "platform/io/app_lifecycle.h"
#include "platform/render/camera.h"

namespace pb {

namespace {
// Farther out than any room (a few dozen units wide, a few thousand pixels)
// a point is a mistake, and near the float limits it turns into infinities
// on its way to the screen.
constexpr float kMaxCoordinate = 1e6f;

// Without a main camera a world point passes through unchanged and so is taken as pixels.
Vec2 toScreen(bool pixels, float x, float y) {
    if (pixels) return {x, y};
    Camera* cam = Camera::main();
    if (!cam) return {x, y};
    return cam->worldToScreenPoint({x, y, 0}).xy();
}
}  // namespace

std::unique_ptr<InputScript> InputScript::parse(const std::string& text, std::string* error,
                                                const std::string& label) {
    auto script = std::unique_ptr<InputScript>(new InputScript());
    std::istringstream in(text);
    std::string line;
    int number = 0;
    std::istringstream words;
    size_t at = 0;  // the byte of the line a fault points at: the command, or a word after it
    auto fail = [&](const std::string& why) {
        if (error) *error = contentMessage(label, {number, textPosAt(line, at).column}, why);
        return nullptr;
    };
    while (std::getline(in, line)) {
        ++number;
        if (auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        // str() replaces the text but leaves the end-of-line state of the previous line, so
        // without clear() every read after the first line could fail.
        words.clear();
        words.str(line);
        std::string word;
        if (!(words >> word)) continue;
        // The line was cut at '#', not shifted, so this offset still gives the true column in the
        // script. '\r' counts as a blank for files with CRLF line ends.
        at = line.find_first_not_of(" \t\r");
        Command c;
        c.line = number;
        // One coordinate: a finite number no farther out than kMaxCoordinate.
        std::string why;
        // Leaves `why` empty when the word is missing or is no number, so the caller reports the
        // command's usage. It fills `why` and moves `at` to the word when the number is well
        // formed but unusable, such as 2e6 or inf.
        auto readCoordinate = [&](float& out) {
            std::streampos start = words.tellg();
            std::string w;
            if (!(words >> w)) return false;
            // from_chars takes no leading '+', so "+3" is read from the '3'. A lone "+" is kept
            // and fails as no number.
            const char* first = w.data() + (w.size() > 1 && w[0] == '+' ? 1 : 0);
            auto [p, ec] = std::from_chars(first, w.data() + w.size(), out);
            if (p != w.data() + w.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
                return false;
            if (ec == std::errc() && std::isfinite(out) && std::fabs(out) <= kMaxCoordinate) return true;
            at = line.find_first_not_of(" \t\r", static_cast<size_t>(start));
            why = "\"" + w + "\" is not a coordinate from -1e6 to 1e6";
            return false;
        };
        auto readPoint = [&](bool withFrames) {
            if (!readCoordinate(c.x) || !readCoordinate(c.y)) return false;
            // "move 2 1.5" without a count takes one frame.
            if (withFrames && !(words >> c.frames)) c.frames = 1;
            return c.frames >= 0;
        };
        if (word == "wait") {
            c.op = Op::Wait;
            if (!(words >> c.frames) || c.frames < 0) return fail("wait takes a number of frames");
        } else if (word == "down" || word == "downpx") {
            c.op = Op::Down;
            c.pixels = word == "downpx";
            if (!readPoint(false)) return fail(why.empty() ? word + " takes x and y" : why);
        } else if (word == "move" || word == "movepx") {
            c.op = Op::Move;
            c.pixels = word == "movepx";
            if (!readPoint(true)) return fail(why.empty() ? word + " takes x, y and optionally frames" : why);
        } else if (word == "up") {
            c.op = Op::Up;
        } else if (word == "cancel") {
            c.op = Op::Cancel;
        } else if (word == "back") {
            c.op = Op::Back;
        } else if (word == "background") {
            c.op = Op::Background;
        } else if (word == "finger") {
            c.op = Op::Finger;
            // The number picks a slot of fingerAt_, which has ten, so the range must stay 0 to 9.
            if (!(words >> c.frames) || c.frames < 0 || c.frames > 9) return fail("finger takes 0 to 9");
        } else {
            return fail("unknown command \"" + word + "\"");
        }
        std::string extra;
        // Taken before the read, so that a leftover word can be located. When it is -1 the read
        // below fails too, and the offset goes unused.
        std::streampos end = words.tellg();  // -1 when the line is used up
        if (words >> extra) {
            at = line.find_first_not_of(" \t\r", static_cast<size_t>(end));
            return fail("unexpected \"" + extra + "\"");
        }
        script->commands_.push_back(c);
    }
    return script;
}

// Each call stands for one frame. A move or wait in progress returns before any command is read,
// so finger_ can't change halfway through a move.
void InputScript::beforeFrame(ScriptedInput& input) {
    if (moveLeft_ > 0) {
        --moveLeft_;
        // moveLeft_ is already lowered, so a 20-frame move starts at t = 1 - 19/20 = 0.05 and ends
        // at exactly t = 1, on the target.
        float t = 1.f - static_cast<float>(moveLeft_) / static_cast<float>(moveTotal_);
        fingerAt_[finger_] = moveFrom_ + (moveTo_ - moveFrom_) * t;
        input.fingerMove(finger_, fingerAt_[finger_]);
        return;
    }
    if (waitLeft_ > 0) {
        --waitLeft_;
        return;
    }
    // Run commands until one takes frames.
    while (pc_ < commands_.size()) {
        const Command& c = commands_[pc_++];
        switch (c.op) {
            case Op::Wait:
                if (c.frames > 0) {
                    // This frame is the first of the wait: "wait 30" leaves 29 more and the next
                    // command runs on the 31st call. "wait 0" takes no frame.
                    waitLeft_ = c.frames - 1;
                    return;
                }
                break;
            case Op::Down:
                fingerAt_[finger_] = toScreen(c.pixels, c.x, c.y);
                input.fingerDown(finger_, fingerAt_[finger_]);
                return;  // the finger goes down in this frame
            case Op::Move:
                // The move starts from the finger's last recorded screen point. The target is
                // converted once, here, so a camera that moves meanwhile doesn't bend the path.
                moveFrom_ = fingerAt_[finger_];
                moveTo_ = toScreen(c.pixels, c.x, c.y);
                moveTotal_ = std::max(1, c.frames);
                moveLeft_ = moveTotal_;
                // moveLeft_ is now at least 1, so this call takes only the first branch and makes
                // the first step in the same frame.
                beforeFrame(input);
                return;
            case Op::Up: input.fingerUp(finger_); return;
            case Op::Cancel: input.fingerCancel(finger_); return;
            case Op::Back: input.pressBack(); return;
            case Op::Background:
                // The fingers are cancelled before the background handler runs, and the handler
                // has returned before the frame starts.
                input.cancelAll();
                AppLifecycle::enterBackground();
                return;
            case Op::Finger: finger_ = c.frames; break;
        }
    }
}

}  // namespace pb
