#pragma once
// The UI canvas: controls drawn in screen space over the scene.
//
// A Canvas on a root object spans the whole game screen. Its layout is in
// reference pixels of a 1280x723 canvas (origin bottom left), scaled to the
// screen. Every object below it places itself with a RectTransform: anchors
// in its parent's rect, a size and a pivot. The object's local position is
// its offset from the anchor point in reference pixels, so tweens that move
// a UI object's local position move the control. The local scale scales the
// control about its pivot.
//
// Controls: UiImage (sprite, colour, horizontal fill, touch blocking), UiText
// (Comfortaa, size, alignment, colour) and UiButton (click event plus
// listeners bound by name in the scene file, interactable flag, press
// feedback). Hit tests, clicks and the event system's pointer-over-control
// test work headless; only drawing needs a window.
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/assets/assets.h"
#include "platform/scene/game_object.h"
#include "platform/scene/operations.h"
#include "platform/scene/world_system.h"

namespace pb {

class InputSystem;

// A rectangle in canvas reference pixels (origin bottom left).
struct UiRect {
    float x = 0, y = 0, w = 0, h = 0;
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    constexpr bool operator==(const UiRect&) const = default;
};

class Canvas : public Component {
public:
    const char* typeName() const override { return "Canvas"; }
    static constexpr float kReferenceWidth = 1280, kReferenceHeight = 723;
    // Canvases draw and take touches in this order (higher on top).
    int sortingOrder = 0;

    void onEnable() override;
    void onDisable() override;

    // Screen pixels per reference pixel, and where the canvas lies on the
    // screen (the canvas keeps its aspect; any spare room is split evenly).
    static float scaleFactor();
    static Vec2 screenOffset();
    static Vec2 screenToCanvas(Vec2 screen);
    static Vec2 canvasToScreen(Vec2 canvas);

    // Enabled canvases, lowest sorting order first (ties: enabling order).
    static std::vector<Canvas*> active();
};

class RectTransform : public Component {
public:
    const char* typeName() const override { return "RectTransform"; }
    Vec2 anchorMin{0.5f, 0.5f};  // fractions of the parent's rect
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 sizeDelta{100, 100};  // size beyond the anchors' span, in reference px
    Vec2 pivot{0.5f, 0.5f};    // 0..1 in this rect

    Vec2 anchoredPosition() const { return transform().localPosition().xy(); }
    void setAnchoredPosition(Vec2 p);
    // This control's rect in canvas reference pixels, before local scale.
    UiRect rect() const;
    // The rect as drawn and hit: scaled about the pivot by the local scales
    // of this object and its UI ancestors (and a pressed button's feedback).
    UiRect visibleRect() const;
};

// The rect of any object under a canvas: its RectTransform's, or its
// parent's whole rect when it has none (the canvas object: the whole canvas).
UiRect uiRectOf(const GameObject& obj);
UiRect uiVisibleRectOf(const GameObject& obj);
// The canvas an object is drawn on (null when it is not under one).
Canvas* canvasOf(const GameObject& obj);

// Something a canvas draws and hits.
class UiGraphic : public Component {
public:
    Colour colour = Colour::white();
    bool raycastTarget = true;  // blocks touches and can be pressed
    // The colour as drawn: multiplied by the grey of a non-interactable
    // button above it.
    Colour drawnColour() const;
};

enum class UiImageType { Simple, Sliced, Filled };

class UiImage : public UiGraphic {
public:
    const char* typeName() const override { return "UiImage"; }
    SpritePtr sprite;  // none: a plain rectangle of the colour
    UiImageType type = UiImageType::Simple;
    float fillAmount = 1;  // Filled: the shown part, from the left
    bool preserveAspect = false;
    // The part of the rect that is drawn (fill and aspect applied), in
    // canvas reference pixels, and the matching part of the sprite (0..1).
    UiRect drawnRect() const;
    float drawnFraction() const { return type == UiImageType::Filled ? clamp01(fillAmount) : 1.f; }
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class UiText : public UiGraphic {
public:
    UiText() { raycastTarget = false; }
    const char* typeName() const override { return "UiText"; }
    std::string text;
    float fontSize = 40;  // reference pixels
    TextAlign alignment = TextAlign::MiddleCenter;
};

class UiButton : public Component {
public:
    const char* typeName() const override { return "UiButton"; }
    bool interactable = true;
    // Listeners bound in the scene file, called by name before the runtime
    // listeners of `onClick`.
    std::vector<OperationCall> onClickCalls;
    Event<> onClick;
    // The scale the button is drawn at while pressed.
    static constexpr float kPressedScale = 0.9f;
    static constexpr float kPressSpeed = 12.f;  // approach rate per second

    bool isPressed() const { return pressed_; }
    // Scale of the press feedback now (1 when released).
    float pressScale() const { return pressScale_; }
    // Fires the listeners as a click would (if interactable).
    void click();

    void update() override;
    void onDisable() override;

private:
    friend class UiSystem;
    bool pressed_ = false;
    float pressScale_ = 1;
};

// Touch handling of every canvas: hit tests, button presses and clicks.
class UiSystem {
public:
    // The topmost raycast-target graphic at a screen point, or null.
    static UiGraphic* hit(Vec2 screen);
    // The button a graphic belongs to (itself or its nearest ancestor).
    static UiButton* buttonOf(const GameObject& obj);
    static UiButton* pressedButton();
    // One frame of touch handling on this frame's input (UiInput calls it).
    static void processInput(const InputSystem& in);

    // Draw order of a canvas: its graphics depth first, parents first.
    static std::vector<UiGraphic*> graphicsInOrder(const Canvas& c);
};

// The UI's part of the frame: an engine system of the World
// (FramePhase::Input, after InputSystem and before PressDispatch). Once one is
// made, the canvases answer the event system (EventSystem::isPointerOverGameObject),
// so a press on a control does not reach the scene behind it.
class UiInput : public WorldSystem {
public:
    UiInput();
    void runFrame(World& world) override;
};

}  // namespace pb
