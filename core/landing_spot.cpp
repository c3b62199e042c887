// Seeing a thing: the share of its box that no still renderer drawn after it
// covers. Renderers on the drag layer are things in the air; lines are too
// thin to hide anything; both are left out. A thing in the air that has been
// let go and is gliding down to a floor spot counts as standing on that spot
// already, so that two things let go one after the other never pick the
// same spot.
#include "core/landing_spot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/box_grid.h"
#include "core/depth_rule.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/draw_order.h"
#include "platform/render/renderers.h"
#include "platform/scene/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace pb {

namespace {

bool walkWholeScene = false;

// One still renderer: where it stands in the draw, what it covers, and the
// thing to carry it belongs to (none for furniture and scenery).
struct Drawn {
    DrawKey key;
    Bounds2 box;
    const Transform* carried = nullptr;
};

// A thing to carry other than the one landing, as it stands now.
struct Other {
    const Transform* carried;
    DrawKey key;  // of its lowest sprite
    Bounds2 box;
};

// The still renderers and the other things by where they lie, for looking
// up what stands over or under a box.
template <class E>
BoxGrid<E> byPlace(std::vector<E> all) {
    return BoxGrid<E>(std::move(all), [](const E& e) { return e.box; }, walkWholeScene);
}

// The components of type T a decision looks at: the World's list of the
// enabled ones, or (walking the whole scene) every one in it.
template <class T>
std::vector<T*> inScene(World& world) {
    if (walkWholeScene) return world.findObjectsOfType<T>();
    std::vector<T*> out;
    out.reserve(world.enabledComponents<T>().size());
    for (T* c : world.enabledComponents<T>()) out.push_back(c);
    return out;
}

bool drawsPictures(const Renderer& r) {
    return componentCast<SpriteRenderer>(&r) || componentCast<SkinnedSpriteMesh>(&r);
}

// Calls `f` with every renderer of the thing and what it holds, as
// getComponentsInChildren<Renderer>(false) lists them (depth first, self
// first, active objects only), without making the list.
template <class F>
void forEachRendererBelow(const GameObject& g, F& f) {
    for (const auto& c : g.components())
        if (auto* r = componentCast<Renderer>(c.get()); r && !r->isDestroyPending()) f(*r);
    for (const Transform* child : g.transform().children())
        if (child->gameObject().activeSelf()) forEachRendererBelow(child->gameObject(), f);
}
template <class F>
void forEachRendererIn(const GameObject& thing, F&& f) {
    if (thing.activeInHierarchy()) forEachRendererBelow(thing, f);
}

// A picture renderer's box as last worked out, with what it was worked out
// from: the box is worked out again only when one of those has changed (the
// transform it follows moved, or its sprite, size, flip or mode changed), so
// a landing among thousands of things that stood still reads their boxes.
struct BoxMemo {
    uint32_t generation = 0;  // of the renderer; 0: none kept
    const Transform* follows = nullptr;
    uint32_t followsSlot = 0, followsGeneration = 0;
    uint64_t moved = 0;  // the version of `follows`
    SpritePtr sprite;    // held, so another sprite never takes its address
    Vec2 size;
    bool flipX = false, flipY = false;
    SpriteDrawMode mode = SpriteDrawMode::Simple;
    Bounds2 box;
};
std::vector<BoxMemo>& boxMemos() {
    static std::vector<BoxMemo> all;  // by the renderer's slot
    return all;
}

Bounds2 boxOf(const Renderer& r) {
    const auto* sprite = componentCast<SpriteRenderer>(&r);
    const auto* mesh = sprite ? nullptr : componentCast<SkinnedSpriteMesh>(&r);
    if ((!sprite && !mesh) || walkWholeScene) return r.bounds();
    const Transform* follows = &r.transform();
    if (mesh && mesh->sprite && mesh->rootBone) follows = mesh->rootBone.get();
    const SpritePtr& picture = sprite ? sprite->sprite : mesh->sprite;
    auto& all = boxMemos();
    if (all.size() <= r.slot()) all.resize(r.slot() + 1);
    BoxMemo& m = all[r.slot()];
    const uint64_t moved = follows->version();
    bool same = m.generation == r.generation() && m.follows == follows && m.followsSlot == follows->slot() &&
                m.followsGeneration == follows->generation() && m.moved == moved && m.sprite == picture;
    if (same && sprite)
        same = m.size == sprite->size && m.flipX == sprite->flipX && m.flipY == sprite->flipY &&
               m.mode == sprite->drawMode;
    if (same) return m.box;
    m.generation = r.generation();
    m.follows = follows;
    m.followsSlot = follows->slot();
    m.followsGeneration = follows->generation();
    m.moved = moved;
    m.sprite = picture;
    if (sprite) {
        m.size = sprite->size;
        m.flipX = sprite->flipX;
        m.flipY = sprite->flipY;
        m.mode = sprite->drawMode;
    }
    m.box = r.bounds();
    return m.box;
}

// The sorting layers' indexes by name, looked up once per decision.
std::vector<std::pair<std::string, int>>& layerIndexes() {
    static std::vector<std::pair<std::string, int>> known;
    return known;
}
void forgetLayerIndexes() { layerIndexes().clear(); }

DrawKey keyOf(const Renderer& r) {
    if (walkWholeScene) return drawKey(r);
    auto& known = layerIndexes();
    int layer = -1;
    for (const auto& [name, index] : known)
        if (name == r.sortingLayerName) {
            layer = index;
            break;
        }
    if (layer < 0) {
        layer = SortingLayers::indexOf(r.sortingLayerName);
        known.emplace_back(r.sortingLayerName, layer);
    }
    return {layer, r.sortingOrder, r.drawSerial()};
}

const Transform* carriedOwner(const Transform& t) {
    for (const Transform* at = &t; at; at = at->parent())
        if (at->gameObject().getComponent<Interactable>()) return at;
    return nullptr;
}

Bounds2 merge(const Bounds2& a, const Bounds2& b) {
    if (a.isEmpty()) return b;
    Vec3 lo(std::min(a.min().x, b.min().x), std::min(a.min().y, b.min().y), 0);
    Vec3 hi(std::max(a.max().x, b.max().x), std::max(a.max().y, b.max().y), 0);
    return Bounds2::fromMinMax(lo.xy(), hi.xy());
}

// The thing's picture: the box around its visible sprites, and the draw keys
// of its lowest and highest ones.
struct Picture {
    Bounds2 box;
    DrawKey lowest{0, std::numeric_limits<int>::max(), 0};
    DrawKey highest{0, std::numeric_limits<int>::min(), 0};
    bool any = false;
};

Picture pictureOf(const GameObject& thing) {
    Picture p;
    forEachRendererIn(thing, [&](const Renderer& r) {
        if (!r.isVisible() || !drawsPictures(r)) return;
        p.box = merge(p.box, boxOf(r));
        DrawKey k = keyOf(r);
        if (!p.any || k.order < p.lowest.order) p.lowest = k;
        if (!p.any || k.order > p.highest.order) p.highest = k;
        p.any = true;
    });
    return p;
}

Drawn standingAt(const Interactable& thing, const Picture& now, Vec3 at);
Drawn withItsTop(const Drawn& standing, const Picture& now);

// The spots that things let go are on their way to: on the floor (gliding
// down on the drag layer), or in a crate or basket (moving into it, already
// drawn as they will lie there, kept as they will lie).
struct Reservation {
    Ref<Interactable> thing;
    Vec3 at;
    std::optional<Drawn> inArea;
};
std::vector<Reservation>& reservations() {
    static std::vector<Reservation> all;
    return all;
}

// A thing on its way to its spot: let go, not taken up again by a finger,
// and still in the air (on the floor's way) or still moving (into an area).
bool onItsWay(const Reservation& r) {
    const Interactable& t = *r.thing;
    if (ItemMover::selectedItem.get() == &t.gameObject()) return false;
    if (!t.isActiveAndEnabled()) return false;
    if (r.inArea) return Tween::isTweening(t.transform());
    const Picture p = pictureOf(t.gameObject());
    return p.any && p.lowest.layer == SortingLayers::indexOf("Drag_Layer");
}

// The reserved spots still on their way, as those things will stand there;
// spots of things that have landed (or went) are dropped.
std::vector<std::pair<const Interactable*, Drawn>> reservedSpots(const GameObject& self) {
    auto& all = reservations();
    all.erase(std::remove_if(all.begin(), all.end(), [](const Reservation& r) { return !r.thing || !onItsWay(r); }),
              all.end());
    std::vector<std::pair<const Interactable*, Drawn>> out;
    for (const Reservation& r : all) {
        if (&r.thing->gameObject() == &self || r.thing->transform().isChildOf(&self.transform())) continue;
        out.emplace_back(r.thing.get(),
                         r.inArea ? *r.inArea : standingAt(*r.thing, pictureOf(r.thing->gameObject()), r.at));
    }
    return out;
}

void reserve(const Interactable& thing, Vec2 spot, std::optional<Drawn> inArea = std::nullopt) {
    auto& all = reservations();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const Reservation& r) { return r.thing.get() == &thing; }),
              all.end());
    all.push_back({Ref<Interactable>(const_cast<Interactable*>(&thing)), Vec3(spot.x, spot.y, 0), inArea});
}

