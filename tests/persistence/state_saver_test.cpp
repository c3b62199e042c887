// The scene's saver in a small shop: a first visit, leaving and coming back,
// the taps that are replayed, files that cannot serve, the saves that happen
// without leaving, and scene files whose lists cannot match their record.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/idle_hint.h"
#include "core/item_mover.h"
#include "interactables/object_generator.h"
#include "interactables/state_changer_object.h"
#include "interactables/switcher_object.h"
#include "persistence/save_file_store.h"
#include "platform/io/app_lifecycle.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/scene/scene_file.h"
#include "saver_kit.h"

namespace pb::test {
namespace {

namespace fs = std::filesystem;

int lowestOrder(Shop& shop, const std::string& path) { return shop.item(path).GetLowesetSortingOrder(); }
std::string layerOf(Shop& shop, const std::string& path) {
    return shop.s.get("Room/" + path).getComponent<SpriteRenderer>()->sortingLayerName;
}
// A file that cannot be read gives no bytes, just as an empty one does, so where it matters
// whether the file is there the tests ask fs::exists as well.
std::vector<uint8_t> fileBytes(const std::string& path) {
    return Files::readAll(path).value_or(std::vector<uint8_t>{});
}

// GoogleTest makes a new fixture for each test, so each starts with its own shop on a first visit.
class SaverShop : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running on a shop that did not load. The
    // two frames are enough for the first-visit ordering, which the first test checks without
    // stepping further.
    void SetUp() override {
        ASSERT_TRUE(shop.open());
        shop.s.step(2);
    }
    // Leaves (saving as the doors do), comes back and waits out the restore.
    void leaveAndComeBack() {
        // The scene is replaced here, so references to its objects taken before the call must not
        // be used after it; the tests look them up again. The extra 0.1 s carries the run past the
        // moment of the restore.
        shop.saver().SaveTheState();
        ASSERT_TRUE(shop.reenter());
        shop.s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.1f);
    }
    Shop shop;
};

TEST_F(SaverShop, AFirstVisitOrdersTheListedThingsByHeightAndPlacesTheAreasThings) {
    EXPECT_TRUE(shop.s.logHas("Saving Path Name = " + shop.path()));
    EXPECT_EQ(shop.path(), Files::join(shop.s.dataDir(), "Saver Shop.dat"));
    // With no file at the start there is nothing to wait for, so the ordering of a first visit
    // runs at once.
    EXPECT_FALSE(shop.saver().restorePending());
    // |trunc(5 * 100) - trunc(y * 100)| on "Default": the background is 10 high.
    EXPECT_EQ(lowestOrder(shop, "Apple"), 700);
    // The pear lies at y = -1: |500 - (-100)| = 600. The apple at y = -2 gets 500 + 200 = 700, so
    // the thing lower down is drawn in front.
    EXPECT_EQ(lowestOrder(shop, "Pear"), 600);
    // The milk on the shelf was placed again: the shelf's order.
    EXPECT_EQ(lowestOrder(shop, "Shelf/Spot 1/Milk"), 50);
    EXPECT_EQ(shop.at("Shelf/Spot 1/Milk").parent(), &shop.at("Shelf/Spot 1"));
    EXPECT_FALSE(fs::exists(shop.path())) << "nothing is written before a save";
}

