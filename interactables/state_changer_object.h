#pragma once
// A thing that steps through pictures or animations, one per tap: a sign
// that changes, a screen that shows the next picture. The first tap shows
// entry 0 and the count wraps after the last; the state saver keeps the
// count and replays it to the same entry.
#include <vector>

#include "platform/anim/animator.h"
#include "platform/assets/assets.h"
#include "platform/audio/audio.h"
#include "platform/render/renderers.h"
#include "platform/scene/game_object.h"

namespace pb {

class StateChangerObject : public Component {
public:
    // Step through sprites; false: through animation clips.
    bool isSpriteBased = false;
    std::vector<SpritePtr> arrayOfSpritesToChangeWith;
    std::vector<AnimationClipPtr> arrayOfAnimatioinClips;
    AudioClipPtr tappingSound;
    // Taps since the count last wrapped. The state saver keeps it.
    int touchCount = 0;

    // Takes its own sprite renderer and animator.
    void start() override;
    // A press on its collider shows the next entry.
    void onPointerDown() override;
    // The end of that press lets the view scroll again.
    void onPointerUp() override;

    // The tap action, also run by the state saver to replay a saved count.
    void ChangeState();

private:
    Ref<SpriteRenderer> mySpriteRenderer;
    Ref<Animator> myAnimator;
};

}  // namespace pb
