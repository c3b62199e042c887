#include "core/interactable.h"

#include "core/depth_rule.h"

#include <cmath>
#include <cstdlib>

#include "core/item_mover.h"
#include "core/main_script.h"
#include "core/placing_object_data.h"
#include "core/sound_manager.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(Interactable, Component) {
    f.field("arrayOfAreasToCollideWith", &Interactable::arrayOfAreasToCollideWith);
    f.field("isAllowToDrag", &Interactable::isAllowToDrag);
    f.field("isCheckDownwards", &Interactable::isCheckDownwards);
    f.field("isAllowToChangeAnimation", &Interactable::isAllowToChangeAnimation);
    f.field("animationToTrigger", &Interactable::animationToTrigger);
    f.field("isAllowToResetAnimationOnTouch", &Interactable::isAllowToResetAnimationOnTouch);
    f.field("tappingSound", &Interactable::tappingSound);
    f.field("arrayOfObjectPlacedSounds", &Interactable::arrayOfObjectPlacedSounds);
    f.field("isLoopType", &Interactable::isLoopType);
    f.field("ClipVolume", &Interactable::ClipVolume);
    f.field("myAudioSource", &Interactable::myAudioSource);
    f.field("originalScale", &Interactable::originalScale);
    f.field("originalPosition", &Interactable::originalPosition);
    f.field("originalRotation", &Interactable::originalRotation);
    f.field("lastInteractedWithObject", &Interactable::lastInteractedWithObject);
}

namespace {

// Every sprite renderer and skinned sprite mesh of the thing, inactive ones too.
struct SpriteStack {
    std::vector<SpriteRenderer*> sprites;
    std::vector<SkinnedSpriteMesh*> meshes;
    explicit SpriteStack(const GameObject& go)
        : sprites(go.getComponentsInChildren<SpriteRenderer>(true)),
          meshes(go.getComponentsInChildren<SkinnedSpriteMesh>(true)) {}
    bool empty() const { return sprites.empty() && meshes.empty(); }
    int first() const {
        return sprites.empty() ? meshes.front()->sortingOrder : sprites.front()->sortingOrder;
    }
};

}  // namespace

// ---- set-up --------------------------------------------------------------------

void Interactable::awake() {
    originalScale = transform().localScale();
    originalPosition = transform().localPosition();
    initAllowToDrag = isAllowToDrag;
    int layer = Layers::nameToLayer("InteractableObject");
    if (layer >= 0) gameObject().layer = layer;
}

void Interactable::start() {
    initParent = transform().parent();
    originalRotation = transform().localRotation();
    initSortingOrder = GetLowesetSortingOrder();
    if (auto* sr = gameObject().getComponentInChildren<SpriteRenderer>(false)) {
        boundsArea = sr->bounds().size().x;
    } else if (auto* mesh = gameObject().getComponentInChildren<SkinnedSpriteMesh>(false)) {
        boundsArea = mesh->bounds().size().x;
    }
    if (isLoopType) myAudioSource = addPlacedLoopSource(gameObject(), ClipVolume);
}

// ---- draw order ----------------------------------------------------------------

int Interactable::GetLowesetSortingOrder() const {
    SpriteStack stack(gameObject());
    if (stack.empty()) return 0;
    int lowest = stack.first();
    for (auto* r : stack.sprites) lowest = std::min(lowest, r->sortingOrder);
    for (auto* r : stack.meshes) lowest = std::min(lowest, r->sortingOrder);
    return lowest;
}

int Interactable::GetHighestSortingOrder() const {
    SpriteStack stack(gameObject());
    if (stack.empty()) return 0;
    int highest = stack.first();
    for (auto* r : stack.sprites) highest = std::max(highest, r->sortingOrder);
    for (auto* r : stack.meshes) highest = std::max(highest, r->sortingOrder);
    return highest;
}

void Interactable::ChangeMySortingOrderAccordingToPlace(int l, const std::string& sortingOrderLayer) {
    int shift = l - GetLowesetSortingOrder();
    SpriteStack stack(gameObject());
    for (auto* r : stack.sprites) {
        r->sortingLayerName = sortingOrderLayer;
        r->sortingOrder += shift;
    }
    for (auto* r : stack.meshes) {
        r->sortingLayerName = sortingOrderLayer;
        r->sortingOrder += shift;
    }
}

void Interactable::ChangeMySortingOrderAccordingToWorld() {
    int order = DepthRule::sortingOrderAt(transform().position().y, MainScript::maxHeightFromCenter);
    if (ItemMover::instance) ItemMover::instance->ChangeMyScaleAccordingToWorld(transform());
    ChangeMySortingOrderAccordingToPlace(order, "Default");
}

// ---- putting back ----------------------------------------------------------------