TEST_F(SaverShop, ThingsComeBackUnderTheSameParentsAtZeroDepthWithTheirSize) {
    shop.carry("Apple", shop.at("Shelf/Spot 2").position());
    ASSERT_EQ(shop.at("Shelf/Spot 2").childCount(), 1u);
    shop.carry("Pear", shop.at("Tray").position());
    ASSERT_TRUE(shop.s.find("Room/Tray/Pear"));
    // Something a scene can hold that a drop never makes: a place with depth.
    shop.at("Tray/Pear").setLocalPosition({0.3f, 0.1f, 0.7f});
    // Three different numbers show which of them is kept: the record holds the x scale alone, so
    // 0.9, 0.6, 2 comes back as 0.9, 0.9, 1.
    shop.at("Tray/Pear").setLocalScale({0.9f, 0.6f, 2});
    // Noted after the drop, since the drop itself may change a thing's place and size, and those
    // are the values that must come back.
    const Vec3 applePlace = shop.at("Shelf/Spot 2/Apple").localPosition();
    const float appleSize = shop.at("Shelf/Spot 2/Apple").localScale().x;

    leaveAndComeBack();
    Transform& apple = shop.at("Shelf/Spot 2/Apple");
    EXPECT_EQ(apple.localPosition(), Vec3(applePlace.x, applePlace.y, 0));
    EXPECT_EQ(apple.localScale(), Vec3(appleSize, appleSize, 1));
    Transform& pear = shop.at("Tray/Pear");
    // The depth of 0.7 is gone: x and y return as saved, while z is set to 0.
    EXPECT_EQ(pear.localPosition(), Vec3(0.3f, 0.1f, 0));
    EXPECT_EQ(pear.localScale(), Vec3(0.9f, 0.9f, 1));
    // One child means the apple was moved back to its place, not added beside another copy.
    EXPECT_EQ(shop.at("Shelf/Spot 2").childCount(), 1u);
    EXPECT_EQ(shop.at("Shelf/Spot 1/Milk").parent(), &shop.at("Shelf/Spot 1"));
}

// The shelf's things are placed again after a restore and so get the shelf's order back. The tray
// is missing from arrayOfPlacingObjectsToRefresh, so nothing resets its things and the one added
// by a restore stays and adds up.
TEST_F(SaverShop, EachSaveAndRestoreDrawsAThingNotInARefreshedAreaOneOrderHigher) {
    shop.carry("Pear", shop.at("Tray").position());
    const int saved = lowestOrder(shop, "Tray/Pear");
    ASSERT_EQ(saved, 70);
    // The tray would give "Default"; a different layer set by hand shows that the recorded layer
    // is what comes back.
    shop.s.get("Room/Tray/Pear").getComponent<SpriteRenderer>()->sortingLayerName = "Drag_Layer";
    for (int visit = 1; visit <= 3; ++visit) {
        leaveAndComeBack();
        // Starting from 70, the three visits give 71, 72 and 73.
        EXPECT_EQ(lowestOrder(shop, "Tray/Pear"), saved + visit) << "visit " << visit;
        EXPECT_EQ(layerOf(shop, "Tray/Pear"), "Drag_Layer");
    }
}

TEST_F(SaverShop, SwitchersGeneratorsAndStateChangersComeBackWhereTheyWere) {
    auto& lamp = *shop.s.get("Room/Lamp").getComponent<SwitcherObject>();
    auto& box = *shop.s.get("Room/Fruit Box").getComponent<ObjectGenerator>();
    auto& sign = *shop.s.get("Room/Sign").getComponent<StateChangerObject>();
    lamp.Switch();
    ASSERT_TRUE(shop.s.get("Room/Lamp/Light").activeSelf());
    // Three of the four fruit are handed out, so the index to save is 3, which points at the fig.
    for (int i = 0; i < 3; ++i) box.GenerateObject();
    // Five changes over three pictures go once round and two further, 5 = 3 + 2, so the sign ends
    // on the second picture of its list, the green one.
    for (int i = 0; i < 5; ++i) sign.ChangeState();
    ASSERT_EQ(sign.touchCount, 2);
    shop.s.run(0.8f);

    leaveAndComeBack();
    EXPECT_TRUE(shop.s.get("Room/Lamp/Light").activeSelf()) << "the lamp was on";
    // Looked up again, because box and sign above refer to objects of the scene that was left.
    auto& box2 = *shop.s.get("Room/Fruit Box").getComponent<ObjectGenerator>();
    auto& sign2 = *shop.s.get("Room/Sign").getComponent<StateChangerObject>();
    EXPECT_EQ(sign2.touchCount, 2);
    EXPECT_EQ(shop.s.get("Room/Sign").getComponent<SpriteRenderer>()->sprite->name, "emoji:🟢");
    EXPECT_EQ(box2.currentIndexToActive, 3);
    EXPECT_TRUE(shop.s.find("Room/Drop Spot") != nullptr);
    // The three fruit handed out are back as saved things, visible; the next tap hands out the fourth.
    int shown = 0;
    for (const char* f : {"Plum", "Kiwi", "Lime"}) shown += shop.s.world().find(f) ? 1 : 0;
    EXPECT_EQ(shown, 3);
    // The fig is in the scene file from the start; being found by its bare name is what the test
    // takes as the sign that it was handed out.
    EXPECT_FALSE(shop.s.world().find("Fig")) << "not handed out yet";
    // The restored index must work and not merely read right: the next tap has to give the fig,
    // not a fruit that is already out.
    box2.GenerateObject();
    shop.s.step();
    EXPECT_TRUE(shop.s.world().find("Fig"));

    // A lamp left off is not tapped.
    shop.s.get("Room/Lamp").getComponent<SwitcherObject>()->Switch();
    // Switch() toggles, and the light is authored off, so replaying a tap for a lamp saved as off
    // would wrongly light it. This second visit covers that branch.
    ASSERT_FALSE(shop.s.get("Room/Lamp/Light").activeSelf());
    leaveAndComeBack();
    EXPECT_FALSE(shop.s.get("Room/Lamp/Light").activeSelf());
}

