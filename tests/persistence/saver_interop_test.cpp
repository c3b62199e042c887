// A building's save file against the .NET serialiser (mono): the file the
// game writes when the shop is left reads to the same values there, and the
// file mono writes back restores the shop.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "persistence/save_file_store.h"
#include "saver_kit.h"
#include "tests/persistence/level_data_cases.h"

namespace pb::test {
namespace {

namespace fs = std::filesystem;

// Wraps a path in single quotes, so that the shell behind std::system takes blanks and most
// special characters in a temporary directory's name as part of one word.
std::string quoted(const fs::path& p) { return std::string("'").append(p.string()).append("'"); }

TEST(SaverInterop, AShopSavedByTheGameIsReadByMonoAndMonosFileRestoresIt) {
    // The shell's && stops at the first name it cannot find, so lacking either the compiler or the
    // runtime skips the test instead of failing it.
    if (std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "mono is not installed (Debian packages mono-mcs and mono-runtime)";
    // mkdtemp writes the unique name over the six X's in this very string, which is why it is a
    // mutable std::string and why dir is taken from it afterwards.
    std::string pattern = (fs::temp_directory_path() / "pebble-saver-interop-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    const fs::path dir = pattern;
    const fs::path program = dir / "LevelDataInterop.exe";
    const fs::path source = PEBBLE_TEST_DATA_DIR "/persistence/interop/LevelDataInterop.cs";
    ASSERT_EQ(std::system(("mcs -nologo -out:" + quoted(program) + " " + quoted(source) + " > " +
                           quoted(dir / "mcs.log") + " 2>&1")
                              .c_str()),
              0)
        << Files::readText((dir / "mcs.log").string()).value_or("");

    MyLevelData saved;
    {
        // The block ends the first shop before the second is opened below, since both reach their
        // saver through the one static instance.
        Shop shop;
        ASSERT_TRUE(shop.open());
        shop.s.step(2);
        shop.carry("Apple", shop.at("Shelf/Spot 2").position());
        shop.carry("Pear", shop.at("Tray").position());
        shop.s.get("Room/Lamp").getComponent<SwitcherObject>()->Switch();
        shop.saver().SaveTheState();
        auto bytes = Files::readAll(shop.path());
        ASSERT_TRUE(bytes);
        saved = *readMyLevelData(*bytes).data;
        // The program is handed this directory: the game's raw bytes, and next to them a text dump
        // of the values read back on this side.
        ASSERT_TRUE(Files::writeAll((dir / "shop.ours.dat").string(), *bytes));
        ASSERT_TRUE(Files::writeText((dir / "shop.txt").string(), dump(saved)));
    }
    EXPECT_EQ(std::system(("mono " + quoted(program) + " check " + quoted(dir) + " > " +
                           quoted(dir / "check.log") + " 2>&1")
                              .c_str()),
              0)
        << "mono read other values from the game's file:\n"
        << Files::readText((dir / "check.log").string()).value_or("");

    // Mono's own file of the same record, as an older build of the game would have left it.
    auto fromMono = Files::readAll((dir / "shop.net.dat").string());
    ASSERT_TRUE(fromMono);
    Shop shop;
    // The file has to lie under the scene's own name before open(), because a shop that finds no
    // file at its start has nothing to restore.
    ASSERT_TRUE(Files::writeAll(SaveFileStore::pathFor("Saver Shop"), *fromMono));
    ASSERT_TRUE(shop.open());
    shop.s.run(StateSaverAndLoader::kRestoreDelaySeconds + 0.2f);
    EXPECT_TRUE(shop.s.find("Room/Shelf/Spot 2/Apple"));
    EXPECT_TRUE(shop.s.find("Room/Tray/Pear"));
    EXPECT_TRUE(shop.s.get("Room/Lamp/Light").activeSelf());
    // The drop on the tray gave the pear order 70; the tray is not among the refreshed areas, so
    // the restored order stays at 70 + 1 = 71.
    EXPECT_EQ(shop.item("Tray/Pear").GetLowesetSortingOrder(), 71) << "the tray's order, one higher";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace pb::test
