// Pictures by name: emoji glyphs, drawn shapes and PNG files. Only their
// sizes are needed headless; the pixels of glyphs and shapes are made when
// first wanted, ahead of drawing on the picture makers' threads once a
// window draws (see sdl_picture.h), so loading a scene never waits for them
// and tests and tools never need a window.
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/assets/content_files.h"
#include "platform/assets/disk_cache.h"
#include "platform/assets/shapes.h"
#include "platform/core/log.h"
#include "platform/render/sdl_picture.h"

namespace pb {

namespace {

struct PictureCache {
    std::map<std::string, SpritePtr, std::less<>> sprites;
    bool shapesLoaded = false;
    std::map<std::string, render::ShapeDesc> shapes;
};
PictureCache& cache() {
    static PictureCache c;
    return c;
}

constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr int kEmojiPointSize = 109;  // the font's native bitmap strike
constexpr float kEmojiWidth = 136, kEmojiHeight = 128;

// The emoji font, opened once; call with fontLock() held.
TTF_Font* emojiFont() {
    static TTF_Font* font = [] {
        if (!TTF_WasInit() && TTF_Init() != 0) {
            Log::error(std::string("fonts: cannot start SDL_ttf: ") + TTF_GetError());
            return static_cast<TTF_Font*>(nullptr);
        }
        TTF_Font* f = TTF_OpenFont(kEmojiFont, kEmojiPointSize);
        if (!f) Log::error(std::string("fonts: cannot open the emoji font: ") + TTF_GetError());
        return f;
    }();
    return font;
}

// The first code point of a UTF-8 string (0 if it is not valid UTF-8).
uint32_t firstCodePoint(std::string_view s) {
    if (s.empty()) return 0;
    auto b = static_cast<unsigned char>(s[0]);
    int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (n == 0 || s.size() < static_cast<size_t>(n)) return 0;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        auto c = static_cast<unsigned char>(s[i]);
        if ((c >> 6) != 2) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    return cp;
}

std::shared_ptr<Sprite> missingSprite(std::string name, float w, float h, const std::string& why) {
    Log::error("pictures: " + why);
    auto s = std::make_shared<Sprite>();
    s->name = std::move(name);
    s->widthPx = w, s->heightPx = h;
    s->missing = true;
    int iw = static_cast<int>(w), ih = static_cast<int>(h);
    s->texture = std::make_shared<render::Picture>([iw, ih] { return render::checkerSurface(iw, ih); });
    return s;
}

// Pictures whose making is slow (a glyph, a large shape) keep their pixels
// in the data folder's cache (disk_cache.h) under `key`, the full
// description of how they are made: `make` runs only when no cached copy of
// that description is there, and stores what it made. The folder is taken
// now, on the loading thread; the making may run on a picture maker's.
std::shared_ptr<render::Picture> madeLaterAndKept(std::string key, std::function<render::SurfacePtr()> make) {
    return render::madeLater(
        [folder = DiskCache::folderFor("pictures"), key = std::move(key), make = std::move(make)] {
            // Read straight into the picture's pixels: the largest run to
            // megabytes, and the first frame may be waiting for them.
            render::SurfacePtr kept;
            if (DiskCache::readInto(folder, key, 8, [&](std::string_view head, size_t rest) -> char* {
                    kept = render::surfaceToFill(head, rest);
                    return kept ? static_cast<char*>(kept->pixels) : nullptr;
                }))
                return kept;
            render::SurfacePtr made = make();
            if (made) DiskCache::write(folder, key, render::surfaceBytes(*made));
            return made;
        });
}

// What decides an emoji glyph's pixels besides the glyph: the font file as
// it is (its size and time), its size, SDL_ttf and this build.
const std::string& emojiKeyPrefix() {
    static const std::string prefix = [] {
        std::error_code ec;
        auto size = std::filesystem::file_size(kEmojiFont, ec);
        auto time = std::filesystem::last_write_time(kEmojiFont, ec).time_since_epoch().count();
        const SDL_version* ttf = TTF_Linked_Version();
        return std::string("emoji ") + __DATE__ + " " + __TIME__ + " " + kEmojiFont + " " +
               std::to_string(size) + " " + std::to_string(time) + " " + std::to_string(kEmojiPointSize) +
               " ttf " + std::to_string(ttf->major) + "." + std::to_string(ttf->minor) + "." +
               std::to_string(ttf->patch) + "\n";
    }();
    return prefix;
}

// "emoji:🍎" or "emoji:🍎@1.5".
SpritePtr loadEmoji(const std::string& name) {
    std::string glyph = name.substr(6);
    float scale = 1;
    if (auto at = glyph.rfind('@'); at != std::string::npos) {
        char* end = nullptr;
        std::string num = glyph.substr(at + 1);
        float v = std::strtof(num.c_str(), &end);
        if (!num.empty() && end && *end == 0 && v > 0) {
            scale = v;
            glyph.resize(at);
        }
    }
    float w = kEmojiWidth * scale, h = kEmojiHeight * scale;
    uint32_t cp = firstCodePoint(glyph);
    bool provided = false;
    {
        std::lock_guard lock(render::fontLock());
        TTF_Font* font = emojiFont();
        provided = font && cp != 0 && TTF_GlyphIsProvided32(font, cp);
    }
    if (!provided) return missingSprite(name, w, h, "no emoji glyph for \"" + name + "\"");
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->widthPx = w, s->heightPx = h;
    s->texture = madeLaterAndKept(emojiKeyPrefix() + glyph, [glyph] {
        SDL_Surface* raw = nullptr;
        {
            std::lock_guard lock(render::fontLock());
            raw = TTF_RenderUTF8_Blended(emojiFont(), glyph.c_str(), SDL_Color{255, 255, 255, 255});
        }
        return render::toRgba(raw);
    });
    return s;
}

void loadShapeDeclarations() {
    auto& c = cache();
    // The library may be being read ahead on another thread: wait for it.
    static std::mutex reading;
    std::lock_guard hold(reading);
    if (c.shapesLoaded) return;
    c.shapesLoaded = true;
    // content/shapes.json, then every .json file of content/shapes/ in name
    // order, so each room can keep its furniture in a file of its own.
    const auto files = assets_detail::libraryFiles(Assets::contentDir(), "shapes", true);
    std::vector<assets_detail::ContentFileRead> read = assets_detail::readContentFiles(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& label = files[i].second;
        std::string& error = read[i].error;
        auto& doc = read[i].doc;
        if (doc)
            for (auto& [name, shape] : render::readShapes(*doc, &error)) {
                if (c.shapes.count(name)) Log::error("pictures: shape \"" + name + "\" declared twice (" + label + ")");
                c.shapes[name] = shape;
            }
        if (!error.empty()) Log::error("pictures: " + error);
    }
}

SpritePtr loadShape(const std::string& name) {
    loadShapeDeclarations();
    auto& shapes = cache().shapes;
    auto it = shapes.find(name.substr(6));
    if (it == shapes.end())
        return missingSprite(name, 100, 100, "no shape \"" + name.substr(6) + "\" in shapes.json");
    const render::ShapeDesc& shape = it->second;
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->widthPx = static_cast<float>(shape.width), s->heightPx = static_cast<float>(shape.height);
    s->pixelsPerUnit = shape.pixelsPerUnit;
    s->pivot = shape.pivot;
    for (int i = 0; i < 4; ++i) s->border[i] = shape.border[i];
    s->texture = madeLaterAndKept(render::pixelKey(shape), [shape] { return render::rasterise(shape); });
    return s;
}

SpritePtr loadPng(const std::string& name) {
    std::string path = Assets::contentDir() + "/" + name;
    render::SurfacePtr surf = render::toRgba(IMG_Load(path.c_str()));
    if (!surf) return missingSprite(name, 100, 100, "cannot load " + path + ": " + IMG_GetError());
    auto s = std::make_shared<Sprite>();
    s->name = name;
    s->widthPx = static_cast<float>(surf->w), s->heightPx = static_cast<float>(surf->h);
    s->texture = std::make_shared<render::Picture>(std::move(surf));
    return s;
}
}  // namespace

namespace Assets {

SpritePtr sprite(std::string_view name) {
    if (name.empty()) return nullptr;
    auto& c = cache();
    if (auto it = c.sprites.find(name); it != c.sprites.end()) return it->second;
    std::string n(name);
    SpritePtr s;
    if (n.starts_with("emoji:"))
        s = loadEmoji(n);
    else if (n.starts_with("shape:"))
        s = loadShape(n);
    else if (n.starts_with("pictures/") || n.ends_with(".png"))
        s = loadPng(n);
    else
        s = missingSprite(n, 100, 100,
                          "unknown kind of picture \"" + n + "\" (emoji:, shape: or pictures/*.png)");
    c.sprites.emplace(std::move(n), s);
    return s;
}

namespace detail {
void readShapeLibrary() { loadShapeDeclarations(); }

void clearPictures() {
    auto& c = cache();
    c.sprites.clear();
    c.shapes.clear();
    c.shapesLoaded = false;
}
}  // namespace detail

}  // namespace Assets

}  // namespace pb