// While a restore is pending the scene still shows its authored layout, so a save made then would
// replace the child's arrangement with it. Both ways of saving must therefore leave the file alone
// until the restore has run.
TEST_F(SaverShop, DuringTheSecondBeforeTheRestoreTheAuthoredLayoutShowsAndTheFileIsKept) {
    shop.carry("Apple", shop.at("Shelf/Spot 3").position());
    shop.saver().SaveTheState();
    const auto saved = fileBytes(shop.path());
    ASSERT_TRUE(shop.reenter());
    shop.s.run(0.5f);
    EXPECT_TRUE(shop.saver().restorePending());
    EXPECT_EQ(shop.at("Apple").parent(), &shop.s.get("Room").transform());
    // Leaving or going to the background now must not write the authored layout over the arrangement.
    shop.saver().SaveTheState();
    // The way the app saves when it goes to the background, which has to respect the pending
    // restore just as the call above does.
    StateSaverAndLoader::saveRunningScene("test");
    EXPECT_TRUE(fileBytes(shop.path()) == saved) << "the arrangement is kept";
    // 0.5 + 0.6 = 1.1 s since the scene was entered, past the wait, and the arrangement that was
    // kept is now restored.
    shop.s.run(0.6f);
    EXPECT_EQ(shop.at("Shelf/Spot 3/Apple").parent(), &shop.at("Shelf/Spot 3"));
}

TEST_F(SaverShop, AFileRemovedDuringTheWaitRestoresNothing) {
    shop.carry("Apple", shop.at("Shelf/Spot 3").position());
    shop.saver().SaveTheState();
    ASSERT_TRUE(shop.reenter());
    shop.s.run(0.5f);
    // Taken in the middle of the wait, so the checks below show that the end of the wait changed
    // neither the place nor the order, not even by the usual one.
    const Vec3 authored = shop.at("Apple").position();
    const int order = lowestOrder(shop, "Apple");
    fs::remove(shop.path());
    // The previous copy is removed too, so that there is nothing to fall back on; fs::remove
    // simply returns false if there is none.
    fs::remove(SaveFileStore::previousPathOf(shop.path()));
    shop.s.run(0.6f);
    EXPECT_FALSE(shop.saver().restorePending());
    EXPECT_EQ(shop.at("Apple").position(), authored);
    EXPECT_EQ(lowestOrder(shop, "Apple"), order);
}

// What is wrong with the file, and what every such file must lead to.
struct BadFile {
    // Also the source of the test's name, so it must differ between cases even after all but
    // letters and digits are dropped.
    const char* what;
    // Gets the bytes of a good save of this very scene and returns those to put in its place, so a
    // case can damage a real record or ignore it.
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>& good)> make;
};

class DamagedSaveFile : public ::testing::TestWithParam<BadFile> {};

