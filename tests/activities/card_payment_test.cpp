// The hand scanning and the card machine on a small counter: two products
// already on the tray whose tags lie under the scanner's window together,
// the scanner, and the shared card machine template.
#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "shopping_kit.h"

namespace pb::test {
namespace {

using namespace shops;

// Both products are on the list (two rows, two products, amounts of 1), so
// the basket is complete at the first frame and the scanning begins.
const char* kCounter = R"JSON({
  "scene": "8. MedicalShop Scene",
  "objects": [
    {"name": "BuildingLogic", "children": [
      {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
       "components": [{"type": "Camera", "orthographicSize": 5}],
       "children": [{"template": "CardMachine"}]},
      {"name": "Logic", "components": [
        {"type": "AudioSource"}, {"type": "AudioSource"},
        {"type": "SoundManager", "effectSource": {"path": "BuildingLogic/Logic", "index": 0},
         "loopSource": {"path": "BuildingLogic/Logic", "index": 1}, "buttonClick": "synth:button",
         "arrayOfCheerUps": ["synth:cheer"]}]}]},
    {"name": "List", "components": [{"type": "Canvas"}], "children": [
      {"name": "Row 1", "active": false, "children": [
        {"name": "Picture", "components": [{"type": "RectTransform"}, {"type": "UiImage"}]},
        {"name": "Count", "components": [{"type": "RectTransform"}, {"type": "UiText"}]}]},
      {"name": "Row 2", "active": false, "children": [
        {"name": "Picture", "components": [{"type": "RectTransform"}, {"type": "UiImage"}]},
        {"name": "Count", "components": [{"type": "RectTransform"}, {"type": "UiText"}]}]},
      {"name": "Total", "components": [{"type": "RectTransform"}, {"type": "UiText"}]}]},
    {"template": "Table", "name": "Tray", "position": [-4, -1], "children": [
      {"name": "Table Top", "children": [
        {"name": "Pills", "position": [-0.3, 0.3], "components": [
          {"type": "SpriteRenderer", "sprite": "emoji:💊"}, {"type": "BoxCollider2D"}, {"type": "Interactable"}],
         "children": [{"name": "Tag", "position": [0.25, -0.3], "components": [
          {"type": "SpriteRenderer", "sprite": "emoji:🏷️"}, {"type": "BoxCollider2D", "size": [0.4, 0.3]}]}]},
        {"name": "Soap", "position": [0.3, 0.3], "components": [
          {"type": "SpriteRenderer", "sprite": "emoji:🧼"}, {"type": "BoxCollider2D"}, {"type": "Interactable"}],
         "children": [{"name": "Tag", "position": [-0.25, -0.3], "components": [
          {"type": "SpriteRenderer", "sprite": "emoji:🏷️"}, {"type": "BoxCollider2D", "size": [0.4, 0.3]}]}]}]}]},
    {"template": "HandScanner", "name": "Scanner Machine", "position": [4, 2]},
    {"name": "Checkout", "components": [{"type": "ShoppingScript",
      "itemImages": ["emoji:💊", "emoji:🧼"], "numberOfItemsInStock": [2, 2], "itemName": ["Pills", "Soap"],
      "cost": [0, 0],
      "listOfItems": ["List/Row 1", "List/Row 2"], "itemListImage": ["List/Row 1/Picture", "List/Row 2/Picture"],
      "numText": ["List/Row 1/Count", "List/Row 2/Count"],
      "table": "Tray/Table Top", "amountText": "List/Total",
      "scanner": "Scanner Machine", "scannerCollider": "Scanner Machine/Window",
      "scanLight": "Scanner Machine/Light",
      "tags": ["Tray/Table Top/Pills/Tag", "Tray/Table Top/Soap/Tag"],
      "cardMachinePopUp": "BuildingLogic/Main Camera/CardMachine", "numberButtons": {"childrenOf": "BuildingLogic/Main Camera/CardMachine/Pad Canvas/Keys"},
      "card": "BuildingLogic/Main Camera/CardMachine/Card", "cardSlot": "BuildingLogic/Main Camera/CardMachine/Slot",
      "slip": "BuildingLogic/Main Camera/CardMachine/Slip", "pinText": "BuildingLogic/Main Camera/CardMachine/Pad Canvas/PIN Prompt",
      "numText1": "BuildingLogic/Main Camera/CardMachine/Pad Canvas/Digits",
      "pinHintText": "BuildingLogic/Main Camera/CardMachine/Pad Canvas/PIN Hint",
      "showText": "BuildingLogic/Main Camera/CardMachine/Pad Canvas/Thanks", "pinNumber": "1234",
      "scannerSound": "synth:scanner", "completeSound": "synth:cheer", "endSound": "synth:cheer_big",
      "cardInsertSound": "synth:slide", "slipSound": "synth:ticket", "keySound": "synth:keypad"}]}
  ]
})JSON";

