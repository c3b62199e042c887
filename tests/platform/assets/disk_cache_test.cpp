// The cache files of the data folder: what was stored for a description is
// read back only for that same description, and a damaged file is never
// trusted (it is removed, and the next write stores it whole again).
#include "platform/assets/disk_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "harness/scenario.h"
#include "platform/audio/synth.h"

using namespace pb;
namespace fs = std::filesystem;

namespace {

// Stores contents under descriptions, changes the files on disk directly, and checks what the
// cache then gives back. The two helpers here read and replace whole files without going through
// DiskCache, which is how damage is made and stored bytes are inspected. A Scenario is created
// before folderFor() is called, since the cache folder lies under that scenario's data folder. The
// last test follows a synthesized sound into the same kind of folder.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// read sees all the bytes. Truncating keeps no tail of a longer old file.
void setFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

TEST(DiskCache, GivesBackWhatWasStoredForTheSameDescriptionOnly) {
    test::Scenario s;
    const std::string folder = DiskCache::folderFor("things");
    // Searching backwards from position 0 can only match at the very start, so this is a "starts
    // with" test.
    EXPECT_EQ(folder.rfind(s.dataDir(), 0), 0u) << "under the data folder: " << folder;
    std::string pixels(100000, '\0');
    // Multiplying by 7 runs through all 256 byte values, zero and newline among them, so contents
    // handled as text or as a C string would not survive.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<char>(i * 7);

    EXPECT_FALSE(DiskCache::read(folder, "red box 10x10")) << "nothing stored yet";
    ASSERT_TRUE(DiskCache::write(folder, "red box 10x10", pixels));
    EXPECT_EQ(DiskCache::read(folder, "red box 10x10"), pixels);
    EXPECT_FALSE(DiskCache::read(folder, "red box 10x11")) << "a changed description";
    // A file that holds another description, even under this one's name.
    fs::copy_file(DiskCache::pathFor(folder, "red box 10x10"), DiskCache::pathFor(folder, "blue box"));
    EXPECT_FALSE(DiskCache::read(folder, "blue box"));
    // Storing again replaces; empty contents are contents too.
    ASSERT_TRUE(DiskCache::write(folder, "red box 10x10", ""));
    // An empty string that was found, which differs from the empty optional of a miss.
    EXPECT_EQ(DiskCache::read(folder, "red box 10x10"), "");
    EXPECT_FALSE(DiskCache::write("", "red box", "x")) << "no folder, no cache";
}

TEST(DiskCache, ReadsStraightIntoTheCallersMemoryAfterItsHead) {
    test::Scenario s;
    const std::string folder = DiskCache::folderFor("things");
    // Neither 70001 nor what remains after any of the heads below is a multiple of 8, so the reads
    // end part way through a word.
    std::string contents(70001, '\0');
    for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 13 + 1);
    ASSERT_TRUE(DiskCache::write(folder, "a picture", contents));
    // Heads of every length around a word of the checksum.
    for (size_t headBytes : {0u, 5u, 8u, 13u}) {
        SCOPED_TRACE(headBytes);
        std::string head, rest;
        // The callback gets the first headBytes bytes and the size of the rest, and returns where
        // the rest goes. The buffer is sized before its pointer is returned; resizing it later
        // would make that pointer invalid.
        ASSERT_TRUE(DiskCache::readInto(folder, "a picture", headBytes, [&](std::string_view h, size_t n) {
            head = h;
            rest.assign(n, '\0');
            return rest.data();
        }));
        EXPECT_EQ(head + rest, contents);
    }
    // The caller may turn them down (a head that does not suit it): nothing
    // is read, and the file is kept for what it is.
    EXPECT_FALSE(DiskCache::readInto(folder, "a picture", 8, [](std::string_view, size_t) { return nullptr; }));
    // One byte more head than there are contents: the call has to fail before it asks the caller
    // for memory.
    EXPECT_FALSE(DiskCache::readInto(folder, "a picture", contents.size() + 1,
                                     [](std::string_view, size_t) -> char* { ADD_FAILURE() << "too short"; return nullptr; }));
    // Neither refusal above counts as damage, so the file is still there and whole.
    EXPECT_EQ(DiskCache::read(folder, "a picture"), contents);
}

