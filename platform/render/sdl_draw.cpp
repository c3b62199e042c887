#include "platform/render/sdl_draw.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "platform/anim/animator.h"
#include "platform/render/camera.h"
#include "platform/render/draw_order.h"
#include "platform/render/overlay.h"
#include "platform/render/renderers.h"
#include "platform/render/sdl_scaled.h"
#include "platform/scene/world.h"
#include "platform/ui/sdl_text.h"
#include "platform/ui/ui.h"

namespace pb::render {

namespace {

SDL_Color toSdl(Colour c) {
    auto b = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

// Nine-slice cut positions of one axis: the ends stay at their border sizes
// unless the whole is smaller than both borders together.
void cuts(float from, float to, float borderLo, float borderHi, float out[4]) {
    float len = std::abs(to - from);
    float sum = borderLo + borderHi;
    float k = sum > len && sum > 0 ? len / sum : 1.f;
    float dir = to >= from ? 1.f : -1.f;
    out[0] = from;
    out[1] = from + dir * borderLo * k;
    out[2] = to - dir * borderHi * k;
    out[3] = to;
}
}  // namespace

struct SceneDrawer::Impl {
    explicit Impl(SDL_Renderer* r) : renderer(r), text(r), scaled(r), disc(discSurface(64)) {
        startPictureMakers();
        SDL_RendererInfo info{};
        software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    }

    SDL_Renderer* renderer;
    bool software = false;
    TextCache text;
    ScaledCopies scaled;
    Picture disc;  // particles without a sprite
    DrawStats* stats = nullptr;

    std::vector<SDL_Vertex> verts;
    std::vector<int> indices;
    SDL_Texture* batchTexture = nullptr;
    // The sprite picture the batch draws from: its texture is made when the
    // batch first needs it, so a picture only ever filled (a sky, the screen
    // cover) or copied scaled never has one.
    Picture* batchOwner = nullptr;
    SDL_BlendMode batchBlend = SDL_BLENDMODE_BLEND;
    // The batch texture's picture when it is a sprite's (the holder in the
    // Sprite), so that its upright cells may come from a scaled copy.
    const std::shared_ptr<void>* batchPicture = nullptr;

    GameArea area;
    float camX = 0, camY = 0, unitX = 1, unitY = 1;  // output pixels per world unit

    // ---- batching ------------------------------------------------------------
    void flush() {
        if (!verts.empty()) {
            if (batchOwner && !batchTexture) batchTexture = batchOwner->texture(renderer);
            if (batchTexture) SDL_SetTextureBlendMode(batchTexture, batchBlend);
            SDL_RenderGeometry(renderer, batchTexture, verts.data(), static_cast<int>(verts.size()),
                               indices.data(), static_cast<int>(indices.size()));
            ++stats->batches;
        }
        verts.clear();
        indices.clear();
    }
    void use(SDL_Texture* t, SDL_BlendMode blend = SDL_BLENDMODE_BLEND) {
        if (t != batchTexture || blend != batchBlend || batchOwner) {
            flush();
            batchTexture = t;
            batchBlend = blend;
            batchOwner = nullptr;
        }
        batchPicture = nullptr;
    }
    // A sprite's picture, which keeps its size from frame to frame. One
    // without pixels draws its quads untextured.
    void use(const Sprite* s, SDL_Color c) {
        Picture* p = s ? pictureOf(*s) : nullptr;
        if (!p || !p->surface()) {
            use(static_cast<SDL_Texture*>(nullptr), blendOf(s, c));
            return;
        }
        const SDL_BlendMode blend = blendOf(s, c);
        if (p != batchOwner || blend != batchBlend) {
            flush();
            batchOwner = p;
            batchTexture = nullptr;
            batchBlend = blend;
        }
        batchPicture = &s->texture;
    }
    SDL_Texture* textureOf(const Sprite* s) {
        if (!s) return nullptr;
        Picture* p = pictureOf(*s);
        return p ? p->texture(renderer) : nullptr;
    }
    // An opaque picture drawn untinted by alpha covers what lies below: it is
    // copied, which looks the same as blending and costs half as much
    // without a GPU (the wall and the floor fill most of the screen).
    SDL_BlendMode blendOf(const Sprite* s, SDL_Color c) {
        Picture* p = s ? pictureOf(*s) : nullptr;
        return p && c.a == 255 && p->opaque() ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    }