// Every still renderer that does not belong to `self`, and the things on
// their way down as they will stand. With `lookedAt`, only the renderers
// that touch it (a decision that looks at no other part of the scene).
std::vector<Drawn> stillRenderers(const GameObject& self, const Bounds2* lookedAt = nullptr) {
    std::vector<Drawn> out;
    World* world = World::current();
    if (!world) return out;
    const int dragLayer = SortingLayers::indexOf("Drag_Layer");
    for (Renderer* r : inScene<Renderer>(*world)) {
        if (!r->isVisible() || r->isDestroyPending() || !drawsPictures(*r)) continue;
        Bounds2 b = boxOf(*r);
        if (lookedAt && !b.intersects(*lookedAt)) continue;
        if (r->transform().isChildOf(&self.transform())) continue;
        DrawKey k = keyOf(*r);
        if (k.layer == dragLayer) continue;
        if (b.isEmpty()) continue;
        out.push_back({k, b, carriedOwner(r->transform())});
    }
    // A thing on its way down covers what it will stand over up to its highest picture.
    for (auto& [thing, spot] : reservedSpots(self))
        out.push_back(withItsTop(spot, pictureOf(thing->gameObject())));
    return out;
}

std::vector<Other> otherThings(const GameObject& self, const Bounds2* lookedAt = nullptr) {
    std::vector<Other> out;
    World* world = World::current();
    if (!world) return out;
    const int dragLayer = SortingLayers::indexOf("Drag_Layer");
    for (Interactable* t : inScene<Interactable>(*world)) {
        if (&t->gameObject() == &self || !t->isAllowToDrag || !t->isActiveAndEnabled()) continue;
        if (t->transform().isChildOf(&self.transform())) continue;
        Picture p = pictureOf(t->gameObject());
        if (!p.any || p.lowest.layer == dragLayer) continue;
        if (lookedAt && !p.box.intersects(*lookedAt)) continue;
        out.push_back({&t->transform(), p.lowest, p.box});
    }
    for (auto& [thing, spot] : reservedSpots(self))
        if (thing->isAllowToDrag) out.push_back({&thing->transform(), spot.key, spot.box});
    return out;
}

