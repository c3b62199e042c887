/*
 * Switches a prompt panel on and off with the back key and quits the game on request. The panel's
 * active state is the only record of whether the prompt is open; open and close test it first, so
 * a repeated call changes nothing and plays no sound.
 */
#include "flow/quit_prompt.h"

#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/io/services.h"
#include "platform/scene/fields.h"
#include "platform/scene/operations.h"

namespace pb {

PB_COMPONENT(QuitPrompt, Component) {
    f.field("panel", &QuitPrompt::panel);
    f.field("openSound", &QuitPrompt::openSound);
    f.field("tapSound", &QuitPrompt::tapSound);
    pb::operation(f, "Open", &QuitPrompt::open);
    pb::operation(f, "Close", &QuitPrompt::close);
    pb::operation(f, "Quit", &QuitPrompt::quit);
}

void QuitPrompt::awake() {
    if (!panel)
        Log::error("QuitPrompt on \"" + name() + "\" has no panel to show: the back key does nothing");
    setShown(false);
}

void QuitPrompt::update() {
    // Reacts to the press, not to the key being held: with a held key the prompt would open and
    // close on alternate frames.
    if (!Input::backKeyDown() || !panel) return;
    if (isOpen())
        close();
    else
        open();
}

bool QuitPrompt::isOpen() const { return panel && panel->activeSelf(); }

void QuitPrompt::open() {
    if (isOpen()) return;
    setShown(true);
    play(openSound);
}

void QuitPrompt::close() {
    if (!isOpen()) return;
    setShown(false);
    play(tapSound);
}

void QuitPrompt::quit() {
    play(tapSound);
    Log::info("quit prompt: leaving the game");
    Device::quit();
}

void QuitPrompt::setShown(bool shown) {
    if (panel) panel->setActive(shown);
}

void QuitPrompt::play(const AudioClipPtr& clip) {
    if (auto* source = gameObject().getComponent<AudioSource>()) source->playOneShot(clip);
}

}  // namespace pb