void Interactable::ResetMe() {
    transform().setParent(initParent.get(), true);
    transform().setLocalScale(originalScale);
    transform().setLocalPosition(originalPosition);
    transform().setRotation(originalRotation);
    isAllowToDrag = initAllowToDrag;
    ChangeMySortingOrderAccordingToPlace(initSortingOrder, "Default");
}

void Interactable::StartAction() { OnTouchDown.invoke(); }
void Interactable::EndAction() { OnTouchEnded.invoke(); }

// ---- sounds ----------------------------------------------------------------------

void Interactable::PlayARandomPlaceOrItemSound(const std::vector<AudioClipPtr>& PODSounds, bool isLoop,
                                               const Ref<AudioSource>& mySource) {
    if (!PODSounds.empty()) {
        const AudioClipPtr& clip = PODSounds[Random::range(0, static_cast<int>(PODSounds.size()))];
        if (!isLoop) {
            if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
        } else if (mySource) {
            mySource->clip = clip;
            mySource->play();
        }
        return;
    }
    if (arrayOfObjectPlacedSounds.empty()) return;
    if (!isLoopType) {
        const AudioClipPtr& clip =
            arrayOfObjectPlacedSounds[Random::range(0, static_cast<int>(arrayOfObjectPlacedSounds.size()))];
        if (SoundManager::instance) SoundManager::instance->PlayEffect(clip);
    } else {
        PlayLoopSound();
    }
}

void Interactable::PlayLoopSound() {
    if (!myAudioSource || arrayOfObjectPlacedSounds.empty()) return;
    myAudioSource->clip =
        arrayOfObjectPlacedSounds[Random::range(0, static_cast<int>(arrayOfObjectPlacedSounds.size()))];
    myAudioSource->play();
}

void Interactable::StopLoopSound() { stopPlacedLoopSource(myAudioSource.get()); }

// ---- the drop --------------------------------------------------------------------

PlacingObjectData* Interactable::areaAt(int index) const {
    if (index < 0 || index >= static_cast<int>(arrayOfAreasToCollideWith.size())) return nullptr;
    Collider2D* c = arrayOfAreasToCollideWith[index].get();
    return c ? c->gameObject().getComponent<PlacingObjectData>() : nullptr;
}

int Interactable::FindNearestAvailableChildPointInArea(int Index) {
    PlacingObjectData* area = areaAt(Index);
    if (!area || area->arrayOfPoints.empty()) return -1;
    const Vec3 here = transform().position();
    std::vector<float> score;
    score.reserve(area->arrayOfPoints.size());
    for (const Ref<Transform>& point : area->arrayOfPoints) {
        Transform* p = point.get();
        if (!p) {
            score.push_back(kUnavailablePoint);  // a point gone from the scene holds nothing
        } else if (p->childCount() == 0) {
            score.push_back(Vec3::distance(here, p->position()));
        } else if (transform().parent() == p) {
            score.push_back(-1.f);  // already sitting there: staying beats any move
        } else {
            score.push_back(kUnavailablePoint);
        }
    }
    int result = score[0] == kUnavailablePoint ? -1 : 0;
    float best = score[0];
    for (size_t i = 1; i < score.size(); ++i) {
        if (score[i] < best) {
            result = static_cast<int>(i);
            best = score[i];
        }
    }
    return result;
}

void Interactable::playOn(GameObject& holder, const AnimationClipPtr& clip) const {
    if (!clip) return;
    if (auto* animator = holder.getComponent<Animator>()) animator->play(clip->name);
}

void Interactable::AreaSorting(PlacingObjectData& area) {
    if (area.isToUseWorldSpace)
        ChangeMySortingOrderAccordingToWorld();
    else
        ChangeMySortingOrderAccordingToPlace(area.getSortingOrderToPlace(), "Default");
}

Interactable::Verdict Interactable::tryAreaOrGround(Collider2D& c, bool below) {
    PlacingObjectData* area = c.gameObject().getComponent<PlacingObjectData>();
    if (area && area->enabled()) {
        for (size_t j = 0; j < arrayOfAreasToCollideWith.size(); ++j) {
            if (arrayOfAreasToCollideWith[j].get() != &c) continue;
            if (area->arrayOfPoints.empty()) {
                PlaceInArea(*area, below);
                return Verdict::Placed;
            }
            int k = FindNearestAvailableChildPointInArea(static_cast<int>(j));
            if (k != -1) {
                PlaceOnPoint(*area, k, below);
                return Verdict::Placed;
            }
        }
        return Verdict::Nothing;
    }
    return c.gameObject().compareTag("Ground") ? Verdict::Ground : Verdict::Nothing;
}