class CardPayment : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.loadText(kCounter));
        s.step(2);
        Audio::clearPlayedLog();
    }
    ShoppingScript& shop() { return checkout(s); }
    Vec3 tag(const std::string& product) { return where(s, "Tray/Table Top/" + product + "/Tag"); }
    // Both tags read (two passes), the scanner home and the pop-up open.
    void scanBoth() {
        scanAt(s, "Scanner Machine", tag("Pills"), 1);
        s.run(2.2f);
        scanAt(s, "Scanner Machine", tag("Soap"));
        s.run(4.3f);
    }
    void toPinPad() {
        scanBoth();
        cardToSlot(s);
        s.run(1.6f);
    }
    Scenario s;
};

TEST_F(CardPayment, TwoTagsUnderTheScannerAreReadOneAtATime) {
    ASSERT_TRUE(shop().basketFrozen());
    EXPECT_EQ(shop().itemsToScan(), 2);
    const int pills = shop().itemCost[shop().itemTagName[0] == "Pills" ? 0 : 1];
    const int soap = shop().itemCost[shop().itemTagName[0] == "Soap" ? 0 : 1];

    // In one step the window comes over both tags at once.
    scanAt(s, "Scanner Machine", tag("Pills"), 1);
    EXPECT_EQ(shop().held(), nullptr) << "the read takes the scanner from the finger";
    s.run(1.1f);
    // Only the first tag in the list is read; the scanner rests beside it.
    EXPECT_EQ(shop().scanned(), 1);
    EXPECT_EQ(shop().tags.size(), 1u);
    EXPECT_EQ(shop().tags[0].get(), s.find("Tray/Table Top/Soap/Tag"));
    EXPECT_NEAR(where(s, "Scanner Machine").x, tag("Pills").x + 1.5f, 1e-3f);
    EXPECT_TRUE(s.get("Scanner Machine/Light").activeSelf());
    EXPECT_EQ(uiText(s, "List/Total"), std::to_string(pills));
    EXPECT_EQ(heard("synth:scanner"), 1);
    s.run(1.1f);
    EXPECT_FALSE(s.get("Scanner Machine/Light").activeSelf());
    EXPECT_FALSE(shop().isStopped());

    // A second pass over the same place reads the other tag.
    scanAt(s, "Scanner Machine", tag("Soap"));
    s.run(1.1f);
    EXPECT_EQ(shop().scanned(), 2);
    EXPECT_TRUE(shop().tags.empty());
    EXPECT_EQ(uiText(s, "List/Total"), std::to_string(pills + soap));
    // The last read: the total is kept on the screen, the count starts over,
    // the scanner flies home and the pop-up opens a second later.
    s.run(1.1f);
    EXPECT_EQ(shop().total(), 0);
    EXPECT_EQ(shop().scanned(), 0);
    EXPECT_EQ(uiText(s, "List/Total"), std::to_string(pills + soap));
    s.run(1.1f);
    EXPECT_NEAR(where(s, "Scanner Machine").x, 4.f, 1e-3f);
    EXPECT_EQ(layerOf(s, "Scanner Machine"), "Default_Layer");
    EXPECT_FALSE(s.get(kMachine).activeSelf());
    s.run(1.1f);
    EXPECT_TRUE(s.get(kMachine).activeSelf());
    EXPECT_TRUE(s.get(kMachine + "/Pad Canvas/Keys/Key 0").activeSelf());
    EXPECT_FALSE(keysInteractable(s)) << "the pad waits for the card";
}

TEST_F(CardPayment, PressesWaitWhileTheScannerFlies) {
    scanAt(s, "Scanner Machine", tag("Pills"), 1);
    s.run(0.4f);
    // Mid-flight a press on the scanner does not pick it up, and it flies on.
    s.drag(where(s, "Scanner Machine"), {2, 3, 0}, 8);
    EXPECT_EQ(shop().held(), nullptr);
    s.run(0.8f);
    EXPECT_NEAR(where(s, "Scanner Machine").x, tag("Pills").x + 1.5f, 1e-3f);
    // Flying home after the last tag, too.
    s.run(1.2f);
    scanAt(s, "Scanner Machine", tag("Soap"));
    s.run(2.5f);
    s.drag(where(s, "Scanner Machine"), {2, 3, 0}, 8);
    s.run(0.8f);
    EXPECT_NEAR(where(s, "Scanner Machine").x, 4.f, 1e-3f);
    EXPECT_NEAR(where(s, "Scanner Machine").y, 2.f, 1e-3f);
}

TEST_F(CardPayment, AReleasedScannerGoesBackWhereItWasPickedUp) {
    s.drag(where(s, "Scanner Machine"), {1, 3.5f, 0}, 8);
    EXPECT_EQ(where(s, "Scanner Machine"), Vec3(4, 2, 0));
    EXPECT_EQ(layerOf(s, "Scanner Machine"), "PopUp_Layer");
    EXPECT_FALSE(shop().isStopped());
    EXPECT_EQ(shop().scanned(), 0);
}