// The scene has been saved once when its file is spoiled, so there is no earlier arrangement to
// fall back on and the authored layout is the expected outcome. The case with an earlier good file
// is ADamagedFileFallsBackToThePreviousGoodOne.
TEST_P(DamagedSaveFile, StartsTheSceneUsableInItsAuthoredLayoutAndSetsTheFileAside) {
    Shop shop;
    ASSERT_TRUE(shop.open());
    shop.s.step(2);
    shop.carry("Apple", shop.at("Shelf/Spot 2").position());
    shop.saver().SaveTheState();
    const std::string path = shop.path();
    const auto bad = GetParam().make(fileBytes(path));
    ASSERT_TRUE(Files::writeAll(path, bad));

    ASSERT_TRUE(shop.reenter());
    shop.s.step(2);
    EXPECT_TRUE(shop.s.logHas("nothing restored from " + path)) << GetParam().what;
    EXPECT_FALSE(fs::exists(path));
    // Set aside means moved with its bytes unchanged: gone from the save path, and whole under the
    // other name.
    EXPECT_TRUE(fileBytes(SaveFileStore::badPathOf(path)) == bad);
    // The file is judged when the scene starts, not at the end of the wait, so within two frames
    // no restore is pending and the first-visit ordering has already run.
    EXPECT_FALSE(shop.saver().restorePending());
    EXPECT_EQ(lowestOrder(shop, "Apple"), 700) << "the first-visit ordering ran";
    // Longer than the restore's wait, so a restore that was still to come would have shown itself
    // by now.
    shop.s.run(1.2f);
    EXPECT_EQ(shop.at("Apple").parent(), &shop.s.get("Room").transform()) << "nothing came back";
    // Usable: the apple can still be carried to the shelf, and the next save is good again.
    shop.carry("Apple", shop.at("Shelf/Spot 3").position());
    EXPECT_EQ(shop.at("Shelf/Spot 3").childCount(), 1u);
    shop.saver().SaveTheState();
    // Reading the file back, and not just finding it, shows that the damaged one does not stand in
    // the way of later saves.
    EXPECT_TRUE(SaveFileStore::read(path).data);
}

INSTANTIATE_TEST_SUITE_P(
    SaverShop, DamagedSaveFile,
    ::testing::Values(BadFile{"truncated",
                              [](const std::vector<uint8_t>& good) {
                                  // Keeps the first half of the bytes, as if writing had stopped
                                  // midway.
                                  return std::vector<uint8_t>(good.begin(),
                                                              good.begin() + long(good.size() / 2));
                              }},
                      BadFile{"an older layout of the scene (one thing fewer)",
                              [](const std::vector<uint8_t>& good) {
                                  // Written before the fig joined the fruit box: its last thing is missing.
                                  MyLevelData old = *readMyLevelData(good).data;
                                  // The arrays that hold one value per saved thing are all
                                  // shortened by one together, so the record can still be written
                                  // and read and merely counts fewer things than the scene lists.
                                  // arrayOfStructure is left alone, as it follows the list of
                                  // links and not that of saved things.
                                  for (auto* v : {&old.arrayOfPositionsX, &old.arrayOfPositionsY,
                                                  &old.arrayOfPositionsZ, &old.arrayOfLocalScaleX})
                                      v->pop_back();
                                  old.arrayOfBaseSortingOrder.pop_back();
                                  old.arrayOfSortingLayerName.pop_back();
                                  old.arrayOfIsAllowToDrag.pop_back();
                                  old.arrayOfActiveStatus.pop_back();
                                  return writeMyLevelData(old);
                              }},
                      BadFile{"random bytes",
                              [](const std::vector<uint8_t>& good) {
                                  // As long as the good file, so its length does not give it away.
                                  std::vector<uint8_t> noise(good.size());
                                  uint32_t x = 12345;
                                  // A linear congruential generator with a fixed start, so the
                                  // noise is the same in every run. The unsigned product wraps at
                                  // 32 bits, and the byte is taken from bits 16 to 23 because the
                                  // lowest bits of such a generator repeat after a few steps. The
                                  // first x is 3554416254, which gives the byte 220.
                                  for (auto& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 16);
                                  return noise;
                              }},
                      BadFile{"an empty file",
                              [](const std::vector<uint8_t>&) { return std::vector<uint8_t>{}; }}),
    [](const auto& info) {
        // GoogleTest takes letters, digits and underscores in a parameter's name, so the rest is
        // dropped: "an empty file" becomes "anemptyfile".
        std::string n;
        for (char c : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c))) n += c;
        return n;
    });

