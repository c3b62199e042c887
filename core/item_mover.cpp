#include "core/item_mover.h"

#include "camera/camera_controller.h"
#include "core/interactable.h"
#include "core/landing_spot.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "core/touch_feel.h"
#include "interactables/cloth_attacher_objects.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/draw_order.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(ItemMover, Component) {
    f.field("interactableLayer", &ItemMover::interactableLayer);
    f.field("TopYLimit", &ItemMover::TopYLimit);
    f.field("BottomYLimit", &ItemMover::BottomYLimit);
    f.field("minScaling", &ItemMover::minScaling);
    f.field("maxScaling", &ItemMover::maxScaling);
}

PB_CLASS_STATE_RESET(ItemMover, {
    ItemMover::instance = nullptr;
    ItemMover::selectedItem = nullptr;
    ItemMover::previousPosition = Vec3(0, 0, 0);
});

void ItemMover::awake() { instance = this; }

void ItemMover::onEnable() {
    MainScript::OnMouseDown.add(this, handlerId<&ItemMover::OnTouchBegin>(),
                                [this](Vec3 p) { OnTouchBegin(p); });
    MainScript::OnMouseMoved.add(this, handlerId<&ItemMover::OnTouchMoved>(), [this] { OnTouchMoved(); });
    MainScript::OnMouseEnded.add(this, handlerId<&ItemMover::OnTouchEnded>(), [this] { OnTouchEnded(); });
}

void ItemMover::onDisable() {
    MainScript::OnMouseDown.remove(this, handlerId<&ItemMover::OnTouchBegin>());
    MainScript::OnMouseMoved.remove(this, handlerId<&ItemMover::OnTouchMoved>());
    MainScript::OnMouseEnded.remove(this, handlerId<&ItemMover::OnTouchEnded>());
    // The settling sequence ends with the mover (a scene left mid-drag): the
    // camera lock it holds is class-level and would keep the next scene
    // from scrolling, so the drag is given up here. The thing's own areas
    // are left alone: its scene may be going away around it.
    endLift();
    held = false;
    if (stop) {
        selectedItem = nullptr;
        CameraController::stop = false;
        stop = false;
    }
}

void ItemMover::start() {
    myCamera = Camera::main();
    screenMaxHeight = MainScript::maxHeightFromCenter;
    if (interactableLayer.value == 0)
        Log::warning("ItemMover: interactableLayer is empty, nothing can be picked up");
}

Camera* ItemMover::camera() const { return myCamera ? myCamera.get() : Camera::main(); }

// ---- picking up ------------------------------------------------------------------

namespace {

// What a press reads of one thing found under the finger, in one walk of the
// thing and what it holds: its highest sorting order (GetHighestSortingOrder),
// the last drawn of its renderers at that order, and the topmost of its own
// pictures (not those of what it holds) under the finger, if any shows there.
struct UnderFinger {
    int highest = 0;
    bool anyRenderer = false;
    DrawKey top{0, 0, 0};
    bool shows = false;
    DrawKey shown;
};

class PressLook {
public:
    PressLook(const Interactable& thing, Vec3 worldPoint)
        : thing_(thing), p_(worldPoint.x, worldPoint.y, 0) {}

    UnderFinger look() {
        visit(thing_.gameObject(), nullptr, thing_.gameObject().activeInHierarchy());
        return out_;
    }

private:
    // `owner`: the nearest thing to carry at or above `g` within the walk;
    // `active`: whether `g`'s parent is active in the hierarchy.
    void visit(const GameObject& g, const Interactable* owner, bool active) {
        active = active && g.activeSelf();
        if (auto* here = g.getComponent<Interactable>()) owner = here;
        for (const auto& c : g.components()) {
            const Renderer* r = componentCast<SpriteRenderer>(c.get());
            if (!r) r = componentCast<SkinnedSpriteMesh>(c.get());
            if (!r || r->isDestroyPending()) continue;
            consider(*r, owner == &thing_ && active);
        }
        for (const Transform* child : g.transform().children()) visit(child->gameObject(), owner, active);
    }

    void consider(const Renderer& r, bool own) {
        const int order = r.sortingOrder;
        if (!out_.anyRenderer || order >= out_.top.order) {
            const DrawKey k = drawKey(r);
            if (!out_.anyRenderer || k.order > out_.top.order || k > out_.top) out_.top = k;
        }
        out_.highest = out_.anyRenderer ? std::max(out_.highest, order) : order;
        out_.anyRenderer = true;
        if (!own || !r.enabled() || !r.bounds().contains(p_)) return;
        const DrawKey k = drawKey(r);
        if (!out_.shows || out_.shown < k) out_.shown = k;
        out_.shows = true;
    }

