#pragma once
// Helpers shared by the shopping and card payment tests: reaching the parts
// of a checkout, the card machine's keys, the fingers that carry the scanner
// and the card.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "activities/shopping_script.h"
#include "harness/scenario.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"

namespace pb::test::shops {

// The card machine under the main camera.
inline const std::string kMachine = "BuildingLogic/Main Camera/CardMachine";

inline ShoppingScript& checkout(Scenario& s, const std::string& path = "Checkout") {
    auto* c = s.get(path).getComponent<ShoppingScript>();
    EXPECT_NE(c, nullptr) << path;
    return *c;
}

inline Vec3 where(Scenario& s, const std::string& path) { return s.get(path).transform().position(); }

inline int heard(const std::string& clip) { return Scenario::heard(clip); }

inline std::string uiText(Scenario& s, const std::string& path) {
    auto* t = s.get(path).getComponent<UiText>();
    return t ? t->text : "<no text>";
}

inline const std::string& layerOf(Scenario& s, const std::string& path) {
    return s.get(path).getComponent<SpriteRenderer>()->sortingLayerName;
}

// Presses a pad key ("0".."9", "Clear", "Ok") as a click on its button.
inline void key(Scenario& s, const std::string& k) {
    auto* b = s.get(kMachine + "/Pad Canvas/Keys/Key " + k).getComponent<UiButton>();
    ASSERT_NE(b, nullptr);
    b->click();
    s.step();
}
inline void keys(Scenario& s, const std::string& digits) {
    for (char c : digits) key(s, std::string(1, c));
}
inline bool keysInteractable(Scenario& s) {
    return s.get(kMachine + "/Pad Canvas/Keys/Key 5").getComponent<UiButton>()->interactable;
}

// Carries the scanner at `scannerPath` so that its reading window comes over
// the world point `target`, in `frames` steps, and lifts the finger.
inline void scanAt(Scenario& s, const std::string& scannerPath, Vec3 target, int frames = 16) {
    const Vec3 from = where(s, scannerPath);
    const Vec3 window = where(s, scannerPath + "/Window");
    const Vec3 to = target + (from - window);
    s.drag(from, to, frames);
}

// The card dragged from where it lies onto the slot.
inline void cardToSlot(Scenario& s) {
    s.drag(where(s, kMachine + "/Card"), where(s, kMachine + "/Slot"), 16);
}

}  // namespace pb::test::shops
