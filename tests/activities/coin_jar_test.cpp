// The coin jar on a small table of its own: the lid that lifts off on a tap,
// the coins kept in while it is on, the jar opened and closed again by the
// child's fingers, and a jar left open on the last visit.
#include <gtest/gtest.h>

#include <string>

#include "activities/coin_jar.h"
#include "core/interactable.h"
#include "core/placing_object_data.h"
#include "harness/scenario.h"
#include "interactables/placement_reactions.h"
#include "platform/physics/physics.h"

namespace pb::test {
namespace {

// A coin (or the lid) to carry, taken by `area`.
std::string carried(const std::string& name, const std::string& tag, const std::string& area, Vec2 at,
                    const char* picture = "emoji:🪙") {
    return R"({"name": ")" + name + R"(", "tag": ")" + tag + R"(", "layer": "InteractableObject", "position": [)" +
           std::to_string(at.x) + ", " + std::to_string(at.y) + R"(], "components": [
        {"type": "SpriteRenderer", "sprite": ")" + picture + R"(", "sortingOrder": 20},
        {"type": "BoxCollider2D", "size": [0.4, 0.4]},
        {"type": "Interactable", "arrayOfAreasToCollideWith": [")" + area + R"("]}]})";
}

std::string jarScene() {
    std::string points;
    for (int i = 0; i < 5; ++i) {
        const std::string name = i ? "coinPoint (" + std::to_string(i) + ")" : "coinPoint";
        std::string coin;
        if (i < 2) coin = carried(i ? "Coin B" : "Coin A", "coin", "Jar/Jar Front", {0, 0});
        points += std::string(i ? "," : "") + R"({"name": ")" + name + R"(", "position": [)" +
                  std::to_string(-0.7f + 0.35f * i) + R"(, 0], "children": [)" + coin + "]}";
    }
    return R"({
  "scene": "9. Cargo Scene",
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Logic", "components": [
      {"type": "MainScript", "bgTransform": "Background"},
      {"type": "ItemMover", "interactableLayer": ["InteractableObject"], "TopYLimit": 4, "BottomYLimit": -4},
      {"type": "AudioSource"},
      {"type": "AudioSource", "loop": true},
      {"type": "SoundManager", "effectSource": "Logic", "loopSource": {"path": "Logic", "index": 1}}
    ]},
    {"name": "Background", "components": [
      {"type": "SpriteRenderer", "sprite": "emoji:🟫", "drawMode": "Sliced", "size": [20, 10], "sortingOrder": -1000}
    ]},
    {"name": "Floor", "tag": "Ground", "position": [0, -3], "components": [{"type": "BoxCollider2D", "size": [20, 4]}]},
    {"name": "Jar", "position": [0, 1], "children": [
      {"name": "Jar Front", "components": [
        {"type": "BoxCollider2D", "size": [1.8, 1.2], "isTrigger": true},
        {"type": "PlacingObjectData", "enabled": false, "isAutoGet": true}
      ], "children": [)" +
           points + R"j(]},
      {"name": "Jar Top", "position": [0, 0.9], "components": [
        {"type": "BoxCollider2D", "size": [1.6, 0.6], "isTrigger": true},
        {"type": "PlacingObjectData", "arrayOfPoints": ["Jar/Jar Top/coinPoint (5)"]},
        {"type": "jarLidScript", "jarFront": "Jar/Jar Front"}
      ], "children": [
        {"name": "coinPoint (5)", "children": [)j" +
           carried("Lid", "Untagged", "Jar/Jar Top", {0, 0}, "emoji:🟤") + R"(]}
      ]}
    ]},
    )" + carried("Coin C", "coin", "Jar/Jar Front", {4, -3}) +
           R"(
  ]
})";
}

// The jar with the yard's own flag, which the lid's point sets again.
struct JarTable {
    Scenario s;
    CoinJar jar{JarLidFlags::cargoUseLid};
    std::vector<Ref<GameObject>> coins;
    Ref<GameObject> lidRef;