// Two saves are needed: the second turns the first into the previous file. They differ by the
// pear, which lies on the floor in the first and on the tray in the second, so its place
// afterwards tells which of them was restored.
TEST_F(SaverShop, ADamagedFileFallsBackToThePreviousGoodOne) {
    shop.carry("Apple", shop.at("Shelf/Spot 2").position());
    shop.saver().SaveTheState();
    shop.carry("Pear", shop.at("Tray").position());
    shop.saver().SaveTheState();
    const std::string path = shop.path();
    ASSERT_TRUE(fs::exists(SaveFileStore::previousPathOf(path)));
    auto bytes = fileBytes(path);
    // Three bytes off the end are enough to make the newest file unreadable while nearly all of it
    // is still there.
    bytes.resize(bytes.size() - 3);
    ASSERT_TRUE(Files::writeAll(path, bytes));

    ASSERT_TRUE(shop.reenter());  // as after a crash: no save on the way out
    shop.s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.1f);
    EXPECT_TRUE(fs::exists(SaveFileStore::badPathOf(path)));
    EXPECT_EQ(shop.at("Shelf/Spot 2/Apple").parent(), &shop.at("Shelf/Spot 2")) << "the previous arrangement";
    EXPECT_EQ(shop.at("Pear").parent(), &shop.s.get("Room").transform());
}

// The record of the scene without leaving, while things glide and pulse.
TEST_F(SaverShop, TheBackgroundSaveLeavesTheSceneAsItIsAndWritesWhatLeavingWould) {
    // Dropped a little beside the place, and without the settling time carry() adds, so that the
    // thing still has a way to glide when the save comes.
    shop.s.drag(shop.at("Apple").position(), shop.at("Shelf/Spot 2").position() + Vec3(0.4f, -0.3f, 0), 10);
    shop.s.run(0.1f);  // the glide onto the place is under way
    // The apple already hangs under its new place while it glides; what is still changing is its
    // position within that place.
    Transform& apple = shop.at("Shelf/Spot 2/Apple");
    const Vec3 midPlace = apple.position();
    const Vec3 midSize = apple.localScale();
    ASSERT_NE(apple.localPosition(), Vec3(0, 0, 0)) << "still gliding";

    ASSERT_TRUE(shop.saver().SaveWithoutLeaving());
    // No frame runs between the save and these checks, so a difference here could come from the
    // save alone.
    EXPECT_EQ(apple.position(), midPlace) << "the child sees no jump";
    EXPECT_EQ(apple.localScale(), midSize);
    const auto background = fileBytes(shop.path());

    // The glide ends within this second. Equal bytes then mean that the earlier save wrote where
    // the apple was going, not where it was at that moment.
    shop.s.run(1.0f);
    shop.saver().SaveTheState();
    EXPECT_TRUE(fileBytes(shop.path()) == background) << "the same record as leaving";
    // Two equal files could both be unreadable, so the record is read back as well.
    auto read = SaveFileStore::read(shop.path());
    ASSERT_TRUE(read.data);
}

TEST_F(SaverShop, AnIdlePulseNeverReachesTheRecord) {
    auto& hint = *shop.s.get("Logic").getComponent<IdleHint>();
    // The reference is saved before the hint has begun, when things have their rest size.
    shop.saver().SaveTheState();
    const auto resting = fileBytes(shop.path());
    // The hint starts after some idle seconds, so frames are stepped until something pulses; the
    // limit of 600 turns a hint that never comes into a failure instead of an endless loop.
    for (int i = 0; i < 600 && hint.pulsingThings().empty(); ++i) shop.s.step();
    ASSERT_FALSE(hint.pulsingThings().empty());
    shop.s.run(0.3f);  // the swell is near its top
    Transform& pulsing = hint.pulsingThings().front()->transform();
    const Vec3 swollen = pulsing.localScale();
    ASSERT_TRUE(shop.saver().SaveWithoutLeaving());
    // The picture on the screen must keep its swollen size even though the record gets the rest
    // size.
    EXPECT_EQ(pulsing.localScale(), swollen);
    EXPECT_TRUE(fileBytes(shop.path()) == resting) << "the rest size, not the swell";
}

