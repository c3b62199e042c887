#pragma once
// Builds small scenes in code for the interaction tests: a camera, a
// background, the dispatcher, the item mover and the sound manager, then
// things and areas placed where a case needs them. Everything made between
// the kit's construction and finish() is created before any of it is
// enabled, as with a scene file.
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/assets/assets.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"

namespace pb::test {

class SceneKit {
public:
    // The background is `bgSize` world units; its half height is the drag limit.
    explicit SceneKit(World& world, Vec2 bgSize = {40, 10}) : w_(world) {
        w_.beginLoading();
        GameObject& cam = object("Main Camera", {0, 0, -10});
        cam.tag = "MainCamera";
        camera = cam.addComponent<Camera>();
        camera->orthographicSize = 5;

        GameObject& bg = object("Background", {0, 0, 0});
        auto* bgSprite = bg.addComponent<SpriteRenderer>();
        bgSprite->sprite = Assets::sprite("emoji:🟫");
        bgSprite->drawMode = SpriteDrawMode::Sliced;
        bgSprite->size = bgSize;
        bgSprite->sortingOrder = -1000;
        background = &bg;

        GameObject& logic = object("Logic", {0, 0, 0});
        dispatcher = logic.addComponent<MainScript>();
        dispatcher->bgTransform = &bg.transform();
        mover = logic.addComponent<ItemMover>();
        mover->interactableLayer = LayerMask::getMask({"InteractableObject"});
        sounds = logic.addComponent<SoundManager>();
        sounds->effectSource = logic.addComponent<AudioSource>();
        auto* loop = logic.addComponent<AudioSource>();
        loop->loop = true;
        sounds->loopSource = loop;
    }

    GameObject& object(const std::string& name, Vec3 position, GameObject* parent = nullptr) {
        GameObject* g = w_.createObject(name, parent ? &parent->transform() : nullptr);
        g->transform().setPosition(position);
        if (!parent) roots_.push_back(g);
        return *g;
    }

    // A thing of `size` world units with one sprite at `order` and a box collider.
    template <class T = Interactable>
    T& thing(const std::string& name, Vec3 position, int order = 0, GameObject* parent = nullptr,
             Vec2 size = {1, 1}) {
        GameObject& g = object(name, position, parent);
        auto* sr = g.addComponent<SpriteRenderer>();
        sr->sprite = Assets::sprite("emoji:🍎");
        sr->drawMode = SpriteDrawMode::Sliced;
        sr->size = size;
        sr->sortingOrder = order;
        g.addComponent<BoxCollider2D>()->size = size;
        return *g.addComponent<T>();
    }

    // A drop area: a box of `size` with `points` placing points at the given offsets.
    PlacingObjectData& area(const std::string& name, Vec3 position, Vec2 size,
                            std::vector<Vec3> points = {}) {
        GameObject& g = object(name, position);
        auto* box = g.addComponent<BoxCollider2D>();
        box->size = size;
        box->isTrigger = true;
        auto* data = g.addComponent<PlacingObjectData>();
        for (size_t i = 0; i < points.size(); ++i) {
            GameObject& p = object(name + " Point " + std::to_string(i), position + points[i], &g);
            data->arrayOfPoints.emplace_back(&p.transform());
        }
        return *data;
    }

    GameObject& ground(Vec3 position, Vec2 size) {
        GameObject& g = object("Floor", position);
        g.tag = "Ground";
        g.addComponent<BoxCollider2D>()->size = size;
        return g;
    }

    static void accepts(Interactable& t, PlacingObjectData& a) {
        t.arrayOfAreasToCollideWith.emplace_back(a.gameObject().getComponent<Collider2D>());
    }

    void finish() { w_.adoptLoaded(roots_); }

    Camera* camera = nullptr;
    GameObject* background = nullptr;
    MainScript* dispatcher = nullptr;
    ItemMover* mover = nullptr;
    SoundManager* sounds = nullptr;

private:
    World& w_;
    std::vector<GameObject*> roots_;
};

}  // namespace pb::test
