// The street on its own scene file: a tap on each building leads into that
// building's scene by its number, a second tap or a drag enters nothing, the
// advert flag for the two buildings that open with an advert, the back key
// to the menu; day and night on their clock, the cars and crows setting off
// in turn, and the birds calling by day and landing at night.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio.h"
#include "platform/io/services.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "ads/game_manager.h"
#include "street/animation_script.h"
#include "street/day_and_night_animation.h"
#include "flow/loading_scene.h"
#include "flow/scene_catalogue.h"
#include "street/selection_scene.h"

namespace pb::test {
namespace {

constexpr const char* kStreet = "2. Selection Scene";

// Holds the back key down over frames (the scripted fingers go on as usual).
class HeldBack : public InputSource {
public:
    explicit HeldBack(ScriptedInput& fingers) : fingers_(fingers) {}
    void poll(RawInput& into) override {
        fingers_.poll(into);
        into.backKey = held;
        into.backPressed = into.backPressed || (held && !was_);
        was_ = held;
    }
    bool held = false;

private:
    ScriptedInput& fingers_;
    bool was_ = false;
};

class StreetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every catalogue scene the game does not have yet stands in as an
        // empty room, so that a way into it can be followed.
        for (int n = 0; n < 12; ++n) {
            std::string name(*SceneCatalogue::nameOf(n));
            if (!s.world().hasScene(name))
                s.world().registerSceneText(
                    name,
                    R"({"scene": ")" + name +
                        R"(", "objects": [{"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})");
        }
        back = std::make_shared<HeldBack>(s.input());
        s.world().system<InputSystem>()->setSource(back);
        ASSERT_TRUE(s.loadFile("content/scenes/street.json"));
        s.step(2);
        for (const LogLine& line : Log::recorded()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
        selection = s.get("Logic").getComponent<SelectionScene>();
        cycle = s.get("Logic").getComponent<DayAndNightAnimation>();
        ASSERT_NE(selection, nullptr);
        ASSERT_NE(cycle, nullptr);
    }
    // Runs until a scene other than the street and the loading screen is up
    // (or the time is over); its name.
    std::string sceneAfter(float seconds) {
        auto passing = [this] {
            const std::string& now = s.world().activeSceneName();
            return now == kStreet || now == SceneCatalogue::kLoadingSceneName;
        };
        for (float t = 0; t < seconds && passing(); t += Scenario::kFrame) s.step();
        return s.world().activeSceneName();
    }
    // Scrolls the street so that x is in view: a finger slides along the road
    // (in screen pixels, as a finger does), a third of the screen at a time.
    void bringIntoView(float x) {
        auto& cam = s.get("Main Camera").transform();
        for (int tries = 0; tries < 20 && std::abs(cam.position().x - x) > 6; ++tries) {
            float dir = x > cam.position().x ? -1.f : 1.f;
            Vec2 from{640 - dir * 200, 120};
            s.fingerDownScreen(from);
            s.step();
            for (int f = 1; f <= 10; ++f) {
                s.fingerMoveScreen({from.x + dir * 40.f * f, from.y});
                s.step();
            }
            s.fingerUp();
            s.step();
        }
    }
    Vec3 centreOf(const std::string& building) {
        return s.get("Street/Buildings/" + building).getComponent<BoxCollider2D>()->bounds().center;
    }
    // How many of the street's tap sounds were heard since the log was cleared.
    int tapSounds() const {
        int n = 0;
        for (const std::string& played : Audio::playedLog())
            for (const AudioClipPtr& clip : selection->audioClipList) n += clip && played == clip->name;
        return n;
    }
    float alpha(const std::string& path) { return s.get(path).getComponent<SpriteRenderer>()->colour.a; }
    bool running(const std::string& path) { return s.get(path).getComponent<Animator>()->enabled(); }

    Scenario s;
    std::shared_ptr<HeldBack> back;
    SelectionScene* selection = nullptr;
    DayAndNightAnimation* cycle = nullptr;
};

struct Building {
    const char* name;
    const char* scene;
    bool advert;
};
const Building kBuildings[] = {
    {"1 Clothes Shop", "4. ClothesShop Scene", false},
    {"2 Resturant", "3. Resturant Scene", true},
    {"3 Hospital", "5. Hospital Scene", false},
    {"4 Dental Office", "6. DentalOffice Scene", false},
    {"5 Eye Specialist", "7. EyeSpecialist Scene", false},
    {"6 Courier Shop", "9. Cargo Scene", true},
    {"7 Medical Shop", "8. MedicalShop Scene", false},
    {"8 Market", "10. Market Scene", false},
    {"9 Cash Register", "11. CashRegister Scene", false},
};

void PrintTo(const Building& b, std::ostream* os) { *os << b.name; }

class StreetBuildingTest : public StreetTest, public ::testing::WithParamInterface<Building> {};

TEST_P(StreetBuildingTest, ATapLeadsIntoItsSceneAndOnlyTheTwoAdvertBuildingsRaiseTheFlag) {
    const Building& b = GetParam();
    Vec3 c = centreOf(b.name);
    bringIntoView(c.x);
    ASSERT_LT(std::abs(s.get("Main Camera").transform().position().x - c.x), 6.2f) << "scrolled to it";
    Audio::clearPlayedLog();
    s.tap(c);
    EXPECT_TRUE(selection->isStopped());
    EXPECT_EQ(GameManager::showAds, b.advert);
    EXPECT_EQ(tapSounds(), 1) << "a sound at once";
    s.tap(centreOf(b.name));  // a second tap while it goes in does nothing more
    EXPECT_EQ(tapSounds(), 1);
    EXPECT_EQ(sceneAfter(7), b.scene) << "through the loading screen";
}

INSTANTIATE_TEST_SUITE_P(EveryBuilding, StreetBuildingTest, ::testing::ValuesIn(kBuildings),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (ch == ' ') ch = '_';
                             return n;
                         });

TEST_F(StreetTest, TheBuildingsSitSideBySideAndATapBesideThemOrADragEntersNothing) {
    const auto& list = selection->selectBuilding;
    ASSERT_EQ(list.size(), 9u);
    for (size_t i = 1; i < list.size(); ++i) {
        Bounds2 a = list[i - 1]->getComponent<BoxCollider2D>()->bounds(),
                b = list[i]->getComponent<BoxCollider2D>()->bounds();
        EXPECT_GE(b.min().x - a.max().x, 0.3f) << list[i]->name << ": a gap a finger can find";
    }
    Vec3 c = centreOf("2 Resturant");
    s.tap({c.x, 4.6f});                 // the sky above it
    s.tap({c.x, -3.5f});                // the road below it
    s.drag(c, c + Vec3(-4, 0, 0), 12);  // a drag that starts on it slides the street
    s.run(4);
    EXPECT_FALSE(selection->isStopped());
    EXPECT_EQ(s.world().activeSceneName(), kStreet);
    EXPECT_GT(s.get("Main Camera").transform().position().x, 1.f) << "the street slid along";
}

TEST_F(StreetTest, BackGoesToTheMenuEveryFrameItIsHeldAndNeverQuits) {
    // Back to the menu, through the loading screen.
    back->held = true;
    s.step();
    EXPECT_EQ(s.world().activeSceneName(), SceneCatalogue::kLoadingSceneName);
    EXPECT_EQ(LoadingScene::SceneNumber, SceneCatalogue::kMainMenu);
    s.step(3);
    EXPECT_FALSE(Device::quitRequested());
    back->held = false;

    // A quick press seen in one frame counts too.
    ASSERT_TRUE(s.loadFile("content/scenes/street.json"));
    s.step();
    s.pressBack();
    s.step();
    EXPECT_EQ(s.world().activeSceneName(), SceneCatalogue::kLoadingSceneName);
    EXPECT_EQ(sceneAfter(3), "1. MainMenu Scene");
}

TEST_F(StreetTest, NightComesAtDelayTimeAndDayAtTwiceItAndTheStreetChangesWithIt) {
    const float d = cycle->delayTime, fade = cycle->fadeSpeed;
    ASSERT_GT(d, fade + 1);
    s.run(d - 0.2f);
    EXPECT_TRUE(DayAndNightAnimation::isDayTime);
    EXPECT_EQ(alpha("Street/Night/Sky"), 0.f);
    s.run(0.4f);
    EXPECT_FALSE(DayAndNightAnimation::isDayTime) << "night at delayTime";
    s.run(fade);
    for (const auto& layer : cycle->dayBg) EXPECT_EQ(layer->getComponent<SpriteRenderer>()->colour.a, 0.f);
    for (const auto& layer : cycle->nightBg) EXPECT_EQ(layer->getComponent<SpriteRenderer>()->colour.a, 1.f);
    EXPECT_EQ(alpha("Street/Sun"), 0.f);
    EXPECT_EQ(alpha("Street/Moon"), 1.f);
    for (const auto& lamp : cycle->lampLights) EXPECT_EQ(lamp->getComponent<SpriteRenderer>()->colour.a, 1.f);
    for (const auto& light : cycle->carLights)
        EXPECT_EQ(light->getComponent<SpriteRenderer>()->colour.a, 1.f);
    Colour cloud = s.get("Street/Clouds/Cloud 3").getComponent<SpriteRenderer>()->colour;
    EXPECT_NEAR(cloud.r, 200.f / 255.f, 1e-4f);
    EXPECT_NEAR(cloud.a, 137.f / 255.f, 1e-4f);

    s.run(d - fade - 0.4f);
    EXPECT_FALSE(DayAndNightAnimation::isDayTime);
    s.run(0.4f);
    EXPECT_TRUE(DayAndNightAnimation::isDayTime) << "day at twice delayTime";
    s.run(fade);
    EXPECT_EQ(alpha("Street/Day/Road"), 1.f);
    EXPECT_EQ(alpha("Street/Lamps/Lamp 6/Glow"), 0.f);
    EXPECT_EQ(s.get("Street/Clouds/Cloud 1").getComponent<SpriteRenderer>()->colour, Colour::white());

    s.run(d);
    EXPECT_FALSE(DayAndNightAnimation::isDayTime) << "and round again";
}

TEST_F(StreetTest, CarsSetOffEveryFiveSecondsAndCrowsFromFiveSecondsOnOncePerVisit) {
    // When each animator came on, in seconds from the start of the street.
    std::map<std::string, float> started;
    const std::vector<std::string> movers = {
        "Traffic/Left Car 1",  "Traffic/Left Car 2", "Traffic/Left Car 3", "Traffic/Right Car 1",
        "Traffic/Right Car 2", "Birds/Crow 1",       "Birds/Crow 2",       "Birds/Crow 3",
        "Birds/Parrot 1",      "Birds/Parrot 2"};
    float t = 2 * Scenario::kFrame;  // SetUp's frames
    auto look = [&] {
        for (const auto& m : movers)
            if (!started.count(m) && running("Street/" + m)) started[m] = t;
    };
    look();
    while (t < 17) {
        s.step();
        t += Scenario::kFrame;
        look();
    }
    const std::map<std::string, float> expected = {{"Traffic/Left Car 1", 0},  {"Traffic/Left Car 2", 5},
                                                   {"Traffic/Left Car 3", 10}, {"Traffic/Right Car 1", 0},
                                                   {"Traffic/Right Car 2", 5}, {"Birds/Crow 1", 5},
                                                   {"Birds/Crow 2", 10},       {"Birds/Crow 3", 15},
                                                   {"Birds/Parrot 1", 0},      {"Birds/Parrot 2", 3}};
    for (const auto& [m, at] : expected) {
        ASSERT_TRUE(started.count(m)) << m << " never set off";
        EXPECT_NEAR(started[m], at, 0.1f) << m;
    }
    EXPECT_TRUE(cycle->leftCars.empty());
    EXPECT_TRUE(cycle->crows.empty());
}

TEST_F(StreetTest, BirdsCallByDayAndAtNightFallSilentAndLandAfterTheirFlight) {
    GameObject& parrot = s.get("Street/Birds/Parrot 1");
    auto* bird = parrot.getComponent<AnimationScript>();
    auto* call = parrot.getComponent<AudioSource>();
    ASSERT_NE(bird, nullptr);
    ASSERT_EQ(bird->ParrotSound.get(), call);

    bird->StartParrotSound();
    EXPECT_TRUE(call->isPlaying()) << "by day it calls";
    bird->stopAnimation();
    EXPECT_FALSE(call->isPlaying());
    EXPECT_TRUE(running("Street/Birds/Parrot 1")) << "by day it flies on";

    cycle->EnableNightTime();
    bird->StartParrotSound();
    EXPECT_FALSE(call->isPlaying()) << "at night it is silent";

    // The real flight: at night every bird ends the flight it is in and stays.
    s.run(20);
    for (const char* b : {"Parrot 1", "Parrot 2"})
        EXPECT_FALSE(running(std::string("Street/Birds/") + b)) << b << " landed";

    // The next morning they all fly again, one after another.
    cycle->EnableDayTime();
    EXPECT_TRUE(running("Street/Birds/Parrot 1"));
    s.run(3.1f);
    EXPECT_TRUE(running("Street/Birds/Parrot 2"));
    s.run(2);
    EXPECT_TRUE(running("Street/Birds/Crow 1"));
}

TEST_F(StreetTest, TheDayFlagOutlivesTheStreet) {
    cycle->EnableNightTime();
    ASSERT_TRUE(s.loadScene("4. ClothesShop Scene"));
    s.step();
    EXPECT_FALSE(DayAndNightAnimation::isDayTime);
}

}  // namespace
}  // namespace pb::test
