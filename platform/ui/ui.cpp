// Canvas layout, hit tests and button clicks. Nothing here draws: the SDL
// backend reads the same rects, so what is hit is what is seen.
#include "platform/ui/ui.h"

#include <algorithm>

#include "platform/core/statics.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace pb {

namespace {
struct UiState {
    std::vector<Ref<Canvas>> canvases;  // in enabling order
    // The button the current press began on, kept from pointer down to pointer up.
    Ref<UiButton> pressed;
};
UiState& state() {
    static UiState s;
    return s;
}

// Layout is the same at any window size; the screen's size matters only in the conversions between
// screen and canvas.
constexpr UiRect kCanvasRect{0, 0, Canvas::kReferenceWidth, Canvas::kReferenceHeight};

struct UiProvider : EventSystem::Provider {
    bool isPointerOverControl(Vec2 screen) const override { return UiSystem::hit(screen) != nullptr; }
    bool hasSelectedControl() const override { return UiSystem::pressedButton() != nullptr; }
};
// Lives as long as the program, because UiInput hands its address to the event system.
UiProvider provider;

// Calls uiRectOf() in turn, climbing until a Canvas or an object with no parent ends the recursion
// with the whole canvas.
UiRect parentRectOf(const GameObject& obj) {
    const Transform* p = obj.transform().parent();
    return p ? uiRectOf(p->gameObject()) : kCanvasRect;
}

// The point an object scales about, in unscaled canvas space.
Vec2 pivotPointOf(const GameObject& obj, const UiRect& r) {
    const auto* rt = obj.getComponent<RectTransform>();
    Vec2 pv = rt ? rt->pivot : Vec2{0.5f, 0.5f};
    return {r.x + r.w * pv.x, r.y + r.h * pv.y};
}

// Press feedback multiplies the local scale: a button scaled to 2 and fully pressed is drawn at
// 1.8.
Vec2 scaleOf(const GameObject& obj) {
    Vec3 s = obj.transform().localScale();
    float press = 1;
    if (auto* b = obj.getComponent<UiButton>()) press = b->pressScale();
    return {s.x * press, s.y * press};
}

// A negative scale swaps the corners, and UiRect::contains() needs a width and height that are not
// negative. Corners at x 30 and 10 become x 10, width 20.
UiRect normalised(float x0, float y0, float x1, float y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

// An inactive object hides its whole subtree, while a disabled graphic leaves out only itself.
// Children follow their parent, so they lie on top of it.
void collectGraphics(const GameObject& obj, std::vector<UiGraphic*>& out) {
    if (!obj.activeInHierarchy()) return;
    for (auto& c : obj.components())
        if (auto* g = dynamic_cast<UiGraphic*>(c.get());
            g && g->isActiveAndEnabled() && !g->isDestroyPending())
            out.push_back(g);
    for (auto* ch : obj.transform().children()) collectGraphics(ch->gameObject(), out);
}
}  // namespace

// ---- canvas -------------------------------------------------------------------

void Canvas::onEnable() {
    auto& list = state().canvases;
    // Removing the old entry first keeps each canvas in the list once and moves a re-enabled one
    // to the end, which decides ties in active().
    std::erase_if(list, [this](const Ref<Canvas>& r) { return !r || r.get() == this; });
    list.emplace_back(this);
}

void Canvas::onDisable() {
    std::erase_if(state().canvases, [this](const Ref<Canvas>& r) { return !r || r.get() == this; });
}

// The smaller ratio makes the whole canvas fit. A 1280x1000 screen gives 1, and screenOffset()
// then leaves 138.5 pixels below and above. A screen without size gives 1, so screenToCanvas()
// does not divide by zero.
float Canvas::scaleFactor() {
    float sw = static_cast<float>(Screen::width()), sh = static_cast<float>(Screen::height());
    if (sw <= 0 || sh <= 0) return 1;
    return std::min(sw / kReferenceWidth, sh / kReferenceHeight);
}

Vec2 Canvas::screenOffset() {
    float k = scaleFactor();
    return {(Screen::width() - kReferenceWidth * k) * 0.5f, (Screen::height() - kReferenceHeight * k) * 0.5f};
}

Vec2 Canvas::screenToCanvas(Vec2 screen) {
    float k = scaleFactor();
    Vec2 o = screenOffset();
    return {(screen.x - o.x) / k, (screen.y - o.y) / k};
}

Vec2 Canvas::canvasToScreen(Vec2 canvas) {
    float k = scaleFactor();
    Vec2 o = screenOffset();
    return {canvas.x * k + o.x, canvas.y * k + o.y};
}

std::vector<Canvas*> Canvas::active() {
    std::vector<Canvas*> out;
    for (auto& r : state().canvases)
        if (Canvas* c = r.get(); c && c->isActiveAndEnabled() && !c->isDestroyPending()) out.push_back(c);
    // The sort must be stable, or canvases of equal order would lose their enabling order.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

// ---- layout -------------------------------------------------------------------

void RectTransform::setAnchoredPosition(Vec2 p) {
    // Depth is kept; only x and y are the offset from the anchor.
    Vec3 lp = transform().localPosition();
    transform().setLocalPosition({p.x, p.y, lp.z});
}

// The anchors span a part of the parent, sizeDelta is added to that span, and the pivot is placed
// at the same fraction of the span plus the offset. In a parent at x 0 and 200 wide, anchors 0 and
// 1, sizeDelta -20, pivot 0.5 and no offset give width 180 and x 10.
UiRect RectTransform::rect() const {
    UiRect parent = parentRectOf(gameObject());
    float ax0 = parent.x + parent.w * anchorMin.x, ay0 = parent.y + parent.h * anchorMin.y;
    float ax1 = parent.x + parent.w * anchorMax.x, ay1 = parent.y + parent.h * anchorMax.y;
    float w = (ax1 - ax0) + sizeDelta.x, h = (ay1 - ay0) + sizeDelta.y;
    Vec2 offset = anchoredPosition();
    float px = ax0 + (ax1 - ax0) * pivot.x + offset.x, py = ay0 + (ay1 - ay0) * pivot.y + offset.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

UiRect RectTransform::visibleRect() const { return uiVisibleRectOf(gameObject()); }

UiRect uiRectOf(const GameObject& obj) {
    // Tested before RectTransform, so a canvas object fills the canvas even if it has one.
    if (obj.getComponent<Canvas>()) return kCanvasRect;
    if (auto* rt = obj.getComponent<RectTransform>()) return rt->rect();
    return parentRectOf(obj);
}

UiRect uiVisibleRectOf(const GameObject& obj) {
    UiRect r = uiRectOf(obj);
    float x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    // Each object up to the canvas scales everything below it about its own pivot.
    for (const Transform* t = &obj.transform(); t; t = t->parent()) {
        const GameObject& g = t->gameObject();
        if (g.getComponent<Canvas>()) break;
        Vec2 s = scaleOf(g);
        if (s.x == 1 && s.y == 1) continue;
        // The pivot is in unscaled space, which is right because the loop works from the object
        // outwards: the scales of objects further up are applied later. A span of 0 to 100 with
        // scale 0.5 about its centre becomes 25 to 75, and the parent then scales that result.
        Vec2 p = pivotPointOf(g, uiRectOf(g));
        x0 = p.x + (x0 - p.x) * s.x, x1 = p.x + (x1 - p.x) * s.x;
        y0 = p.y + (y0 - p.y) * s.y, y1 = p.y + (y1 - p.y) * s.y;
    }
    return normalised(x0, y0, x1, y1);
}

Canvas* canvasOf(const GameObject& obj) {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().getComponent<Canvas>()) return c;
    return nullptr;
}

// ---- graphics -------------------------------------------------------------------

Colour UiGraphic::drawnColour() const {
    // Looks at the object itself first, then at its ancestors, so a button's label greys along
    // with its image.
    Colour c = colour;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        auto* b = t->gameObject().getComponent<UiButton>();
        if (b && !b->interactable) {
            // Greyed: mostly desaturated, dimmed and a little see-through.
            float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
            // Pure red has grey 0.3 and ends near 0.41, 0.17, 0.17 with alpha 0.6.
            c = {lerpf(c.r, grey, 0.7f) * 0.8f, lerpf(c.g, grey, 0.7f) * 0.8f, lerpf(c.b, grey, 0.7f) * 0.8f,
                 c.a * 0.6f};
            // Stops at the first such button, so nested ones do not dim the colour twice.
            break;
        }
    }
    return c;
}

UiRect UiImage::drawnRect() const {
    UiRect r = uiVisibleRectOf(gameObject());
    // The size checks guard the divisions below; without a sprite or with an empty rect the aspect
    // is left alone.
    if (preserveAspect && sprite && sprite->widthPx > 0 && sprite->heightPx > 0 && r.w > 0 && r.h > 0) {
        float want = sprite->widthPx / sprite->heightPx;
        // Too wide a rect is narrowed, too tall a one is lowered, and both stay centred. A 200x100
        // sprite in a 300x100 rect is drawn 200 wide, moved right by 50.
        if (r.w / r.h > want) {
            float w = r.h * want;
            r.x += (r.w - w) * 0.5f, r.w = w;
        } else {
            float h = r.w / want;
            r.y += (r.h - h) * 0.5f, r.h = h;
        }
    }
    // Applied after the aspect fit, so the fraction is of the fitted picture; the left edge stays
    // in place.
    if (type == UiImageType::Filled) r.w *= clamp01(fillAmount);
    return r;
}

// ---- buttons ---------------------------------------------------------------------

void UiButton::click() {
    if (!interactable) return;
    // A listener may destroy this button, so self is tested before each further call. The loop
    // uses an index and reads the size anew, so it also holds if a listener changes the list.
    Ref<UiButton> self(this);
    for (size_t i = 0; i < onClickCalls.size() && self; ++i) Operations::invoke(onClickCalls[i]);
    if (self) onClick.invoke();
}

void UiButton::update() {
    float target = pressed_ ? kPressedScale : 1.f;
    // Unscaled time keeps the feedback moving while game time is slowed or stopped. At 60 frames a
    // second the step is 0.2, so the first pressed frame goes from 1 to 0.98.
    float step = kPressSpeed * Time::unscaledDeltaTime();
    // The limit stops a frame longer than a twelfth of a second from overshooting the target.
    float t = std::min(1.f, step);
    pressScale_ += (target - pressScale_) * t;
    // The approach alone only nears its target. Snapping makes a released scale exactly 1, which
    // lets uiVisibleRectOf() skip the object.
    if (std::abs(pressScale_ - target) < 0.002f) pressScale_ = target;
}

// The press is dropped at once without a click, and the scale is reset so that the button does not
// come back shrunken. The shared press is cleared only if it is this button's.
void UiButton::onDisable() {
    pressed_ = false;
    pressScale_ = 1;
    if (state().pressed.get() == this) state().pressed = nullptr;
}

// ---- touch handling -------------------------------------------------------------

UiInput::UiInput() { EventSystem::setProvider(&provider); }

// A world without an InputSystem gets no touch handling.
void UiInput::runFrame(World& world) {
    if (const InputSystem* in = world.system<InputSystem>()) UiSystem::processInput(*in);
}

UiGraphic* UiSystem::hit(Vec2 screen) {
    Vec2 p = Canvas::screenToCanvas(screen);
    auto canvases = Canvas::active();
    // Walks canvases and graphics against the draw order, so the first match is the topmost. A
    // graphic that belongs to no button still ends the search and so blocks what lies under it.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        auto graphics = graphicsInOrder(**c);
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g)
            if ((*g)->raycastTarget && uiVisibleRectOf((*g)->gameObject()).contains(p)) return *g;
    }
    return nullptr;
}