// The share of `box`, drawn at `key`, that nothing in `drawn` (other than
// the renderers of `owner`) nor `extra` covers: the box is cut along every
// edge of what lies over it, and each cell is covered or not as a whole.
float uncoveredShare(const Bounds2& box, const DrawKey& key, const Transform* owner,
                     const BoxGrid<Drawn>& drawn, const Drawn* extra) {
    std::vector<const Drawn*> over;
    drawn.forEachNear(box, [&](const Drawn& d) {
        if (d.carried != owner && key < d.key && d.box.intersects(box)) over.push_back(&d);
    });
    if (extra && key < extra->key && extra->box.intersects(box)) over.push_back(extra);
    const Vec3 lo = box.min(), hi = box.max();
    const float area = (hi.x - lo.x) * (hi.y - lo.y);
    if (over.empty() || area <= 0) return 1.f;
    std::vector<float> xs{lo.x, hi.x}, ys{lo.y, hi.y};
    for (const Drawn* d : over) {
        for (float x : {d->box.min().x, d->box.max().x})
            if (x > lo.x && x < hi.x) xs.push_back(x);
        for (float y : {d->box.min().y, d->box.max().y})
            if (y > lo.y && y < hi.y) ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    float covered = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const Vec3 mid((xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2, 0);
            if (std::any_of(over.begin(), over.end(), [&](const Drawn* d) { return d->box.contains(mid); }))
                covered += (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
        }
    }
    return 1.f - covered / area;
}

// The thing's picture `now` moved to `at` and scaled by `k` (its size there
// over its size now), drawn at `order` on "Default".
Drawn placedAt(const Interactable& thing, const Picture& now, Vec3 at, float k, int order) {
    Vec3 centre = at + (now.box.center - thing.transform().position()) * k;
    centre.z = 0;
    return {{SortingLayers::indexOf("Default"), order, now.lowest.serial}, Bounds2(centre, now.box.extents * k),
            &thing.transform()};
}

// The thing as it would stand on the open floor at `at`.
Drawn standingAt(const Interactable& thing, const Picture& now, Vec3 at) {
    const float sizeNow = thing.transform().lossyScale().x;
    float k = 1.f;
    if (ItemMover::instance && sizeNow > 0) k = ItemMover::instance->scaleForHeight(at.y) / sizeNow;
    return placedAt(thing, now, at, k, thing.floorOrderAt(at));
}

// A box around every box `thing` would have standing on the floor anywhere
// in [x0, x1] x [y0, y1] (a little larger, so that rounding never puts one
// outside it); none when it cannot be bounded.
std::optional<Bounds2> standingRange(const Interactable& thing, const Picture& now, float x0, float x1, float y0,
                                     float y1) {
    const Vec3 here = thing.transform().position();
    const float sizeNow = thing.transform().lossyScale().x;
    // The size for the height only grows or only shrinks with the height.
    float k0 = 1.f, k1 = 1.f;
    if (ItemMover::instance && sizeNow > 0) {
        k0 = ItemMover::instance->scaleForHeight(y0) / sizeNow;
        k1 = ItemMover::instance->scaleForHeight(y1) / sizeNow;
    }
    const float kLo = std::min(k0, k1), kHi = std::max(k0, k1);
    if (!(kLo >= 0) || !std::isfinite(kHi)) return std::nullopt;
    const Vec3 d = now.box.center - here;
    const float ex = now.box.extents.x * kHi, ey = now.box.extents.y * kHi;
    const float lox = x0 + std::min(d.x * kLo, d.x * kHi) - ex, hix = x1 + std::max(d.x * kLo, d.x * kHi) + ex;
    const float loy = y0 + std::min(d.y * kLo, d.y * kHi) - ey, hiy = y1 + std::max(d.y * kLo, d.y * kHi) + ey;
    if (!std::isfinite(lox) || !std::isfinite(hix) || !std::isfinite(loy) || !std::isfinite(hiy) ||
        now.box.extents.x < 0 || now.box.extents.y < 0)
        return std::nullopt;
    const float pad = 1e-3f + 1e-4f * (std::abs(lox) + std::abs(hix) + std::abs(loy) + std::abs(hiy));
    return Bounds2::fromMinMax({lox - pad, loy - pad}, {hix + pad, hiy + pad});
}

// What a decision reads of the scene: the other things that may stand
// under the landing thing somewhere in `range`, and the still renderers that
// may cover the thing there or cover those others.
struct Surroundings {
    BoxGrid<Drawn> drawn;
    BoxGrid<Other> others;
};
Surroundings surroundings(const GameObject& self, std::optional<Bounds2> range) {
    if (walkWholeScene) range.reset();
    std::vector<Other> others = otherThings(self, range ? &*range : nullptr);
    std::optional<Bounds2> reach = range;
    if (reach) {
        for (const Other& o : others) reach->encapsulate(o.box);
        // Grown a hair, so that rounding in the union never leaves out a renderer touching one of them.
        const Vec3 lo = reach->min(), hi = reach->max();
        const float pad = 1e-3f + 1e-4f * (std::abs(lo.x) + std::abs(hi.x) + std::abs(lo.y) + std::abs(hi.y));
        reach = Bounds2::fromMinMax({lo.x - pad, lo.y - pad}, {hi.x + pad, hi.y + pad});
    }
    std::vector<Drawn> drawn = stillRenderers(self, reach ? &*reach : nullptr);
    return {byPlace(std::move(drawn)), byPlace(std::move(others))};
}

// The thing standing as `standing`, drawn as a whole at its highest
// picture's place in the draw: what it may cover (a person's head and arms
// are drawn over what stands at the height of her feet).
Drawn withItsTop(const Drawn& standing, const Picture& now) {
    Drawn top = standing;
    if (now.highest.layer == now.lowest.layer) {
        top.key.order += now.highest.order - now.lowest.order;
        top.key.serial = now.highest.serial;
    }
    return top;
}


bool underAButton(const Bounds2& box, const std::vector<Bounds2>& buttons) {
    return std::any_of(buttons.begin(), buttons.end(), [&](const Bounds2& b) { return b.contains(box.center); });
}

bool onFloor(float x, float y) {
    for (Collider2D* c : Physics2D::overlapPointAll(Vec2(x, y)))
        if (c->gameObject().compareTag("Ground")) return true;
    return false;
}

// Whether standing as `me` would leave another thing that is seen now less
// than half seen.
bool hidesAnother(const Drawn& me, const BoxGrid<Other>& others, const BoxGrid<Drawn>& drawn) {
    return others.anyNear(me.box, [&](const Other& o) {
        if (!(o.key < me.key) || !o.box.intersects(me.box)) return false;
        float before = uncoveredShare(o.box, o.key, o.carried, drawn, nullptr);
        if (before < LandingSpot::kMinVisibleShare) return false;  // hidden already, not by this one
        return uncoveredShare(o.box, o.key, o.carried, drawn, &me) < LandingSpot::kLandingShare;
    });
}

}  // namespace

