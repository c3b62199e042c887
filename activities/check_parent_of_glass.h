#pragma once
// A pair of glasses whose inner collider (on its first child) is off while
// the glasses stand on the shelf "Shelf 2", and on again anywhere else: on
// the shelf only the frame takes a press, worn or held the glasses take drops
// as usual.
#include "platform/scene/game_object.h"

namespace pb {

class checkParentOfGlass : public Component {
public:
    static constexpr const char* kShelfName = "Shelf 2";
    void update() override;
};

}  // namespace pb