UiButton* UiSystem::buttonOf(const GameObject& obj) {
    for (const Transform* t = &obj.transform(); t; t = t->parent()) {
        // The nearest button decides: if it is disabled the result is null, and buttons further up
        // are not tried.
        if (auto* b = t->gameObject().getComponent<UiButton>()) return b->isActiveAndEnabled() ? b : nullptr;
        if (t->gameObject().getComponent<Canvas>()) break;
    }
    return nullptr;
}

UiButton* UiSystem::pressedButton() {
    UiButton* b = state().pressed.get();
    return b && b->isActiveAndEnabled() ? b : nullptr;
}

void UiSystem::processInput(const InputSystem& in) {
    Vec2 at = in.mousePosition().xy();
    auto& st = state();
    // Down is handled before up, so a tap that begins and ends within one frame still clicks.
    if (in.pointerDown()) {
        // Releases a button whose pointer-up was not handled, so that it does not stay pressed.
        if (UiButton* old = st.pressed.get()) old->pressed_ = false;
        st.pressed = nullptr;
        if (UiGraphic* g = hit(at))
            if (UiButton* b = buttonOf(g->gameObject()); b && b->interactable) {
                b->pressed_ = true;
                st.pressed = b;
            }
    }
    if (in.pointerUp()) {
        // Null if the button was disabled or deactivated during the press, in which case nothing
        // is clicked.
        UiButton* b = pressedButton();
        // Cleared before click() runs, so listeners already see no pressed button.
        st.pressed = nullptr;
        if (b) {
            b->pressed_ = false;
            UiGraphic* g = hit(at);
            // The release must land on the same button, though it may be on another of its
            // graphics, and the button must still be interactable.
            if (g && buttonOf(g->gameObject()) == b && b->interactable) b->click();
        }
    }
}

