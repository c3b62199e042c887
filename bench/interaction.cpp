// The cost of the two decisions a child's finger waits for, in a crowded
// scene of 1,000 things and 100 drop areas, and again among 10,000 things:
// which thing a touch picks up, and where a thing lands when it is let go.
// The world runs real frames (physics steps, tweens) between the touches.
// `bench_interaction [THINGS [TOUCHES]]` measures one crowd with fewer
// touches (for a profiler such as callgrind).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_build.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/app/engine.h"
#include "platform/assets/assets.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

using namespace pb;

namespace {

constexpr int kAreas = 100;
constexpr int kPointsPerArea = 3;
constexpr int kAreasPerThing = 20;

using Clock = std::chrono::steady_clock;
double microseconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

struct Scene {
    int count;
    World world;
    Camera* camera = nullptr;
    ItemMover* mover = nullptr;
    std::vector<Interactable*> things;
    std::vector<PlacingObjectData*> areas;

    // Things in rows of 100 on the floor, and further rows below it for more.
    explicit Scene(int n) : count(n) {
        registerEngineSystems(world);
        world.beginLoading();
        std::vector<GameObject*> roots;
        auto make = [&](const std::string& name, Vec3 at, Transform* parent = nullptr) {
            GameObject* g = world.createObject(name, parent);
            g->transform().setPosition(at);
            if (!parent) roots.push_back(g);
            return g;
        };
        GameObject* cam = make("Main Camera", {0, 0, -10});
        cam->tag = "MainCamera";
        camera = cam->addComponent<Camera>();

        GameObject* bg = make("Background", {0, 0});
        auto* bgSprite = bg->addComponent<SpriteRenderer>();
        bgSprite->drawMode = SpriteDrawMode::Sliced;
        bgSprite->size = {60, 10};
        GameObject* logic = make("Logic", {0, 0});
        logic->addComponent<MainScript>()->bgTransform = &bg->transform();
        mover = logic->addComponent<ItemMover>();
        mover->interactableLayer = LayerMask::getMask({"InteractableObject"});
        logic->addComponent<SoundManager>();

        GameObject* floor = make("Floor", {0, -3});
        floor->tag = "Ground";
        floor->addComponent<BoxCollider2D>()->size = {60, 4};

        // Areas along the wall, ten rows of ten, each with three points.
        for (int i = 0; i < kAreas; ++i) {
            Vec3 at(-27.f + static_cast<float>(i % 10) * 6.f, 0.5f + static_cast<float>(i / 10) * 0.45f);
            GameObject* a = make("Area " + std::to_string(i), at);
            auto* box = a->addComponent<BoxCollider2D>();
            box->size = {2.5f, 0.4f};
            box->isTrigger = true;
            auto* data = a->addComponent<PlacingObjectData>();
            for (int p = 0; p < kPointsPerArea; ++p) {
                GameObject* point =
                    make("Point", at + Vec3(-0.8f + 0.8f * static_cast<float>(p), 0), &a->transform());
                data->arrayOfPoints.emplace_back(&point->transform());
            }
            areas.push_back(data);
        }
        // Things piled on the floor, overlapping their neighbours.
        SpritePtr picture = Assets::sprite("emoji:🍎");
        for (int i = 0; i < count; ++i) {
            int row = i / 100;
            float y =
                row < 10 ? -4.5f + static_cast<float>(row) * 0.3f : -5.f - static_cast<float>(row - 9) * 0.3f;
            Vec3 at(-28.f + static_cast<float>(i % 100) * 0.56f, y);
            GameObject* g = make("Thing " + std::to_string(i), at);
            auto* sr = g->addComponent<SpriteRenderer>();
            sr->sprite = picture;
            sr->sortingOrder = i;
            g->addComponent<BoxCollider2D>()->size = {1, 1};
            auto* t = g->addComponent<Interactable>();
            for (int k = 0; k < kAreasPerThing; ++k)
                t->arrayOfAreasToCollideWith.emplace_back(
                    areas[(i + k * 5) % kAreas]->gameObject().getComponent<Collider2D>());
            things.push_back(t);
        }
        world.adoptLoaded(roots);
        for (int i = 0; i < 3; ++i) world.step(1.f / 60);
    }
};

}  // namespace

