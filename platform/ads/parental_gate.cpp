/*
 * Asks a multiplication before an action goes ahead and runs one of two callbacks with the
 * outcome. ask() copies the template, draws the numbers and remembers the gate as the open one;
 * digits and the cancel button then lead to finish(), which closes it and makes the call. One gate
 * is open at a time, and done_ makes its first outcome final.
 */
#include "platform/ads/parental_gate.h"

#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace pb::ads {
namespace {

Ref<ParentalGate>& openGate() {
    static Ref<ParentalGate> gate;
    return gate;
}

constexpr int kLowest = 4, kHighest = 9;  // so every product has two digits

}  // namespace

PB_CLASS_STATE_RESET(ParentalGateOpen, { openGate() = nullptr; });

PB_COMPONENT(ParentalGate, Component) {
    f.field("question", &ParentalGate::question);
    f.field("answer", &ParentalGate::answer);
    pb::operation(f, "Digit", &ParentalGate::Digit);
    pb::operation(f, "Cancel", &ParentalGate::Cancel);
}

ParentalGate* ParentalGate::ask(std::function<void()> onPassed, std::function<void()> onRefused) {
    // Refused before the new copy is made, so the old caller hears its answer first.
    if (ParentalGate* old = current()) old->finish(false);
    World* world = World::current();
    GameObject* tmpl = world ? world->findTemplate("ParentalGate") : nullptr;
    GameObject* copy = tmpl ? world->instantiate(*tmpl) : nullptr;
    ParentalGate* gate = copy ? copy->getComponent<ParentalGate>() : nullptr;
    if (!gate) {
        Log::error("parental gate: the template \"ParentalGate\" is missing; nothing is opened");
        if (copy) world->destroy(copy);
        if (onRefused) onRefused();
        return nullptr;
    }
    gate->a_ = Random::range(kLowest, kHighest + 1);
    gate->b_ = Random::range(kLowest, kHighest + 1);
    gate->onPassed_ = std::move(onPassed);
    gate->onRefused_ = std::move(onRefused);
    gate->showText();
    openGate() = gate;
    return gate;
}

ParentalGate* ParentalGate::current() { return openGate().get(); }

void ParentalGate::Digit(int digit) {
    if (done_ || digit < 0 || digit > 9) return;
    typed_ += static_cast<char>('0' + digit);
    showText();
    // Judged as soon as enough digits are there. For 7 × 8 a "5" waits, "56" passes and "65" is
    // refused; there is no way to correct a digit.
    if (typed_.size() >= std::to_string(expected()).size()) finish(typed_ == std::to_string(expected()));
}

void ParentalGate::Cancel() { finish(false); }

void ParentalGate::onDestroy() {
    // Taken away unanswered (a scene change): nothing leaves the game, and
    // the callers, which went with the scene, are not called.
    done_ = true;
    onPassed_ = onRefused_ = nullptr;
    // By now another gate may have taken this place, and that one must stay registered.
    if (openGate().get() == this) openGate() = nullptr;
}

void ParentalGate::finish(bool passed) {
    if (done_) return;
    done_ = true;
    if (openGate().get() == this) openGate() = nullptr;
    // The callback is moved out and run last, when this gate is closed and no longer registered,
    // so it can open a new gate itself.
    auto call = passed ? std::move(onPassed_) : std::move(onRefused_);
    onPassed_ = onRefused_ = nullptr;
    if (World* world = World::current(); world && !gameObject().isDestroyPending())
        world->destroy(&gameObject());
    if (call) call();
}

void ParentalGate::showText() {
    if (question) question->text = "What is " + std::to_string(a_) + " \u00d7 " + std::to_string(b_) + "?";
    if (answer) {
        // Pads to the length of the answer and puts spaces between: after a typed 5 the text is "5
        // _".
        std::string shown = typed_;
        while (shown.size() < std::to_string(expected()).size()) shown += '_';
        std::string spaced;
        for (char c : shown) spaced += spaced.empty() ? std::string(1, c) : std::string(" ") + c;
        answer->text = spaced;
    }
}

}  // namespace pb::ads
