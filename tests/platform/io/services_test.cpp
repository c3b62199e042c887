// Platform services: stored settings, the data folder and its files, and the
// device (reachability, opening addresses, quitting).
#include "platform/io/services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/core/statics.h"

namespace pb {
namespace {

namespace fs = std::filesystem;

// A fresh data folder for each test, and the environment put back after.
class Services : public ::testing::Test {
protected:
    void SetUp() override {
        // Device and other classes keep state in statics; without this a test would start with the
        // addresses or the offline flag left by the one before.
        ClassState::resetAll();
        Log::clearRecorded();
        // The process id keeps two test runs at the same time from deleting each other's files.
        base = fs::temp_directory_path() / ("pebble-io-" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base);
        data = (base / "data").string();
        // The folder must be set before the reload, because the settings are read from it. Only
        // base exists so far; data is left for the platform code to create.
        Files::setPersistentDataPath(data);
        Settings::reload();
    }
    void TearDown() override {
        ::unsetenv("PEBBLE_DATA_DIR");
        ::unsetenv("XDG_DATA_HOME");
        // An empty path drops the explicit folder. The variables are unset first, so a later
        // lookup cannot fall back to a folder that is about to be removed.
        Files::setPersistentDataPath("");
        fs::remove_all(base);
        ClassState::resetAll();
    }
    // Built from data, not from the current folder, so it names the same file even while a test
    // has switched elsewhere.
    std::string settingsFile() const { return Files::join(data, "settings.json"); }

