#pragma once
// The command line of pebblestreet.
#include <optional>
#include <string>

namespace pb::app {

struct Options {
    bool headless = false;
    int frames = -1;  // stop after N frames (-1: run until quit)
    std::string scene;
    std::string screenshot;
    int screenshotAfter = 1;
    std::string dataDir;
    bool offline = false;
    std::optional<unsigned long long> seed;
    std::string inputScript;
    std::string printSave;
    std::string dumpScene;
    std::string writeScene;  // at exit, write the current scene as a scene file here
    // --monkey: seconds of random play by a child (headless), and where its
    // input script goes (default: monkey-seed-N.txt in the current folder).
    int monkeySeconds = 0;
    std::string monkeyScript;
    bool help = false;
    int width = 1280, height = 723;
};

// Parses the options; on error returns nothing and fills `error` with one line.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);
const char* usage();

}  // namespace pb::app