    SDL_FPoint toOutput(Vec3 w) const {
        return {area.x + area.w * 0.5f + (w.x - camX) * unitX, area.y + area.h * 0.5f - (w.y - camY) * unitY};
    }
    SDL_FPoint canvasToOutput(Vec2 c) const {
        Vec2 s = Canvas::canvasToScreen(c);
        return {area.x + s.x, area.y + area.h - s.y};
    }

    // A quad from output-space corners (bottom left, bottom right, top right,
    // top left of the picture) and the picture's uv rectangle.
    void quad(const SDL_FPoint p[4], float u0, float v0, float u1, float v1, SDL_Color c) {
        cell({p[0], c, {u0, v1}}, {p[1], c, {u1, v1}}, {p[2], c, {u1, v0}}, {p[3], c, {u0, v0}});
    }
    // A 4x4 grid of output points (row 0 at the bottom) with its uvs.
    void grid(const SDL_FPoint p[16], const float u[4], const float v[4], SDL_Color c) {
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                auto at = [&](int r, int k) { return SDL_Vertex{p[r * 4 + k], c, {u[k], v[r]}}; };
                cell(at(row, col), at(row, col + 1), at(row + 1, col + 1), at(row + 1, col));
            }
    }

    // The two triangles of a cell, its corners in turn round it. They meet along the diagonal from the top
    // left to the bottom right corner on screen: SDL's software renderer
    // copies such a pair as one rectangle when it stands upright, which costs
    // a fraction of filling two textured triangles (any diagonal suits the
    // GPU renderers). An upright cell is first cut to the game area, so that
    // the software renderer scales only what shows; one with no area is left
    // out.
    void cell(SDL_Vertex c0, SDL_Vertex c1, SDL_Vertex c2, SDL_Vertex c3) {
        SDL_Vertex k[4] = {c0, c1, c2, c3};
        if (upright(k) && (copyScaled(k) || !cutToArea(k) || fillOneColour(k) || fillRows(k))) return;
        int a = static_cast<int>(verts.size());
        for (const SDL_Vertex& v : k) verts.push_back(v);
        SDL_FPoint p0 = k[0].position, p2 = k[2].position;
        if ((p2.x - p0.x) * (p2.y - p0.y) > 0)
            for (int i : {0, 1, 2, 0, 2, 3}) indices.push_back(a + i);
        else
            for (int i : {1, 2, 3, 1, 3, 0}) indices.push_back(a + i);
    }
    // Corners 0-1 and 3-2 run along x, 0-3 and 1-2 along y (either way round).
    static bool upright(const SDL_Vertex v[4]) {
        return v[0].position.y == v[1].position.y && v[3].position.y == v[2].position.y &&
               v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x;
    }
    // Without a GPU, an upright cell of a sprite's picture the right way round
    // is drawn from a copy scaled to its size, when there is one. True when
    // it was.
    bool copyScaled(const SDL_Vertex v[4]) {
        if (!software || !batchPicture) return false;
        const SDL_Vertex &topLeft = v[3], &bottomRight = v[1];
        SDL_FPoint a = topLeft.position, b = bottomRight.position;
        SDL_FPoint ta = topLeft.tex_coord, tb = bottomRight.tex_coord;
        if (b.x <= a.x || b.y <= a.y || tb.x <= ta.x || tb.y <= ta.y) return false;
        SDL_Surface* s = static_cast<Picture*>(batchPicture->get())->surface();
        if (!s) return false;
        auto px = [](float f, int size) { return static_cast<int>(std::lround(f * size)); };
        SDL_Rect from{px(ta.x, s->w), px(ta.y, s->h), 0, 0};
        from.w = px(tb.x, s->w) - from.x, from.h = px(tb.y, s->h) - from.y;
        // The size from the float size, so that a moving cell keeps one copy.
        SDL_Rect to{px(a.x, 1), px(a.y, 1), px(b.x - a.x, 1), px(b.y - a.y, 1)};
        // Bands of one colour a row are filled instead (fillRows), with no copy to keep.
        if (to.w >= kLeastBandWidth && static_cast<Picture*>(batchPicture->get())->rowColoursIn(from)) return false;
        SDL_Texture* t = scaled.get(*batchPicture, from, to.w, to.h);
        if (!t) return false;
        flush();  // what came before lies below
        SDL_Color c = v[0].color;
        SDL_SetTextureBlendMode(t, batchBlend);
        SDL_SetTextureColorMod(t, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(t, c.a);
        SDL_RenderCopy(renderer, t, nullptr, &to);
        ++stats->batches;
        return true;
    }
    // The pixels from uv `p` to uv `q` (either way round) of a side of `size`
    // pixels, taken generously: a part of one colour, or of one colour a
    // row, shows it however the cell's edges are rounded.
    static std::pair<int, int> generousSpan(float p, float q, int size) {
        const float lo = std::min(p, q), hi = std::max(p, q);
        return {std::max(0, static_cast<int>(std::floor(lo * size)) - 1),
                std::min(size, static_cast<int>(std::ceil(hi * size)) + 1)};
    }

    // Without a GPU, an upright cell showing a part of its picture that is
    // all one colour (the screen cover, plain bars, the middle of a panel) is
    // filled with that colour times the tint: the pixels of a scaled copy,
    // without first scaling the picture to the cell's size (for the cover,
    // the whole screen). True when it was.
    static constexpr float kLeastSolidArea = 256 * 256;
    bool fillOneColour(const SDL_Vertex v[4]) {
        if (!software || !batchPicture) return false;
        auto* picture = static_cast<Picture*>(batchPicture->get());
        SDL_Surface* surf = picture->surface();
        if (!surf) return false;
        const SDL_Vertex &a = v[0], &bx = v[1], &by = v[3];
        const auto [x0, x1] = generousSpan(a.tex_coord.x, bx.tex_coord.x, surf->w);
        const auto [y0, y1] = generousSpan(a.tex_coord.y, by.tex_coord.y, surf->h);
        std::optional<SDL_Color> one = picture->oneColourIn({x0, y0, x1 - x0, y1 - y0});
        if (!one) return false;
        const SDL_FRect to{std::min(a.position.x, bx.position.x), std::min(a.position.y, by.position.y),
                           std::abs(bx.position.x - a.position.x), std::abs(by.position.y - a.position.y)};
        flush();  // what came before lies below
        // As SDL tints a copy: each channel times the tint's, over 255.
        auto tint = [](Uint8 p, Uint8 t) { return static_cast<Uint8>(p * t / 255); };
        const SDL_Color t = a.color;
        const SDL_Color c{tint(one->r, t.r), tint(one->g, t.g), tint(one->b, t.b), tint(one->a, t.a)};
        // A large see-through fill is copied from a picture of its colour.
        if (c.a < 255 && batchBlend == SDL_BLENDMODE_BLEND && to.w * to.h >= kLeastSolidArea) {
            const SDL_Rect cut{static_cast<int>(to.x), static_cast<int>(to.y), static_cast<int>(to.w),
                               static_cast<int>(to.h)};
            if (SDL_Texture* solid = scaled.solid(c, cut.w, cut.h)) {
                SDL_SetTextureBlendMode(solid, SDL_BLENDMODE_BLEND);
                SDL_SetTextureAlphaMod(solid, c.a);
                SDL_RenderCopy(renderer, solid, nullptr, &cut);
                ++stats->batches;
                return true;
            }
        }
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_SetRenderDrawBlendMode(renderer, batchBlend);
        SDL_RenderFillRectF(renderer, &to);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        ++stats->batches;
        return true;
    }

    // Without a GPU, an upright cell showing a part of its picture whose every
    // row is one colour (a sky, a wall or a floor shaded from top to bottom)
    // is filled band by band, each output row with the colour SDL's linear
    // scaling would give it (the two nearest rows of the picture, weighed),
    // times the tint: a fill costs a fraction of scaling the picture, and the
    // sky fills the whole screen. Cells narrower than a few pixels take the
    // plain path, where one copy is cheaper than a fill per row. True when it
    // was drawn.
    static constexpr int kLeastBandWidth = 32;
    bool fillRows(const SDL_Vertex v[4]) {
        if (!software || !batchPicture || (batchBlend != SDL_BLENDMODE_NONE && batchBlend != SDL_BLENDMODE_BLEND))
            return false;
        auto* picture = static_cast<Picture*>(batchPicture->get());
        SDL_Surface* surf = picture->surface();
        if (!surf) return false;
        const SDL_Vertex &a = v[0], &bx = v[1], &by = v[3];
        // Each edge on its nearest pixel edge, so that the cells of one
        // picture (and a scaled copy) meet with no row between them.
        auto edge = [](float f) { return static_cast<int>(std::lround(f)); };
        const int left = edge(std::min(a.position.x, bx.position.x)), right = edge(std::max(a.position.x, bx.position.x));
        const int top = edge(std::min(a.position.y, by.position.y)), bottom = edge(std::max(a.position.y, by.position.y));
        const SDL_Rect to{left, top, right - left, bottom - top};
        if (to.w < kLeastBandWidth || to.h <= 0) return false;
        // The picture's rows the cell shows, and its columns taken generously.
        const auto [x0, x1] = generousSpan(a.tex_coord.x, bx.tex_coord.x, surf->w);
        // The v of the cell's top and bottom edges on screen (either may be the larger: a flipped sprite).
        const bool aOnTop = a.position.y <= by.position.y;
        const float vTop = aOnTop ? a.tex_coord.y : by.tex_coord.y, vBottom = aOnTop ? by.tex_coord.y : a.tex_coord.y;
        const int y0 = std::clamp(static_cast<int>(std::lround(std::min(vTop, vBottom) * surf->h)), 0, surf->h - 1);
        const int y1 = std::clamp(static_cast<int>(std::lround(std::max(vTop, vBottom) * surf->h)), y0 + 1, surf->h);
        const std::vector<SDL_Color>* rows = picture->rowColoursIn({x0, y0, x1 - x0, y1 - y0});
        if (!rows) return false;
        flush();  // what came before lies below
        const SDL_Color t = a.color;
        auto tint = [](float p, Uint8 k) { return static_cast<Uint8>(std::lround(p) * k / 255); };
        auto colourOfRow = [&](int j) {
            // The picture's row under the middle of output row j, between two
            // of its rows, as SDL maps the rows of a part onto those of a cell.
            const int k = vTop <= vBottom ? j : to.h - 1 - j;
            float sy = y0 + (k + 0.5f) * static_cast<float>(y1 - y0) / static_cast<float>(to.h) - 0.5f;
            sy = std::clamp(sy, static_cast<float>(y0), static_cast<float>(y1 - 1));
            const int r0 = static_cast<int>(sy), r1 = std::min(r0 + 1, y1 - 1);
            const float w = sy - static_cast<float>(r0);
            const SDL_Color &c0 = (*rows)[static_cast<size_t>(r0 - y0)], &c1 = (*rows)[static_cast<size_t>(r1 - y0)];
            auto mix = [w](Uint8 p, Uint8 q) { return p + (q - p) * w; };
            return SDL_Color{tint(mix(c0.r, c1.r), t.r), tint(mix(c0.g, c1.g), t.g), tint(mix(c0.b, c1.b), t.b),
                             tint(mix(c0.a, c1.a), t.a)};
        };
        auto same = [](SDL_Color p, SDL_Color q) { return p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a; };
        // Rows of one colour running together are filled as one band.
        SDL_Color c = colourOfRow(0), next{};
        for (int j = 0; j < to.h;) {
            int end = j + 1;
            while (end < to.h && same(next = colourOfRow(end), c)) ++end;
            // A band drawn whole over what lies below looks the same copied as blended.
            SDL_SetRenderDrawBlendMode(renderer, c.a == 255 ? SDL_BLENDMODE_NONE : batchBlend);
            SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
            const SDL_Rect band{to.x, to.y + j, to.w, end - j};
            SDL_RenderFillRect(renderer, &band);
            j = end;
            c = next;
        }
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        ++stats->batches;
        return true;
    }

    // Moves the corners of an upright cell inside the area, their uvs in
    // proportion. False when nothing of it is left.
    bool cutToArea(SDL_Vertex v[4]) const {
        auto cut = [](SDL_Vertex& a, SDL_Vertex& b, float SDL_FPoint::*axis, float lo, float hi) {
            float from = a.position.*axis, to = b.position.*axis;
            if (from == to) return false;
            float t0 = (std::clamp(from, lo, hi) - from) / (to - from);
            float t1 = (std::clamp(to, lo, hi) - from) / (to - from);
            if (t1 <= t0) return false;
            SDL_FPoint ta = a.tex_coord, tb = b.tex_coord;
            a.position.*axis = from + (to - from) * t0, b.position.*axis = from + (to - from) * t1;
            a.tex_coord = {ta.x + (tb.x - ta.x) * t0, ta.y + (tb.y - ta.y) * t0};
            b.tex_coord = {ta.x + (tb.x - ta.x) * t1, ta.y + (tb.y - ta.y) * t1};
            return true;
        };
        float x0 = static_cast<float>(area.x), x1 = static_cast<float>(area.x + area.w);
        float y0 = static_cast<float>(area.y), y1 = static_cast<float>(area.y + area.h);
        return cut(v[0], v[1], &SDL_FPoint::x, x0, x1) && cut(v[3], v[2], &SDL_FPoint::x, x0, x1) &&
               cut(v[0], v[3], &SDL_FPoint::y, y0, y1) && cut(v[1], v[2], &SDL_FPoint::y, y0, y1);
    }

    bool offArea(const SDL_FPoint* p, int n) const {
        float mnx = p[0].x, mxx = p[0].x, mny = p[0].y, mxy = p[0].y;
        for (int i = 1; i < n; ++i) {
            mnx = std::min(mnx, p[i].x), mxx = std::max(mxx, p[i].x);
            mny = std::min(mny, p[i].y), mxy = std::max(mxy, p[i].y);
        }
        return mxx < area.x || mnx > area.x + area.w || mxy < area.y || mny > area.y + area.h;
    }

    // ---- the scene -------------------------------------------------------------
    void drawSprite(const SpriteRenderer& r) {
        const Sprite* s = r.sprite.get();
        if (!s) return;
        SDL_Color c = toSdl(r.colour);
        if (r.drawMode == SpriteDrawMode::Sliced) {
            drawSliced(r, *s, c);
            return;
        }
        Vec3 w[4];
        r.worldCorners(w);
        SDL_FPoint p[4];
        for (int i = 0; i < 4; ++i) p[i] = toOutput(w[i]);
        if (offArea(p, 4)) return;
        use(s, c);
        quad(p, 0, 0, 1, 1, c);
    }

    void drawSliced(const SpriteRenderer& r, const Sprite& s, SDL_Color c) {
        float w = r.size.x, h = r.size.y, ppu = s.pixelsPerUnit > 0 ? s.pixelsPerUnit : 100;
        float xs[4], ys[4];
        float x0 = -s.pivot.x * w, x1 = (1 - s.pivot.x) * w, y0 = -s.pivot.y * h, y1 = (1 - s.pivot.y) * h;
        cuts(x0, x1, s.border[0] / ppu, s.border[2] / ppu, xs);
        cuts(y0, y1, s.border[1] / ppu, s.border[3] / ppu, ys);
        if (r.flipX)
            for (float& x : xs) x = -x;
        if (r.flipY)
            for (float& y : ys) y = -y;
        float u[4] = {0, s.border[0] / s.widthPx, 1 - s.border[2] / s.widthPx, 1};
        float v[4] = {1, 1 - s.border[1] / s.heightPx, s.border[3] / s.heightPx, 0};
        SDL_FPoint p[16];
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col)
                p[row * 4 + col] = toOutput(r.transform().transformPoint({xs[col], ys[row], 0}));
        if (offArea(p, 16)) return;
        use(&s, c);
        grid(p, u, v, c);
    }