Vec3 LandingSpot::clampToReach(Vec3 p, const Camera& camera) {
    Bounds2 view = camera.viewBounds();
    Vec3 lo = view.min(), hi = view.max();
    const float side = std::min(kReachSideMargin, (hi.x - lo.x) * 0.5f);
    return {std::clamp(p.x, lo.x + side, hi.x - side), std::clamp(p.y, lo.y + kReachBottomMargin, hi.y), p.z};
}

void LandingSpot::setWalkWholeScene(bool on) { walkWholeScene = on; }

std::vector<Bounds2> LandingSpot::buttonBoxes() {
    std::vector<Bounds2> out;
    World* world = World::current();
    Camera* cam = Camera::main();
    if (!world || !cam) return out;
    const Bounds2 view = cam->viewBounds();
    const Vec3 lo = view.min(), hi = view.max();
    for (UiButton* b : inScene<UiButton>(*world)) {
        if (!b->isActiveAndEnabled()) continue;
        const UiRect r = uiVisibleRectOf(b->gameObject());
        const float x0 = lo.x + (hi.x - lo.x) * r.x / Canvas::kReferenceWidth;
        const float x1 = lo.x + (hi.x - lo.x) * (r.x + r.w) / Canvas::kReferenceWidth;
        const float y0 = lo.y + (hi.y - lo.y) * r.y / Canvas::kReferenceHeight;
        const float y1 = lo.y + (hi.y - lo.y) * (r.y + r.h) / Canvas::kReferenceHeight;
        if (x1 > x0 && y1 > y0) out.push_back(Bounds2::fromMinMax({x0, y0}, {x1, y1}));
    }
    return out;
}

