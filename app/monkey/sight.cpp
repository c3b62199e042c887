// What a thing shows of itself: the box of its own pictures cut by the room
// and by every picture drawn over it.
#include "app/monkey/sight.h"

#include <algorithm>
#include <vector>

#include "camera/character_bar_controller.h"
#include "core/main_script.h"
#include "platform/render/draw_order.h"
#include "platform/render/renderers.h"

namespace pb {

namespace {
bool drawsPictures(const Renderer& r) {
    return dynamic_cast<const SpriteRenderer*>(&r) || dynamic_cast<const SkinnedSpriteMesh*>(&r);
}
}  // namespace

std::string pathOf(const Transform& t) {
    std::string p = t.gameObject().name;
    for (const Transform* at = t.parent(); at; at = at->parent()) p = at->gameObject().name + "/" + p;
    return p;
}

Bounds2 merged(const Bounds2& a, const Bounds2& b) {
    if (a.isEmpty()) return b;
    const Vec3 lo(std::min(a.min().x, b.min().x), std::min(a.min().y, b.min().y), 0);
    const Vec3 hi(std::max(a.max().x, b.max().x), std::max(a.max().y, b.max().y), 0);
    return Bounds2::fromMinMax(lo.xy(), hi.xy());
}

Sight sightOf(const Interactable& thing, World& world, const Bounds2& room, const std::vector<Bounds2>& covers) {
    Sight sight;
    Bounds2 box;
    DrawKey key;
    // A thing held or worn by this one (a cat in a hand, a hat) is a thing of
    // its own: its pictures are not this one's, and they may lie over it.
    auto ownerOf = [](const Renderer& r) -> const Interactable* {
        for (const Transform* t = &r.transform(); t; t = t->parent())
            if (auto* i = t->gameObject().getComponent<Interactable>()) return i;
        return nullptr;
    };
    // Its own pictures, each where it stands in the draw: an arm swung
    // behind the body is drawn under what stands just behind the person,
    // the body still over it.
    struct Piece {
        Bounds2 box;
        DrawKey key;
    };
    std::vector<Piece> own;
    for (Renderer* r : thing.gameObject().getComponentsInChildren<Renderer>(false)) {
        if (!r->isVisible() || !drawsPictures(*r) || ownerOf(*r) != &thing) continue;
        const DrawKey k = drawKey(*r);
        const Bounds2 b = r->bounds();
        if (!sight.drawn || k < key) key = k;
        box = merged(box, b);
        own.push_back({b, k});
        sight.drawn = true;
    }
    if (!sight.drawn || box.isEmpty()) return sight;
    std::vector<Piece> over;
    for (Renderer* r : world.findObjectsOfType<Renderer>()) {
        if (!r->isVisible() || !drawsPictures(*r) || ownerOf(*r) == &thing) continue;
        const DrawKey k = drawKey(*r);
        if (!(key < k) || !r->bounds().intersects(box)) continue;
        over.push_back({r->bounds(), k});
        sight.coveredBy += (sight.coveredBy.empty() ? "" : ", ") + pathOf(r->transform());
    }
    // A point shows the thing's topmost picture there (its lowest where
    // none of them lies) unless a picture drawn after that one covers it.
    auto hidden = [&](Vec3 at) {
        DrawKey top = key;
        for (const Piece& p : own)
            if (p.box.contains(at) && top < p.key) top = p.key;
        return std::any_of(over.begin(), over.end(),
                           [&](const Piece& o) { return top < o.key && o.box.contains(at); }) ||
               std::any_of(covers.begin(), covers.end(), [&](const Bounds2& c) { return c.contains(at); });
    };
    // Cut the box along every edge of the room, of its pictures and of what lies over them; each
    // cell is seen or not as a whole.
    const Vec3 lo = box.min(), hi = box.max();
    std::vector<float> xs{lo.x, hi.x, room.min().x, room.max().x}, ys{lo.y, hi.y, room.min().y, room.max().y};
    for (const std::vector<Piece>* pieces : {&over, &own})
        for (const Piece& p : *pieces) {
            xs.insert(xs.end(), {p.box.min().x, p.box.max().x});
            ys.insert(ys.end(), {p.box.min().y, p.box.max().y});
        }
    for (const Bounds2& c : covers) {
        xs.insert(xs.end(), {c.min().x, c.max().x});
        ys.insert(ys.end(), {c.min().y, c.max().y});
    }
    auto inside = [](std::vector<float>& v, float a, float b) {
        v.erase(std::remove_if(v.begin(), v.end(), [&](float x) { return x < a || x > b; }), v.end());
        std::sort(v.begin(), v.end());
    };
    inside(xs, lo.x, hi.x);
    inside(ys, lo.y, hi.y);
    float seen = 0;
    Vec3 sum{};
    struct Cell {
        Bounds2 box;
        float area;
    };
    std::vector<Cell> cells;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        for (size_t j = 0; j + 1 < ys.size(); ++j) {
            const Bounds2 cell = Bounds2::fromMinMax({xs[i], ys[j]}, {xs[i + 1], ys[j + 1]});
            const float area = (xs[i + 1] - xs[i]) * (ys[j + 1] - ys[j]);
            if (area <= 0 || !room.contains(cell.center)) continue;
            if (hidden(cell.center)) continue;
            seen += area;
            sum = sum + cell.center * area;
            cells.push_back({cell, area});
        }
    }
    const float total = (hi.x - lo.x) * (hi.y - lo.y);
    sight.share = total > 0 ? seen / total : 0;
    if (cells.empty()) return sight;
    // The middle of what shows; when that falls on a hidden cell, the middle
    // of the seen cell nearest to it.
    const Vec3 mean = sum * (1.f / seen);
    sight.centre = mean;
    if (std::none_of(cells.begin(), cells.end(), [&](const Cell& c) { return c.box.contains(mean); }))
        sight.centre = std::min_element(cells.begin(), cells.end(), [&](const Cell& a, const Cell& b) {
                           return Vec3::distance(a.box.center, mean) < Vec3::distance(b.box.center, mean);
                       })->box.center;
    return sight;
}

Bounds2 roomBounds() {
    Transform* bg = MainScript::instance ? MainScript::instance->bgTransform.get() : nullptr;
    SpriteRenderer* picture = bg ? bg->gameObject().getComponent<SpriteRenderer>() : nullptr;
    if (!picture) return Bounds2::fromMinMax({-1e6f, -1e6f}, {1e6f, 1e6f});
    // The open character bar below the picture is where its people belong.
    CharacterBarController* bar = CharacterBarController::instance.get();
    SpriteRenderer* barPicture = bar ? bar->myBarRenderer.get() : nullptr;
    if (barPicture && barPicture->isVisible()) return merged(picture->bounds(), barPicture->bounds());
    return picture->bounds();
}

}  // namespace pb
