// Seeing a thing: the share of its box that no still renderer drawn after it
// covers, its own pictures each at its own place in the draw (a person's arm
// over what stands behind her). Renderers on the drag layer are things in the
// air; lines are too thin to hide anything; both are left out. A picture
// that its thing's animations turn (a person's arm raised in a wave) covers
// all it may reach. A thing in the air that has been let go and is gliding
// down to a floor spot counts as standing on that spot already, so that two
// things let go one after the other never pick the same spot.
#include "core/landing_spot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/box_grid.h"
#include "core/depth_rule.h"
#include "core/interactable.h"
#include "core/item_mover.h"
#include "core/main_script.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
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

// One of a thing's own pictures (not one of a thing it holds or wears), by
// where it lies and where it is drawn.
struct Piece {
    Bounds2 box;
    DrawKey key;
};

// The thing's picture: the box around its visible sprites, and the draw keys
// of its lowest and highest ones.
struct Picture {
    Bounds2 box;
    DrawKey lowest{0, std::numeric_limits<int>::max(), 0};
    DrawKey highest{0, std::numeric_limits<int>::min(), 0};
    bool any = false;
};

// How a thing is seen: its own pictures as they stand now, how far below
// its lowest one a moving part of it may come to be drawn, and where its
// turning parts may come to lie (reachOf), as a box where it stands now.
struct OwnLook {
    std::vector<Piece> pieces;
    int dip = 0;
    Bounds2 reach;
};

