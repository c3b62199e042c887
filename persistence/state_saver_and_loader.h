#pragma once
// The scene's saver: when a building is left it writes the arrangement of
// the scene's listed things (parents, places, sizes, draw order, drag
// permission, visibility), the camera's place and the progress of spawners,
// switches and state changers to the building's save file; on the next visit
// it puts everything back one second after the scene starts. On a first
// visit it gives the listed things their draw order by height and places the
// things of the listed areas.
//
// So that a child never loses an arrangement, it also saves without leaving
// (the app going to the background, the window closed, and every 30 seconds
// of play after a touch): the same record leaving would write, read from the
// scene without changing anything the child sees.
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "interactables/object_generator.h"
#include "interactables/state_changer_object.h"
#include "interactables/switcher_object.h"
#include "persistence/my_level_data.h"
#include "platform/core/task.h"
#include "platform/scene/game_object.h"

namespace pb {

class CharacterBarController;

class IdleHint;

class StateSaverAndLoader : public Component {
public:
    // The scene's saver (the one created last).
    static inline Ref<StateSaverAndLoader> instance;
    // The restore waits this long after the start, in game time.
    static constexpr float kRestoreDelaySeconds = 1;

    // The things whose place, size, draw order, layer, drag flag and active
    // flag are saved; entry i of each per-item array of the record is item i.
    std::vector<Ref<Interactable>> arrayOfObjectStateToSave;
    // Areas whose things are placed again after a restore or a first visit.
    std::vector<Ref<PlacingObjectData>> arrayOfPlacingObjectsToRefresh;
    std::vector<Ref<ObjectGenerator>> arrayOfGeneratorsObjects;
    std::vector<Ref<SwitcherObject>> arrayOfSwitcherObjects;
    std::vector<Ref<StateChangerObject>> arrayOfStateChangerObjects;
    // The objects whose parent links are saved; a parent is saved only as
    // its position in this list.
    std::vector<Ref<Transform>> arrayOfAllObjects;
    // Things given a draw order by height on a first visit.
    std::vector<Ref<Transform>> arrayOfInteractableForInitStoringOrder;
    // Seconds of play between saves while the child keeps playing (0: never).
    float autoSaveSeconds = 30;

    void awake() override;
    // Fixes the save file's path; restores a good save file a second later,
    // or runs the first-visit ordering.
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    // The timed save after a change.
    void update() override;

    // Leaving the building: closes the character bar, locks every locker and
    // writes the save file now. While the restore is still waiting, the file
    // is left as it is (it holds the arrangement the child made, the scene
    // still shows the authored one).
    void SaveTheState();
    // Writes the record leaving would write without changing the scene, and
    // returns once it is on the disk: the app going to the background, the
    // game closing. False when the file could not be written (logged once).
    // (The timed save writes the same record on the save store's thread.)
    bool SaveWithoutLeaving();
    // The record leaving would write, read from the scene as it is: things in
    // motion as they will rest (a glide's destination, a pulse's rest size),
    // things that leaving locks as not draggable.
    // The bar a person stands in, when the bar is on (leaving closes it).
    static const CharacterBarController* standingInBar(const Interactable& item);
    // A thing held by a finger, recorded at its set-up place.
    void recordAtHome(const Interactable& item, MyLevelData& d, int i) const;
    // At the root where it is now, as a thing on the open floor there is drawn.
    void recordOnTheFloor(const Interactable& item, MyLevelData& d, int i) const;
    MyLevelData recordAsLeaving() const;

    // The restore: waits a second, then puts the saved record back.
    Task LoadTheState();
    // A draw order by the thing's height: the first renderer of each kind
    // gets |trunc(maxHeightFromCenter * 100) - trunc(y * 100)| on "Default",
    // the others keep their offsets to it.
    void ChangeMySortingOrder(Transform& item);

    // What is wrong with a record for this scene's lists ("" when it fits):
    // arrays shorter than the lists, links and counts out of range, numbers
    // that are not finite.
    std::string mismatchWith(const MyLevelData& data) const;
    // What is wrong with the lists themselves ("" when nothing): the scene
    // file check behind "a scene whose lists cannot match its record".
    std::string listProblem() const;

    const std::string& savePath() const { return pathName; }
    bool restorePending() const { return restorePending_; }
    // A touch since the last save or restore.
    bool changedSinceSave() const { return changed_; }

    // The app's hooks: the running scene's saver saves without leaving, if
    // there is one. `why` goes to the log.
    static void saveRunningScene(const char* why);

private:
    // Leaving closes the character bar and locks every locker, so their
    // things are recorded locked and every locker starts closed next time.
    void prepareLiveSceneForLeaving();
    // Whether leaving takes the drag away from this listed item: a thing in
    // a locker's area (locked) or a character in the bar (closing it).
    static std::unordered_set<const Interactable*> lockedByLeaving();

    void firstVisitOrdering();
    void refreshAreas();
    void restore(const MyLevelData& data);
    bool writeRecord(const MyLevelData& data);
    void markChanged();

    std::string savingFileName;
    std::string pathName;
    Ref<Transform> myCamera;
    std::vector<Ref<IdleHint>> idleHints_;
    bool restorePending_ = false;
    bool changed_ = false;
    float sinceChange_ = 0;
};

}  // namespace pb