    const Interactable& thing_;
    Vec3 p_;
    UnderFinger out_;
};

}  // namespace

Interactable* ItemMover::pickAt(Vec3 worldPoint) const {
    // What a child presses is what shows under the finger: of the things whose
    // own pictures lie there, the one drawn on top there (a hat over its
    // wearer's head, a seated person over the shelf behind her). A press just
    // beside every picture, within the reach of a collider, takes the thing
    // with the highest order, the draw's last on a tie.
    Interactable* choice = nullptr;
    bool choiceShows = false;
    DrawKey choiceAtFinger;
    int best = kNoPick;
    DrawKey bestTop;
    for (Collider2D* c : Physics2D::overlapCircleAll(worldPoint.xy(), kPickRadius, interactableLayer)) {
        auto* thing = c->gameObject().getComponent<Interactable>();
        if (!thing || !thing->isAllowToDrag || thing == choice) continue;
        const UnderFinger seen = PressLook(*thing, worldPoint).look();
        const int order = seen.highest;
        if (order <= kNoPick) continue;
        if (seen.shows) {
            if (choiceShows && !(choiceAtFinger < seen.shown)) continue;
            choice = thing;
            choiceShows = true;
            choiceAtFinger = seen.shown;
            continue;
        }
        if (choiceShows) continue;
        if (order < best || (order == best && !choice)) continue;
        if (order > best || seen.top > bestTop) {
            best = order;
            bestTop = seen.top;
            choice = thing;
        }
    }
    return choice;
}

void ItemMover::liftOntoDragLayer(GameObject& item) const {
    // Renderers on inactive objects stay on their layer.
    for (auto* r : item.getComponentsInChildren<SpriteRenderer>(false)) r->sortingLayerName = "Drag_Layer";
    for (auto* r : item.getComponentsInChildren<SkinnedSpriteMesh>(false)) r->sortingLayerName = "Drag_Layer";
}

void ItemMover::setOwnAreasEnabled(GameObject& item, bool on) const {
    for (auto* area : item.getComponentsInChildren<PlacingObjectData>(true))
        if (auto* c = area->gameObject().getComponent<Collider2D>()) c->setEnabled(on);
}

void ItemMover::OnTouchBegin(Vec3 mosPos) {
    Camera* cam = camera();
    if (!cam) return;
    location = cam->screenToWorldPoint(mosPos);
    location.z = 0;
    if (stop) return;

    Interactable* thing = pickAt(location);
    if (!thing) return;
    GameObject& item = thing->gameObject();

    if (thing->tappingSound && SoundManager::instance)
        SoundManager::instance->PlayEffect(thing->tappingSound);
    CameraController::stop = true;
    stop = true;

    // A glide, drop or swallowing shrink still running from the last landing
    // would pull the thing out of the finger: end them, without their
    // completion calls.
    Tween::killMoves(item.transform());
    if (World* world = World::current())
        if (TweenSystem* tweens = world->system<TweenSystem>())
            tweens->kill(item.transform(), TweenKind::Scale);
    // A settle still bouncing ends at the size it settles to.
    TouchFeel::endSettle(item.transform());
    ++dragSerial;

    selectedItem = &item;
    held = true;
    item.transform().detachFromParent();
    item.transform().setLocalRotation(thing->originalRotation);
    previousPosition = item.transform().position();

    thing->OnTouchDown.invoke();
    liftOntoDragLayer(item);

    Vec3 finger = cam->screenToWorldPoint(Vec3(Input::mousePosition().x, Input::mousePosition().y, 0));
    offset = item.transform().position() - finger;

    // Its own areas must not catch it when it is let go.
    setOwnAreasEnabled(item, false);

    if (thing->isAllowToChangeAnimation) {
        if (auto* animator = item.getComponent<Animator>()) animator->play(animator->firstClipName());
    }
    thing->StopLoopSound();

    if (GameObject* area = thing->lastInteractedWithObject.get()) {
        if (auto* animator = area->getComponent<Animator>()) {
            animator->play(animator->firstClipName());
            if (auto* areaThing = area->getComponent<Interactable>())
                areaThing->isAllowToChangeAnimation = true;
            if (auto* areaData = area->getComponent<PlacingObjectData>()) areaData->StopLoopSound();
            thing->lastInteractedWithObject = nullptr;
        }
    }

    if (item.compareTag("dress")) {
        if (auto* piece = item.getComponent<ClothAttacherObjects>()) piece->resetDressSprite(item);
    } else if (item.compareTag("pant")) {
        if (auto* piece = item.getComponent<ClothAttacherObjects>()) piece->resetPantSprite();
    } else if (item.compareTag("box")) {
        auto* body = item.getComponent<Rigidbody2D>();
        if (!body) body = item.addComponent<Rigidbody2D>();
        body->setConstraints(FreezeAll);
    } else if (item.compareTag("glasses") || item.compareTag("hat")) {
        item.transform().setLocalScale(Vec3(1, 1, 0));
    }

    // The thing answers the press at once; the lift starts with the next frame.
    lift = {&item.transform(), item.transform().position(), item.transform().localScale(), Time::frameCount(),
            0};
}

