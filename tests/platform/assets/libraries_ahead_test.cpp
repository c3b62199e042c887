// The libraries of shapes, sounds and animations read ahead on their own
// threads give the same assets and the same complaints as libraries read on
// first use, whether the first use comes before, during or after the read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/assets.h"
#include "platform/core/log.h"

using namespace pb;

namespace {

// What a scene would ask for: real entries of each library and one missing.
std::vector<std::string> askAll() {
    std::vector<std::string> seen;
    for (const char* n : {"shape:wall_peach", "shape:screen_cover", "shape:no_such_shape"}) {
        SpritePtr s = Assets::sprite(n);
        seen.push_back(std::string(n) + " " + std::to_string(s->widthPx) + "x" + std::to_string(s->heightPx) +
                       (s->missing ? " missing" : ""));
    }
    for (const char* n : {"synth:pickup", "synth:no_such_sound"}) {
        AudioClipPtr c = Assets::clip(n);
        seen.push_back(std::string(n) + " " + std::to_string(c->length) + (c->missing ? " missing" : ""));
    }
    for (const char* n : {"Pulse", "Blink", "NoSuchClip"}) {
        AnimationClipPtr c = Assets::animation(n);
        seen.push_back(std::string(n) + " " + std::to_string(c->length) + (c->loop ? " loop" : ""));
    }
    return seen;
}

std::vector<std::string> complaints() {
    std::vector<std::string> out;
    for (const LogLine& l : Log::recorded())
        if (l.level >= LogLevel::Warning) out.push_back(l.text);
    return out;
}

}  // namespace

TEST(LibrariesAhead, GiveWhatAFirstUseReadsWhateverTheOrder) {
    Assets::clearCache();
    Log::clearRecorded();
    const std::vector<std::string> plain = askAll();
    const std::vector<std::string> plainComplaints = complaints();
    ASSERT_EQ(plainComplaints.size(), 3u) << "one for each missing entry";

    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Assets::clearCache();
        Log::clearRecorded();
        std::vector<std::future<void>> reading = Assets::readLibrariesAhead();
        // Asked at once (racing the reads) or once they are done.
        if (round % 2 == 1)
            for (auto& r : reading) r.wait();
        EXPECT_EQ(askAll(), plain);
        reading.clear();  // waits for any still reading
        EXPECT_EQ(complaints(), plainComplaints) << "each library read once, each fault said once";
    }
    Assets::clearCache();
    Log::clearRecorded();
}
