#include "app/options.h"

#include <charconv>
#include <cstring>

namespace pb::app {

const char* usage() {
    return "Usage: pebblestreet [options]\n"
           "  --scene NAME|FILE.json    start on this scene (default: the game's first scene)\n"
           "  --headless                run without a window or sound\n"
           "  --frames N                stop after N frames\n"
           "  --screenshot FILE.png     save a picture of the screen ...\n"
           "  --after-frames N          ... after N frames (default 1)\n"
           "  --input-script FILE       play scripted fingers and keys (see README)\n"
           "  --data-dir DIR            keep save files and settings in DIR\n"
           "  --offline                 behave as if there were no internet\n"
           "  --seed N                  seed the random source\n"
           "  --window WxH              window size (default 1280x723)\n"
           "  --print-save FILE         print a save file as JSON and exit\n"
           "  --dump-scene FILE         at exit, write every object's place and drawing order to FILE\n"
           "  --write-scene FILE        at exit, write the current scene as a scene file to FILE\n"
           "  --help                    show this text\n";
}

namespace {
bool toInt(const char* s, long long& out) {
    auto end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        auto number = [&](long long lo, long long& out) {
            const char* v = value("a number");
            if (!v) return false;
            if (!toInt(v, out) || out < lo) {
                error = a + " needs a whole number of at least " + std::to_string(lo) + ", not \"" + v + "\"";
                return false;
            }
            return true;
        };
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!number(1, n)) return std::nullopt;
            o.frames = static_cast<int>(n);
        } else if (a == "--after-frames") {
            if (!number(1, n)) return std::nullopt;
            o.screenshotAfter = static_cast<int>(n);
        } else if (a == "--seed") {
            if (!number(0, n)) return std::nullopt;
            o.seed = static_cast<unsigned long long>(n);
        } else if (a == "--scene" || a == "--screenshot" || a == "--data-dir" || a == "--input-script" ||
                   a == "--print-save" || a == "--dump-scene" || a == "--write-scene") {
            const char* v = value("a value");
            if (!v) return std::nullopt;
            if (a == "--scene") o.scene = v;
            if (a == "--screenshot") o.screenshot = v;
            if (a == "--data-dir") o.dataDir = v;
            if (a == "--input-script") o.inputScript = v;
            if (a == "--print-save") o.printSave = v;
            if (a == "--dump-scene") o.dumpScene = v;
            if (a == "--write-scene") o.writeScene = v;
        } else if (a == "--window") {
            const char* v = value("a size like 1280x723");
            if (!v) return std::nullopt;
            std::string s = v;
            auto x = s.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !toInt(s.substr(0, x).c_str(), w) || !toInt(s.substr(x + 1).c_str(), h) ||
                w < 160 || h < 90 || w > 8192 || h > 8192) {
                error = "--window needs a size like 1280x723";
                return std::nullopt;
            }
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--offline") {
            o.offline = true;
        } else {
            error = "unknown option \"" + a + "\" (try --help)";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace pb::app
