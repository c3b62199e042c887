#pragma once
// A patient's mouth at the dentist: while a dental tool touches it and a
// patient sits in the chair (seatScript::seating), the tool's sound plays as
// the sound manager's loop and its effect plays; with nobody seated the
// tools are silent. The mouth carries a trigger 2D collider; a tool is known
// by the name of the object whose collider enters it ("toolCollider1" ...).
// Whatever leaves the mouth stops the loop and the effect.
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/scene/game_object.h"

namespace pb {

class Collider2D;

class mouthEffectsScript : public Component {
public:
    const char* typeName() const override { return "mouthEffectsScript"; }
    // The tool whose effect plays at the mouth rather than at the tool.
    static constexpr const char* kEffectAtMouth = "toolCollider4";

    // Parallel: the tool collider's object (only its name counts), its
    // sound and its effect.
    std::vector<Ref<GameObject>> toolCollider;
    std::vector<AudioClipPtr> toolSounds;
    std::vector<Ref<ParticleSystem>> toolEffect;

    void onTriggerStay(Collider2D* other) override;
    void onTriggerExit(Collider2D* other) override;

    // A tool's sound and effect are on (for tests).
    bool isPlaying() const { return playOnce; }
    int playingIndex() const { return index; }

private:
    void startTool(size_t i);

    bool playOnce = false;
    int index = 0;
};

}  // namespace pb
