#pragma once
// The back key's question before the game quits: the first back (Escape, the
// Android back key) shows a small prompt with two big pictures, one to leave
// and one to play on, so no reading is needed; a second back closes it again.
// While it is up its backdrop covers the screen, so touches that begin there
// do not reach the room (a drag already under way plays out as usual).
// A scene adds it with one object entry: {"template": "QuitPrompt"}
// (content/templates/QuitPrompt.json), whose buttons call Quit and Close.
#include "platform/assets/assets.h"
#include "platform/scene/game_object.h"

namespace pb {

class QuitPrompt : public Component {
public:
    const char* typeName() const override { return "QuitPrompt"; }
    // Shown while the prompt asks, hidden otherwise (it starts hidden).
    // Without one the back key does nothing (and an error is logged).
    Ref<GameObject> panel;
    // Played on the object's AudioSource when the prompt opens and when
    // either answer is tapped; none: silent.
    AudioClipPtr openSound;
    AudioClipPtr tapSound;

    void awake() override;
    void update() override;

    bool isOpen() const;
    // Shows the prompt.
    void open();
    // Hides it: the room plays on.
    void close();
    // Asks the app to end after this frame (the headless driver and the
    // window both honour Device::quit).
    void quit();

private:
    void setShown(bool shown);
    void play(const AudioClipPtr& clip);
};

}  // namespace pb
