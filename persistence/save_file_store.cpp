// The save files of the buildings: safe names, the atomic write with the
// previous good copy kept, and the careful read.
#include "persistence/save_file_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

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

bool writeFully(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The new contents in the temporary file, on the disk. "" or the reason.
std::string writeTemporary(const std::string& temp, const std::vector<uint8_t>& bytes) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + temp + ": " + errnoText();
    std::string why;
    if (!writeFully(fd, bytes.data(), bytes.size()))
        why = "cannot write " + temp + ": " + errnoText();
    else if (::fsync(fd) != 0)
        why = "cannot flush " + temp + ": " + errnoText();
    if (::close(fd) != 0 && why.empty()) why = "cannot close " + temp + ": " + errnoText();
    if (!why.empty()) ::unlink(temp.c_str());
    return why;
}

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
        if (writeTemporary(link, *bytes).empty() && ::rename(link.c_str(), prev.c_str()) != 0)
            ::unlink(link.c_str());
    }
}

// Makes the renames themselves durable.
void syncFolderOf(const std::string& path) {
    fs::path dir = fs::path(path).parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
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
    std::error_code ec;
    return fs::is_regular_file(path, ec) || fs::is_regular_file(previousPathOf(path), ec);
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = temporaryPathOf(path);
    std::string why = writeTemporary(temp, bytes);
    if (why.empty()) {
        std::error_code ec;
        if (fs::is_regular_file(path, ec)) keepPrevious(path);
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            why = "cannot put " + temp + " in place: " + errnoText();
            ::unlink(temp.c_str());
        }
    }
    if (!why.empty()) {
        if (failing().insert(path).second) Log::error("save: the arrangement was not saved: " + why);
        return false;
    }
    syncFolderOf(path);
    failing().erase(path);
    return true;
}

ReadOutcome read(const std::string& path, const Fit& fit) {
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
PB_CLASS_STATE_RESET(SaveFileStore, { failing().clear(); });

}  // namespace pb::SaveFileStore
