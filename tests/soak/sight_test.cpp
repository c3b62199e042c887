// What the soak checks count as seen of a thing: its own pictures, each at
// its own place in the draw, against what is drawn over them.
#include "app/monkey/sight.h"

#include <gtest/gtest.h>

#include "core/landing_spot.h"
#include "harness/scenario.h"
#include "interactables/character_manager.h"
#include "platform/render/renderers.h"

namespace pb::test {
namespace {

// Sam seated in the patient's chair swings an arm behind him: the arm goes
// under his lowest picture, down to the chair's order, and hides behind it;
// his body is still drawn over the chair and seen.
TEST(Sight, AnArmSwungBehindASeatedPersonLeavesHimSeen) {
    Scenario s;
    ASSERT_TRUE(s.loadFile("content/scenes/dentist.json"));
    s.run(1.f);
    GameObject& sam = s.get("Room/Chair B/Seat/Seat Point/Sam");
    const Transform& seat = s.get("Room/Patient Chair/Seat/Seat Point").transform();
    s.lookAt(7.f);
    s.drag(sam.transform().position() + Vec3(0, 1.f, 0), seat.position() + Vec3(0, 1.f, 0), 20);
    s.run(1.5f);
    ASSERT_EQ(sam.transform().parent(), &seat) << "Sam is not seated in the patient's chair";

    auto* person = sam.getComponent<CharacterManager>();
    person->ChangeLeftHandSorting(0);
    auto* arm = s.get("Room/Patient Chair/Seat/Seat Point/Sam/SpriteMeshes/LeftArm_2")
                    .getComponent<SkinnedSpriteMesh>();
    auto* chair = s.get("Room/Patient Chair").getComponent<SpriteRenderer>();
    ASSERT_TRUE(arm && chair);
    EXPECT_LE(arm->sortingOrder, chair->sortingOrder) << "the arm no longer sinks behind the chair";

    const Sight sight = sightOf(*person, s.world(), roomBounds());
    EXPECT_TRUE(sight.drawn);
    EXPECT_GE(sight.share, LandingSpot::kMinVisibleShare) << "under " << sight.coveredBy;
}

}  // namespace
}  // namespace pb::test
