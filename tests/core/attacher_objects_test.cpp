// Tethered things with their drawn thread, and hinged machine parts.
#include "core/attacher_objects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "harness/scenario.h"
#include "platform/anim/ik.h"
#include "scene_kit.h"

namespace pb::test {
namespace {

// A toy hangs on a thread: the hook at (-3, 3) is its fixed end, and the knot, a child 0.4 above
// the toy's middle, is the end that moves with it. The shelf at (4, 2) is the one area that
// accepts the toy, with a single free point. Tests compare the drawn line's first point with the
// hook and its last with the knot.
class Tethered : public ::testing::Test {
protected:
    void SetUp() override {
        SceneKit kit(s.world());
        // The thread template: a line through four points.
        GameObject* thread = s.world().createObject("Thread");
        thread->addComponent<LineRenderer>();
        auto* tr = thread->addComponent<ThreadRenderer>();
        for (int i = 0; i < 4; ++i) {
            // append, not `"P" + std::string`, which GCC 12 misreads (-Wrestrict).
            GameObject* p =
                s.world().createObject(std::string("P").append(std::to_string(i)), &thread->transform());
            tr->arrayOfThreadPoints.emplace_back(&p->transform());
        }
        // Registered before the toy asks for it by name below.
        s.world().addTemplate("Thread", thread);

        anchor = &kit.object("Hook", {-3, 3});
        shelf = &kit.area("Shelf", {4, 2}, {2, 1.5f}, {{0, 0, 0}});
        toy = &kit.thing<AttacherObjects>("Yo-yo", {0, 1});
        GameObject& knot = kit.object("Knot", {0, 1.4f}, &toy->gameObject());
        toy->startingStaticPoint = &anchor->transform();
        toy->endingMovingPoint = &knot.transform();
        toy->ThreadPrefab = s.world().findTemplate("Thread");
        // Half transparent on purpose: the colour test can then tell that the thread is drawn with
        // full alpha whatever was set here.
        toy->threadColor = {0.9f, 0.3f, 0.4f, 0.5f};
        toy->threadWidth = 0.08f;
        SceneKit::accepts(*toy, *shelf);
        kit.finish();
        s.step();
        // Read from the toy's own thread, after the scene is finished and one frame has run, and
        // not from the template built above.
        line = toy->thread()->gameObject().getComponent<LineRenderer>();
    }
    Vec3 knotAt() const { return toy->endingMovingPoint->position(); }
    float distance(Vec3 a, Vec3 b) const { return Vec3::distance(a, b); }

