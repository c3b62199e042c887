#pragma once
// Calling characters and animals onto a scene from a row of buttons.
//
// A main button unfolds the row (the call buttons pop up one after another,
// first to last) and folds it away again (last to first); the main button
// takes no press while the row moves, and the call buttons work only once
// the row is fully out. A call button brings its character to its point
// with a sound, a sparkle and an entrance clip, and the character then
// breathes; the same button again plays the clip once more and sends the
// character away. Each call and each dismissal keeps that character's
// button shut for a few seconds. Buttons are UI buttons bound in content:
// the main one to "characterButtonPressed", call button i to
// "pressAnimalButton" with the argument i.
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class CallCharacter : public Component {
public:
    const char* typeName() const override { return "CallCharacter"; }
    // Seconds one call button takes to pop up or fold away.
    static constexpr float kButtonSeconds = 0.1f;
    // Seconds a character's button stays shut after a call or a dismissal.
    static constexpr float kCallSeconds = 2.5f;
    // The animator state a called character settles into.
    static constexpr const char* kBreathingState = "BreathingAnimation";

    // The callable characters, hidden until called; each has an Interactable
    // (a character's own drop handling lands it where it is put), an
    // animator, and usually skinned sprite meshes.
    std::vector<Ref<GameObject>> characters;
    // Parallel to characters: the clip whose name is the state played when
    // the character comes and goes.
    std::vector<AnimationClipPtr> characterAnimation;
    // Parallel to characters: where each one appears.
    std::vector<Ref<GameObject>> points;
    // Parallel to characters: true while the character is on the scene.
    std::vector<bool> pointsOccupied;
    // The button that folds and unfolds the row.
    Ref<GameObject> characterButton;
    // The working list of call buttons, used up while the row moves and
    // refilled from animalButtonsR afterwards.
    std::vector<Ref<GameObject>> animalButtons;
    // The whole row of call buttons, in order (button i calls character i).
    std::vector<Ref<GameObject>> animalButtonsR;
    // The call sounds and the sparkles; one of each at random per call.
    std::vector<AudioClipPtr> audioClipList;
    std::vector<Ref<ParticleSystem>> effectPS;

    // Folds or unfolds the row (the main button's click).
    void characterButtonPressed();
    // Calls character `index`, or sends it away when it is on the scene.
    void pressAnimalButton(int index);
    // Refills the working list with the whole row, in order.
    void resetButton();

    // The row is out (for tests).
    bool isRowUnfolded() const { return charButtonPressed; }

private:
    void unfoldStep();
    void foldStep();
    void call(size_t i);
    void dismiss(size_t i);
    Task settleIn(size_t i);
    Task goAway(size_t i);
    // Call button i: the full row holds every button at its own index, also
    // while the working list is used up by a moving row.
    GameObject* callButton(size_t i) const;
    void setInteractable(GameObject* button, bool on) const;
    void playCallSound() const;
    Animator* animatorOf(size_t i) const;

    bool charButtonPressed = false;
};

}  // namespace pb
