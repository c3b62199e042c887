/*
 * Turns the command line into an Options value in one pass from left to right, and holds the help
 * text. An option that takes a value uses up the following argument too. The first bad argument
 * ends the pass with one line in `error` and no Options, so a caller gets either a fully parsed
 * set or nothing. No option is carried out here: --help just sets a flag, and the arguments after
 * it are still checked.
 */
#include "app/options.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace pb::app {

// One string literal, so the caller must not free it. It is not built from the parser: a new
// option has to be entered here, in Options and in parseOptions alike.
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
           "  --monkey SECONDS          a random child plays the game headless for SECONDS of\n"
           "                            game time, wherever it leads, checking it as it goes;\n"
           "                            a failure prints the seed and the script that replays it\n"
           "  --monkey-script FILE      where the monkey writes its play (default monkey-seed-N.txt)\n"
           "  --help                    show this text\n";
}

namespace {
// The whole of `s` is one whole number that fits `out` (no sign for an
// unsigned one).
template <class T>
bool toInt(const char* s, T& out) {
    auto end = s + std::strlen(s);
    // from_chars skips no leading spaces, takes no plus sign and reports a number too big for T as
    // an error. Comparing `p` with `end` refuses trailing text: "12a" stops at the 'a'. An empty
    // string fails too.
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end;
}
}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves `i` on to the next argument, so the loop does not read it again as an option.
        // Whatever stands there is the value, even if it begins with dashes. Null means the line
        // ended first and `error` is filled.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = a + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        // A count of frames, from 1 to the largest the frame loops count to.
        auto count = [&](int& out) {
            const char* v = value("a number");
            if (!v) return false;
            // Wider than int, so 2147483648 still parses and is then refused by the range check
            // instead of wrapping in the cast below.
            long long n = 0;
            if (!toInt(v, n) || n < 1 || n > INT_MAX) {
                error =
                    a + " needs a whole number from 1 to " + std::to_string(INT_MAX) + ", not \"" + v + "\"";
                return false;
            }
            out = static_cast<int>(n);
            return true;
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            if (!count(o.frames)) return std::nullopt;
        } else if (a == "--monkey") {
            if (!count(o.monkeySeconds)) return std::nullopt;
            o.headless = true;
        } else if (a == "--after-frames") {
            if (!count(o.screenshotAfter)) return std::nullopt;
        } else if (a == "--seed") {
            const char* v = value("a number");
            if (!v) return std::nullopt;
            unsigned long long seed = 0;
            if (!toInt(v, seed)) {
                error = a + " needs a whole number from 0 to " + std::to_string(ULLONG_MAX) + ", not \"" + v +
                        "\"";
                return std::nullopt;
            }
            // Seed 0 counts as given: `o.seed` stays empty only without --seed.
            o.seed = seed;
        } else if (a == "--scene" || a == "--screenshot" || a == "--data-dir" || a == "--input-script" ||
                   a == "--print-save" || a == "--dump-scene" || a == "--write-scene" || a == "--monkey-script") {
            const char* v = value("a value");
            if (!v) return std::nullopt;
            // `a` is one of the eight names, so exactly one of these tests holds. A repeated
            // option overwrites the earlier value.
            if (a == "--scene") o.scene = v;
            if (a == "--screenshot") o.screenshot = v;
            if (a == "--data-dir") o.dataDir = v;
            if (a == "--input-script") o.inputScript = v;
            if (a == "--print-save") o.printSave = v;
            if (a == "--dump-scene") o.dumpScene = v;
            if (a == "--write-scene") o.writeScene = v;
            if (a == "--monkey-script") o.monkeyScript = v;
        } else if (a == "--window") {
            const char* v = value("a size like 1280x723");
            if (!v) return std::nullopt;
            std::string s = v;
            auto x = s.find('x');
            long long w = 0, h = 0;
            // "1280x723" splits at index 4 into "1280" and "723". Only the first 'x' splits, so
            // "800x600x2" leaves "600x2", which toInt refuses. The npos test must come first, as
            // the later ones rely on a real split. Sizes from 160x90 to 8192x8192 pass.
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