    void drawMesh(const SkinnedSpriteMesh& m) {
        if (!m.sprite) return;
        Vec3 w[4];
        m.worldCorners(w);
        SDL_FPoint p[4];
        for (int i = 0; i < 4; ++i) p[i] = toOutput(w[i]);
        if (offArea(p, 4)) return;
        SDL_Color c = toSdl(m.colour);
        use(m.sprite.get(), c);
        quad(p, 0, 0, 1, 1, c);
    }

    void drawLine(const LineRenderer& l) {
        size_t n = l.points.size();
        if (n < 2) return;
        std::vector<Vec3> pts(l.points);
        if (!l.useWorldSpace)
            for (auto& p : pts) p = l.transform().transformPoint(p);
        std::vector<float> along(n, 0);
        for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + Vec3::distance(pts[i - 1], pts[i]);
        float total = along.back() > 0 ? along.back() : 1;
        use(textureOf(l.texture.get()));
        int base = static_cast<int>(verts.size());
        for (size_t i = 0; i < n; ++i) {
            Vec3 d = pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0];
            float len = std::hypot(d.x, d.y);
            Vec3 normal = len > 0 ? Vec3(-d.y / len, d.x / len, 0) : Vec3(0, 1, 0);
            float t = along[i] / total;
            float half = lerpf(l.startWidth, l.endWidth, t) * 0.5f;
            SDL_Color c = toSdl(Colour::lerp(l.startColour, l.endColour, t));
            verts.push_back({toOutput(pts[i] + normal * half), c, {t, 0}});
            verts.push_back({toOutput(pts[i] - normal * half), c, {t, 1}});
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            int a = base + static_cast<int>(i) * 2;
            for (int k : {a, a + 1, a + 3, a, a + 3, a + 2}) indices.push_back(k);
        }
    }