float LandingSpot::lowestReachableY() {
    Camera* cam = Camera::main();
    return cam ? cam->viewBounds().min().y + kReachBottomMargin : -std::numeric_limits<float>::infinity();
}

float LandingSpot::visibleShare(const Interactable& thing, Vec3 at) {
    forgetLayerIndexes();
    Picture now = pictureOf(thing.gameObject());
    if (!now.any) return 1.f;
    Drawn me = standingAt(thing, now, at);
    return uncoveredShare(me.box, me.key, me.carried,
                          byPlace(stillRenderers(thing.gameObject(), walkWholeScene ? nullptr : &me.box)), nullptr);
}

bool LandingSpot::seenAmongThings(const Interactable& thing, const Transform& point, const Transform& area, float size,
                                  int order) {
    forgetLayerIndexes();
    const Picture now = pictureOf(thing.gameObject());
    if (!now.any) return true;
    const float sizeNow = thing.transform().lossyScale().x;
    const float k = sizeNow > 0 && size > 0 ? size / sizeNow : 1.f;
    const Drawn me = placedAt(thing, now, point.position(), k, order);
    const Transform* holder = carriedOwner(area);
    const Transform* own = holder ? holder : &area;
    std::vector<Drawn> things;
    for (const Drawn& d : stillRenderers(thing.gameObject(), walkWholeScene ? nullptr : &me.box))
        if (d.carried && !d.carried->isChildOf(own)) things.push_back(d);
    return uncoveredShare(me.box, me.key, me.carried, byPlace(std::move(things)), nullptr) >= kLandingShare;
}

