/*
 * Runs a row of call buttons and the characters they bring in. The row and the characters keep
 * separate state: charButtonPressed says which way the row moves next and animalButtons is the
 * queue for that move, while pointsOccupied decides whether a press calls or dismisses. Each step
 * of the row scales one button and is run again from the tween's completion until the queue is
 * empty. Calling and dismissing do their visible part at once and leave the rest to a coroutine
 * that ends kCallSeconds later.
 */
#include "street/call_character.h"

#include "camera/character_bar_controller.h"
#include "core/interactable.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

PB_COMPONENT(CallCharacter, Component) {
    f.field("characters", &CallCharacter::characters);
    f.field("characterAnimation", &CallCharacter::characterAnimation);
    f.field("points", &CallCharacter::points);
    f.field("pointsOccupied", &CallCharacter::pointsOccupied);
    f.field("characterButton", &CallCharacter::characterButton);
    f.field("animalButtons", &CallCharacter::animalButtons);
    f.field("animalButtonsR", &CallCharacter::animalButtonsR);
    f.field("audioClipList", &CallCharacter::audioClipList);
    f.field("effectPS", &CallCharacter::effectPS);
    // characters sets the length for the three parallel lists, yet the code below still tests an
    // index against points and characterAnimation before reading them, and grows pointsOccupied
    // itself.
    f.sameLength("characters", "characterAnimation");
    f.sameLength("characters", "points");
    f.sameLength("characters", "pointsOccupied");
    pb::operation(f, "characterButtonPressed", &CallCharacter::characterButtonPressed);
    pb::operation(f, "pressAnimalButton", &CallCharacter::pressAnimalButton);
    pb::operation(f, "resetButton", &CallCharacter::resetButton);
}

namespace {

template <class T>
T pick(const std::vector<T>& list) {
    if (list.empty()) return T{};
    // The index is valid only if range leaves its upper bound out: three entries need 0 to 2.
    return list[static_cast<size_t>(Random::range(0, static_cast<int>(list.size())))];
}

// foldStep turns the animator off before a button shrinks, and unfoldStep turns it on only once
// the button has grown to full size.
void enableAnimator(GameObject* button, bool on) {
    if (!button) return;
    if (auto* animator = button->getComponent<Animator>()) animator->setEnabled(on);
}

}  // namespace

void CallCharacter::setInteractable(GameObject* button, bool on) const {
    // A null button is passed over, so callers can hand in the result of callButton untested.
    if (!button) return;
    if (auto* b = button->getComponent<UiButton>()) b->interactable = on;
}

GameObject* CallCharacter::callButton(size_t i) const {
    if (i < animalButtonsR.size()) return animalButtonsR[i].get();
    return i < animalButtons.size() ? animalButtons[i].get() : nullptr;
}

// Clearing first keeps buttons still waiting in the working list from appearing twice.
// animalButtonsR itself is never changed here.
void CallCharacter::resetButton() {
    animalButtons.clear();
    for (const Ref<GameObject>& b : animalButtonsR) animalButtons.push_back(b);
}

// ---- the row ----------------------------------------------------------------

void CallCharacter::characterButtonPressed() {
    // The flag flips only in the finish step of a move, so it keeps its old value while the
    // buttons are still scaling.
    if (charButtonPressed)
        foldStep();
    else
        unfoldStep();
}

// Handles the front button, then runs again from the tween's completion, so five buttons take
// about 0.5 seconds. The first unfolding uses animalButtons as the scene filled it; later ones use
// the copy made by resetButton.
void CallCharacter::unfoldStep() {
    setInteractable(characterButton.get(), false);
    // Drop buttons that have gone from the scene; an empty row is out at once.
    while (!animalButtons.empty() && !animalButtons.front()) animalButtons.erase(animalButtons.begin());
    // Holds a bare this, so it may run only directly from this method or after the tween callback
    // has found self still there.
    auto finish = [this] {
        charButtonPressed = true;
        setInteractable(characterButton.get(), true);
        // The steps have emptied the working list by now. Without this refill the loop below would
        // find no buttons to open.
        resetButton();
        for (const Ref<GameObject>& b : animalButtons) setInteractable(b.get(), true);
    };
    if (animalButtons.empty()) return finish();
    Ref<CallCharacter> self(this);
    Ref<GameObject> first = animalButtons.front();
    Tween::scale(first->transform(), 1.f, kButtonSeconds).onComplete([self, first, finish] {
        if (!self) return;
        enableAnimator(first.get(), true);
        if (!self->animalButtons.empty()) self->animalButtons.erase(self->animalButtons.begin());
        if (!self->animalButtons.empty())
            self->unfoldStep();
        else
            finish();
    });
}