    void drawParticles(const ParticleSystem& ps) {
        if (ps.particles.empty()) return;
        const Sprite* s = ps.sprite.get();
        use(s ? textureOf(s) : disc.texture(renderer));
        float aspect = s && s->heightPx > 0 ? s->widthPx / s->heightPx : 1.f;
        for (const auto& p : ps.particles) {
            float hw = p.size * aspect * 0.5f, hh = p.size * 0.5f;
            SDL_FPoint q[4] = {
                toOutput(p.position + Vec3(-hw, -hh, 0)), toOutput(p.position + Vec3(hw, -hh, 0)),
                toOutput(p.position + Vec3(hw, hh, 0)), toOutput(p.position + Vec3(-hw, hh, 0))};
            quad(q, 0, 0, 1, 1, toSdl(ps.colourOf(p)));
        }
    }

    void drawScene(World& world) {
        Camera* cam = Camera::main();
        if (!cam) return;
        Colour bg = cam->backgroundColour;
        SDL_SetRenderDrawColor(renderer, toSdl(bg).r, toSdl(bg).g, toSdl(bg).b, 255);
        SDL_Rect a{area.x, area.y, area.w, area.h};
        // Opaque: a plain fill, not a blend of every pixel.
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
        SDL_RenderFillRect(renderer, &a);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        Vec3 cp = cam->transform().position();
        camX = cp.x, camY = cp.y;
        unitY = area.h / (2 * cam->orthographicSize);
        unitX = area.w / (2 * cam->halfWidth());

        for (const DrawItem& it : drawOrder(world)) {
            ++stats->items;
            if (it.particles)
                drawParticles(*it.particles);
            else if (auto* sr = dynamic_cast<const SpriteRenderer*>(it.renderer))
                drawSprite(*sr);
            else if (auto* m = dynamic_cast<const SkinnedSpriteMesh*>(it.renderer))
                drawMesh(*m);
            else if (auto* l = dynamic_cast<const LineRenderer*>(it.renderer))
                drawLine(*l);
        }
        flush();
    }