namespace {
// `y` when the thing standing at (x, y) is seen and hides no other thing;
// `best` keeps the most visible height tried.
std::optional<float> freeAt(const Interactable& thing, const Picture& now, const BoxGrid<Drawn>& drawn,
                            const BoxGrid<Other>& others, const std::vector<Bounds2>& buttons, float x, float y,
                            float& best, float& bestShare) {
    Drawn me = standingAt(thing, now, Vec3(x, y, 0));
    float share = uncoveredShare(me.box, me.key, me.carried, drawn, nullptr);
    if (underAButton(me.box, buttons)) share = 0;
    if (share >= LandingSpot::kLandingShare && !hidesAnother(withItsTop(me, now), others, drawn)) return y;
    if (share > bestShare) {
        best = y;
        bestShare = share;
    }
    return std::nullopt;
}

// The first free height at x, or none; `best` keeps the most visible one.
// A thing let go a little above the floor's top edge (touching it) looks
// from the edge down, as one on the floor does: the heights above the edge
// are passed over, not taken for the floor's end.
std::optional<float> freeHeightAt(const Interactable& thing, const Picture& now, const BoxGrid<Drawn>& drawn,
                                  const BoxGrid<Other>& others, const std::vector<Bounds2>& buttons, float x,
                                  float fromY, float lowestY, float& best, float& bestShare) {
    bool reachedFloor = onFloor(x, fromY);
    for (int i = 0;; ++i) {
        const float y = fromY - LandingSpot::kFloorSearchStep * static_cast<float>(i);
        if (i > 0) {
            if (y < lowestY) break;
            const bool on = onFloor(x, y);
            if (!on && (reachedFloor || !std::isfinite(lowestY))) break;
            if (!on) continue;
            reachedFloor = true;
        }
        if (auto free = freeAt(thing, now, drawn, others, buttons, x, y, best, bestShare)) return free;
    }
    return std::nullopt;
}

// The first free height at x above `fromY` (away from the child, behind what
// stands in front) up to `highestY` while the floor goes on, or none.
std::optional<float> freeHeightBehind(const Interactable& thing, const Picture& now, const BoxGrid<Drawn>& drawn,
                                      const BoxGrid<Other>& others, const std::vector<Bounds2>& buttons, float x,
                                      float fromY, float highestY) {
    float unusedBest = fromY, unusedShare = -1.f;
    for (int i = 1;; ++i) {
        const float y = fromY + LandingSpot::kFloorSearchStep * static_cast<float>(i);
        if (y > highestY || !onFloor(x, y)) break;
        if (auto free = freeAt(thing, now, drawn, others, buttons, x, y, unusedBest, unusedShare)) return free;
    }
    return std::nullopt;
}
}  // namespace