    explicit JarTable(bool lidOn = true) {
        JarLidFlags::cargoUseLid = lidOn;
        EXPECT_TRUE(s.loadText(jarScene()));
        lidRef = &s.get("Jar/Jar Top/coinPoint (5)/Lid");
        // The lid starts on its point, frozen there like a sticker.
        lidRef->getComponent<Interactable>()->setEnabled(false);
        for (const char* c : {"Jar/Jar Front/coinPoint/Coin A", "Jar/Jar Front/coinPoint (1)/Coin B", "Coin C"})
            coins.push_back(&s.get(c));
        jar.start(parts());
        frames(1);
    }
    CoinJar::Parts parts() {
        return {lidRef.get(), &s.get("Jar/Jar Front"), &coins, nullptr};
    }
    // Frames with the jar's every-frame rule, as the activity runs it.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            jar.keepCoinsIn(parts());
            s.step();
        }
    }
    void seconds(float t) { frames(static_cast<int>(t / Scenario::kFrame) + 1); }
    void drag(Vec3 from, Vec3 to) {
        jar.keepCoinsIn(parts());
        s.drag(from, to);
        seconds(1);
    }
    bool useLid() const { return JarLidFlags::cargoUseLid; }
    GameObject& lid() { return *lidRef; }
    Transform* parentOf(const std::string& coin) {
        return coins[coin == "Coin A" ? 0 : coin == "Coin B" ? 1 : 2]->transform().parent();
    }
    bool frontTakesDrops() { return s.get("Jar/Jar Front").getComponent<PlacingObjectData>()->enabled(); }
};

TEST(CoinJar, WhileTheLidIsOnTheCoinsStayInAndTheJarTakesNone) {
    JarTable t;
    Transform* pointA = t.parentOf("Coin A");
    t.drag({-0.7f, 1}, {3, -2});
    EXPECT_EQ(t.parentOf("Coin A"), pointA) << "a coin came out of the closed jar";
    t.drag({4, -3}, {0, 1});
    EXPECT_EQ(t.parentOf("Coin C"), nullptr) << "the closed jar took a coin";
    EXPECT_FALSE(t.frontTakesDrops());
    // A press beside the lid does nothing.
    EXPECT_FALSE(t.jar.press(t.parts(), {3, 3, 0}));
    EXPECT_TRUE(t.useLid());
}

TEST(CoinJar, ATapLiftsTheLidOffInThreeMovesAndOpensTheJar) {
    JarTable t;
    GameObject* lid = &t.lid();
    const Vec3 from = lid->transform().position();
    ASSERT_TRUE(t.jar.press(t.parts(), from));
    EXPECT_FALSE(t.useLid());
    EXPECT_FALSE(t.jar.press(t.parts(), from)) << "the lifting lid answered a second tap";
    t.seconds(CoinJar::kStepSeconds);
    EXPECT_NEAR(lid->transform().position().y, from.y + CoinJar::kLiftUp, 0.02f);
    EXPECT_NEAR(lid->transform().position().x, from.x, 0.02f);
    t.seconds(CoinJar::kStepSeconds);
    EXPECT_NEAR(lid->transform().position().x, from.x - CoinJar::kSlideLeft, 0.02f);
    EXPECT_FALSE(t.frontTakesDrops()) << "the jar opened before the lid was off";
    t.seconds(CoinJar::kStepSeconds);
    const Vec3 to = lid->transform().position();
    EXPECT_NEAR(to.x, from.x - CoinJar::kSlideLeft, 1e-3f);
    EXPECT_NEAR(to.y, from.y + CoinJar::kLiftUp - CoinJar::kPutDown, 1e-3f);
    EXPECT_EQ(lid->transform().parent(), nullptr);
    EXPECT_TRUE(lid->getComponent<Interactable>()->isActiveAndEnabled());
    EXPECT_TRUE(t.frontTakesDrops());
    for (const auto& coin : t.coins) EXPECT_TRUE(coin->getComponent<Interactable>()->isAllowToDrag) << coin->name;
    // A tap on the open jar's lid does nothing.
    EXPECT_FALSE(t.jar.press(t.parts(), to));
    t.seconds(1);
    EXPECT_NEAR(lid->transform().position().y, to.y, 1e-4f);
}