void Interactable::InteractedWith() {
    const Vec2 here = transform().position().xy();

    // Under the thing.
    bool groundHere = false;
    for (Collider2D* c : Physics2D::overlapCircleAll(here, boundsArea * 0.25f)) {
        Verdict v = tryAreaOrGround(*c, false);
        if (v == Verdict::Placed) return;
        if (v == Verdict::Ground) groundHere = true;
    }
    if (groundHere) {
        // It stays where it was let go, a root of the scene, drawn by its height.
        ChangeMySortingOrderAccordingToWorld();
        return;
    }
    if (!isCheckDownwards) {
        DetectNearestGround(false);
        return;
    }

    // Straight below.
    bool groundBelow = false;
    for (const RaycastHit2D& hit : Physics2D::raycastAll(here, Vec2(0, -1))) {
        if (!hit.collider) continue;
        Verdict v = tryAreaOrGround(*hit.collider, true);
        if (v == Verdict::Placed) return;
        if (v == Verdict::Ground) groundBelow = true;
    }
    if (groundBelow)
        DetectNearestGround(false);
    else
        ResetMe();
}

// Placements A (under) and C (below): an area without points.
void Interactable::PlaceInArea(PlacingObjectData& area, bool below) {
    transform().setParent(&area.transform(), true);
    transform().setLocalScale(originalScale);
    AreaSorting(area);
    if (below) {
        Vec3 to(transform().position().x, area.transform().position().y, 0);
        Tween::move(transform(), to, kDropSeconds);
    }
    playOn(gameObject(), animationToTrigger);
    lastInteractedWithObject = &area.gameObject();
}

// Placements B (under) and D (below): a free point k.
void Interactable::PlaceOnPoint(PlacingObjectData& area, int k, bool below) {
    Transform* point = area.arrayOfPoints[k].get();
    PlayARandomPlaceOrItemSound(area.arrayOfObjectPlacedSounds, area.isLoopType, area.myAudioSource);
    transform().setParent(point, true);
    transform().setLocalScale(originalScale);
    transform().setLocalRotation(originalRotation);
    // With the world rule, the height at the moment of the drop counts, not the point's.
    AreaSorting(area);

    Ref<PlacingObjectData> placedOn(&area);
    Ref<Transform> arrivedAt(point);
    Tween::move(transform(), point->position(), kGlideSeconds).onComplete([placedOn, arrivedAt] {
        if (placedOn) placedOn->PlayObjectPlacedEvent(arrivedAt.get());
    });

    if (area.isTouchedObjectReset) {
        // The area swallows the thing; it reappears at its set-up place.
        Ref<Interactable> self(this);
        Tween::scale(transform(), 0.f, kGlideSeconds).onComplete([self] {
            if (self) self->ResetMe();
        });
        if (!below) return;  // not remembered
    }
    if (area.clipToPlay) {
        playOn(gameObject(), area.clipToPlay);
    } else if (!below && animationToTrigger) {
        // The area plays the thing's clip instead: the thing snaps onto the
        // point and the glide never completes.
        Tween::pause(transform());
        transform().setLocalPosition(Vec3(0, 0, 0));
        playOn(area.gameObject(), animationToTrigger);
        if (auto* areaThing = area.gameObject().getComponent<Interactable>())
            areaThing->isAllowToChangeAnimation = false;
    }
    lastInteractedWithObject = &area.gameObject();
}

void Interactable::DetectNearestGround(bool onGround) {
    const Vec3 here = transform().position();
    if (onGround) {
        for (Collider2D* c : Physics2D::overlapCircleAll(here.xy(), kGroundTouchRadius)) {
            if (c->gameObject().compareTag("Ground")) {
                Landing();
                return;
            }
        }
    }
    Transform* nearest = nullptr;
    float best = kUnavailablePoint;
    for (const RaycastHit2D& hit : Physics2D::raycastAll(here.xy(), Vec2(0, -1))) {
        if (!hit.collider || !hit.collider->gameObject().compareTag("Ground")) continue;
        Rigidbody2D* body = hit.collider->attachedRigidbody();
        Transform& hitObject = body ? body->transform() : hit.collider->transform();
        float distance = Vec3::distance(here, hitObject.position());
        if (distance < best) {
            best = distance;
            nearest = &hitObject;
        }
    }
    if (!nearest) {
        // No floor below: the thing stays where it was let go, drawn by its
        // height, and can be picked up again.
        Landing();
        return;
    }
    Ref<Interactable> self(this);
    Tween::moveY(transform(), nearest->position().y, kDropSeconds).onComplete([self] {
        if (self) self->Landing();
    });
}

void Interactable::Landing() {
    ChangeMySortingOrderAccordingToWorld();
    if (gameObject().compareTag("box")) {
        if (auto* body = getComponent<Rigidbody2D>()) body->setConstraints(FreezeAll);
    }
}

}  // namespace pb
