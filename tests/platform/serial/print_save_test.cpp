// `pebblestreet --print-save FILE`: the record as JSON, or the reader's error.
#include "platform/serial/print_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "persistence/my_level_data.h"

namespace pb {
namespace {

namespace fs = std::filesystem;

// PEBBLE_TEST_DATA_DIR has to be a string literal, since the two parts are joined at compile time.
const std::string kGolden = PEBBLE_TEST_DATA_DIR "/persistence/fixtures/golden_small.dat";

struct Printed {
    int code;
    std::string out, err;
};

Printed print(const std::string& path) {
    std::ostringstream out, err;
    int code = printSaveFile(path, out, err);
    return {code, out.str(), err.str()};
}

// The process id in the name keeps test runs side by side apart. The stream is a temporary, so the
// file is flushed and closed before the path is returned; the caller removes it.
fs::path tempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::path p = fs::temp_directory_path() / ("pebble-print-save-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p;
}

TEST(PrintSave, PrintsTheRecordWithMemberNamesAsKeys) {
    Printed p = print(kGolden);
    EXPECT_EQ(p.code, 0);
    EXPECT_EQ(p.err, "");
    // Searching backwards from position 0 can match just there, so this checks how the output
    // starts; the sign of -0.0 must survive.
    EXPECT_EQ(p.out.rfind("{\n  \"arrayOfPositionsX\": [\n    1.5,\n    -0.0,\n    -2.25\n  ],", 0), 0u)
        << p.out;
    for (const char* part :
         {"\"arrayOfSortingLayerName\": [\n    \"Default\",\n    \"Default\",\n    null\n  ]",
          "\"arrayOfBaseSortingOrder\": [\n    35,\n    -1,\n    2147483647\n  ]",
          "\"arrayOfSwitcherObjectsUsed\": [\n    true\n  ]",
          "{\n      \"childIndex\": 1,\n      \"parentIndex\": 0\n    }", "\"CameraX\": 4.5\n}\n"})
        EXPECT_NE(p.out.find(part), std::string::npos) << part << "\nin\n" << p.out;
}

TEST(PrintSave, PrintsFloatsAsTheyAreAndNamesAsUtf8) {
    MyLevelData d(4, 0, 0, 0, 0);
    // JSON has no number for NaN or infinity, so these two are expected as strings, while 0.1f
    // must come out short and not as 0.100000001.
    d.arrayOfPositionsX = {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                           0.1f, std::numeric_limits<float>::max()};
    // An empty name and a missing one must stay apart: "" prints as an empty string, nullopt as
    // null.
    d.arrayOfSortingLayerName = {"Éclair 層", "", std::nullopt, "a\"b"};
    fs::path file = tempFile("floats.dat", writeMyLevelData(d));
    Printed p = print(file.string());
    fs::remove(file);
    EXPECT_EQ(p.code, 0) << p.err;
    EXPECT_NE(p.out.find("[\n    \"NaN\",\n    \"-Infinity\",\n    0.1,\n    3.4028235e+38\n  ]"),
              std::string::npos)
        << p.out;
    EXPECT_NE(p.out.find("[\n    \"Éclair 層\",\n    \"\",\n    null,\n    \"a\\\"b\"\n  ]"),
              std::string::npos)
        << p.out;
}

TEST(PrintSave, PrintsTheReadersErrorAndFails) {
    std::ifstream f(kGolden, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
    // A name of 26 bytes from offset 277 would reach at least 303, past the 300 bytes kept.
    bytes.resize(300);
    fs::path cut = tempFile("cut.dat", bytes);
    Printed p = print(cut.string());
    fs::remove(cut);
    EXPECT_EQ(p.code, 1);
    // Nothing of the record is printed when reading fails part of the way.
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(
        p.err,
        cut.string() +
            ": the length of a member name (26 bytes) runs past the end of the stream at byte offset 277\n");

    Printed missing = print("/nonexistent/pebble.dat");
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "/nonexistent/pebble.dat: cannot open the file\n");
}

}  // namespace
}  // namespace pb
