#include "persistence/state_saver_and_loader.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "camera/character_bar_controller.h"
#include "core/depth_rule.h"
#include "core/idle_hint.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "interactables/locker_object.h"
#include "persistence/save_file_store.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"

namespace pb {

PB_COMPONENT(StateSaverAndLoader, Component) {
    f.field("arrayOfObjectStateToSave", &StateSaverAndLoader::arrayOfObjectStateToSave);
    f.field("arrayOfPlacingObjectsToRefresh", &StateSaverAndLoader::arrayOfPlacingObjectsToRefresh);
    f.field("arrayOfGeneratorsObjects", &StateSaverAndLoader::arrayOfGeneratorsObjects);
    f.field("arrayOfSwitcherObjects", &StateSaverAndLoader::arrayOfSwitcherObjects);
    f.field("arrayOfStateChangerObjects", &StateSaverAndLoader::arrayOfStateChangerObjects);
    f.field("arrayOfAllObjects", &StateSaverAndLoader::arrayOfAllObjects);
    f.field("arrayOfInteractableForInitStoringOrder",
            &StateSaverAndLoader::arrayOfInteractableForInitStoringOrder);
    f.field("autoSaveSeconds", &StateSaverAndLoader::autoSaveSeconds);
    f.check([](const StateSaverAndLoader& s) { return s.listProblem(); });
}

PB_CLASS_STATE_RESET(StateSaverAndLoader, { StateSaverAndLoader::instance = nullptr; });

namespace {

// Where a thing is going to rest: the end of its glide, drop or settle, and
// the size an idle-hint pulse swells it from. The scene is left as it was.
struct RestingPose {
    Vec3 position;
    Vec3 scale;
};

RestingPose restingPose(Transform& t, const std::vector<IdleHint*>& hints, TweenSystem* tweens) {
    RestingPose pose{t.localPosition(), t.localScale()};
    for (IdleHint* hint : hints)
        if (auto rest = hint->restScaleOf(t)) pose.scale = *rest;
    if (!tweens || !tweens->isTweening(t)) return pose;
    const Vec3 position = t.localPosition();
    const Quat rotation = t.localRotation();
    const Vec3 scale = t.localScale();
    tweens->writeEndValues(t);
    pose.position = t.localPosition();
    if (t.localScale() != scale) pose.scale = t.localScale();
    t.setLocalPosition(position);
    t.setLocalRotation(rotation);
    t.setLocalScale(scale);
    return pose;
}

// Whether a picture is the thing's own, not one of a thing it wears or
// holds (a worn piece of clothing keeps the layer of its own), and whether
// it shows whenever the thing does (it and every part between are on).
bool ownPicture(const Renderer& r, const GameObject& thing, bool shownWithThing) {
    if (shownWithThing && !r.enabled()) return false;
    for (const Transform* t = &r.transform(); t; t = t->parent()) {
        if (&t->gameObject() == &thing) return true;
        if (t->gameObject().getComponent<Interactable>()) return false;
        if (shownWithThing && !t->gameObject().activeSelf()) return false;
    }
    return false;
}

template <class R>
const R* firstOwnPicture(const GameObject& go, bool shownWithThing) {
    for (R* r : go.getComponentsInChildren<R>(true))
        if (ownPicture(*r, go, shownWithThing)) return r;
    return nullptr;
}

// The layer a saved thing is recorded in: that of its first own sprite
// renderer that shows with it, else of its first such skinned mesh; one
// with none that shows (every part hidden) keeps the layer of its first own
// renderer of either kind, and one with none is "Default". The thing itself
// may be hidden (in the closed character bar, in an area a locker hides).
// What it wears or holds does not count: a person in the character bar
// wearing trousers is in the bar's layer, whatever the trousers' are.
std::string layerOf(const GameObject& go) {
    for (bool shown : {true, false}) {
        if (auto* r = firstOwnPicture<SpriteRenderer>(go, shown)) return r->sortingLayerName;
        if (auto* m = firstOwnPicture<SkinnedSpriteMesh>(go, shown)) return m->sortingLayerName;
    }
    return "Default";
}

// Gives the renderers of one kind the depth, keeping their offsets to the first.
template <class R>
void orderByDepth(const std::vector<R*>& renderers, int depth) {
    if (renderers.empty()) return;
    const int64_t base = renderers.front()->sortingOrder;
    for (R* r : renderers) {
        r->sortingLayerName = "Default";
        const int64_t order = int64_t(depth) + (int64_t(r->sortingOrder) - base);
        r->sortingOrder = int(std::clamp<int64_t>(order, INT32_MIN, INT32_MAX));
    }
}

bool finite(const std::vector<float>& v, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

template <class T>
std::string firstMissingOrRepeated(const std::vector<Ref<T>>& list, const char* field, bool allowRepeats) {
    std::set<const T*> seen;
    for (size_t i = 0; i < list.size(); ++i) {
        const T* p = list[i].get();
        if (!p) return std::string("item ") + std::to_string(i) + " of \"" + field + "\" is empty";
        if (!seen.insert(p).second && !allowRepeats)
            return std::string("item ") + std::to_string(i) + " of \"" + field + "\" (\"" + p->name() +
                   "\") is listed twice, so two entries of the save file would be one thing";
    }
    return "";
}

int stateCount(const StateChangerObject& c) {
    const size_t n = c.isSpriteBased ? c.arrayOfSpritesToChangeWith.size() : c.arrayOfAnimatioinClips.size();
    return int(std::max<size_t>(n, 1));
}

}  // namespace

void StateSaverAndLoader::awake() { instance = this; }

void StateSaverAndLoader::onDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void StateSaverAndLoader::onEnable() {
    MainScript::OnMouseDown.add(this, handlerId<&StateSaverAndLoader::markChanged>(),
                                [this](Vec3) { markChanged(); });
}

void StateSaverAndLoader::onDisable() {
    MainScript::OnMouseDown.remove(this, handlerId<&StateSaverAndLoader::markChanged>());
}

void StateSaverAndLoader::start() {
    if (Camera* cam = Camera::main()) myCamera = &cam->transform();
    World* world = World::current();
    // The scene's idle hints, looked up once: a record never keeps a swell.
    if (world)
        for (IdleHint* h : world->findObjectsOfType<IdleHint>(true)) idleHints_.emplace_back(h);
    savingFileName = world ? world->activeSceneName() : gameObject().sceneName();
    pathName = SaveFileStore::pathFor(savingFileName);
    Log::info("Saving Path Name = " + pathName);
    if (SaveFileStore::exists(pathName)) {
        // A file that cannot serve is set aside now, so the child plays the
        // authored layout at once rather than waiting for nothing.
        if (SaveFileStore::read(pathName, [this](const MyLevelData& d) { return mismatchWith(d); }).data) {
            restorePending_ = true;
            startCoroutine(LoadTheState());
            return;
        }
    }
    firstVisitOrdering();
}

void StateSaverAndLoader::update() {
    if (!changed_ || autoSaveSeconds <= 0 || restorePending_ || !started()) return;
    sinceChange_ += Time::unscaledDeltaTime();
    // Never in the middle of a carry: the thing would be saved in the finger.
    if (sinceChange_ < autoSaveSeconds || ItemMover::selectedItem) return;
    Log::info("save: the timed save after " + std::to_string(int(autoSaveSeconds)) + " s of play");
    // Written on the store's thread: the flush to the disk never costs a frame.
    sinceChange_ = 0;
    changed_ = false;
    SaveFileStore::writeInBackground(pathName, writeMyLevelData(recordAsLeaving()));
}

void StateSaverAndLoader::markChanged() {
    if (!changed_) sinceChange_ = 0;
    changed_ = true;
}

// ---- first visit and the areas ---------------------------------------------------

void StateSaverAndLoader::ChangeMySortingOrder(Transform& item) {
    const float y = item.position().y;
    const int64_t depth = std::llabs(int64_t(std::trunc(double(MainScript::maxHeightFromCenter) * 100)) -
                                     int64_t(std::trunc(double(y) * 100)));
    const int d = int(std::min<int64_t>(depth, DepthRule::kMaxSortingOrder));
    orderByDepth(item.gameObject().getComponentsInChildren<SpriteRenderer>(true), d);
    orderByDepth(item.gameObject().getComponentsInChildren<SkinnedSpriteMesh>(true), d);
}

void StateSaverAndLoader::firstVisitOrdering() {
    for (const Ref<Transform>& t : arrayOfInteractableForInitStoringOrder)
        if (t) ChangeMySortingOrder(*t);
    refreshAreas();
}

void StateSaverAndLoader::refreshAreas() {
    for (const Ref<PlacingObjectData>& area : arrayOfPlacingObjectsToRefresh) {
        if (!area) continue;
        // A shut cupboard's area, or a closed jar's (an area switched off),
        // takes nothing: its things stay where they are inside, instead of
        // falling out onto the floor.
        if (!area->enabled()) continue;
        if (Collider2D* c = area->gameObject().getComponent<Collider2D>(); c && !c->enabled()) continue;
        // Collected first: placing a thing moves it in the hierarchy.
        std::vector<Ref<Interactable>> things;
        for (Interactable* i : area->gameObject().getComponentsInChildren<Interactable>(false))
            things.emplace_back(i);
        for (const Ref<Interactable>& i : things)
            if (i) i->InteractedWith();
    }
}

// ---- saving ------------------------------------------------------------------------

void StateSaverAndLoader::prepareLiveSceneForLeaving() {
    // Leaving closes the character bar and locks every cupboard, open or
    // closed, so that their things are saved locked.
    if (CharacterBarController* bar = CharacterBarController::instance.get(); bar && bar->enabled())
        bar->ClosePanel();
    if (World* world = World::current())
        for (LockerObject* locker : world->findObjectsOfType<LockerObject>()) locker->LockObjects();
}

std::unordered_set<const Interactable*> StateSaverAndLoader::lockedByLeaving() {
    // What leaving would lock: the things in every cupboard (people in the
    // bar are asked one by one, standingInBar).
    std::unordered_set<const Interactable*> locked;
    if (World* world = World::current())
        for (const LockerObject* locker : world->findObjectsOfType<LockerObject>())
            for (const Interactable* inside : locker->contents()) locked.insert(inside);
    return locked;
}

const CharacterBarController* StateSaverAndLoader::standingInBar(const Interactable& item) {
    const CharacterBarController* bar = CharacterBarController::instance.get();
    if (!bar || !bar->enabled()) return nullptr;
    const Transform* parent = item.transform().parent();
    for (const Ref<Transform>& point : bar->arrayOfStandingPoints)
        if (point && parent == point.get() && point->child(0) == &item.transform()) return bar;
    return nullptr;
}

void StateSaverAndLoader::recordAtHome(const Interactable& item, MyLevelData& d, int i) const {
    d.arrayOfPositionsX[i] = item.originalPosition.x;
    d.arrayOfPositionsY[i] = item.originalPosition.y;
    d.arrayOfPositionsZ[i] = item.originalPosition.z;
    d.arrayOfLocalScaleX[i] = item.originalScale.x;
    d.arrayOfBaseSortingOrder[i] = item.initialSortingOrder();
    // A person taken from the bar goes back to its standing point, drawn with the bar.
    bool inBar = false;
    if (const CharacterBarController* bar = CharacterBarController::instance.get())
        for (const Ref<Transform>& point : bar->arrayOfStandingPoints)
            inBar = inBar || (point && point.get() == item.initialParent());
    d.arrayOfSortingLayerName[i] = inBar ? "Character_Layer" : "Default";
    d.arrayOfIsAllowToDrag[i] = item.initialAllowToDrag() && !inBar;
    d.arrayOfActiveStatus[i] = item.gameObject().activeSelf();
}

void StateSaverAndLoader::recordOnTheFloor(const Interactable& item, MyLevelData& d, int i) const {
    const Vec3 at = item.transform().position();
    d.arrayOfPositionsX[i] = at.x;
    d.arrayOfPositionsY[i] = at.y;
    d.arrayOfPositionsZ[i] = 0;
    d.arrayOfLocalScaleX[i] = ItemMover::instance ? ItemMover::instance->scaleForHeight(at.y) : item.originalScale.x;
    d.arrayOfBaseSortingOrder[i] = item.floorOrderAt(at);
    d.arrayOfSortingLayerName[i] = "Default";
    d.arrayOfIsAllowToDrag[i] = item.initialAllowToDrag();
    d.arrayOfActiveStatus[i] = item.gameObject().activeSelf();
}

MyLevelData StateSaverAndLoader::recordAsLeaving() const {
    const int n = int(arrayOfObjectStateToSave.size());
    const int a = int(arrayOfAllObjects.size());
    MyLevelData d(n, a, int(arrayOfGeneratorsObjects.size()), int(arrayOfSwitcherObjects.size()),
                  int(arrayOfStateChangerObjects.size()));

    std::unordered_map<const Transform*, int> firstAt;
    for (int k = a - 1; k >= 0; --k)
        if (arrayOfAllObjects[k]) firstAt[arrayOfAllObjects[k].get()] = k;
    auto indexOf = [&](const Transform* t) {
        auto it = t ? firstAt.find(t) : firstAt.end();
        return it == firstAt.end() ? -1 : it->second;
    };
    // A thing still in a finger is recorded where a refused drop would put
    // it: back at its set-up place (the game may end before it lands). So is
    // one gliding back there after a refused drop.
    const Interactable* held = ItemMover::selectedItem ? ItemMover::selectedItem->getComponent<Interactable>() : nullptr;
    // Its home is where ResetMe would put it now: another free point of its
    // area when another thing holds its own, never on that thing. When every
    // point there is taken it is recorded where it is, on the floor's rule.
    std::unordered_map<const Transform*, const Transform*> goingHome;  // the thing, its parent at home
    std::unordered_set<const Transform*> homeless;
    auto goHome = [&](const Interactable& item) {
        if (const Transform* home = item.homeParentNow()) goingHome[&item.transform()] = home;
        else homeless.insert(&item.transform());
    };
    if (held) goHome(*held);
    for (const Ref<Interactable>& item : arrayOfObjectStateToSave)
        if (item && item->isGlidingHome()) goHome(*item);
    for (int k = 0; k < a; ++k) {
        const Transform* t = arrayOfAllObjects[k].get();
        const Transform* parent = t ? t->parent() : nullptr;
        if (auto home = goingHome.find(t); t && home != goingHome.end()) parent = home->second;
        if (homeless.count(t)) parent = nullptr;
        d.arrayOfStructure[k] = {indexOf(t), t ? indexOf(parent) : -1};
    }

    std::vector<IdleHint*> hints;
    for (const Ref<IdleHint>& h : idleHints_)
        if (h) hints.push_back(h.get());
    TweenSystem* tweens = World::current() ? World::current()->system<TweenSystem>() : nullptr;
    const std::unordered_set<const Interactable*> locked = lockedByLeaving();
    for (int i = 0; i < n; ++i) {
        Interactable* item = arrayOfObjectStateToSave[i].get();
        if (!item) continue;
        if (goingHome.count(&item->transform())) {
            recordAtHome(*item, d, i);
            continue;
        }
        if (homeless.count(&item->transform())) {
            recordOnTheFloor(*item, d, i);
            continue;
        }
        RestingPose pose = restingPose(item->transform(), hints, tweens);
        // Leaving shuts the bar, and its people shrink to the closed bar's size.
        if (const CharacterBarController* bar = standingInBar(*item))
            pose.scale = Vec3(bar->CharacterScalingDownFactor, bar->CharacterScalingDownFactor, 1);
        d.arrayOfPositionsX[i] = pose.position.x;
        d.arrayOfPositionsY[i] = pose.position.y;
        d.arrayOfPositionsZ[i] = pose.position.z;
        d.arrayOfLocalScaleX[i] = pose.scale.x;
        d.arrayOfBaseSortingOrder[i] = item->GetLowesetSortingOrder();
        d.arrayOfSortingLayerName[i] = layerOf(item->gameObject());
        if (d.arrayOfSortingLayerName[i] == "Drag_Layer" && tweens && tweens->isTweening(item->transform())) {
            // Let go and still falling or stepping to its spot on the floor:
            // it is drawn in the air until it arrives, and is recorded as it
            // will lie there, drawn by the floor's rule (kept in the air, it
            // would come back on the drag layer, over everything, for good).
            const Transform* parent = item->transform().parent();
            const Vec3 lands = parent ? parent->transformPoint(pose.position) : pose.position;
            d.arrayOfBaseSortingOrder[i] = item->floorOrderAt(lands);
            d.arrayOfSortingLayerName[i] = "Default";
        }
        d.arrayOfIsAllowToDrag[i] = item->isAllowToDrag && !locked.count(item) && !standingInBar(*item);
        d.arrayOfActiveStatus[i] = item->gameObject().activeSelf();
    }
    for (size_t j = 0; j < arrayOfGeneratorsObjects.size(); ++j)
        if (auto* g = arrayOfGeneratorsObjects[j].get())
            d.arrayOfGeneratorObjectUsed[j] = g->currentIndexToActive;
    for (size_t j = 0; j < arrayOfSwitcherObjects.size(); ++j)
        if (auto* s = arrayOfSwitcherObjects[j].get()) d.arrayOfSwitcherObjectsUsed[j] = s->touchCount;
    for (size_t j = 0; j < arrayOfStateChangerObjects.size(); ++j)
        if (auto* c = arrayOfStateChangerObjects[j].get())
            d.arrayOfStateChangerObjectsUsed[j] = c->touchCount;
    if (myCamera) d.CameraX = myCamera->position().x;
    return d;
}

bool StateSaverAndLoader::writeRecord(const MyLevelData& data) {
    sinceChange_ = 0;
    if (!SaveFileStore::write(pathName, writeMyLevelData(data))) return false;
    changed_ = false;
    return true;
}

void StateSaverAndLoader::SaveTheState() {
    Log::info("State is Saving,...");
    prepareLiveSceneForLeaving();
    if (!started() || restorePending_) {
        Log::info("save: the saved arrangement has not been put back yet; " + pathName + " is kept as it is");
        return;
    }
    writeRecord(recordAsLeaving());
}

bool StateSaverAndLoader::SaveWithoutLeaving() {
    // Before the restore the scene shows the authored layout, not the
    // child's arrangement, which is still in the file.
    if (!started() || restorePending_) return true;
    return writeRecord(recordAsLeaving());
}

void StateSaverAndLoader::saveRunningScene(const char* why) {
    StateSaverAndLoader* saver = instance.get();
    if (!saver || !saver->isActiveAndEnabled()) return;
    Log::info(std::string("save: ") + why);
    saver->SaveWithoutLeaving();
}

// ---- restoring -----------------------------------------------------------------------

Task StateSaverAndLoader::LoadTheState() {
    Log::info("State is Loading,...");
    co_await wait(kRestoreDelaySeconds);
    restorePending_ = false;
    if (!SaveFileStore::exists(pathName)) co_return;  // removed while the scene waited
    auto read = SaveFileStore::read(pathName, [this](const MyLevelData& d) { return mismatchWith(d); });
    if (!read.data) {
        firstVisitOrdering();
        co_return;
    }
    restore(*read.data);
    changed_ = false;
}

void StateSaverAndLoader::restore(const MyLevelData& d) {
    for (size_t k = 0; k < arrayOfAllObjects.size(); ++k) {
        const serializationInfo& link = d.arrayOfStructure[k];
        Transform* thing = arrayOfAllObjects[size_t(link.childIndex)].get();
        if (!thing) continue;
        thing->setParent(link.parentIndex < 0 ? nullptr : arrayOfAllObjects[size_t(link.parentIndex)].get(),
                         true);
    }
    if (myCamera) {
        const Vec3 p = myCamera->position();
        myCamera->setPosition({d.CameraX, p.y, p.z});
    }
    for (size_t j = 0; j < arrayOfGeneratorsObjects.size(); ++j)
        if (auto* g = arrayOfGeneratorsObjects[j].get())
            g->currentIndexToActive = d.arrayOfGeneratorObjectUsed[j];
    // A switcher starts ready to switch on; one tap turns a saved "on" back on.
    for (size_t j = 0; j < arrayOfSwitcherObjects.size(); ++j)
        if (auto* s = arrayOfSwitcherObjects[j].get(); s && !d.arrayOfSwitcherObjectsUsed[j]) s->Switch();
    for (size_t j = 0; j < arrayOfStateChangerObjects.size(); ++j)
        if (auto* c = arrayOfStateChangerObjects[j].get())
            for (int32_t t = 0; t < d.arrayOfStateChangerObjectsUsed[j]; ++t) c->ChangeState();
    const size_t n = arrayOfObjectStateToSave.size();
    for (size_t i = 0; i < n; ++i) {
        Interactable* item = arrayOfObjectStateToSave[i].get();
        if (!item) continue;
        const float s = d.arrayOfLocalScaleX[i];
        item->transform().setLocalPosition({d.arrayOfPositionsX[i], d.arrayOfPositionsY[i], 0});
        item->transform().setLocalScale({s, s, 1});
    }
    for (size_t i = 0; i < n; ++i) {
        Interactable* item = arrayOfObjectStateToSave[i].get();
        if (!item) continue;
        item->isAllowToDrag = d.arrayOfIsAllowToDrag[i];
        item->gameObject().setActive(d.arrayOfActiveStatus[i]);
        const int64_t order = int64_t(d.arrayOfBaseSortingOrder[i]) + 1;
        item->ChangeMySortingOrderAccordingToPlace(int(std::min<int64_t>(order, INT32_MAX)),
                                                   d.arrayOfSortingLayerName[i].value_or("Default"));
    }
    refreshAreas();
}

// ---- checks ----------------------------------------------------------------------------

std::string StateSaverAndLoader::mismatchWith(const MyLevelData& d) const {
    const size_t n = arrayOfObjectStateToSave.size();
    const size_t a = arrayOfAllObjects.size();
    auto shorter = [](const char* member, size_t has, size_t needs, const char* what) {
        return std::string(member) + " has " + std::to_string(has) + " entries for the scene's " +
               std::to_string(needs) + " " + what;
    };
    const std::pair<const char*, size_t> perItem[] = {
        {"arrayOfPositionsX", d.arrayOfPositionsX.size()},
        {"arrayOfPositionsY", d.arrayOfPositionsY.size()},
        {"arrayOfPositionsZ", d.arrayOfPositionsZ.size()},
        {"arrayOfLocalScaleX", d.arrayOfLocalScaleX.size()},
        {"arrayOfBaseSortingOrder", d.arrayOfBaseSortingOrder.size()},
        {"arrayOfSortingLayerName", d.arrayOfSortingLayerName.size()},
        {"arrayOfIsAllowToDrag", d.arrayOfIsAllowToDrag.size()},
        {"arrayOfActiveStatus", d.arrayOfActiveStatus.size()},
    };
    for (auto& [member, size] : perItem)
        if (size < n) return shorter(member, size, n, "saved things");
    if (d.arrayOfStructure.size() < a)
        return shorter("arrayOfStructure", d.arrayOfStructure.size(), a, "linked objects");
    if (d.arrayOfGeneratorObjectUsed.size() < arrayOfGeneratorsObjects.size())
        return shorter("arrayOfGeneratorObjectUsed", d.arrayOfGeneratorObjectUsed.size(),
                       arrayOfGeneratorsObjects.size(), "spawners");
    if (d.arrayOfSwitcherObjectsUsed.size() < arrayOfSwitcherObjects.size())
        return shorter("arrayOfSwitcherObjectsUsed", d.arrayOfSwitcherObjectsUsed.size(),
                       arrayOfSwitcherObjects.size(), "switches");
    if (d.arrayOfStateChangerObjectsUsed.size() < arrayOfStateChangerObjects.size())
        return shorter("arrayOfStateChangerObjectsUsed", d.arrayOfStateChangerObjectsUsed.size(),
                       arrayOfStateChangerObjects.size(), "state changers");
    for (size_t k = 0; k < a; ++k) {
        const serializationInfo& link = d.arrayOfStructure[k];
        if (link.childIndex < 0 || size_t(link.childIndex) >= a || link.parentIndex < -1 ||
            link.parentIndex >= int64_t(a))
            return "parent link " + std::to_string(k) + " (" + std::to_string(link.childIndex) + ", " +
                   std::to_string(link.parentIndex) + ") points outside the scene's " + std::to_string(a) +
                   " linked objects";
    }
    for (size_t j = 0; j < arrayOfStateChangerObjects.size(); ++j) {
        const StateChangerObject* c = arrayOfStateChangerObjects[j].get();
        const int32_t count = d.arrayOfStateChangerObjectsUsed[j];
        if (c && (count < 0 || count > stateCount(*c)))
            return "state changer " + std::to_string(j) + " has the count " + std::to_string(count) +
                   " for " + std::to_string(stateCount(*c)) + " states";
    }
    if (!finite(d.arrayOfPositionsX, n) || !finite(d.arrayOfPositionsY, n) ||
        !finite(d.arrayOfLocalScaleX, n) || !std::isfinite(d.CameraX))
        return "a place or size is not a finite number";
    return "";
}

std::string StateSaverAndLoader::listProblem() const {
    for (const std::string& why : {
             firstMissingOrRepeated(arrayOfObjectStateToSave, "arrayOfObjectStateToSave", false),
             firstMissingOrRepeated(arrayOfAllObjects, "arrayOfAllObjects", true),
             firstMissingOrRepeated(arrayOfGeneratorsObjects, "arrayOfGeneratorsObjects", false),
             firstMissingOrRepeated(arrayOfSwitcherObjects, "arrayOfSwitcherObjects", false),
             firstMissingOrRepeated(arrayOfStateChangerObjects, "arrayOfStateChangerObjects", false),
         })
        if (!why.empty()) return why;
    // A saved place is relative to the saved parent, so every saved thing's
    // parent link must be saved too.
    std::set<const Transform*> linked;
    for (const Ref<Transform>& t : arrayOfAllObjects) linked.insert(t.get());
    for (size_t i = 0; i < arrayOfObjectStateToSave.size(); ++i) {
        const Interactable& item = *arrayOfObjectStateToSave[i];
        if (!linked.contains(&item.transform()))
            return "item " + std::to_string(i) + " of \"arrayOfObjectStateToSave\" (\"" + item.name() +
                   "\") is not in \"arrayOfAllObjects\", so its saved place would come back under another "
                   "parent";
    }
    return "";
}

}  // namespace pb