// A thing to carry other than the one landing, as it stands now (or, on its
// way to a spot, as it will stand there): its picture there, and its picture
// and own pictures as they are now.
struct Other {
    const Transform* carried;
    DrawKey key;  // of its lowest sprite
    Bounds2 box;
    Picture now;
    OwnLook look;
    // How much of it shows before the landing thing comes, worked out once
    // per decision when first asked (negative until then).
    mutable float seenBefore = -1.f;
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

// ---- reach: where a turning part may come to lie ---------------------------

// How far a thing's animations may turn a bone from its pose now, in
// degrees: a person's wave lifts her arm from her side to over her head.
struct Turn {
    float least = 0, most = 0;
};

// The bones the animators read in this decision turn, and the animators read.
struct Turns {
    std::unordered_map<const Transform*, Turn> ofBone;
    std::unordered_set<const Animator*> read;
};
Turns& turns() {
    static Turns all;
    return all;
}
void forgetTurns() {
    turns().ofBone.clear();
    turns().read.clear();
}

float wrapDegrees(float a) {
    a = std::fmod(a, 360.f);
    if (a > 180.f) a -= 360.f;
    if (a < -180.f) a += 360.f;
    return a;
}

// Every rotation track of the animator's clips, as turns from the pose now.
void readTurns(const Animator& animator) {
    Turns& all = turns();
    if (!all.read.insert(&animator).second) return;
    for (const AnimationClipPtr& clip : animator.clips) {
        if (!clip || !clip->data) continue;
        for (const AnimTrack& track : clip->data->tracks) {
            if (track.property != AnimProperty::Rotation || track.keys.empty()) continue;
            const Transform* bone = track.path.empty() ? &animator.transform() : animator.transform().find(track.path);
            if (!bone) continue;
            const float now = wrapDegrees(bone->localEulerAngles().z);
            // A bone mirrored in the room (a person facing the other way) turns the other way there.
            const Vec3 size = bone->lossyScale();
            const float way = size.x * size.y < 0 ? -1.f : 1.f;
            Turn& turn = all.ofBone[bone];  // from no turn, the pose now
            for (const AnimKey& key : track.keys) {
                if (!std::isfinite(key.v[0])) continue;
                const float by = way * (track.relative ? key.v[0] : wrapDegrees(key.v[0] - now));
                turn.least = std::min(turn.least, by);
                turn.most = std::max(turn.most, by);
            }
            turn.most = std::min(turn.most, turn.least + 360.f);  // a whole turn reaches everywhere
        }
    }
}

// The box `b` turned about `pivot` through every angle of `turn`.
Bounds2 sweep(const Bounds2& b, Vec3 pivot, Turn turn) {
    constexpr float kStep = 10.f;  // degrees; a corner strays at most 0.4 % of its distance between steps
    const Vec3 lo = b.min(), hi = b.max();
    const Vec3 corners[4] = {{lo.x, lo.y, 0}, {hi.x, lo.y, 0}, {lo.x, hi.y, 0}, {hi.x, hi.y, 0}};
    float x0 = lo.x, y0 = lo.y, x1 = hi.x, y1 = hi.y;
    const int steps = std::max(1, static_cast<int>(std::ceil((turn.most - turn.least) / kStep)));
    for (int i = 0; i <= steps; ++i) {
        const float deg = turn.least + (turn.most - turn.least) * static_cast<float>(i) / static_cast<float>(steps);
        const float rad = deg * 3.14159265f / 180.f, c = std::cos(rad), sn = std::sin(rad);
        for (const Vec3& p : corners) {
            const float dx = p.x - pivot.x, dy = p.y - pivot.y;
            const float x = pivot.x + dx * c - dy * sn, y = pivot.y + dx * sn + dy * c;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    const float pad = 0.005f * std::max(x1 - x0, y1 - y0);
    return Bounds2::fromMinMax({x0 - pad, y0 - pad}, {x1 + pad, y1 + pad});
}

// Where a skinned picture may come to lie as its thing's animations turn the
// bones it hangs from (an arm raised in a wave covers what stands beside the
// person): its box now, swept about each turning bone from its own up to the
// thing. Any other renderer: its box.
Bounds2 reachOf(const Renderer& r, Bounds2 box) {
    const auto* mesh = componentCast<SkinnedSpriteMesh>(&r);
    if (!mesh || !mesh->rootBone || box.isEmpty()) return box;
    // Up to the thing it belongs to: a person's animators may sit on her and on her bones.
    std::vector<const Transform*> bones;
    for (const Transform* t = mesh->rootBone.get(); t; t = t->parent()) {
        bones.push_back(t);
        if (const Animator* animator = t->gameObject().getComponent<Animator>()) readTurns(*animator);
        if (t->gameObject().getComponent<Interactable>()) break;
    }
    const auto& ofBone = turns().ofBone;
    if (ofBone.empty()) return box;
    for (const Transform* bone : bones)
        if (auto it = ofBone.find(bone); it != ofBone.end() && it->second.most > it->second.least)
            box = sweep(box, bone->position(), it->second);
    return box;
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

// The thing's own pictures. A child sees a person picture by picture: her
// arm drawn over what stands just behind her, the gap beside her neck
// showing what lies behind it.
std::vector<Piece> ownPieces(const Interactable& thing) {
    std::vector<Piece> out;
    const GameObject& self = thing.gameObject();
    forEachRendererIn(self, [&](const Renderer& r) {
        if (!r.isVisible() || !drawsPictures(r)) return;
        for (const Transform* t = &r.transform(); t; t = t->parent()) {
            if (&t->gameObject() == &self) break;
            if (t->gameObject().getComponent<Interactable>()) return;  // what it holds
        }
        out.push_back({boxOf(r), keyOf(r)});
    });
    return out;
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
    forgetTurns();
    for (Renderer* r : inScene<Renderer>(*world)) {
        if (!r->isVisible() || r->isDestroyPending() || !drawsPictures(*r)) continue;
        Bounds2 b = reachOf(*r, boxOf(*r));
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
        out.push_back({&t->transform(), p.lowest, p.box, p, {ownPieces(*t), 0}});
    }
    for (auto& [thing, spot] : reservedSpots(self))
        if (thing->isAllowToDrag)
            out.push_back({&thing->transform(), spot.key, spot.box, pictureOf(thing->gameObject()),
                           {ownPieces(*thing), 0}});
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

OwnLook ownLookOf(const Interactable& thing) {
    forgetTurns();
    OwnLook look{ownPieces(thing), std::max(0, thing.orderDipWhileMoving()), {}};
    forEachRendererIn(thing.gameObject(), [&](const Renderer& r) {
        if (r.isVisible() && drawsPictures(r)) look.reach = merge(look.reach, reachOf(r, boxOf(r)));
    });
    return look;
}

// `box`, a box where the thing stands now (its picture `now`), moved and
// sized with the thing to where it stands as `stands`.
Bounds2 carriedAlong(const Bounds2& box, const Picture& now, const Drawn& stands) {
    const float k = now.box.extents.x > 0   ? stands.box.extents.x / now.box.extents.x
                    : now.box.extents.y > 0 ? stands.box.extents.y / now.box.extents.y
                                            : 1.f;
    return Bounds2(stands.box.center + (box.center - now.box.center) * k, box.extents * k);
}

// What the thing standing as `stands` may cover: all of it, drawn at its
// highest picture's place in the draw, as far as its turning parts reach.
Drawn coverOf(const Drawn& stands, const Picture& now, const OwnLook& look) {
    Drawn top = withItsTop(stands, now);
    if (!look.reach.isEmpty()) top.box = merge(top.box, carriedAlong(look.reach, now, stands));
    return top;
}

// The share of the thing standing as `stands` (its picture `now` moved and
// sized) that a child sees past what `drawn` lays over it. A thing of one
// picture is its box; a thing of several is seen picture by picture, as they
// stand now, moved and sized with it: a point of its box shows its topmost
// picture there (its lowest where none lies), unless something drawn after
// that one covers it. Its lowest is taken `dip` orders lower, where a moving
// part of it may come to be drawn.
float seenShare(const Drawn& stands, const Picture& now, const OwnLook& look, const BoxGrid<Drawn>& drawn,
                const Drawn* extra = nullptr) {
    Drawn me = stands;
    me.key.order -= look.dip;
    const std::vector<Piece>& pieces = look.pieces;
    if (pieces.size() <= 1) return uncoveredShare(me.box, me.key, me.carried, drawn, extra);
    const int shift = stands.key.order - now.lowest.order;
    std::vector<Piece> placed;
    placed.reserve(pieces.size());
    Bounds2 box;
    for (const Piece& p : pieces) {
        const Piece q{carriedAlong(p.box, now, stands), {me.key.layer, p.key.order + shift, p.key.serial}};
        box = merge(box, q.box);
        placed.push_back(q);
    }
    const Vec3 lo = box.min(), hi = box.max();
    const float area = (hi.x - lo.x) * (hi.y - lo.y);
    std::vector<const Drawn*> over;
    drawn.forEachNear(box, [&](const Drawn& d) {
        if (d.carried != me.carried && me.key < d.key && d.box.intersects(box)) over.push_back(&d);
    });
    if (extra && me.key < extra->key && extra->box.intersects(box)) over.push_back(extra);
    if (over.empty() || !(area > 0)) return 1.f;
    // Cut along the edges of what lies over it, and of its pictures that
    // meet one of those (elsewhere which picture is on top does not matter).
    std::vector<float> xs{lo.x, hi.x}, ys{lo.y, hi.y};
    auto cutAlong = [&](const Bounds2& b) {
        for (float x : {b.min().x, b.max().x})
            if (x > lo.x && x < hi.x) xs.push_back(x);
        for (float y : {b.min().y, b.max().y})
            if (y > lo.y && y < hi.y) ys.push_back(y);
    };
    for (const Drawn* d : over) cutAlong(d->box);
    for (const Piece& p : placed)
        if (std::any_of(over.begin(), over.end(), [&](const Drawn* d) { return d->box.intersects(p.box); }))
            cutAlong(p.box);
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<const Drawn*> here;
    float covered = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const Vec3 mid((xs[i] + xs[i + 1]) / 2, (ys[j] + ys[j + 1]) / 2, 0);
            here.clear();
            for (const Drawn* d : over)
                if (d->box.contains(mid)) here.push_back(d);
            if (here.empty()) continue;
            DrawKey top = me.key;
            for (const Piece& p : placed)
                if (top < p.key && p.box.contains(mid)) top = p.key;
            if (std::any_of(here.begin(), here.end(), [&](const Drawn* d) { return top < d->key; }))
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
// than half seen; each is seen as it is now, picture by picture (a seated
// person's body drawn over the chair whose back shows beside her neck).
bool hidesAnother(const Drawn& me, const BoxGrid<Other>& others, const BoxGrid<Drawn>& drawn) {
    return others.anyNear(me.box, [&](const Other& o) {
        if (!(o.key < me.key) || !o.box.intersects(me.box)) return false;
        const Drawn stands{o.key, o.box, o.carried};
        if (o.seenBefore < 0) o.seenBefore = seenShare(stands, o.now, o.look, drawn);
        if (o.seenBefore < LandingSpot::kMinVisibleShare) return false;  // hidden already, not by this one
        return seenShare(stands, o.now, o.look, drawn, &me) < LandingSpot::kLandingShare;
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
    return seenShare(me, now, ownLookOf(thing),
                     byPlace(stillRenderers(thing.gameObject(), walkWholeScene ? nullptr : &me.box)));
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
    return seenShare(me, now, ownLookOf(thing), byPlace(std::move(things))) >= kLandingShare;
}

namespace {
// `y` when the thing standing at (x, y) is seen and hides no other thing;
// `best` keeps the most visible height tried.
std::optional<float> freeAt(const Interactable& thing, const Picture& now, const OwnLook& look,
                            const BoxGrid<Drawn>& drawn, const BoxGrid<Other>& others,
                            const std::vector<Bounds2>& buttons, float x, float y, float& best, float& bestShare) {
    Drawn me = standingAt(thing, now, Vec3(x, y, 0));
    float share = seenShare(me, now, look, drawn);
    if (underAButton(me.box, buttons)) share = 0;
    if (share >= LandingSpot::kLandingShare && !hidesAnother(coverOf(me, now, look), others, drawn)) return y;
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
std::optional<float> freeHeightAt(const Interactable& thing, const Picture& now, const OwnLook& look,
                                  const BoxGrid<Drawn>& drawn,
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
        if (auto free = freeAt(thing, now, look, drawn, others, buttons, x, y, best, bestShare)) return free;
    }
    return std::nullopt;
}

// The first free height at x above `fromY` (away from the child, behind what
// stands in front) up to `highestY` while the floor goes on, or none.
std::optional<float> freeHeightBehind(const Interactable& thing, const Picture& now, const OwnLook& look,
                                      const BoxGrid<Drawn>& drawn,
                                      const BoxGrid<Other>& others, const std::vector<Bounds2>& buttons, float x,
                                      float fromY, float highestY) {
    float unusedBest = fromY, unusedShare = -1.f;
    for (int i = 1;; ++i) {
        const float y = fromY + LandingSpot::kFloorSearchStep * static_cast<float>(i);
        if (y > highestY || !onFloor(x, y)) break;
        if (auto free = freeAt(thing, now, look, drawn, others, buttons, x, y, unusedBest, unusedShare)) return free;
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
    const OwnLook look = ownLookOf(thing);
    float best = fromY, bestShare = -1.f;
    if (auto y = freeHeightAt(thing, now, look, drawn, others, buttons, x, fromY, lowestY, best, bestShare)) return *y;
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
    const OwnLook look = ownLookOf(thing);
    float best = fromY, bestShare = -1.f;
    if (auto y = freeHeightAt(thing, now, look, drawn, others, buttons, x, fromY, lowestY, best, bestShare))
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
            if (auto y = freeHeightAt(thing, now, look, drawn, others, buttons, sx, fromY, lowestY, unusedBest, unusedShare))
                return {sx, *y};
        }
    }
    // Nothing free in front nor beside (the front of a crowded floor): the
    // nearest free spot behind, further from the child, at x and then to
    // either side. Only now is the floor behind read.
    const float highestY = view.max().y;
    if (!(fromY < highestY)) return fallback;
    const Surroundings back = surroundings(thing.gameObject(), standingRange(thing, now, x0, x1, fromY, highestY));
    if (auto y = freeHeightBehind(thing, now, look, back.drawn, back.others, buttons, x, fromY, highestY)) return {x, *y};
    for (float d = kSideSearchStep; d <= kSideSearchReach + 1e-4f; d += kSideSearchStep) {
        for (float sx : {inside.x - d, inside.x + d}) {
            if (sx < view.min().x + side || sx > view.max().x - side) continue;
            if (auto y = freeHeightBehind(thing, now, look, back.drawn, back.others, buttons, sx, fromY, highestY))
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
    const OwnLook look = ownLookOf(thing);
    auto freeAt = [&](Vec2 spot) {
        const Drawn me = movedTo(thing, now, spot);
        return seenShare(me, now, look, drawn) >= LandingSpot::kLandingShare &&
               !hidesAnother(coverOf(me, now, look), others, drawn);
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
