#pragma once
// The base of every thing a child can pick up and drop: food, bottles, tools,
// toys, clothes, characters. It records where the scene set the thing up so it
// can be put back exactly, moves the whole stack of its sprites as one when its
// draw order changes, plays its sounds, and decides where it lands when let go
// (InteractedWith, which characters, clothes and tethered things replace).
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/tween/tween.h"

namespace pb {

class PlacingObjectData;

// Raised when the thing is picked up / let go.
using OnTocuhStart = Event<>;
using OnTocuhEnded = Event<>;

class Interactable : public Component {
public:
    // Timings and radii that tune how a drop feels.
    static constexpr float kGlideSeconds = 0.25f;
    static constexpr float kDropSeconds = 0.5f;
    static constexpr float kGroundTouchRadius = 0.1f;
    // A refused drop glides home in this time, so the child sees where it went.
    static constexpr float kHomeGlideSeconds = 0.4f;
    // A drop this near a free point of an accepting area lands on it.
    static constexpr float kForgivingReach = 0.5f;
    // Score of a placing point that holds something else; no distance in a scene reaches it.
    static constexpr float kUnavailablePoint = 100.f;
    // Every hundredth of a unit of height is worth this many sorting orders.
    static constexpr int kOrdersPerHundredth = 35;

    // The drop areas that accept this thing, in order of preference.
    std::vector<Ref<Collider2D>> arrayOfAreasToCollideWith;
    bool isAllowToDrag = true;
    bool isCheckDownwards = true;
    bool isAllowToChangeAnimation = true;
    AnimationClipPtr animationToTrigger;
    bool isAllowToResetAnimationOnTouch = true;
    AudioClipPtr tappingSound;
    std::vector<AudioClipPtr> arrayOfObjectPlacedSounds;
    bool isLoopType = false;
    float ClipVolume = 0.5f;
    Ref<AudioSource> myAudioSource;
    Vec3 originalScale{0, 0, 0};
    Vec3 originalPosition{0, 0, 0};
    Quat originalRotation{0, 0, 0, 0};
    Ref<GameObject> lastInteractedWithObject;

    OnTocuhStart OnTouchDown;
    OnTocuhEnded OnTouchEnded;

    // Records the set-up place (creation).
    void awake() override;
    // The base start step; subclasses run it first from their own.
    void start() override;

    // Where the thing lands when let go.
    virtual void InteractedWith();

    void DetectNearestGround(bool onGround);
    // Puts the thing back where the scene set it up; when another thing now
    // holds its set-up point, on the nearest free point of that area, and
    // when every point there is taken, down on the floor in front of it.
    void ResetMe();
    // A refused drop: the thing glides back to where ResetMe puts it.
    void GlideHome();
    // That glide is under way: the thing is still drawn in the air, and is
    // as good as home (a scene left meanwhile saves it there).
    bool isGlidingHome() const { return homeGlide_.isActive(); }
    void StartAction();
    void EndAction();
    // The depth rule of the open floor: lower things draw in front and look bigger.
    void ChangeMySortingOrderAccordingToWorld();
    // The draw order of its lowest sprite were it standing on the open floor
    // at `at`, as ChangeMySortingOrderAccordingToWorld gives it there (a
    // person's own rule also looks at who stands just behind her); where it
    // may land is judged by it.
    virtual int floorOrderAt(Vec3 at) const;
    // How many orders below its lowest picture a part of the thing may come
    // to be drawn as it moves (a person's arm swung behind her body): where
    // it may land is judged with its lowest there.
    virtual int orderDipWhileMoving() const { return 0; }
    int GetLowesetSortingOrder() const;
    int GetHighestSortingOrder() const;
    // Moves the stack of sprites so its lowest draws at `l` on the given layer.
    void ChangeMySortingOrderAccordingToPlace(int l, const std::string& sortingOrderLayer);
    void PlayLoopSound();
    void StopLoopSound();

    // The recorded set-up, for tests and the state saver.
    Transform* initialParent() const { return initParent.get(); }
    // Where ResetMe would put the thing now: its set-up parent, or the
    // nearest free point of that area when another thing holds its own; none
    // when every point there is taken (it would go down onto the floor).
    Transform* homeParentNow() const {
        const Home home = homePlace();
        return home.toFloor ? nullptr : home.parent;
    }
    int initialSortingOrder() const { return initSortingOrder; }
    bool initialAllowToDrag() const { return initAllowToDrag; }
    float dropTestWidth() const { return boundsArea; }

protected:
    // Index of the nearest free point of the area at `Index` of
    // arrayOfAreasToCollideWith, or -1 when every point is taken.
    int FindNearestAvailableChildPointInArea(int Index);
    void PlayARandomPlaceOrItemSound(const std::vector<AudioClipPtr>& PODSounds, bool isLoop,
                                     const Ref<AudioSource>& mySource);
    // The area behind an entry of arrayOfAreasToCollideWith (none when it has no PlacingObjectData).
    PlacingObjectData* areaAt(int index) const;

    Ref<Transform> initParent;
    int initSortingOrder = 0;
    bool initAllowToDrag = false;

private:
    // What one collider means for the drop; shared by the look under and the look below.
    enum class Verdict { Nothing, Placed, Ground };
    Verdict tryAreaOrGround(Collider2D& c, bool below);
    void AreaSorting(PlacingObjectData& area);
    void PlaceInArea(PlacingObjectData& area, bool below);
    // Where in an area without points the thing rests when let go at `at`.
    Vec3 clearSpotIn(const PlacingObjectData& area, Vec3 at) const;
    void PlaceOnPoint(PlacingObjectData& area, int k, bool below);
    // Whether the thing put on `point` of `area` would be seen there past the
    // other things to carry (a person standing in front of a seat hides it).
    bool seenOnPoint(PlacingObjectData& area, const Transform& point) const;
    // FindNearestAvailableChildPointInArea among the points where the thing
    // would be seen; -1 when there is none.
    int nearestSeenPoint(int index);
    // The nearest free point of the area at `index` that `usable` (when
    // given) allows; the thing's own point counts as nearest of all.
    int nearestPoint(int index, const std::function<bool(const Transform&)>& usable);
    void Landing();
    // The first free point of an accepting area within kForgivingReach.
    bool PlaceOnNearbyPoint();
    // Let go on the floor: it stays, or steps forward from behind what would hide it.
    void SettleOnFloorHere();
    // The thing's own placed sound (a plop on the floor), when it has one.
    void PlayFloorSound();
    // The size a placement has just set, reached by a glide from `carried`.
    TweenHandle glideScaleFrom(Vec3 carried, float seconds);
    // Where ResetMe puts the thing: a parent, and whether that parent's
    // area is full so the thing goes down to the floor in front of it.
    struct Home {
        Transform* parent = nullptr;
        bool toFloor = false;
    };
    Home homePlace() const;
    // The glide of GlideHome; a pick-up or a scene change ends it.
    TweenHandle homeGlide_;
    // Back at a set-up place on the open floor, where another thing may have
    // been let go meanwhile: it steps out in front of what it would hide, or
    // what would hide it, as a thing let go there does. Whether it steps.
    bool stepOutAtHome();
    void playOn(GameObject& holder, const AnimationClipPtr& clip) const;

    float boundsArea = 0.25f;
};

}  // namespace pb