float LandingSpot::frontFloorY(const Interactable& thing, float x, float fromY, float lowestY) {
    forgetLayerIndexes();
    Picture now = pictureOf(thing.gameObject());
    if (!now.any) return fromY;
    const Surroundings around =
        surroundings(thing.gameObject(), standingRange(thing, now, x, x, std::min(fromY, lowestY), fromY));
    const BoxGrid<Drawn>& drawn = around.drawn;
    const BoxGrid<Other>& others = around.others;
    const std::vector<Bounds2> buttons = LandingSpot::buttonBoxes();
    float best = fromY, bestShare = -1.f;
    if (auto y = freeHeightAt(thing, now, drawn, others, buttons, x, fromY, lowestY, best, bestShare)) return *y;
    return best;
}

Vec2 LandingSpot::floorSpot(const Interactable& thing, float x, float fromY, float lowestY) {
    const Vec2 spot = searchFloorSpot(thing, x, fromY, lowestY);
    reserve(thing, spot);
    return spot;
}

Vec2 LandingSpot::searchFloorSpot(const Interactable& thing, float x, float fromY, float lowestY) {
    forgetLayerIndexes();
    Picture now = pictureOf(thing.gameObject());
    if (!now.any) return {x, fromY};
    // In front of x, or (when nothing there is free) to either side of where
    // x comes inside the view.
    float x0 = x, x1 = x;
    if (Camera* cam = Camera::main()) {
        const float inside = clampToReach(Vec3(x, fromY, 0), *cam).x;
        x0 = std::min(x, inside - kSideSearchReach - kSideSearchStep);
        x1 = std::max(x, inside + kSideSearchReach + kSideSearchStep);
    }
    const Surroundings around =
        surroundings(thing.gameObject(), standingRange(thing, now, x0, x1, std::min(fromY, lowestY), fromY));
    const BoxGrid<Drawn>& drawn = around.drawn;
    const BoxGrid<Other>& others = around.others;
    const std::vector<Bounds2> buttons = LandingSpot::buttonBoxes();
    float best = fromY, bestShare = -1.f;
    if (auto y = freeHeightAt(thing, now, drawn, others, buttons, x, fromY, lowestY, best, bestShare))
        return {x, *y};
    const Vec2 fallback{x, best};
    // Nothing free in front: the nearest free spot to either side, inside the view.
    Camera* cam = Camera::main();
    if (!cam) return fallback;
    const Vec3 inside = clampToReach(Vec3(x, fromY, 0), *cam);
    const Bounds2 view = cam->viewBounds();
    const float side = std::min(kReachSideMargin, view.extents.x);
    for (float d = kSideSearchStep; d <= kSideSearchReach + 1e-4f; d += kSideSearchStep) {
        for (float sx : {inside.x - d, inside.x + d}) {
            if (sx < view.min().x + side || sx > view.max().x - side) continue;
            float unusedBest = fromY, unusedShare = -1.f;
            if (auto y = freeHeightAt(thing, now, drawn, others, buttons, sx, fromY, lowestY, unusedBest, unusedShare))
                return {sx, *y};
        }
    }
    // Nothing free in front nor beside (the front of a crowded floor): the
    // nearest free spot behind, further from the child, at x and then to
    // either side. Only now is the floor behind read.
    const float highestY = view.max().y;
    if (!(fromY < highestY)) return fallback;
    const Surroundings back = surroundings(thing.gameObject(), standingRange(thing, now, x0, x1, fromY, highestY));
    if (auto y = freeHeightBehind(thing, now, back.drawn, back.others, buttons, x, fromY, highestY)) return {x, *y};
    for (float d = kSideSearchStep; d <= kSideSearchReach + 1e-4f; d += kSideSearchStep) {
        for (float sx : {inside.x - d, inside.x + d}) {
            if (sx < view.min().x + side || sx > view.max().x - side) continue;
            if (auto y = freeHeightBehind(thing, now, back.drawn, back.others, buttons, sx, fromY, highestY))
                return {sx, *y};
        }
    }
    return fallback;
}

