// The save files on disk: names that stay in the data folder, the write that
// a crash never breaks, the previous copy, and folders that refuse writing.
#include "persistence/save_file_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "harness/scenario.h"
#include "platform/core/statics.h"
#include "platform/io/services.h"
#include "saver_kit.h"

namespace pb::test {
namespace {

namespace fs = std::filesystem;

TEST(SaveFileName, NeverLeavesTheDataFolder) {
    struct Case {
        std::string scene, file;
    };
    // Separators and control characters each become one underscore, as does a dot that begins a
    // path part, while the dot in "5. Hospital Scene" stays. The zero byte is appended separately
    // because a literal converted to a string would end there.
    const Case cases[] = {
        {"5. Hospital Scene", "5. Hospital Scene"},
        {"../../etc/passwd", "_.__._etc_passwd"},
        {"..", "_."},
        {"a/b\\c:d", "a_b_c_d"},
        {std::string("tab\there\nnul") + '\0' + "x", "tab_here_nul_x"},
        {"", "_"},
        {"Caf\xC3\xA9", "Caf\xC3\xA9"},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveFileStore::safeFileName(c.scene), c.file) << c.scene;
    // A name longer than a file name may be is cut, never inside a letter.
    std::string longName;
    // 150 letters of two bytes make 300 bytes, well over the limit of 200. An even length after
    // the cut shows that no letter was split.
    for (int i = 0; i < 150; ++i) longName += "\xC3\xA9";
    const std::string cut = SaveFileStore::safeFileName(longName);
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.size() % 2, 0u);