TEST(DiskCache, ADamagedFileIsRemovedAndStoredAfresh) {
    test::Scenario s;
    const std::string folder = DiskCache::folderFor("things");
    const std::string description = "the playroom's music";
    const std::string contents = std::string(5000, 'a') + "tail";
    ASSERT_TRUE(DiskCache::write(folder, description, contents));
    const std::string path = DiskCache::pathFor(folder, description);
    const std::string good = fileBytes(path);
    // Works on a copy of the good bytes and changes one bit, so the size stays the same and only
    // the value at that place differs.
    auto flip = [&](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    // Each row starts again from the same good file or from nothing, so faults do not add up. The
    // flipped rows keep the right size and can only be told by looking at the bytes.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut short in the header", good.substr(0, 12)},
        {"cut short in the contents", good.substr(0, good.size() - 1)},
        {"a byte more", good + "x"},
        {"a changed byte in the contents", flip(good.size() - 2)},
        {"a changed byte in the magic", flip(2)},
        {"a description length past the end", flip(8 + 7)},
    };
    for (const Case& c : cases) {
        setFileBytes(path, c.bytes);
        EXPECT_FALSE(DiskCache::read(folder, description)) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what << ": a damaged file is removed";
        // Read into the caller's memory after a head, the same.
        setFileBytes(path, c.bytes);
        std::string into;
        // The callback takes any size offered, so a false result comes from the cache's own check
        // and not from a caller turning it down. The file was damaged again just before, because
        // the first read had removed it.
        EXPECT_FALSE(DiskCache::readInto(folder, description, 8, [&](std::string_view, size_t n) {
            into.assign(n, '\0');
            return into.data();
        })) << c.what;
        EXPECT_FALSE(fs::exists(path)) << c.what << ": a damaged file is removed";
        ASSERT_TRUE(DiskCache::write(folder, description, contents)) << c.what;
        EXPECT_EQ(DiskCache::read(folder, description), contents) << c.what;
    }
}

TEST(DiskCache, WritersAtOnceLeaveOneWholeFile) {
    test::Scenario s;
    const std::string folder = DiskCache::folderFor("things");
    std::vector<std::thread> writers;
    // Each thread takes its own copy of i, which changes as the loop goes on, and shares folder by
    // reference, which lives until after the joins.
    for (int i = 0; i < 6; ++i)
        writers.emplace_back(
            [&, i] { DiskCache::write(folder, "shared", std::string(200000, static_cast<char>('a' + i))); });
    for (auto& t : writers) t.join();
    auto got = DiskCache::read(folder, "shared");
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 200000u);
    // Each writer fills the file with its own letter, so any byte unlike the first would come from
    // another writer.
    EXPECT_EQ(got->find_first_not_of((*got)[0]), std::string::npos) << "one writer's bytes, not a mixture";
    size_t files = 0;
    // Adds 1 for each regular file, so a leftover temporary file would show in the total.
    for (auto& e : fs::directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no half-written files are left";
}

TEST(SoundCache, ASynthesizedSoundStoresItsSamplesInTheCacheFolder) {
    test::Scenario s;
    const std::string folder = DiskCache::folderFor("sounds");
    // A description of this test's own, so no other test has rendered it.
    const std::string library =
        R"({"sounds": {"cached ping": {"layers": [{"duration": 0.137, "freq": 612}]}}})";
    auto doc = ContentDoc::parse(library, Synth::kLibraryLabel, nullptr);
    ASSERT_TRUE(doc);
    std::string error;
    auto sound = Synth::prepare(*doc, "cached ping", error);
    ASSERT_TRUE(sound) << error;
    // Given before samples() is called, so that the folder is known when the sound is rendered.
    sound->cacheIn(folder);
    const std::vector<int16_t>& rendered = sound->samples();
    ASSERT_FALSE(rendered.empty());
    std::vector<fs::path> files;
    for (auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
    ASSERT_EQ(files.size(), 1u);
    const std::string bytes = fileBytes(files[0].string());
    // Two bytes for each 16-bit sample, in the order they have in memory, to compare with the end
    // of the file.
    const std::string samples(reinterpret_cast<const char*>(rendered.data()), rendered.size() * 2);
    ASSERT_GT(bytes.size(), samples.size());
    EXPECT_EQ(bytes.substr(bytes.size() - samples.size()), samples) << "the file ends with the samples";
    EXPECT_NE(bytes.find("cached ping"), std::string::npos) << "and holds the description it was made from";
}