namespace {
// The thing's picture `now` moved as a whole so that the thing stands at `spot`.
Drawn movedTo(const Interactable& thing, const Picture& now, Vec2 spot) {
    const Vec2 shift = spot - thing.transform().position().xy();
    return {now.lowest, Bounds2(now.box.center + Vec3(shift.x, shift.y, 0), now.box.extents), &thing.transform()};
}

Vec2 searchAreaSpotFor(const Interactable& thing, const Picture& now, const Bounds2& area, Vec2 at) {
    const Vec2 here = thing.transform().position().xy();
    // Only what may lie under or over the thing anywhere in the area (or where it was let go) is read.
    const Vec3 off = now.box.center - Vec3(here.x, here.y, 0);
    const Vec3 lo = area.min(), hi = area.max();
    const float pad = 1e-3f + 1e-4f * (std::abs(lo.x) + std::abs(hi.x) + std::abs(lo.y) + std::abs(hi.y));
    const Bounds2 range = Bounds2::fromMinMax({std::min(lo.x, at.x) + off.x - now.box.extents.x - pad,
                                               std::min(lo.y, at.y) + off.y - now.box.extents.y - pad},
                                              {std::max(hi.x, at.x) + off.x + now.box.extents.x + pad,
                                               std::max(hi.y, at.y) + off.y + now.box.extents.y + pad});
    const Surroundings around = surroundings(thing.gameObject(), range);
    const BoxGrid<Drawn>& drawn = around.drawn;
    const BoxGrid<Other>& others = around.others;
    auto freeAt = [&](Vec2 spot) {
        const Drawn me = movedTo(thing, now, spot);
        return uncoveredShare(me.box, me.key, me.carried, drawn, nullptr) >= LandingSpot::kLandingShare &&
               !hidesAnother(withItsTop(me, now), others, drawn);
    };
    if (freeAt(at)) return at;
    // The spots of a grid over the area, nearest first.
    std::vector<Vec2> spots;
    const float step = LandingSpot::kAreaSearchStep;
    for (float x = lo.x + step / 2; x < hi.x; x += step)
        for (float y = lo.y + step / 2; y < hi.y; y += step) spots.push_back({x, y});
    std::sort(spots.begin(), spots.end(),
              [&](Vec2 a, Vec2 b) { return (a - at).length() < (b - at).length(); });
    for (Vec2 spot : spots)
        if (freeAt(spot)) return spot;
    return at;
}
}  // namespace

Vec2 LandingSpot::areaSpot(const Interactable& thing, const Bounds2& area, Vec2 at) {
    const Picture now = pictureOf(thing.gameObject());
    if (!now.any) return at;
    const Vec2 spot = searchAreaSpotFor(thing, now, area, at);
    // Kept while the thing moves there, as it will lie: the next thing let
    // go into the area meanwhile does not take the same spot.
    reserve(thing, spot, movedTo(thing, now, spot));
    return spot;
}

Vec2 LandingSpot::searchAreaSpot(const Interactable& thing, const Bounds2& area, Vec2 at) {
    const Picture now = pictureOf(thing.gameObject());
    return now.any ? searchAreaSpotFor(thing, now, area, at) : at;
}

}  // namespace pb