TEST_F(SaverShop, ATouchIsSavedAfterTheTimedIntervalOfPlayAndNothingElseIs) {
    shop.s.run(2.5f);
    // flush() comes before each look at the disk, so that a timed save still on its way to the
    // file is not mistaken for no save.
    SaveFileStore::flush();
    EXPECT_FALSE(fs::exists(shop.path())) << "no touch, no save";
    // The 2.5 s before this touch are already longer than autoSaveSeconds, which is 2. The
    // interval must therefore count from the touch, or the save would follow at once.
    shop.carry("Pear", shop.at("Tray").position());
    EXPECT_TRUE(shop.saver().changedSinceSave());
    // With the 0.7 s inside carry() about 1.7 s have passed since the drop, still short of 2; the
    // 0.5 s further down bring it to about 2.2.
    shop.s.run(1.0f);
    SaveFileStore::flush();
    EXPECT_FALSE(fs::exists(shop.path())) << "not before the interval";
    shop.s.run(0.5f);
    EXPECT_TRUE(SaveFileStore::flush());
    ASSERT_TRUE(fs::exists(shop.path()));
    EXPECT_FALSE(shop.saver().changedSinceSave());
    auto read = SaveFileStore::read(shop.path());
    ASSERT_TRUE(read.data);
    // The time of writing is kept so that an idle stretch longer than the interval can be shown to
    // write nothing, where equal contents would prove little.
    const auto written = fs::last_write_time(shop.path());
    shop.s.run(2.5f);
    SaveFileStore::flush();
    EXPECT_EQ(fs::last_write_time(shop.path()), written) << "nothing changed since";
}

TEST_F(SaverShop, TheAppGoingToTheBackgroundSavesOnTheMainThreadWhoeverReportsIt) {
    // SDL's event subsystem has to be running before events can be pushed.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    std::thread::id savedOn;
    // The handler holds a reference to the local savedOn, so it has to be taken out again before
    // this test returns.
    AppLifecycle::setBackgroundHandler([&] {
        savedOn = std::this_thread::get_id();
        StateSaverAndLoader::saveRunningScene("the app is going to the background");
    });
    shop.carry("Apple", shop.at("Shelf/Spot 2").position());
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    // Nothing pumps events here: the save must have happened by the time the push returns, since
    // an app may get no further frame once it is in the background.
    SDL_PushEvent(&e);
    EXPECT_TRUE(fs::exists(shop.path())) << "saved as SDL reports it on the main thread";
    EXPECT_EQ(savedOn, std::this_thread::get_id());

    // The file and the thread id are both cleared, so that the checks after the second push cannot
    // pass on what the first one left.
    fs::remove(shop.path());
    savedOn = {};
    // The same event from another thread, as a platform may report it. The handler must not run
    // there, because it reads the scene that the main thread works on.
    std::thread platform([&] { SDL_PushEvent(&e); });
    // The frame loop's side: it serves the waiting thread at its next frame.
    for (int i = 0; i < 2000 && savedOn == std::thread::id{}; ++i) {
        // Runs the waiting handler on this thread, which sets savedOn and ends the loop. With 1 ms
        // of sleep per turn the loop gives up after about 2 s.
        AppLifecycle::servicePending();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The file is looked for after the join, when the pushing thread has finished.
    platform.join();
    EXPECT_EQ(savedOn, std::this_thread::get_id());
    EXPECT_TRUE(fs::exists(shop.path()));
    AppLifecycle::setBackgroundHandler({});
    // The pushed events may still lie in SDL's queue, and are dropped so that a later test does
    // not receive them.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(SaverShop, ASaveThatFailsIsLoggedOnceAndPlayGoesOn) {
    // The temporary file's name taken by a folder: no save can be written.
    fs::create_directories(SaveFileStore::temporaryPathOf(shop.path()));
    // Lines recorded earlier must not count towards the one that is expected.
    Log::clearRecorded();
    shop.saver().SaveTheState();
    shop.carry("Pear", shop.at("Tray").position());
    // The pear has moved since the first failure, so this is a second real attempt; it must fail
    // without adding another line to the log.
    shop.saver().SaveTheState();
    int logged = 0;
    for (const LogLine& line : Log::recorded())
        if (line.text.find("the arrangement was not saved") != std::string::npos) ++logged;
    EXPECT_EQ(logged, 1);
    EXPECT_FALSE(fs::exists(shop.path()));
    EXPECT_TRUE(shop.s.find("Room/Tray/Pear")) << "the game plays on";
    // fs::remove deletes a folder only when it is empty, which this one is. With the name free
    // again the next save must succeed, so an earlier failure may not switch saving off.
    fs::remove(SaveFileStore::temporaryPathOf(shop.path()));
    shop.saver().SaveTheState();
    EXPECT_TRUE(fs::exists(shop.path()));
}

// ---- scene files whose lists cannot match a record ------------------------------

struct BadLists {
    const char* what;
    // Fields that replace all of the saver's defaults in shopScene(), so that a case holds just
    // the lists it is about.
    const char* saver;
    // A part of the error text that must appear in the log, which ties the refusal to this fault
    // and not to some other one in the scene.
    const char* message;
};

class SaverListsInAScene : public ::testing::TestWithParam<BadLists> {};

// Uses a bare Scenario instead of Shop, because a scene that is refused leaves no saver for Shop's
// members to reach.
TEST_P(SaverListsInAScene, AreALoadError) {
    Scenario s;
    // Cases share the recorded log, and two of them expect the same message, so an earlier case's
    // line must not satisfy a later one.
    Log::clearRecorded();
    EXPECT_FALSE(s.loadText(shopScene(GetParam().saver))) << GetParam().what;
    EXPECT_TRUE(s.logHas(GetParam().message)) << GetParam().what;
    EXPECT_TRUE(s.logHas("StateSaverAndLoader")) << "the error names the component";
}

INSTANTIATE_TEST_SUITE_P(
    SaverShop, SaverListsInAScene,
    ::testing::Values(BadLists{"a thing listed twice",
                               R"("arrayOfObjectStateToSave": ["Room/Apple", "Room/Pear", "Room/Apple"],
                    "arrayOfAllObjects": {"childrenOf": "Room", "recursive": true})",
                               "is listed twice"},
                      BadLists{"a saved thing whose parent link is not saved",
                               R"("arrayOfObjectStateToSave": ["Room/Apple", "Room/Shelf/Spot 1/Milk"],
                    "arrayOfAllObjects": ["Room/Apple", "Room/Shelf"])",
                               "is not in \"arrayOfAllObjects\""},
                      BadLists{"an empty entry", R"("arrayOfSwitcherObjects": [null])", "is empty"},
                      BadLists{"a switch listed twice",
                               R"("arrayOfSwitcherObjects": ["Room/Lamp", "Room/Lamp"])", "is listed twice"}),
    [](const auto& info) {
        std::string n;
        for (char c : std::string(info.param.what))
            if (std::isalnum(static_cast<unsigned char>(c))) n += c;
        return n;
    });

