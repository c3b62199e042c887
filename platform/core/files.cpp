// Plain files: reading whole files, writing them safely, and the content
// folder.
#include "platform/core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/core/log.h"

namespace pb::Files {
namespace {

namespace fs = std::filesystem;

std::string errnoText() { return std::strerror(errno); }

// One write may take fewer bytes than asked, so this loops: if 4 of 10 go out, the next call
// starts 4 bytes on with 6 left. Empty data succeeds without a call.
bool writeFully(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        // Interrupted by a signal before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::optional<std::vector<uint8_t>> readAll(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;  // absent, or a folder
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // In blocks, not a character at a time: every scene and template file
    // is read at start.
    std::vector<uint8_t> bytes;
    // The size only saves regrowing the vector; the loop below reads to the end of the file
    // whatever it says.
    if (auto size = fs::file_size(path, ec); !ec) bytes.reserve(static_cast<size_t>(size));
    char block[1 << 14];
    while (in) {
        in.read(block, sizeof block);
        // The last block is usually short: 20000 bytes arrive as 16384 and then 3616, so gcount()
        // decides how much is kept.
        bytes.insert(bytes.end(), block, block + in.gcount());
    }
    // Reaching the end also sets failbit, so only bad() tells a read error from a normal finish.
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> readText(const std::string& path) {
    auto bytes = readAll(path);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

std::string temporaryPathFor(const std::string& path) { return path + ".tmp"; }

std::string writeDurably(const std::string& path, const std::vector<uint8_t>& bytes) {
    // O_TRUNC empties a file already at `path`, which is why writeAll passes the temporary name.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create " + path + ": " + errnoText();
    std::string why;
    if (!writeFully(fd, bytes.data(), bytes.size()))
        why = "cannot write " + path + ": " + errnoText();
    else if (::fsync(fd) != 0)
        why = "cannot flush " + path + ": " + errnoText();
    // Closes after a failed write too, but an earlier reason is kept over this one.
    if (::close(fd) != 0 && why.empty()) why = "cannot close " + path + ": " + errnoText();
    if (!why.empty()) ::unlink(path.c_str());
    return why;
}

void syncFolderOf(const std::string& path) {
    fs::path dir = fs::path(path).parent_path();
    // A bare file name has an empty parent path, meaning the current folder.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool writeAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temp = temporaryPathFor(path);
    std::string why = writeDurably(temp, bytes);
    // The temporary file sits beside its target, so the rename stays on one file system and
    // replaces the old file in one step. It comes after the flush, so the name never points at
    // unflushed contents.
    if (why.empty() && ::rename(temp.c_str(), path.c_str()) != 0) {
        why = "cannot put " + temp + " in place: " + errnoText();
        ::unlink(temp.c_str());
    }
    if (!why.empty()) {
        Log::error("files: cannot write " + path + ": " + why);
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
    // An absolute `name` replaces `dir` altogether.
    return (fs::path(dir) / name).string();
}

namespace {
std::string& contentDirStorage() {
    // Set up on first use, so the environment is read once; a variable set to nothing counts as
    // unset.
    static std::string dir = [] {
        const char* env = std::getenv("PEBBLE_CONTENT_DIR");
        return std::string(env && *env ? env : PEBBLE_CONTENT_DIR);
    }();
    return dir;
}
}  // namespace

const std::string& contentDir() { return contentDirStorage(); }

void setContentDir(std::string dir) { contentDirStorage() = std::move(dir); }

}  // namespace pb::Files
