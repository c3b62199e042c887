#pragma once
// The cargo yard's scanner, on the trigger the belt carries the boxes
// through. A box standing on the belt (a child of "placingBoxObject") is
// checked as it comes in: a safe item with a sticker on the box passes with a
// tick; an empty box (a cross), a dangerous item (a cross and the item's
// picture) and a safe item without a sticker (the reminder) are rejected: the
// belt backs up for a moment and then stops until that box is taken off it
// (CargoScript restarts it). Anything leaving the trigger hides the marks.
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class CargoScript;

class scanBoxes : public Component {
public:
    const char* typeName() const override { return "scanBoxes"; }

    // The name of the holder of the boxes on the belt; only its children are checked.
    static constexpr const char* kBeltHolderName = "placingBoxObject";
    // A rejected box: the belt runs back at this speed for this long, then stops.
    static constexpr float kBackSpeed = -3;
    static constexpr float kBackSeconds = 1.5f;

    // The name of the last rejected box (class-level, like the belt's flags).
    static inline std::string defectBoxName;

    std::vector<Ref<GameObject>> boxes;  // in the per-box order of CargoScript
    Ref<GameObject> tick, cross, text;   // pass mark, reject mark, the no-sticker reminder
    // The pictures of the dangerous items, each named like its item.
    std::vector<Ref<GameObject>> weapons;
    Ref<GameObject> conveyer;
    Ref<AudioSource> conveyerSound;
    Ref<GameObject> wheel;

    void onTriggerEnter(Collider2D* other) override;
    void onTriggerExit(Collider2D* other) override;

    // The check of one box standing on the belt.
    void check(GameObject& box);
    // The item in a box: the first child of the first child of its child 2.
    static GameObject* contentOf(GameObject& box);

private:
    void reject(const std::string& boxName);
    Task stopBelt();
    static CargoScript* cargo();

    int index = -1;  // the weapon picture shown
};

}  // namespace pb
