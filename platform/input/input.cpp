/*
 * Turns the raw finger state polled once per frame into touches with phases, and derives a single
 * primary pointer and the back key state from them. InputSystem::beginFrame() compares the poll
 * with the fingers it tracked last frame, so it must run once per frame before the game reads
 * input. ScriptedInput is a source that queues finger events between polls. The Input functions
 * read the system of the current World and give neutral values when there is none.
 */
#include "platform/input/input.h"

#include <algorithm>

#include "platform/scene/world.h"

namespace pb {

InputSystem::InputSystem() = default;

void InputSystem::beginFrame() {
    RawInput raw;
    if (source_) source_->poll(raw);

    // Fingers reported as ended or cancelled last frame are gone now.
    std::erase_if(tracked_, [&](const Tracked& t) {
        // touches_ still holds last frame's list here, so an ended finger stays tracked for
        // exactly the one frame that reports its end.
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& x) { return x.fingerId == t.fingerId; });
        return it != touches_.end() && (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Canceled);
    });

    auto contains = [](const std::vector<int64_t>& v, int64_t id) { return std::find(v.begin(), v.end(), id) != v.end(); };
    std::vector<Touch> next;
    std::vector<Tracked> kept;
    for (auto& t : tracked_) {
        Touch touch;
        touch.fingerId = t.fingerId;
        auto down = std::find_if(raw.down.begin(), raw.down.end(), [&](auto& f) { return f.id == t.id; });
        // Lifted and down again since the last frame: this touch ends now
        // and the new press begins next frame, so no tap is lost.
        bool lifted = contains(raw.lifted, t.id);
        // A lift also outranks a cancel reported in the same poll.
        if (down != raw.down.end() && !lifted) {
            t.last = t.position;
            t.position = down->position;
            touch.phase = t.position == t.last ? TouchPhase::Stationary : TouchPhase::Moved;
        } else if (!lifted && contains(raw.cancelled, t.id)) {
            touch.phase = TouchPhase::Canceled;
        } else {
            // Lifted (reported or not: a finger that is no longer down has ended).
            touch.phase = TouchPhase::Ended;
        }
        touch.position = t.position;
        touch.deltaPosition = t.position - t.last;
        next.push_back(touch);
        kept.push_back(t);
    }
    for (auto& f : raw.down) {
        // A finger that ended above is still in kept, so one pressed again at once counts as known
        // here. It is dropped at the start of the next frame and then enters as Began.
        bool known = std::any_of(kept.begin(), kept.end(), [&](auto& t) { return t.id == f.id; });
        if (known) continue;
        // Takes the smallest free number: with 0 and 2 in use, a new finger gets 1. Fingers ending
        // this frame still hold theirs.
        int id = 0;
        while (std::any_of(kept.begin(), kept.end(), [&](auto& t) { return t.fingerId == id; })) ++id;
        kept.push_back({f.id, id, f.position, f.position, true});
        next.push_back({id, TouchPhase::Began, f.position, {}});
    }
    // Both lists were filled in pairs, so tracked_[i] and touches_[i] describe the same finger;
    // the pointer code below indexes one by the other.
    tracked_ = std::move(kept);
    touches_ = std::move(next);

    // The primary pointer follows the first finger that went down while no
    // other was pressing.
    pointerDown_ = pointerUp_ = false;
    if (pointerFinger_) {
        auto it = std::find_if(tracked_.begin(), tracked_.end(), [&](auto& t) { return t.id == *pointerFinger_; });
        size_t idx = static_cast<size_t>(it - tracked_.begin());
        // The end() test must come first, as idx is then past the last touch.
        if (it == tracked_.end() || touches_[idx].phase == TouchPhase::Ended ||
            touches_[idx].phase == TouchPhase::Canceled) {
            if (it != tracked_.end()) pointer_ = it->position;
            pointerUp_ = true;
            pointerFinger_.reset();
        } else {
            pointer_ = it->position;
        }
    }
    // Older fingers come first in the list, so a Began at index 0 means no other finger is
    // tracked. If a second finger stays down when the first lifts, it does not take over the
    // pointer. Testing pointerUp_ keeps a release and a new press out of the same frame.
    if (!pointerFinger_ && !pointerUp_ && !touches_.empty() && touches_[0].phase == TouchPhase::Began) {
        pointerFinger_ = tracked_[0].id;
        pointer_ = tracked_[0].position;
        pointerDown_ = true;
    }
    pointerHeld_ = pointerFinger_.has_value();

    backDown_ = raw.backPressed;
    backHeld_ = raw.backKey;
    // Once requested, quit stays set across later frames, unlike the back key values, which are
    // replaced by each poll.
    quit_ = quit_ || raw.quitRequested;
}