    Scenario s;
    GameObject* anchor = nullptr;
    PlacingObjectData* shelf = nullptr;
    AttacherObjects* toy = nullptr;
    LineRenderer* line = nullptr;
};

TEST_F(Tethered, TheThreadRunsFromTheAnchorInASolidColourAndFollowsTheThingEveryFrame) {
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->points.size(), 4u);
    EXPECT_EQ(line->startColour, Colour(0.9f, 0.3f, 0.4f, 1));
    EXPECT_EQ(line->endColour, Colour(0.9f, 0.3f, 0.4f, 1));
    EXPECT_FLOAT_EQ(line->startWidth, 0.08f);
    EXPECT_LT(distance(line->points.front(), anchor->transform().position()), 1e-4f);
    s.fingerDown({0, 1});
    s.step();
    // The finger goes from (1, -0.5) to (5, -2.5), about 1.1 units a frame. The check follows each
    // single step, so a thread lagging one frame behind the toy would miss the tolerance by far.
    for (int i = 1; i <= 5; ++i) {
        s.fingerMove({static_cast<float>(i), -static_cast<float>(i) * 0.5f});
        s.step();
        EXPECT_LT(distance(line->points.back(), knotAt()), 1e-4f) << "frame " << i;
    }
    EXPECT_LT(distance(line->points.front(), anchor->transform().position()), 1e-4f);
}

TEST_F(Tethered, LetGoAwayFromItsAreasItGlidesBackInAQuarterSecondWithTheThreadAlong) {
    // Well clear of the shelf, whose box spans x 3 to 5 and y 1.25 to 2.75.
    s.drag({0, 1}, {-5, -3}, 6);
    s.run(0.05f);
    // 0.15 seconds after the lift the glide is still under way; the 0.2 added below makes 0.35,
    // past its end.
    s.run(0.1f);
    EXPECT_GT(distance(toy->transform().position(), {0, 1, 0}), 0.05f) << "still gliding";
    EXPECT_LT(distance(line->points.back(), knotAt()), 1e-4f);
    s.run(0.2f);
    EXPECT_LT(distance(toy->transform().position(), {0, 1, 0}), 1e-4f);
    EXPECT_EQ(toy->transform().parent(), nullptr);
    EXPECT_LT(distance(line->points.back(), knotAt()), 1e-4f);
}

TEST_F(Tethered, LetGoOverAnAreaWithAFreePointItGlidesOntoItWithoutAnnouncingIt) {
    int arrivals = 0;
    shelf->OnObjectPlaced.addUnowned(this, nullptr, [&](Transform*) { ++arrivals; });
    // Inside the shelf's box and about 0.22 from its point, so the toy has to move that last bit
    // by itself.
    s.drag({0, 1}, {4.2f, 2.1f}, 6);
    s.run(0.4f);
    EXPECT_EQ(toy->transform().parent(), shelf->arrayOfPoints[0].get());
    EXPECT_LT(distance(toy->transform().position(), shelf->arrayOfPoints[0]->position()), 1e-4f);
    EXPECT_EQ(arrivals, 0);
    // Home is still the set-up place at the scene's root, not the shelf point where the toy last
    // came to rest.
    toy->ResetAttacherObject();  // as the character bar does when it closes
    s.run(0.3f);
    EXPECT_EQ(toy->transform().parent(), nullptr);
    EXPECT_LT(distance(toy->transform().position(), {0, 1, 0}), 1e-4f);
}

TEST(HingedPart, FollowsTheFingerWithItsChainAndTurnsTowardsItsFocusOverSeveralFrames) {
    Scenario s;
    SceneKit kit(s.world());
    // The boom is 2 long, from the base at (0, 0) to its tip at (2, 0), where the hook and the
    // chain's target start too.
    GameObject& base = kit.object("Crane Base", {0, 0});
    GameObject& boom = kit.object("Boom", {0, 0}, &base);
    GameObject& tip = kit.object("Tip", {2, 0}, &boom);
    GameObject& hook = kit.object("Hook", {2, 0});
    hook.addComponent<BoxCollider2D>()->size = {1, 1};
    GameObject& target = kit.object("Target", {2, 0});
    GameObject& focus = kit.object("Focus", {2, 3});
    auto* chain = base.addComponent<IkChain2D>();
    chain->bones = {&boom.transform()};
    chain->effector = &tip.transform();
    chain->target = &target.transform();
    auto* hinge = hook.addComponent<HingeMachinesObjects>();
    // The same object the chain reaches for: the hinge moves it with the finger, and the chain
    // bends the boom after it.
    hinge->IK_CCD = &target.transform();
    hinge->focusPoint = &focus.transform();
    kit.finish();
    s.step();

    s.fingerDown({2, 0});
    s.step();
    EXPECT_TRUE(CameraController::stop);
    // Exactly 2 from the base, so the boom can just reach it by turning a quarter circle.
    s.fingerMove({0, 2});
    s.step();
    EXPECT_LT(Vec3::distance(target.transform().position(), {0, 2, 0}), 1e-3f);
    EXPECT_LT(Vec3::distance(tip.transform().position(), {0, 2, 0}), 0.05f)
        << "the chain bends to the target";
    // The focus is straight up from the hook: 90 degrees, reached gradually.
    float first = hook.transform().eulerAngles().z;
    // The hook itself has not gone along with the finger: from (2, 0) the focus at (2, 3) is at 90
    // degrees, while from (0, 2) it would be at about 27.
    EXPECT_GT(first, 1.f);
    EXPECT_LT(first, 45.f);
    s.step(60);
    EXPECT_NEAR(hook.transform().eulerAngles().z, 90.f, 1.f);
    s.fingerUp();
    s.step();
    EXPECT_FALSE(CameraController::stop);

    // Switched off while held (its machine hidden), it lets go of the camera.
    s.fingerDown(hook.transform().position());
    s.step();
    ASSERT_TRUE(CameraController::stop);
    // No frame runs between this and the check, so the camera must be released by the switching
    // off itself, not by a later update or the finger's lift.
    hinge->setEnabled(false);
    EXPECT_FALSE(CameraController::stop);
    s.fingerUp();
    s.step();
}

TEST(TetheredContent, AThreadTemplateThatTiesAThreadToItselfIsRefusedOnceItNestsAndTheSceneRuns) {
    // The thread template is itself tethered, its thread being the template:
    // each copy would copy itself as it is switched on.
    Scenario s;
    // Loading still succeeds: a refused copy costs only that copy, not the scene.
    ASSERT_TRUE(s.loadText(R"({"scene": "Tangle",
        "templates": {"Thread": {"components": [
            {"type": "LineRenderer"},
            {"type": "AttacherObjects", "ThreadPrefab": {"template": "Thread"}}]}},
        "objects": [
            {"name": "Main Camera", "components": [{"type": "Camera"}]},
            {"name": "Yo-yo", "components": [
                {"type": "BoxCollider2D"}, {"type": "AttacherObjects", "ThreadPrefab": {"template": "Thread"}}]}]})"));
    // The yo-yo makes the first thread, that one the second, and so on until the limit; the last
    // thread's own request is refused, which logs once. The copies stand at the scene's root,
    // hence the count over the roots by the start of their names.
    size_t refusals = 0, threads = 0;
    for (auto& l : Log::recorded()) refusals += l.text.find("is not copied") != std::string::npos;
    for (auto* r : s.world().roots()) threads += r->name.starts_with("Thread");
    EXPECT_EQ(refusals, 1u);
    EXPECT_EQ(threads, static_cast<size_t>(World::kMaxNestedCopies));
    // Dragging the yo-yo keeps the frames running with the whole chain of threads in place.
    s.drag({0, 0}, {2, 1}, 4);
    s.run(0.5f);
    EXPECT_NE(s.find("Yo-yo"), nullptr);
}

}  // namespace
}  // namespace pb::test