void ItemMover::endLift() {
    if (Transform* t = lift.thing.get()) {
        t->setPosition(lift.restPosition);
        t->setLocalScale(lift.restScale);
    }
    lift.thing = nullptr;
}

void ItemMover::update() {
    if (Transform* t = lift.thing.get()) {
        if (!selectedItem || &selectedItem->transform() != t) {
            endLift();  // taken by another drag owner
        } else if (Time::frameCount() > lift.pressFrame) {
            lift.elapsed += Time::deltaTime();
            const TouchFeel::LiftPose pose = TouchFeel::liftAt(lift.elapsed);
            t->setPosition(lift.restPosition + Vec3(0, pose.rise, 0));
            t->setLocalScale(Vec3::scale(lift.restScale, pose.scaleFactor));
        }
    }
    // Held near the left or right edge, the thing takes the room along.
    CameraController* view = CameraController::instance.get();
    if (!view) return;
    if (selectedItem && held && Input::getMouseButton(0)) {
        if (view->ScrollForCarry(Input::mousePosition(), Time::deltaTime())) {
            endLift();
            followFinger();
        }
    } else {
        view->EndCarryScroll();
    }
}

// ---- dragging --------------------------------------------------------------------

void ItemMover::OnTouchMoved() {
    if (!selectedItem || !held) return;
    endLift();
    followFinger();
}

void ItemMover::followFinger() {
    GameObject* item = selectedItem.get();
    Camera* cam = camera();
    if (!item || !cam) return;
    Vec3 pointer = Input::mousePosition();
    curScreenPoint = Vec3(pointer.x, pointer.y, 0);
    curPosition = cam->screenToWorldPoint(curScreenPoint) + offset;
    float cameraY = cam->transform().position().y;
    curPosition.y = std::clamp(curPosition.y, cameraY - screenMaxHeight, cameraY + screenMaxHeight);
    item->transform().setPosition(curPosition);
    float s = scaleForHeight(curPosition.y);
    item->transform().setLocalScale(Vec3(s, s, s));
}

float ItemMover::scaleForHeight(float y) const {
    // Written as the scene tunes it; TopYLimit cancels out.
    float t = BottomYLimit != 0 ? (TopYLimit + y - TopYLimit) / BottomYLimit : 0.f;
    t = clamp01(t);
    return minScaling + (maxScaling - minScaling) * t;
}

void ItemMover::ChangeMyScaleAccordingToWorld(Transform& objectToScale) const {
    float s = scaleForHeight(objectToScale.position().y);
    objectToScale.setLocalScale(Vec3(s, s, s));
}

// ---- letting go ------------------------------------------------------------------

void ItemMover::OnTouchEnded() {
    // A tap lands the thing where it lay, not where the lift had raised it.
    endLift();
    held = false;
    if (GameObject* item = selectedItem.get(); item && item->compareTag("dress")) {
        if (auto* piece = item->getComponent<ClothAttacherObjects>()) piece->DressSprite();
    }
    startCoroutine(x());
}

Task ItemMover::x() {
    const unsigned endedDrag = dragSerial;
    co_await wait(kSettleSeconds);
    // A lift with nothing held leaves the mover free, so a quick second touch
    // may already have picked something up: that drag ends with its own lift.
    if (dragSerial != endedDrag) co_return;
    if (GameObject* item = selectedItem.get()) {
        Ref<Interactable> thing(item->getComponent<Interactable>());
        Ref<GameObject> held(item);
        selectedItem = nullptr;
        bringIntoReach(item->transform());
        if (thing) {
            thing->OnTouchEnded.invoke();
            if (thing) thing->InteractedWith();
        }
        if (held) setOwnAreasEnabled(*held, true);
    }
    CameraController::stop = false;
    stop = false;
}

void ItemMover::bringIntoReach(Transform& item) const {
    Camera* cam = camera();
    if (!cam) return;
    const Vec3 here = item.position();
    const Vec3 inside = LandingSpot::clampToReach(here, *cam);
    if (inside == here) return;
    item.setPosition(inside);
    ChangeMyScaleAccordingToWorld(item);
}

}  // namespace pb
