// The save files of the buildings: safe names, the atomic write with the
// previous good copy kept, and the careful read.
#include "persistence/save_file_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/statics.h"
#include "platform/io/services.h"

namespace pb::SaveFileStore {
namespace {

namespace fs = std::filesystem;

// Room for ".dat.prev.bad" and ".tmp" within the usual 255-byte limit.
constexpr size_t kMaxNameBytes = 200;

// Paths whose last save failed; their next failure is not logged again.
std::set<std::string>& failing() {
    static std::set<std::string> paths;
    return paths;
}

std::string errnoText() { return std::strerror(errno); }

// Keeps the current file as the previous copy without ever leaving the save
// file's name empty: a second name for it, moved over the old copy.
void keepPrevious(const std::string& path) {
    const std::string prev = previousPathOf(path);
    const std::string link = prev + ".tmp";
    ::unlink(link.c_str());
    if (::link(path.c_str(), link.c_str()) == 0) {
        if (::rename(link.c_str(), prev.c_str()) != 0) ::unlink(link.c_str());
        return;
    }
    // No hard links here (some phone storage): copy it instead.
    if (auto bytes = Files::readAll(path)) {
        if (Files::writeDurably(link, *bytes).empty() && ::rename(link.c_str(), prev.c_str()) != 0)
            ::unlink(link.c_str());
    }
}

// "" when the bytes hold a record that fits; else why not.
std::string problemWith(const std::vector<uint8_t>& bytes, const Fit& fit, std::optional<MyLevelData>& out) {
    MyLevelDataReadResult r = readMyLevelData(bytes);
    if (!r) return "it cannot be read (" + r.error.message() + ")";
    if (fit) {
        std::string why = fit(*r.data);
        if (!why.empty()) return "it does not fit the scene (" + why + ")";
    }
    out = std::move(r.data);
    return "";
}

// Reads one file; a damaged one is logged and moved to `aside`.
std::optional<MyLevelData> readOne(const std::string& file, const std::string& aside, const Fit& fit) {
    std::error_code ec;
    if (!fs::exists(file, ec)) return std::nullopt;
    auto bytes = Files::readAll(file);
    std::optional<MyLevelData> data;
    std::string why = bytes ? problemWith(*bytes, fit, data) : "it cannot be opened";
    if (why.empty()) return data;
    Log::warning("save: nothing restored from " + file + ": " + why + "; kept aside as " + aside);
    if (::rename(file.c_str(), aside.c_str()) != 0)
        Log::warning("save: cannot move " + file + " aside: " + errnoText());
    return std::nullopt;
}

// The new record in place, the old one kept as the previous copy. "" or why
// not. Touches only the files, so the background writer may run it.
std::string writeNow(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = temporaryPathOf(path);
    std::string why = Files::writeDurably(temp, bytes);
    if (!why.empty()) return why;
    std::error_code ec;
    if (fs::is_regular_file(path, ec)) keepPrevious(path);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        why = "cannot put " + temp + " in place: " + errnoText();
        ::unlink(temp.c_str());
        return why;
    }
    Files::syncFolderOf(path);
    return "";
}

// Logs a failed save the first time in a row it fails.
bool report(const std::string& path, const std::string& why) {
    if (why.empty()) {
        failing().erase(path);
        return true;
    }
    if (failing().insert(path).second) Log::error("save: the arrangement was not saved: " + why);
    return false;
}

struct Job {
    std::string path;
    std::vector<uint8_t> bytes;
};

// One thread that writes the records handed to it, in order, and keeps the
// outcomes for the main thread to report.
struct Writer {
    std::mutex mutex;
    std::condition_variable work, idle;
    std::deque<Job> queue;
    std::vector<std::pair<std::string, std::string>> finished;  // path, why ("" for written)
    bool busy = false;
    bool stop = false;
    bool failedSinceFlush = false;  // main thread only
    std::thread thread;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return stop || !queue.empty(); });
            if (queue.empty()) return;  // stopping with nothing left to write
            Job job = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            std::string why = writeNow(job.path, job.bytes);
            lock.lock();
            finished.emplace_back(std::move(job.path), std::move(why));
            busy = false;
            idle.notify_all();
        }
    }
    // The program's end waits for what is still to be written.
    ~Writer() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        work.notify_all();
        if (thread.joinable()) thread.join();
    }
};
Writer& writer() {
    static Writer w;
    return w;
}

// Reports what the background writer has done since; false when any failed.
bool reportFinished() {
    std::vector<std::pair<std::string, std::string>> done;
    {
        std::lock_guard lock(writer().mutex);
        done.swap(writer().finished);
    }
    bool ok = true;
    for (auto& [path, why] : done) ok = report(path, why) && ok;
    if (!ok) writer().failedSinceFlush = true;
    return ok;
}

}  // namespace

std::string safeFileName(std::string_view sceneName) {
    std::string out;
    out.reserve(sceneName.size());
    for (char c : sceneName) {
        const auto u = static_cast<unsigned char>(c);
        const bool unsafe = c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f;
        out.push_back(unsafe ? '_' : c);
    }
    // Two dots in a row never survive, so no name is a step up.
    for (size_t at = out.find(".."); at != std::string::npos; at = out.find("..", at)) out[at] = '_';
    if (out.size() > kMaxNameBytes) {
        size_t cut = kMaxNameBytes;
        // Never in the middle of a UTF-8 sequence.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    if (out.empty()) out = "_";
    return out;
}

std::string pathFor(std::string_view sceneName) {
    return Files::join(Files::persistentDataPath(), safeFileName(sceneName) + ".dat");
}

std::string previousPathOf(const std::string& path) { return path + ".prev"; }
std::string badPathOf(const std::string& path) { return path + ".bad"; }
std::string temporaryPathOf(const std::string& path) { return path + ".tmp"; }

bool exists(const std::string& path) {
    flush();
    std::error_code ec;
    return fs::is_regular_file(path, ec) || fs::is_regular_file(previousPathOf(path), ec);
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    flush();
    return report(path, writeNow(path, bytes));
}

void writeInBackground(const std::string& path, std::vector<uint8_t> bytes) {
    reportFinished();
    Writer& w = writer();
    {
        std::lock_guard lock(w.mutex);
        // A newer record of the same file replaces one still waiting.
        auto same =
            std::find_if(w.queue.begin(), w.queue.end(), [&](const Job& j) { return j.path == path; });
        if (same != w.queue.end())
            same->bytes = std::move(bytes);
        else
            w.queue.push_back({path, std::move(bytes)});
        if (!w.thread.joinable()) w.thread = std::thread([&w] { w.run(); });
    }
    w.work.notify_all();
}

bool flush() {
    Writer& w = writer();
    {
        std::unique_lock lock(w.mutex);
        w.idle.wait(lock, [&] { return w.queue.empty() && !w.busy; });
    }
    reportFinished();
    const bool ok = !w.failedSinceFlush;
    w.failedSinceFlush = false;
    return ok;
}

ReadOutcome read(const std::string& path, const Fit& fit) {
    flush();
    ReadOutcome out;
    if ((out.data = readOne(path, badPathOf(path), fit))) {
        out.from = path;
        return out;
    }
    const std::string prev = previousPathOf(path);
    if ((out.data = readOne(prev, badPathOf(prev), fit))) {
        out.from = prev;
        Log::info("save: restored from the previous copy " + prev);
    }
    return out;
}

// A fresh run has seen no failed save.
PB_CLASS_STATE_RESET(SaveFileStore, {
    flush();
    failing().clear();
});

}  // namespace pb::SaveFileStore