// ---- scripted fingers ----------------------------------------------------------

void ScriptedInput::fingerDown(int64_t id, Vec2 screen) {
    // If a frame has already seen this id down, the next poll reports it as both lifted and down,
    // which beginFrame() reads as an end followed by a new press.
    fingerUp(id);
    down_.push_back({id, screen});
    fresh_.push_back(id);
}

void ScriptedInput::fingerMove(int64_t id, Vec2 screen) {
    for (auto& f : down_)
        if (f.id == id) f.position = screen;
}

void ScriptedInput::fingerUp(int64_t id) {
    auto it = std::find_if(down_.begin(), down_.end(), [&](auto& f) { return f.id == id; });
    if (it == down_.end()) return;
    if (std::find(fresh_.begin(), fresh_.end(), id) != fresh_.end()) {
        // Not seen by a frame yet: it goes up after the frame that sees it go down.
        liftLater_.push_back(id);
        // The finger stays in down_ for now. For a quick tap, the first poll reports it down and
        // the second reports it lifted, giving Began and then Ended.
        return;
    }
    down_.erase(it);
    pending_.lifted.push_back(id);
}

void ScriptedInput::fingerCancel(int64_t id) {
    auto it = std::find_if(down_.begin(), down_.end(), [&](auto& f) { return f.id == id; });
    if (it == down_.end()) return;
    down_.erase(it);
    // A cancel is not held back like a lift: a finger cancelled before any poll never appears as
    // down, and beginFrame() ignores cancelled ids it does not track.
    std::erase(fresh_, id);
    pending_.cancelled.push_back(id);
}

void ScriptedInput::cancelAll() {
    while (!down_.empty()) fingerCancel(down_.front().id);
    liftLater_.clear();
}

void ScriptedInput::pressBack() {
    pending_.backPressed = true;
}

void ScriptedInput::poll(RawInput& into) {
    into = std::move(pending_);
    // Must come before the delayed lifts below, which write into pending_ for the next poll.
    pending_ = RawInput{};
    into.down = down_;
    // Cleared before the replay, or fingerUp() would see these ids as fresh and postpone them
    // again.
    fresh_.clear();
    auto later = std::move(liftLater_);
    liftLater_.clear();
    for (auto id : later) fingerUp(id);
}

// ---- the game's view --------------------------------------------------------------

namespace {
// Looked up on each call, so the answer follows whichever World is current.
InputSystem* sys() {
    World* w = World::current();
    return w ? w->system<InputSystem>() : nullptr;
}
}  // namespace

namespace Input {
int touchCount() { return sys() ? sys()->touchCount() : 0; }
Touch getTouch(int i) { return sys() ? sys()->getTouch(i) : Touch{}; }
Vec3 mousePosition() { return sys() ? sys()->mousePosition() : Vec3{}; }
// Only button 0 exists, standing for the primary pointer; other numbers read as not pressed.
bool getMouseButtonDown(int b) { return b == 0 && sys() && sys()->pointerDown(); }
bool getMouseButton(int b) { return b == 0 && sys() && sys()->pointerHeld(); }
bool getMouseButtonUp(int b) { return b == 0 && sys() && sys()->pointerUp(); }
bool backKeyDown() { return sys() && sys()->backKeyDown(); }
bool backKey() { return sys() && sys()->backKeyHeld(); }
}  // namespace Input

namespace EventSystem {
namespace {
Provider* g_provider = nullptr;
}
// The pointer is kept without ownership, so the provider must outlive its use here; null makes
// both queries return false.
void setProvider(Provider* p) { g_provider = p; }
bool isPointerOverGameObject() {
    return g_provider && g_provider->isPointerOverControl(Input::mousePosition().xy());
}
bool hasSelected() { return g_provider && g_provider->hasSelectedControl(); }
}  // namespace EventSystem

}  // namespace pb