    Files::setPersistentDataPath("/tmp/pebble-tests/names");
    for (const Case& c : cases) {
        const fs::path p = SaveFileStore::pathFor(c.scene);
        EXPECT_EQ(p.parent_path(), fs::path("/tmp/pebble-tests/names")) << c.scene;
        EXPECT_EQ(p.filename().string(), c.file + ".dat");
    }
    // Reset so that later tests in this process do not inherit the folder.
    Files::setPersistentDataPath("");
}

class SaveFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ClassState::resetAll();
        // Some tests count log lines or search them, so lines from earlier tests must be gone.
        Log::clearRecorded();
        // The process id keeps test processes running side by side out of each other's folders;
        // the removal below clears what an earlier process with the same id may have left.
        dir = fs::temp_directory_path() / "pebble-tests" / ("store-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "Shop.dat").string();
        a = record(1);
        b = record(2);
    }
    void TearDown() override {
        std::error_code ec;
        // The read-only test takes away write permission, without which the files in the folder
        // could not be deleted, so it is restored first.
        fs::permissions(dir, fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    // The records differ only in their 200 X positions, so x tells which one was read, and a file
    // mixing positions from both equals neither.
    static std::vector<uint8_t> record(float x) {
        MyLevelData d(200, 200, 1, 1, 1);
        for (auto& v : d.arrayOfPositionsX) v = x;
        for (auto& l : d.arrayOfSortingLayerName) l = "Default";
        return writeMyLevelData(d);
    }
    fs::path dir;
    std::string path;
    std::vector<uint8_t> a, b;
};

// The first write has nothing to keep, so no previous copy appears. The second leaves b in place
// and a as the previous copy, with no temporary file behind.
TEST_F(SaveFiles, EachWriteKeepsTheFileBeforeItAsThePreviousCopy) {
    ASSERT_TRUE(SaveFileStore::write(path, a));
    EXPECT_FALSE(fs::exists(SaveFileStore::previousPathOf(path)));
    ASSERT_TRUE(SaveFileStore::write(path, b));
    EXPECT_EQ(Files::readAll(path), b);
    EXPECT_EQ(Files::readAll(SaveFileStore::previousPathOf(path)), a);
    EXPECT_FALSE(fs::exists(SaveFileStore::temporaryPathOf(path)));
    auto read = SaveFileStore::read(path);
    ASSERT_TRUE(read.data);
    EXPECT_EQ(read.from, path);
    EXPECT_EQ(read.data->arrayOfPositionsX[0], 2);
}

TEST_F(SaveFiles, AFileThatDoesNotFitIsSetAsideAndThePreviousOneServes) {
    ASSERT_TRUE(SaveFileStore::write(path, a));
    ASSERT_TRUE(SaveFileStore::write(path, b));
    // The check returns an empty string to accept a record, or the reason for refusing it. Record
    // b holds 2 and is refused, so the read falls back to a, which holds 1.
    auto read = SaveFileStore::read(path, [](const MyLevelData& d) {
        return d.arrayOfPositionsX[0] == 2 ? std::string("too new") : std::string();
    });
    ASSERT_TRUE(read.data);
    EXPECT_EQ(read.from, SaveFileStore::previousPathOf(path));
    EXPECT_EQ(Files::readAll(SaveFileStore::badPathOf(path)), b);
    EXPECT_TRUE(Log::contains("too new"));
    // Neither serves: both aside, nothing read.
    EXPECT_FALSE(SaveFileStore::read(path, [](const MyLevelData&) { return std::string("no"); }).data);
    // The first read already moved b away, so this one refuses the previous copy, which gets a bad
    // path of its own.
    EXPECT_TRUE(fs::exists(SaveFileStore::badPathOf(SaveFileStore::previousPathOf(path))));
    EXPECT_FALSE(SaveFileStore::exists(path));
}

TEST_F(SaveFiles, ABackgroundWriteIsWhatEveryReadSeesAndAFailureIsLoggedOnce) {
    // The last round has i = 19, which is odd, so a is the final record and its 1 is expected
    // below.
    for (int i = 0; i < 20; ++i) SaveFileStore::writeInBackground(path, i % 2 ? a : b);
    auto read = SaveFileStore::read(path);  // waits for the writer
    ASSERT_TRUE(read.data);
    EXPECT_EQ(read.data->arrayOfPositionsX[0], 1) << "the last record handed over";
    EXPECT_EQ(Files::readAll(path), a);

    // A folder standing where the temporary file belongs makes saves to this path fail, even for
    // root.
    fs::create_directories(SaveFileStore::temporaryPathOf(path));
    Log::clearRecorded();
    SaveFileStore::writeInBackground(path, b);
    SaveFileStore::writeInBackground((dir / "Other.dat").string(), b);
    // One failed file makes the whole flush report failure, although Other.dat was written.
    EXPECT_FALSE(SaveFileStore::flush());
    SaveFileStore::writeInBackground(path, b);
    EXPECT_FALSE(SaveFileStore::flush());
    int logged = 0;
    for (const LogLine& line : Log::recorded())
        if (line.text.find("the arrangement was not saved") != std::string::npos) ++logged;
    // Two saves to this path failed, one before each flush, yet the message appears once.
    EXPECT_EQ(logged, 1);
    EXPECT_EQ(Files::readAll(path), a) << "the old record stands";
    EXPECT_EQ(Files::readAll((dir / "Other.dat").string()), b) << "another file is written all the same";
}

// A phone's power cut, as near as a test gets: the saving process killed at
// any moment, over and over. The file is always the old or the new record.
TEST_F(SaveFiles, AProcessKilledMidSaveNeverLeavesAnUnreadableFile) {
    // A complete file must exist before the first fork, since the child may be killed before its
    // first write ends.
    ASSERT_TRUE(SaveFileStore::write(path, a));
    // The fixed seed repeats the same sequence of delays on each run; the moment the kill lands
    // still depends on scheduling.
    std::mt19937 random(7);
    for (int round = 0; round < 60; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no exit, so the child never returns into the test framework and only
            // the kill ends it.
            for (unsigned i = 0;; ++i) SaveFileStore::write(path, i % 2 ? a : b);
        }
        usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        kill(child, SIGKILL);
        int status = 0;
        // Waiting until the child is gone ensures that it cannot still be writing while the files
        // are read.
        waitpid(child, &status, 0);
        auto bytes = Files::readAll(path);
        ASSERT_TRUE(bytes) << "round " << round << ": no save file";
        ASSERT_TRUE(*bytes == a || *bytes == b) << "round " << round << ": a broken file";
        // The previous copy may be missing after a kill, but if it is there it must be a whole
        // record.
        if (auto prev = Files::readAll(SaveFileStore::previousPathOf(path))) {
            ASSERT_TRUE(*prev == a || *prev == b) << "round " << round << ": a broken previous copy";
        }
    }
}

// Runs `body` in a child process that cannot write where root could (as
// nobody when the tests run as root); true when it exits 0.
bool inAChildThatCannotWrite(const std::function<bool()>& body) {
    // Dropping root cannot be undone, so it happens in a child and the parent keeps its rights.
    // Failed expectations inside the child would not reach the parent's results, so the body
    // answers with a bool.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process may no longer change it. Status 3
        // makes the caller see failure if either call is refused.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        // _exit skips exit handlers and stream flushing, which belong to the parent.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(SaveFiles, AReadOnlyFolderRefusesTheSaveAndKeepsTheOldFile) {
    ASSERT_TRUE(SaveFileStore::write(path, a));
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Without write permission no file can be created, renamed or removed here. Read and search
    // rights stay for others too, because the child may run as nobody and must still read the old
    // save.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    EXPECT_TRUE(inAChildThatCannotWrite([&] {
        // Two attempts are made so that the count below can show that a repeated failure is logged
        // once.
        const bool refused = !SaveFileStore::write(path, b) && !SaveFileStore::write(path, b);
        int logged = 0;
        for (const LogLine& line : Log::recorded())
            if (line.text.find("the arrangement was not saved") != std::string::npos) ++logged;
        return refused && logged == 1 && SaveFileStore::read(path).data;
    }));
    EXPECT_EQ(Files::readAll(path), a);
}

TEST(SaverReadOnlyFolder, KeepsThePlayGoing) {
    Shop shop;
    ASSERT_TRUE(shop.open());
    shop.s.step(2);
    shop.saver().SaveTheState();
    // These bytes are the reference for the end of the test, taken while the folder can still be
    // written.
    const auto before = Files::readAll(shop.path());
    ASSERT_TRUE(before);
    fs::permissions(shop.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(shop.s.dataDir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
    // The moves happen in the child's copy of the shop, so only the file on disk can show the
    // parent a change.
    EXPECT_TRUE(inAChildThatCannotWrite([&] {
        shop.carry("Pear", shop.at("Tray").position());
        shop.saver().SaveTheState();
        // A second move after the refused save shows that play continues: the pear must end up in
        // Spot 2.
        shop.carry("Tray/Pear", shop.at("Shelf/Spot 2").position());
        return shop.s.logHas("the arrangement was not saved") && shop.s.find("Room/Shelf/Spot 2/Pear");
    }));
    EXPECT_EQ(Files::readAll(shop.path()), before);
    // Write permission is restored so that the folder's contents can be deleted afterwards.
    fs::permissions(shop.s.dataDir(), fs::perms::owner_all);
}

}  // namespace
}  // namespace pb::test
