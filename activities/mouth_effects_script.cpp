/*
 * Starts a tool's loop and effect on contact with the mouth and stops them on exit. It works from
 * the stay event, so a tool already touching starts once a patient is seated. The playOnce flag
 * limits this to one tool at a time, and index remembers which effect to stop.
 */
#include "activities/mouth_effects_script.h"

#include "core/sound_manager.h"
#include "interactables/placement_reactions.h"
#include "platform/physics/physics.h"
#include "platform/scene/fields.h"

namespace pb {

PB_COMPONENT(mouthEffectsScript, Component) {
    f.field("toolCollider", &mouthEffectsScript::toolCollider);
    f.field("toolSounds", &mouthEffectsScript::toolSounds);
    f.field("toolEffect", &mouthEffectsScript::toolEffect);
    f.sameLength("toolCollider", "toolSounds");
    f.sameLength("toolCollider", "toolEffect");
}

void mouthEffectsScript::onTriggerStay(Collider2D* other) {
    if (!other) return;
    const std::string& name = other->gameObject().name;
    for (size_t i = 0; i < toolCollider.size(); ++i) {
        if (!toolCollider[i] || toolCollider[i]->name != name) continue;
        if (!seatScript::seating) continue;
        // While one tool plays, another touching the mouth has to wait for an exit to clear the
        // flag.
        if (!playOnce) startTool(i);
        return;
    }
}

void mouthEffectsScript::startTool(size_t i) {
    if (SoundManager::instance && i < toolSounds.size()) SoundManager::instance->PlayLoop(toolSounds[i]);
    if (ParticleSystem* effect = i < toolEffect.size() ? toolEffect[i].get() : nullptr) {
        // The effect is moved once, at the start, and does not follow the mouth afterwards.
        if (toolCollider[i]->name == kEffectAtMouth) effect->transform().setPosition(transform().position());
        effect->play();
    }
    index = static_cast<int>(i);
    playOnce = true;
}

void mouthEffectsScript::onTriggerExit(Collider2D*) {
    if (SoundManager::instance) SoundManager::instance->StopLoop();
    const size_t i = static_cast<size_t>(index);
    if (i < toolEffect.size() && toolEffect[i]) toolEffect[i]->stop();
    playOnce = false;
}

}  // namespace pb