// Mirrors unfoldStep from the back of the list, which the end of the unfolding has refilled.
void CallCharacter::foldStep() {
    for (const Ref<GameObject>& b : animalButtons) setInteractable(b.get(), false);
    setInteractable(characterButton.get(), false);
    while (!animalButtons.empty() && !animalButtons.back()) animalButtons.pop_back();
    auto finish = [this] {
        charButtonPressed = false;
        setInteractable(characterButton.get(), true);
        // Readies the queue for the next unfolding. The call buttons stay shut here, unlike at the
        // end of unfoldStep.
        resetButton();
    };
    if (animalButtons.empty()) return finish();
    Ref<CallCharacter> self(this);
    Ref<GameObject> last = animalButtons.back();
    enableAnimator(last.get(), false);
    Tween::scale(last->transform(), 0.f, kButtonSeconds).onComplete([self, finish] {
        if (!self) return;
        if (!self->animalButtons.empty()) self->animalButtons.pop_back();
        if (!self->animalButtons.empty())
            self->foldStep();
        else
            finish();
    });
}

// ---- calling and sending away -------------------------------------------------

void CallCharacter::pressAnimalButton(int index) {
    // The range is tested before the element is read, and call relies on the null test because it
    // dereferences the character straight away.
    if (index < 0 || static_cast<size_t>(index) >= characters.size() || !characters[static_cast<size_t>(index)]) {
        Log::error("CallCharacter: no character " + std::to_string(index) + " to call");
        return;
    }
    const size_t i = static_cast<size_t>(index);
    // Missing flags are added as false, meaning not on the scene: three characters with one flag
    // keep that flag and gain two false ones, so a first press on those calls them.
    if (pointsOccupied.size() < characters.size()) pointsOccupied.resize(characters.size(), false);
    if (pointsOccupied[i])
        dismiss(i);
    else
        call(i);
}

Animator* CallCharacter::animatorOf(size_t i) const {
    return characters[i] ? characters[i]->getComponent<Animator>() : nullptr;
}

void CallCharacter::playCallSound() const {
    if (SoundManager::instance) SoundManager::instance->PlayEffect(pick(audioClipList));
}

void CallCharacter::call(size_t i) {
    GameObject& who = *characters[i];
    setInteractable(callButton(i), false);
    // The points ride with the view, so a visitor comes where the child looks;
    // the open character bar lowers the view to show itself under the room,
    // so the height is the point's with the bar shut: in the room, not in the
    // bar's strip under it.
    const bool hasPoint = i < points.size() && points[i];
    // For example, a point at y -2 with the view lowered by 3 puts the character at y 1. Without a
    // point the character appears where it already stands, and the bar is not taken into account.
    Vec3 at = hasPoint ? points[i]->transform().position() : who.transform().position();
    if (CharacterBarController* bar = CharacterBarController::instance.get(); hasPoint && bar)
        at.y += bar->viewLowered();
    // Placed before it is activated, so it does not become active at its old position.
    if (hasPoint) who.transform().setPosition(at);
    who.setActive(true);
    for (SkinnedSpriteMesh* mesh : who.getComponentsInChildren<SkinnedSpriteMesh>(true))
        mesh->sortingLayerName = "Default";
    // Lands as if a finger had let it go there: on the seat or floor under it.
    if (auto* thing = who.getComponent<Interactable>()) thing->InteractedWith();
    playCallSound();
    if (ParticleSystem* sparkle = pick(effectPS).get()) {
        if (hasPoint) sparkle->transform().setPosition(at);
        sparkle->play();
    }
    if (Animator* animator = animatorOf(i); animator && i < characterAnimation.size() && characterAnimation[i])
        animator->play(characterAnimation[i]->name);
    // Set at once, not after the entrance, so the next press on this character dismisses it.
    pointsOccupied[i] = true;
    startCoroutine(settleIn(i));
}

// Only starts the departure: the character stays active and its point stays occupied while the
// clip plays, until goAway clears both.
void CallCharacter::dismiss(size_t i) {
    setInteractable(callButton(i), false);
    playCallSound();
    if (Animator* animator = animatorOf(i); animator && i < characterAnimation.size() && characterAnimation[i])
        animator->play(characterAnimation[i]->name);
    startCoroutine(goAway(i));
}

Task CallCharacter::settleIn(size_t i) {
    co_await wait(kCallSeconds);
    setInteractable(callButton(i), true);
    // Looked up again after the wait, since the character may have gone meanwhile.
    if (Animator* animator = animatorOf(i)) {
        // Rebinding comes before play, so that the breathing state starts on the reset animator
        // and is not undone by the reset.
        animator->rebind();
        animator->play(kBreathingState);
    }
}

Task CallCharacter::goAway(size_t i) {
    co_await wait(kCallSeconds);
    // Cleared before the button reopens, so the press that follows calls the character again.
    pointsOccupied[i] = false;
    if (characters[i]) characters[i]->setActive(false);
    if (Animator* animator = animatorOf(i)) animator->rebind();
    setInteractable(callButton(i), true);
}

}  // namespace pb