std::vector<UiGraphic*> UiSystem::graphicsInOrder(const Canvas& c) {
    std::vector<UiGraphic*> out;
    collectGraphics(c.gameObject(), out);
    return out;
}

// A specialisation has to be declared before its first use, so keep these above the component
// registrations below.
template <>
struct EnumNames<UiImageType> {
    static inline const std::vector<std::pair<const char*, UiImageType>> values{
        {"Simple", UiImageType::Simple}, {"Sliced", UiImageType::Sliced}, {"Filled", UiImageType::Filled}};
};

template <>
struct EnumNames<TextAlign> {
    static inline const std::vector<std::pair<const char*, TextAlign>> values{
        {"UpperLeft", TextAlign::UpperLeft},       {"UpperCenter", TextAlign::UpperCenter},
        {"UpperRight", TextAlign::UpperRight},     {"MiddleLeft", TextAlign::MiddleLeft},
        {"MiddleCenter", TextAlign::MiddleCenter}, {"MiddleRight", TextAlign::MiddleRight},
        {"LowerLeft", TextAlign::LowerLeft},       {"LowerCenter", TextAlign::LowerCenter},
        {"LowerRight", TextAlign::LowerRight}};
};

}  // namespace pb

using namespace pb;

// Both parts go together, so neither a canvas nor a press is carried over the reset.
PB_CLASS_STATE_RESET(UiState, {
    state().canvases.clear();
    state().pressed = nullptr;
});