    // ---- overlay -----------------------------------------------------------------
    void drawOverlay() {
        for (const auto& call : Overlay::frameCalls()) {
            SDL_FPoint p[4] = {{float(area.x), float(area.y + area.h)},
                               {float(area.x + area.w), float(area.y + area.h)},
                               {float(area.x + area.w), float(area.y)},
                               {float(area.x), float(area.y)}};
            const SDL_Color c = toSdl(call.colour);
            if (call.sprite)
                use(call.sprite.get(), c);
            else
                use(nullptr);
            quad(p, 0, 0, 1, 1, c);
            ++stats->items;
        }
        flush();
    }

    // ---- UI ------------------------------------------------------------------------
    void rectCorners(const UiRect& r, SDL_FPoint p[4]) const {
        p[0] = canvasToOutput({r.x, r.y});
        p[1] = canvasToOutput({r.x + r.w, r.y});
        p[2] = canvasToOutput({r.x + r.w, r.y + r.h});
        p[3] = canvasToOutput({r.x, r.y + r.h});
    }

    void drawImage(const UiImage& img) {
        UiRect r = img.drawnRect();
        if (r.w <= 0 || r.h <= 0) return;
        SDL_Color c = toSdl(img.drawnColour());
        if (c.a == 0) return;
        const Sprite* s = img.sprite.get();
        use(s, c);
        if (img.type == UiImageType::Sliced && s) {
            float xs[4], ys[4];
            cuts(r.x, r.x + r.w, s->border[0], s->border[2], xs);
            cuts(r.y, r.y + r.h, s->border[1], s->border[3], ys);
            float u[4] = {0, s->border[0] / s->widthPx, 1 - s->border[2] / s->widthPx, 1};
            float v[4] = {1, 1 - s->border[1] / s->heightPx, s->border[3] / s->heightPx, 0};
            SDL_FPoint p[16];
            for (int row = 0; row < 4; ++row)
                for (int col = 0; col < 4; ++col) p[row * 4 + col] = canvasToOutput({xs[col], ys[row]});
            grid(p, u, v, c);
        } else {
            SDL_FPoint p[4];
            rectCorners(r, p);
            quad(p, 0, 0, img.drawnFraction(), 1, c);
        }
        ++stats->items;
    }

