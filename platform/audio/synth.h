#pragma once
// The sound synthesizer: turns the descriptions of content/sounds.json into
// 16-bit mono samples at 44.1 kHz. A "synth:NAME" clip knows its length as
// soon as it is loaded; its samples are made when something first wants them
// (a sound device, a test), so loading a scene never waits for its music. The
// format is described in docs/sounds-format.md.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/content_file.h"

namespace pb::Synth {

constexpr int kSampleRate = 44100;

struct Rendered {
    std::vector<int16_t> samples;  // mono
    bool loop = false;             // made to repeat without a seam
};

// A sound whose samples are made when first wanted. Its length and loop flag
// come from the description at once; the samples are rendered either on the
// synthesizer's own thread (renderSoon) or on the thread that first asks for
// them (samples), whichever comes first, and only once.
class Pending : public std::enable_shared_from_this<Pending> {
public:
    struct Plan;  // the read description, in synth.cpp
    explicit Pending(std::unique_ptr<Plan> plan);
    ~Pending();
    size_t sampleCount() const { return count_; }
    bool loop() const { return loop_; }
    // The samples are there (never waits).
    bool ready() const { return ready_.load(std::memory_order_acquire); }
    // Queues the rendering on the synthesizer's thread and returns at once;
    // `first` puts it before every sound queued so far (one that is wanted
    // now, such as music asked to play), even when it was queued already.
    void renderSoon(bool first = false);
    // The samples, rendered here first (or waited for, when the synthesizer's
    // thread is already at it) when they are not ready.
    const std::vector<int16_t>& samples();

    // The synthesizer's thread: renders when still queued.
    void renderQueued();
    // Keeps the samples in the cache folder `folder` (see disk_cache.h):
    // rendering reads them from there when they were made before from the
    // same description by the same synthesizer, and stores them otherwise.
    // Call before anything renders it (when it is loaded).
    void cacheIn(std::string folder);
    // Its samples are ready or waiting in the cache folder, so that asking
    // for them costs a file's reading at most, never a rendering (unless the
    // file turns out damaged).
    bool readyOrCached();

private:
    void renderHere(std::unique_lock<std::mutex>& lock);
    std::unique_ptr<Plan> plan_;
    size_t count_ = 0;
    bool loop_ = false;
    enum class State { Idle, Queued, Rendering, Done } state_ = State::Idle;
    std::mutex mutex_;
    std::condition_variable done_;
    std::atomic<bool> ready_{false};
    std::vector<int16_t> samples_;
    std::string cacheFolder_;
};

// How messages name the library file.
inline constexpr const char* kLibraryLabel = "sounds.json";

// Reads the sound `name` of a library (a parsed sounds.json) without
// rendering it. On a malformed description or an unknown name, returns null
// and says why in `error`, naming the file, line and column. An unchanged
// description gives the same Pending again (rendered at most once a run).
std::shared_ptr<Pending> prepare(const ContentDoc& library, std::string_view name, std::string& error);
// Reads and renders at once.
std::optional<Rendered> render(const ContentDoc& library, std::string_view name, std::string& error);
// The same from the library's text (tests and tools).
std::optional<Rendered> render(std::string_view libraryJson, std::string_view name, std::string& error);

// The names the library declares, in file order (empty when it is malformed).
std::vector<std::string> names(const ContentDoc& library);

}  // namespace pb::Synth