PB_COMPONENT(Canvas, Component) { f.field("sortingOrder", &Canvas::sortingOrder); }

// The offset is not a field here, since it is the local position of the object's Transform.
PB_COMPONENT(RectTransform, Component) {
    f.field("anchorMin", &RectTransform::anchorMin);
    f.field("anchorMax", &RectTransform::anchorMax);
    f.field("sizeDelta", &RectTransform::sizeDelta);
    f.field("pivot", &RectTransform::pivot);
}

PB_COMPONENT(UiGraphic, Component) {
    f.field("colour", &UiGraphic::colour);
    f.field("raycastTarget", &UiGraphic::raycastTarget);
}

PB_COMPONENT(UiImage, UiGraphic) {
    f.field("sprite", &UiImage::sprite);
    // The field name differs from the member's, so data must say imageType, not type.
    f.field("imageType", &UiImage::type);
    f.field("fillAmount", &UiImage::fillAmount);
    f.field("preserveAspect", &UiImage::preserveAspect);
}

PB_COMPONENT(UiText, UiGraphic) {
    f.field("text", &UiText::text);
    f.field("fontSize", &UiText::fontSize);
    f.field("alignment", &UiText::alignment);
}

PB_COMPONENT(UiButton, Component) {
    f.field("interactable", &UiButton::interactable);
    // This name fills onClickCalls; the runtime event of the same name is not registered.
    f.field("onClick", &UiButton::onClickCalls);
    operation(f, "click", &UiButton::click);
}
