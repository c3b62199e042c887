#pragma once
// The first line every benchmark prints: how it was built. Only an optimised
// build without sanitizers measures what the player gets.
#include <cstdio>

#ifndef PEBBLE_BUILD_TYPE
#define PEBBLE_BUILD_TYPE "unknown"
#endif

namespace bench {

inline bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

inline bool optimised() {
#if defined(__OPTIMIZE__) && defined(NDEBUG)
    return true;
#else
    return false;
#endif
}

inline void printBuild(const char* program) {
    bool fair = optimised() && !sanitized();
    std::printf("%s: %s build, %s%s%s\n", program, PEBBLE_BUILD_TYPE,
                optimised() ? "optimised" : "not optimised", sanitized() ? ", with sanitizers" : "",
                fair ? "" : " (these figures are not the game's: build with -DCMAKE_BUILD_TYPE=Release)");
    std::fflush(stdout);
}

}  // namespace bench