    fs::path base;
    std::string data;
};

TEST_F(Services, SettingsSurviveAReloadFromDisk) {
    EXPECT_FALSE(Settings::hasKey("AdsPopUp"));
    // An absent key gives the caller's fallback, and asking for it does not store it.
    EXPECT_EQ(Settings::getInt("AdsPopUp", 7), 7);
    Settings::setInt("AdsPopUp", 1);
    Settings::setInt("ConsentSet", 0);
    Settings::setInt("IsWeRated", -3);
    // This key holds 0, so its removal shows that absent and zero are different states. Deleting a
    // key that was never set does nothing.
    Settings::deleteKey("ConsentSet");
    Settings::deleteKey("NeverSet");

    // Written on every change: the file on disk alone brings them back.
    Settings::reload();
    EXPECT_EQ(Settings::getInt("AdsPopUp"), 1);
    EXPECT_EQ(Settings::getInt("IsWeRated"), -3);
    EXPECT_FALSE(Settings::hasKey("ConsentSet"));
    // Looks at the raw text as well, since a deleted key left in the file in some unreadable form
    // would be hidden from hasKey.
    EXPECT_EQ(Files::readText(settingsFile()).value_or("").find("ConsentSet"), std::string::npos);

    // Another data folder has settings of its own; coming back finds ours.
    Files::setPersistentDataPath((base / "other").string());
    EXPECT_FALSE(Settings::hasKey("AdsPopUp"));
    Settings::setInt("AdsPopUp", 5);
    Files::setPersistentDataPath(data);
    // The other folder's file got 5, so reading 1 shows that switching folders swaps the values in
    // memory too, without an explicit reload.
    EXPECT_EQ(Settings::getInt("AdsPopUp"), 1);
}

TEST_F(Services, SettingAKeyToTheValueItHoldsLeavesTheFileAlone) {
    // The menu sets its keys on every start; only a change is written.
    Settings::setInt("AdsPopUp", 1);
    // With the file gone, any later write shows up as the file coming back. The remove also proves
    // that the first setInt wrote it.
    ASSERT_TRUE(fs::remove(settingsFile()));
    Settings::setInt("AdsPopUp", 1);
    EXPECT_FALSE(fs::exists(settingsFile())) << "an unchanged value is not written again";
    Settings::setInt("AdsPopUp", 2);
    Settings::reload();
    EXPECT_EQ(Settings::getInt("AdsPopUp"), 2) << "a changed one is";
    Settings::setInt("ConsentSet", 0);
    Settings::reload();
    // The fallback of 7 tells a stored 0 from a missing key. A check that compared only values,
    // taking absent as 0, would skip this write.
    EXPECT_EQ(Settings::getInt("ConsentSet", 7), 0) << "and so is a new key, whatever its value";
}

TEST_F(Services, ADamagedSettingsFileStartsOverAndIsRepaired) {
    // The first text is cut off inside a string and the second is an array, so nothing can be
    // kept. The third is a valid object with bad entries: a string, a fraction and a number beyond
    // the 32-bit range. Those are dropped one by one and "Good" stays.
    struct Case {
        const char* text;
        bool keepsGood;
    } cases[] = {{"{\"AdsPopUp\": 1, \"Bro", false},
                 {"[1, 2, 3]", false},
                 {R"({"IsWeRated": "yes", "Good": 4, "Half": 1.5, "Half2": 99999999999})", true}};
    for (auto& c : cases) {
        ASSERT_TRUE(Files::writeText(settingsFile(), c.text));
        // Messages from the case before would otherwise satisfy the check that this one was
        // reported.
        Log::clearRecorded();
        Settings::reload();
        EXPECT_FALSE(Settings::hasKey("IsWeRated")) << c.text;
        EXPECT_FALSE(Settings::hasKey("Half")) << c.text;
        EXPECT_FALSE(Settings::hasKey("Half2")) << c.text;
        EXPECT_EQ(Settings::getInt("Good", -1), c.keepsGood ? 4 : -1) << c.text;
        EXPECT_FALSE(Log::recorded().empty()) << c.text << " went unreported";
        // The next change after a bad load must replace the damaged text with a file that can be
        // read again.
        Settings::setInt("ConsentSet", 1);
        Settings::reload();
        EXPECT_EQ(Settings::getInt("ConsentSet"), 1) << c.text;
    }
}

TEST_F(Services, SettingsFilesTakeCommentsAndFaultsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* logged;
    } cases[] = {
        {"{\"A\": 1,\n \"B\" 2}", "settings.json: line 2, column 6: not valid JSON"},
        {"// note\n[1]", "settings.json: line 2, column 1: expected an object"},
        {"{\"A\": 1,\n  \"Half\": 1.5}", "settings.json: line 2, column 11: \"Half\" is not a whole number"},
    };
    for (auto& c : cases) {
        ASSERT_TRUE(Files::writeText(settingsFile(), c.text));
        Log::clearRecorded();
        Settings::reload();
        EXPECT_TRUE(Log::contains(c.logged)) << c.text;
    }
    ASSERT_TRUE(Files::writeText(settingsFile(), "// kept by the game\n{\"A\": /* on */ 1}"));
    Log::clearRecorded();
    Settings::reload();
    EXPECT_EQ(Settings::getInt("A"), 1);
    EXPECT_TRUE(Log::recorded().empty());
}

TEST_F(Services, AFailedWriteLeavesTheOldFile) {
    std::string path = Files::join(data, "Resturant.dat");
    ASSERT_TRUE(Files::writeAll(path, {1, 2, 3}));
    EXPECT_FALSE(Files::exists(Files::temporaryPathFor(path)));
    ASSERT_TRUE(Files::writeAll(path, {4, 5}));
    // The shorter content replaces the file whole; overwriting in place without truncating would
    // leave 4, 5, 3.
    EXPECT_EQ(Files::readAll(path), (std::vector<uint8_t>{4, 5}));

    // The temporary file cannot be made (something else sits at its name).
    fs::create_directories(Files::temporaryPathFor(path) + "/busy");
    Log::clearRecorded();
    // A folder with something in it can neither be opened as a file nor cleared by a plain remove,
    // so the write has to fail before it touches the real file.
    EXPECT_FALSE(Files::writeAll(path, {9, 9, 9, 9}));
    EXPECT_EQ(Files::readAll(path), (std::vector<uint8_t>{4, 5}));
    EXPECT_TRUE(Log::contains("cannot write"));

    // Settings keep their value in memory, and the file its last good one.
    Settings::setInt("AdsPopUp", 1);
    // Settings are saved through a temporary file of the same naming, so blocking that name makes
    // the next save fail.
    fs::create_directories(Files::temporaryPathFor(settingsFile()));
    Settings::setInt("AdsPopUp", 2);
    EXPECT_EQ(Settings::getInt("AdsPopUp"), 2);
    // The reload throws away the unsaved 2 and brings back the 1 that was last written.
    Settings::reload();
    EXPECT_EQ(Settings::getInt("AdsPopUp"), 1);

    // Writing into a folder that does not exist fails the same way.
    EXPECT_FALSE(Files::writeText(Files::join(data, "no/such/folder/x.dat"), "x"));
    // A missing file reads as no value at all, which a caller can tell apart from an empty file.
    EXPECT_FALSE(Files::readAll(Files::join(data, "absent.dat")));
    EXPECT_FALSE(Files::readText(Files::join(data, "absent.dat")));
    EXPECT_FALSE(Files::readAll(Files::temporaryPathFor(path)));  // a folder is not a file
}

TEST_F(Services, TheDataFolderIsTheOptionThenTheEnvironmentThenTheSystemsAndIsCreated) {
    // Two levels that do not exist yet, so the parent folders have to be created as well.
    std::string fromOption = (base / "option/dir").string();
    std::string fromEnv = (base / "env/dir").string();
    ::setenv("PEBBLE_DATA_DIR", fromEnv.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (base / "xdg").string().c_str(), 1);

    // Both variables are set at this point, so the result shows that the option wins over them.
    Files::setPersistentDataPath(fromOption);
    EXPECT_EQ(Files::persistentDataPath(), fromOption);
    EXPECT_TRUE(fs::is_directory(fromOption));

    Files::setPersistentDataPath("");
    EXPECT_EQ(Files::persistentDataPath(), fromEnv);
    EXPECT_TRUE(fs::is_directory(fromEnv));

    ::unsetenv("PEBBLE_DATA_DIR");
    Files::setPersistentDataPath("");
    std::string system = Files::persistentDataPath();
    // A search backwards from position 0 can only match at the start, so this tests for a prefix.
    EXPECT_EQ(system.rfind((base / "xdg").string(), 0), 0u) << system;
    EXPECT_NE(system.find("PebbleStreet"), std::string::npos) << system;
    EXPECT_TRUE(fs::is_directory(system));

    // The separator is added only where the folder does not already end in one.
    EXPECT_EQ(Files::join("a/b", "c.dat"), "a/b/c.dat");
    EXPECT_EQ(Files::join("a/b/", "c.dat"), "a/b/c.dat");
}

TEST_F(Services, DeviceReachabilityAddressesAndQuit) {
    EXPECT_EQ(Device::internetReachability(), Device::Reachability::ViaLocalArea);
    Device::setOnline(false);
    EXPECT_EQ(Device::internetReachability(), Device::Reachability::NotReachable);
    Device::setOnline(true);
    EXPECT_EQ(Device::internetReachability(), Device::Reachability::ViaLocalArea);

    // A store page has no handler on the desktop: it is logged, not opened.
    // Web addresses go to the browser only with a real display.
    Device::setExternalOpening(false);
    Device::openUri("market://details?id=com.pebblestudio.pebblestreet");
    EXPECT_TRUE(Log::contains("no handler for \"market://details?id=com.pebblestudio.pebblestreet\""));
    Device::openUri("https://example.org/privacy");
    EXPECT_TRUE(Log::contains("would open \"https://example.org/privacy\""));
    Device::setExternalOpening(true);  // even then a store page is only logged
    // The upper-case scheme must not slip past the rule for store pages, and a file address is not
    // handed on either.
    Device::openUri("MARKET://details?id=x");
    Device::openUri("file:///etc/passwd");
    EXPECT_TRUE(Log::contains("no handler for \"file:///etc/passwd\""));
    // Each request is recorded in order and as it was spelled, whether or not it could be opened.
    EXPECT_EQ(Device::openedUris(),
              (std::vector<std::string>{"market://details?id=com.pebblestudio.pebblestreet",
                                        "https://example.org/privacy", "MARKET://details?id=x",
                                        "file:///etc/passwd"}));

    EXPECT_FALSE(Device::quitRequested());
    // Quitting only raises a flag here, so the test process lives on and can look at it.
    Device::quit();
    EXPECT_TRUE(Device::quitRequested());
    Device::resetQuit();
    EXPECT_FALSE(Device::quitRequested());

    // A fresh run starts online, with nothing opened.
    Device::setOnline(false);
    // Being offline with addresses recorded makes the reset visible in both.
    ClassState::resetAll();
    EXPECT_EQ(Device::internetReachability(), Device::Reachability::ViaLocalArea);
    EXPECT_TRUE(Device::openedUris().empty());
}

}  // namespace
}  // namespace pb
