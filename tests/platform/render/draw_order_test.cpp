// What is drawn on top of what, asked headless: layers first, then orders,
// then creation; hidden things are not drawn at all.
#include "platform/render/draw_order.h"

#include <gtest/gtest.h>

#include "harness/scenario.h"
#include "platform/anim/animator.h"
#include "platform/render/renderers.h"

using namespace pb;

namespace {
std::vector<std::string> namesInDrawOrder(World& w) {
    std::vector<std::string> out;
    for (const DrawItem& it : drawOrder(w))
        out.push_back(it.renderer ? it.renderer->name()
                                  : static_cast<const Component*>(it.particles)->name());
    return out;
}
}  // namespace

TEST(DrawOrder, LayersThenOrdersThenCreation) {
    test::Scenario s;
    struct Thing {
        const char* name;
        const char* layer;
        int order;
    } things[] = {
        {"popup", "PopUp_Layer", -100},  {"dragged", "Drag_Layer", 0},        {"front", "Default", 40},
        {"back", "Default", -5},         {"twin 1", "Default", 10},           {"twin 2", "Default", 10},
        {"unknown layer", "Nowhere", 0}, {"character", "Character_Layer", 3},
    };
    for (auto& t : things) {
        auto* r = s.world().createObject(t.name)->addComponent<SpriteRenderer>();
        r->sortingLayerName = t.layer;
        r->sortingOrder = t.order;
    }
    auto* line = s.world().createObject("thread")->addComponent<LineRenderer>();
    line->sortingOrder = 10;
    auto* sparks = s.world().createObject("sparks")->addComponent<ParticleSystem>();
    sparks->sortingOrder = 10;
    sparks->particles.push_back({{0, 0, 0}, {0, 0, 0}, 0, 1, 1});
    auto* idle = s.world().createObject("idle sparks")->addComponent<ParticleSystem>();
    idle->sortingOrder = 99;  // no live particles: nothing to draw

    EXPECT_EQ(namesInDrawOrder(s.world()),
              (std::vector<std::string>{"back", "unknown layer", "twin 1", "twin 2", "thread", "sparks",
                                        "front", "character", "dragged", "popup"}));
}

TEST(DrawOrder, HiddenThingsAreLeftOut) {
    test::Scenario s;
    GameObject* parent = s.world().createObject("parent");
    s.world().createObject("child", &parent->transform())->addComponent<SpriteRenderer>();
    s.world().createObject("disabled")->addComponent<SpriteRenderer>()->setEnabled(false);
    s.world().createObject("shown")->addComponent<SpriteRenderer>();
    parent->setActive(false);
    EXPECT_EQ(namesInDrawOrder(s.world()), (std::vector<std::string>{"shown"}));
}

// A stream drawn in front of a counter follows the counter wherever its order
// goes, and stays in front of a cup set on it (the counter's order plus one).
TEST(DrawOrder, ParticlesInFrontOfAPictureFollowItsOrderAndLayer) {
    test::Scenario s;
    auto* counter = s.world().createObject("counter")->addComponent<SpriteRenderer>();
    counter->sortingOrder = 500;
    auto* cup = s.world().createObject("cup")->addComponent<SpriteRenderer>();
    cup->sortingOrder = 501;
    auto* above = s.world().createObject("above")->addComponent<SpriteRenderer>();
    above->sortingOrder = 503;
    auto* stream = s.world().createObject("stream")->addComponent<ParticleSystem>();
    stream->sortingOrder = -50;  // its own order no longer counts
    stream->drawnInFrontOf = counter;
    stream->particles.push_back({{0, 0, 0}, {0, 0, 0}, 0, 1, 1});
    EXPECT_EQ(namesInDrawOrder(s.world()), (std::vector<std::string>{"counter", "cup", "stream", "above"}));

    counter->sortingLayerName = "PopUp_Layer";
    EXPECT_EQ(namesInDrawOrder(s.world()), (std::vector<std::string>{"cup", "above", "counter", "stream"}));
}