struct Figures {
    double pickUp = 0, drop[3] = {0, 0, 0};
    int picked = 0;
};

Figures measure(int things, int touches) {
    Scene scene(things);
    Figures out;
    const int kThings = things;
    // Pick-up: a touch lands on a crowded spot of the floor; the thing drawn on
    // top is lifted. Each pick-up is ended (untimed) before the next.
    const int kPickUps = touches;
    double pickTotal = 0;
    for (int i = 0; i < kPickUps; ++i) {
        Interactable* target = scene.things[(i * 37) % std::min(kThings, 1000)];
        Vec3 screen = scene.camera->worldToScreenPoint(target->transform().position() + Vec3(0.2f, 0.1f));
        auto t0 = Clock::now();
        scene.mover->OnTouchBegin(screen);
        auto t1 = Clock::now();
        pickTotal += microseconds(t0, t1);
        Interactable* held =
            ItemMover::selectedItem ? ItemMover::selectedItem->getComponent<Interactable>() : nullptr;
        if (held) ++out.picked;
        scene.mover->OnTouchEnded();
        for (int f = 0; f < 4; ++f) scene.world.step(1.f / 60);
        scene.world.system<TweenSystem>()->killAll();
        if (held) held->ResetMe();
    }
    out.pickUp = pickTotal / kPickUps;

    // Drop decision: a thing let go over an area (a point placement), over
    // the floor, and in the air above the floor (the look straight down).
    for (int kind = 0; kind < 3; ++kind) {
        const int kDrops = touches;
        double total = 0;
        for (int i = 0; i < kDrops; ++i) {
            Interactable* thing = scene.things[(i * 53) % std::min(kThings, 1000)];
            Vec3 at = kind == 0 ? thing->arrayOfAreasToCollideWith[i % kAreasPerThing]->transform().position()
                      : kind == 1 ? Vec3(-20.f + static_cast<float>(i % 40), -2.f)
                                  : Vec3(-20.f + static_cast<float>(i % 40) + 0.3f, 4.8f);
            thing->transform().detachFromParent();
            thing->transform().setPosition(at);
            scene.world.step(1.f / 60);  // the frame in which the finger lets go
            auto t0 = Clock::now();
            thing->InteractedWith();
            auto t1 = Clock::now();
            total += microseconds(t0, t1);
            scene.world.system<TweenSystem>()->killAll();
            thing->ResetMe();
        }
        out.drop[kind] = total / kDrops;
    }
    return out;
}

int main(int argc, char** argv) {
    bench::printBuild("bench_interaction");
    Log::setPrintLevel(LogLevel::Error);
    const char* where[] = {"over an accepting area", "over the floor", "in the air"};
    std::vector<int> crowds{1000, 10000};
    if (argc > 1) crowds = {std::max(1, std::atoi(argv[1]))};
    const int touches = argc > 2 ? std::max(1, std::atoi(argv[2])) : 300;
    Figures big;
    for (int things : crowds) {
        Figures f = measure(things, touches);
        if (things == 10000) big = f;
        for (int kind = 0; kind < 3; ++kind)
            std::printf("drop decision %-24s %d things, %d areas: %.1f us each\n", where[kind], things,
                        kAreas, f.drop[kind]);
        std::printf("pick-up among %d things, %d areas: %.1f us each (%d of %d touches lifted a thing)\n",
                    things, kAreas, f.pickUp, f.picked, touches);
    }
    if (crowds.size() == 1) return 0;
    std::printf("pick-up among 10000 things: %.1f us\n", big.pickUp);
    std::printf("drop among 10000 things: %.1f us (in the air: the look straight down)\n", big.drop[2]);
    return 0;
}