    void drawText(const UiText& t) {
        if (t.text.empty()) return;
        UiRect r = uiVisibleRectOf(t.gameObject());
        SDL_Color c = toSdl(t.drawnColour());
        if (c.a == 0 || r.w <= 0) return;
        float k = Canvas::scaleFactor();
        // The rect may be scaled (a pressed button): the text follows its height.
        UiRect layout = uiRectOf(t.gameObject());
        float shrink = layout.h > 0 ? r.h / layout.h : 1.f;
        int px = std::max(4, static_cast<int>(std::lround(t.fontSize * k * shrink)));
        int col = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
        int boxW = static_cast<int>(std::floor(r.w * k));
        int wrap = text.measure(t.text, px) > boxW ? std::max(1, boxW) : 0;
        TextCache::Rendered tex = text.get(t.text, px, wrap, col);
        if (!tex.texture) return;
        SDL_FPoint tl = canvasToOutput({r.x, r.y + r.h});
        float boxH = r.h * k;
        float x = tl.x + (col == 0 ? 0 : col == 1 ? (boxW - tex.w) * 0.5f : boxW - tex.w);
        float y = tl.y + (row == 0 ? 0 : row == 1 ? (boxH - tex.h) * 0.5f : boxH - tex.h);
        SDL_FPoint p[4] = {{x, y + tex.h}, {x + tex.w, y + tex.h}, {x + tex.w, y}, {x, y}};
        use(tex.texture);
        quad(p, 0, 0, 1, 1, c);
        ++stats->items;
    }