// A thing may not be saved twice, but among the links a repeat is allowed. Each link is recorded
// as a pair of indexes into arrayOfAllObjects, the object's own and its parent's, and for a
// repeated object the first index counts.
TEST(SaverListsInAScene, MayListAnObjectTwiceAmongTheLinksAndSaveItsFirstPlace) {
    Shop shop;
    ASSERT_TRUE(shop.open(shopScene(R"("arrayOfObjectStateToSave": ["Room/Apple"],
        "arrayOfAllObjects": ["Room/Shelf", "Room/Apple", "Room/Shelf/Spot 2", "Room/Apple"])")));
    shop.s.step(2);
    shop.carry("Apple", shop.at("Shelf/Spot 2").position());
    // Takes the record straight from the saver, so the indexes can be checked without a file or a
    // restore.
    const MyLevelData d = shop.saver().recordAsLeaving();
    ASSERT_EQ(d.arrayOfStructure.size(), 4u);
    // The list is shelf 0, apple 1, second place 2, apple 3. With the apple on the second place
    // entry 1 is {1, 2}, and entry 3 is {1, 2} as well, not {3, 2}.
    EXPECT_EQ(d.arrayOfStructure[1], (serializationInfo{1, 2}));
    EXPECT_EQ(d.arrayOfStructure[3], (serializationInfo{1, 2}));
    // The shelf is entry 0, and a parent outside the list is written as -1.
    EXPECT_EQ(d.arrayOfStructure[0], (serializationInfo{0, -1})) << "the room is not listed";
}

}  // namespace
}  // namespace pb::test
