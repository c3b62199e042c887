#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"
#include "platform/io/services.h"

namespace pb::Files {
namespace {

namespace fs = std::filesystem;

struct DataPath {
    std::string override;  // setPersistentDataPath
    std::string resolved;  // empty until first use
};
DataPath& dataPath() {
    static DataPath d;
    return d;
}

std::string resolveDataPath() {
    if (!dataPath().override.empty()) return dataPath().override;
    if (const char* env = std::getenv("PEBBLE_DATA_DIR"); env && *env) return env;
    if (char* pref = SDL_GetPrefPath("PebbleStudio", "PebbleStreet")) {
        std::string p = pref;
        SDL_free(pref);
        while (p.size() > 1 && p.back() == '/') p.pop_back();
        return p;
    }
    Log::warning(std::string("files: no preference folder (") + SDL_GetError() +
                 "), using the current folder");
    return fs::current_path().string();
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

// Makes the rename itself durable.
void syncFolderOf(const std::string& path) {
    fs::path dir = fs::path(path).parent_path();
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

const std::string& persistentDataPath() {
    DataPath& d = dataPath();
    if (d.resolved.empty()) {
        d.resolved = resolveDataPath();
        std::error_code ec;
        fs::create_directories(d.resolved, ec);
        if (ec) Log::error("files: cannot create the data folder " + d.resolved + ": " + ec.message());
    }
    return d.resolved;
}

void setPersistentDataPath(std::string dir) {
    dataPath().override = std::move(dir);
    dataPath().resolved.clear();
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::vector<uint8_t>> readAll(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;  // absent, or a folder
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> readText(const std::string& path) {
    auto bytes = readAll(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string temporaryPathFor(const std::string& path) { return path + ".tmp"; }

bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = temporaryPathFor(path);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        Log::error("files: cannot write " + temp + ": " + errnoText());
        return false;
    }
    bool ok = writeFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    std::string why = ok ? "" : errnoText();
    if (::close(fd) != 0 && ok) ok = false, why = errnoText();
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, why = errnoText();
    if (!ok) {
        Log::error("files: cannot write " + path + ": " + why);
        ::unlink(temp.c_str());
        return false;
    }
    syncFolderOf(path);
    return true;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeAll(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string join(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    return (fs::path(dir) / name).string();
}

}  // namespace pb::Files
