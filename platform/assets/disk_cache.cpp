// Cache files: "PBCACHE1", the description's length and bytes, the
// contents' length, a checksum of description and contents, the contents.
// Lengths and the checksum are 64-bit little-endian numbers.
#include "platform/assets/disk_cache.h"

#include <atomic>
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
// megabytes, read on every start).
uint64_t checksum(std::string_view description, std::string_view bytes) {
    uint64_t h = fnv1a(description) ^ (bytes.size() * 0x9E3779B97F4A7C15ull);
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    for (; i < bytes.size(); ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
    return h;
}

void putNumber(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool getNumber(std::string_view in, size_t at, uint64_t& v) {
    if (at > in.size() || in.size() - at < 8) return false;
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
    return true;
}

std::optional<std::string> readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
}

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

std::optional<std::string> read(const std::string& folder, std::string_view description) {
    if (folder.empty()) return std::nullopt;
    const std::string path = pathFor(folder, description);
    std::optional<std::string> file = readAll(path);
    if (!file) return std::nullopt;
    std::string_view in = *file;
    uint64_t descLen = 0, bodyLen = 0, sum = 0;
    bool whole = in.size() >= kHeader && std::memcmp(in.data(), kMagic, sizeof kMagic) == 0 &&
                 getNumber(in, sizeof kMagic, descLen) && descLen <= in.size() - kHeader &&
                 getNumber(in, kHeader + descLen, bodyLen) && getNumber(in, kHeader + descLen + 8, sum);
    const size_t bodyAt = kHeader + static_cast<size_t>(descLen) + 16;
    whole = whole && bodyAt <= in.size() && bodyLen == in.size() - bodyAt;
    if (whole && in.substr(kHeader, descLen) != description)
        return std::nullopt;  // another description's file
    std::string_view body = whole ? in.substr(bodyAt) : std::string_view{};
    if (!whole || checksum(description, body) != sum) {
        std::error_code ec;
        std::filesystem::remove(path, ec);  // damaged: made again and stored afresh
        return std::nullopt;
    }
    // The contents are moved to the front of the bytes read, not copied:
    // they run to megabytes, and fresh memory costs more than the move.
    file->erase(0, bodyAt);
    return file;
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