    void drawUi() {
        for (Canvas* canvas : Canvas::active())
            for (UiGraphic* g : UiSystem::graphicsInOrder(*canvas)) {
                if (auto* img = dynamic_cast<UiImage*>(g))
                    drawImage(*img);
                else if (auto* t = dynamic_cast<UiText*>(g))
                    drawText(*t);
            }
        flush();
    }

    void drawPart(FramePart part, World& world) {
        switch (part) {
            case FramePart::Scene:
                return drawScene(world);
            case FramePart::Ui:
                return drawUi();
            case FramePart::Overlay:
                return drawOverlay();
        }
    }

    // Lets the caches drop what this frame did not use.
    void endFrame() {
        text.endFrame();
        scaled.endFrame();
    }
};

SceneDrawer::SceneDrawer(SDL_Renderer* renderer) : impl_(std::make_unique<Impl>(renderer)) {}

SceneDrawer::~SceneDrawer() {
    SDL_Renderer* r = impl_->renderer;
    impl_.reset();
    releaseTextures(r);
}

void SceneDrawer::draw(World& world, GameArea area) {
    stats_ = {};
    Impl& d = *impl_;
    d.stats = &stats_;
    d.area = area;
    d.batchTexture = nullptr;
    d.batchOwner = nullptr;
    d.batchBlend = SDL_BLENDMODE_BLEND;
    SDL_RenderSetClipRect(d.renderer, nullptr);
    SDL_SetRenderDrawColor(d.renderer, 0, 0, 0, 255);
    SDL_RenderClear(d.renderer);
    SDL_Rect clip{area.x, area.y, area.w, area.h};
    SDL_RenderSetClipRect(d.renderer, &clip);
    for (FramePart part : kFrameParts) d.drawPart(part, world);
    d.endFrame();
    SDL_RenderSetClipRect(d.renderer, nullptr);
}

}  // namespace pb::render