TEST_F(CardPayment, TheCardSlidesInAndThePadTakesThePin) {
    scanBoth();
    // A card let go away from the slot goes back.
    const Vec3 home = where(s, kMachine + "/Card");
    s.drag(home, {3, 2, 0}, 8);
    EXPECT_EQ(where(s, kMachine + "/Card"), home);
    EXPECT_EQ(layerOf(s, kMachine + "/Card"), "PopUp_Layer");

    cardToSlot(s);
    EXPECT_NEAR(where(s, kMachine + "/Card").x, -0.02f, 1e-3f);
    EXPECT_NEAR(where(s, kMachine + "/Card").y, -3.62f, 1e-3f);
    // While it slides in, a press on it does nothing.
    s.run(0.5f);
    s.drag(where(s, kMachine + "/Card"), {4, 0, 0}, 6);
    EXPECT_EQ(shop().held(), nullptr);
    s.run(1.0f);
    EXPECT_TRUE(shop().isCardInserted());
    EXPECT_NEAR(where(s, kMachine + "/Card").y, -1.62f, 1e-3f);
    EXPECT_EQ(heard("synth:slide"), 1);
    EXPECT_TRUE(s.get(kMachine + "/Pad Canvas/PIN Prompt").activeSelf());
    EXPECT_TRUE(s.get(kMachine + "/Pad Canvas/PIN Hint").activeSelf());
    EXPECT_TRUE(keysInteractable(s));
}

// The pad's cases: what is typed, what the masked digits show, and whether
// the PIN is taken.
struct PadCase {
    const char* what;
    std::vector<std::string> presses;
    std::string masked;  // after the presses
    bool accepted;
};

TEST_F(CardPayment, ThePinPad) {
    const PadCase cases[] = {
        {"five keys: only the first four count", {"1", "2", "3", "4", "5", "Ok"}, "", true},
        {"five keys of which the first four are wrong", {"9", "1", "2", "3", "4", "Ok"}, "****", false},
        {"a wrong PIN keeps its stars", {"4", "3", "Ok"}, "**", false},
        {"Clear empties them and typing starts again", {"4", "3", "Ok", "Clear", "1"}, "*", false},
        {"a wrong PIN, Clear, the right one", {"7", "Ok", "Clear", "1", "2", "3", "4", "Ok"}, "", true},
        {"Ok first is refused", {"Ok"}, "", false},
    };
    toPinPad();
    ASSERT_TRUE(keysInteractable(s));
    for (const PadCase& c : cases) {
        SCOPED_TRACE(c.what);
        key(s, "Clear");
        for (const std::string& k : c.presses) key(s, k);
        EXPECT_EQ(uiText(s, kMachine + "/Pad Canvas/Digits"), c.masked);
        EXPECT_EQ(s.get(kMachine + "/Pad Canvas/Thanks").activeSelf(), c.accepted);
        EXPECT_EQ(keysInteractable(s), !c.accepted);
        if (c.accepted) {
            EXPECT_FALSE(s.get(kMachine + "/Pad Canvas/PIN Prompt").activeSelf());
            EXPECT_FALSE(s.get(kMachine + "/Pad Canvas/Digits").activeSelf());
            EXPECT_EQ(shop().keysTyped(), 0);
            return;  // the slip prints now; the next case needs a new payment
        }
    }
}

TEST_F(CardPayment, TheSlipPrintsAndTakingItEndsTheCheckout) {
    toPinPad();
    keys(s, "1234");
    key(s, "Ok");
    // Tapped while it prints, the slip stays.
    s.run(1.3f);
    s.tap(where(s, kMachine + "/Slip"));
    EXPECT_TRUE(s.get(kMachine + "/Slip").activeSelf());
    s.run(1.0f);
    EXPECT_TRUE(shop().mayTakeSlip());
    EXPECT_EQ(heard("synth:ticket"), 1);
    Audio::clearPlayedLog();

    s.tap(where(s, kMachine + "/Slip"));
    EXPECT_FALSE(s.get(kMachine + "/Slip").activeSelf());
    EXPECT_FALSE(s.get(kMachine + "/Pad Canvas/Thanks").activeSelf());
    EXPECT_EQ(heard("synth:cheer"), 1);
    s.run(1.05f);
    EXPECT_EQ(heard("synth:cheer_big"), 1);
    EXPECT_EQ(heard("synth:cheer"), 2) << "a cheer follows the end sound";
    EXPECT_TRUE(s.get(kMachine).activeSelf());
    s.run(1.05f);
    EXPECT_FALSE(s.get(kMachine).activeSelf());
    EXPECT_FALSE(s.get(kMachine + "/Pad Canvas/Keys/Key 1").activeSelf());
    EXPECT_FALSE(s.get("Tray/Table Top").activeSelf());
    EXPECT_FALSE(shop().isStopped());
}

}  // namespace
}  // namespace pb::test
