// Our save files against the .NET serialiser itself (mono): it must read
// what we write to the same values, and we must read what it writes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "persistence/my_level_data.h"
#include "platform/serial/save_schema.h"
#include "tests/persistence/level_data_cases.h"

namespace pb {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty vector, which the test below takes to mean that mono
// wrote nothing.
std::vector<uint8_t> readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

std::string readText(const fs::path& p) {
    std::ifstream f(p);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The string is only a carrier for bytes: its size sets the length, so zero bytes inside are
// written too.
void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// A folder of our own under the temp folder, removed afterwards.
struct TempDir {
    // Stays empty when the folder could not be made; the test checks this before using it.
    fs::path path;
    TempDir() {
        // mkdtemp replaces the six X's in place, so it needs a writable buffer, and the finished
        // name is read back from it.
        std::string pattern = (fs::temp_directory_path() / "pebble-interop-XXXXXX").string();
        if (mkdtemp(pattern.data())) path = pattern;
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing a filesystem error, which
        // would end the program if it left a destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

// Built by appending: GCC 12 warns falsely (-Wrestrict) on `"'" + std::string`.
std::string quoted(const fs::path& p) { return std::string("'").append(p.string()).append("'"); }

TEST(MyLevelDataInterop, TheDotNetSerialiserAndOursReadEachOthersFiles) {
    if (std::system("command -v mcs >/dev/null 2>&1 && command -v mono >/dev/null 2>&1") != 0)
        GTEST_SKIP()
            << "mono is not installed, so the save files were not checked against the .NET serialiser "
               "(Debian packages mono-mcs and mono-runtime; scripts/install-deps.sh --test installs them)";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path source = PEBBLE_TEST_DATA_DIR "/persistence/interop/LevelDataInterop.cs";
    const fs::path program = dir.path / "LevelDataInterop.exe";
    // The compiler's output goes to a log in the temporary folder and is shown only if the build
    // fails.
    int built = std::system(("mcs -nologo -out:" + quoted(program) + " " + quoted(source) + " > " +
                             quoted(dir.path / "mcs.log") + " 2>&1")
                                .c_str());
    ASSERT_EQ(built, 0) << readText(dir.path / "mcs.log");

    const auto cases = test::levelDataCases();
    // Each case leaves two files for the C# program: our bytes, and the dump that tells which
    // values they hold.
    for (const auto& [name, data] : cases) {
        std::vector<uint8_t> bytes = writeMyLevelData(data);
        writeFile(dir.path / (name + ".ours.dat"), std::string(bytes.begin(), bytes.end()));
        writeFile(dir.path / (name + ".txt"), test::dump(data));
    }
    // A single run covers all the cases. A mismatch does not stop the test, so the opposite
    // direction below is still tried.
    int checked = std::system(("mono " + quoted(program) + " check " + quoted(dir.path) + " > " +
                               quoted(dir.path / "check.log") + " 2>&1")
                                  .c_str());
    EXPECT_EQ(checked, 0) << "the .NET serialiser read other values from our files:\n"
                          << readText(dir.path / "check.log");

    for (const auto& [name, data] : cases) {
        std::vector<uint8_t> bytes = readFile(dir.path / (name + ".net.dat"));
        ASSERT_FALSE(bytes.empty()) << name << ": mono wrote no file";
        MyLevelDataReadResult r = readMyLevelData(bytes);
        ASSERT_TRUE(r) << name << ": " << r.error.message();
        // Dumps are compared because float equality would reject a NaN against itself and accept 0
        // for -0.
        EXPECT_EQ(test::dump(*r.data), test::dump(data)) << name;
    }

    // A record fresh from the C# constructor: null names, zeros.
    MyLevelDataReadResult fresh = readMyLevelData(readFile(dir.path / "fresh.net.dat"));
    ASSERT_TRUE(fresh) << fresh.error.message();
    EXPECT_EQ(test::dump(*fresh.data), test::dump(MyLevelData(3, 2, 1, 1, 1)));

    // Mono shares one string object for a name repeated hundreds of times.
    serial::ReadResult many = serial::readStream(readFile(dir.path / "many.net.dat"), serial::save::kSchema);
    ASSERT_TRUE(many) << many.error.message();
    // Counts string objects in the graph, not array entries: hundreds of names must come down to
    // "Default" and "Character_Layer". Nulls add nothing to the count.
    size_t strings = 0;
    for (const auto& o : many.graph->objects) strings += o.kind == serial::ObjectKind::String;
    EXPECT_EQ(strings, 2u);
}

}  // namespace
}  // namespace pb
