// Cache files: "PBCACHE1", the description's length and bytes, the
// contents' length, a checksum of description and contents, the contents.
// Lengths and the checksum are 64-bit little-endian numbers.
#include "platform/assets/disk_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/io/services.h"

namespace pb::DiskCache {

namespace {

constexpr char kMagic[8] = {'P', 'B', 'C', 'A', 'C', 'H', 'E', '1'};
constexpr size_t kHeader = sizeof kMagic + 8;  // magic and the description's length

uint64_t fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A checksum that reads eight bytes at a time (the contents run to
// megabytes, read on every start), fed in pieces as they are read: the same
// sum whatever the pieces.
class Checksum {
public:
    Checksum(std::string_view description, uint64_t length)
        : h_(fnv1a(description) ^ (length * 0x9E3779B97F4A7C15ull)) {}
    void add(const char* p, size_t n) {
        for (; pending_ > 0 && pending_ < 8 && n > 0; --n) word_[pending_++] = *p++;
        if (pending_ == 8) {
            mix(word_);
            pending_ = 0;
        }
        for (; n >= 8; p += 8, n -= 8) mix(p);
        for (; n > 0; --n) word_[pending_++] = *p++;
    }
    uint64_t sum() const {
        uint64_t h = h_;
        for (size_t i = 0; i < pending_; ++i) h = (h ^ static_cast<unsigned char>(word_[i])) * 1099511628211ull;
        return h;
    }

private:
    void mix(const char* p) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        h_ = (h_ ^ w) * 0xFF51AFD7ED558CCDull;
        h_ ^= h_ >> 29;
    }
    uint64_t h_;
    char word_[8] = {};
    size_t pending_ = 0;
};

uint64_t checksum(std::string_view description, std::string_view bytes) {
    Checksum sum(description, bytes.size());
    sum.add(bytes.data(), bytes.size());
    return sum.sum();
}

void putNumber(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint64_t numberAt(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

// Reads exactly `n` bytes; false at the file's end or on an error.
bool readFully(int fd, char* to, size_t n) {
    while (n > 0) {
        const ssize_t got = ::read(fd, to, n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        to += got, n -= static_cast<size_t>(got);
    }
    return true;
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

}  // namespace

std::string folderFor(std::string_view kind) {
    const std::string& data = Files::persistentDataPath();
    if (data.empty()) return "";
    return (std::filesystem::path(data) / "cache" / std::string(kind)).string();
}

std::string pathFor(const std::string& folder, std::string_view description) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin", static_cast<unsigned long long>(fnv1a(description)));
    return (std::filesystem::path(folder) / name).string();
}

bool readInto(const std::string& folder, std::string_view description, size_t headBytes, const Place& place) {
    if (folder.empty()) return false;
    const std::string path = pathFor(folder, description);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    FileCloser closer{fd};
    auto damaged = [&] {
        std::error_code ec;
        std::filesystem::remove(path, ec);  // made again and stored afresh
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0) return false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // The magic and the description's length, the description, the
    // contents' length and sum: all there, and the contents run to the end.
    char fixed[kHeader];
    if (size < kHeader || !readFully(fd, fixed, kHeader) || std::memcmp(fixed, kMagic, sizeof kMagic) != 0)
        return damaged();
    const uint64_t descLen = numberAt(fixed + sizeof kMagic);
    if (descLen > size - kHeader || size - kHeader - descLen < 16) return damaged();
    std::string stored(static_cast<size_t>(descLen), '\0');
    char lengths[16];
    if (!readFully(fd, stored.data(), stored.size()) || !readFully(fd, lengths, sizeof lengths)) return damaged();
    const uint64_t bodyLen = numberAt(lengths), sum = numberAt(lengths + 8);
    if (bodyLen != size - kHeader - descLen - 16) return damaged();
    if (stored != description) return false;  // another description's file
    if (bodyLen < headBytes) return false;     // not what the caller stores here
    std::string head(headBytes, '\0');
    if (!readFully(fd, head.data(), head.size())) return damaged();
    const size_t rest = static_cast<size_t>(bodyLen - headBytes);
    char* to = place(head, rest);
    if (!to) return false;
    if (!readFully(fd, to, rest)) return damaged();
    Checksum check(description, bodyLen);
    check.add(head.data(), head.size());
    check.add(to, rest);
    return check.sum() == sum || damaged();
}

std::optional<std::string> read(const std::string& folder, std::string_view description) {
    std::string contents;
    if (!readInto(folder, description, 0, [&](std::string_view, size_t rest) {
            contents.resize(rest);
            return contents.data();
        }))
        return std::nullopt;
    return contents;
}

bool write(const std::string& folder, std::string_view description, std::string_view bytes) {
    if (folder.empty()) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return false;
    std::string head(kMagic, sizeof kMagic);
    putNumber(head, description.size());
    head.append(description);
    putNumber(head, bytes.size());
    putNumber(head, checksum(description, bytes));
    const std::string path = pathFor(folder, description);
    // A name of its own for each writer, so that two writing at once never
    // mix their bytes; the last one moved into place wins (both are whole).
    static std::atomic<unsigned> serial{0};
    const std::string temp = path + ".tmp" +
                             std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + "-" +
                             std::to_string(serial++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(head.data(), static_cast<std::streamsize>(head.size()));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            out.close();
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (!ec) return true;
    fs::remove(temp, ec);
    return false;
}

}  // namespace pb::DiskCache