TEST(CoinJar, OpenedTheCoinsComeAndGoAndTheLidPutBackClosesIt) {
    JarTable t;
    Transform* pointA = t.parentOf("Coin A");
    ASSERT_TRUE(t.jar.press(t.parts(), t.lid().transform().position()));
    t.seconds(3 * CoinJar::kStepSeconds + 0.1f);
    t.drag({-0.7f, 1}, {3, -2});
    EXPECT_NE(t.parentOf("Coin A"), pointA) << "the open jar kept its coin";
    t.drag({4, -3}, {0, 1});
    ASSERT_NE(t.parentOf("Coin C"), nullptr);
    EXPECT_TRUE(CoinJar::isCoinPoint(t.parentOf("Coin C")->gameObject().name));

    GameObject& lid = t.lid();
    t.drag(lid.transform().position(), {0, 1.9f});
    ASSERT_EQ(lid.transform().parent(), &t.s.get("Jar/Jar Top/coinPoint (5)").transform());
    EXPECT_TRUE(t.useLid());
    EXPECT_FALSE(t.frontTakesDrops());
    EXPECT_FALSE(lid.getComponent<Interactable>()->isAllowToDrag);
    // Closed again: the coins inside stay, and the lid answers a tap again.
    Transform* pointC = t.parentOf("Coin C");
    t.drag(pointC->position(), {3, -2});
    EXPECT_EQ(t.parentOf("Coin C"), pointC);
    EXPECT_TRUE(t.jar.press(t.parts(), lid.transform().position()));
}

TEST(CoinJar, AJarLeftOpenOnTheLastVisitIsOpenAgain) {
    JarTable t(false);
    EXPECT_TRUE(t.frontTakesDrops());
    EXPECT_EQ(t.lid().transform().parent(), nullptr);
    EXPECT_TRUE(t.lid().getComponent<Interactable>()->isAllowToDrag);
    Transform* pointB = t.parentOf("Coin B");
    t.drag(pointB->position(), {3, -2});
    EXPECT_NE(t.parentOf("Coin B"), pointB);
}

// On the first visit the saver lets everything in an area settle; the closed
// jar's area is switched off, so its coins stay inside at their own size
// instead of dropping out through the glass to the floor.
TEST(CoinJar, TheYardsClosedJarKeepsItsCoinsInOnTheFirstVisit) {
    Scenario s;
    JarLidFlags::cargoUseLid = true;
    ASSERT_TRUE(s.loadFile("content/scenes/cargo.json"));
    s.run(1.5f);
    const Bounds2 glass = s.get("Room/Coin Jar/Jar Front").getComponent<Collider2D>()->bounds();
    for (const char* path : {"Room/Coin Jar/Jar Front/coinPoint/Jar Coin 1",
                             "Room/Coin Jar/Jar Front/coinPoint (1)/Jar Coin 2",
                             "Room/Coin Jar/Jar Front/coinPoint (2)/Jar Coin 3"}) {
        GameObject* coin = s.find(path);
        ASSERT_NE(coin, nullptr) << path << " left its point";
        EXPECT_TRUE(glass.contains(coin->transform().position())) << path << " is outside the glass";
        EXPECT_NEAR(coin->transform().lossyScale().x, 0.6f, 1e-4f) << path;
    }
    // Opened, a coin from the floor goes in at the size of the coins already there.
    s.tap(s.get("Room/Coin Jar/Jar Top/coinPoint (5)/Lid").transform().position());
    s.run(2);
    ASSERT_FALSE(JarLidFlags::cargoUseLid);
    GameObject& floorCoin = s.get("Room/Coin 1");
    s.drag(floorCoin.transform().position(), s.get("Room/Coin Jar/Jar Front/coinPoint (3)").transform().position());
    s.run(1);
    Transform* point = floorCoin.transform().parent();
    ASSERT_NE(point, nullptr) << "the open jar did not take the coin";
    EXPECT_TRUE(CoinJar::isCoinPoint(point->gameObject().name));
    // The jar's points draw what they hold at 0.6 of its own size (not the floor size it was carried at).
    const float own = floorCoin.getComponent<Interactable>()->originalScale.x;
    EXPECT_NEAR(floorCoin.transform().lossyScale().x, 0.6f * own, 1e-3f);
}

}  // namespace
}  // namespace pb::test
