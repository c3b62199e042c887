// The save record: its constructor, its mapping to the file and back, and
// the .NET serialiser's file of known bytes.
#include "persistence/my_level_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/serial/save_schema.h"
#include "tests/persistence/level_data_cases.h"
#include "tests/platform/serial/stream_builder.h"

namespace pb {
namespace {

std::vector<uint8_t> fixture(const char* name) {
    std::ifstream f(std::string(PEBBLE_TEST_DATA_DIR "/persistence/fixtures/") + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

TEST(MyLevelData, ConstructorSizesEveryArrayAndLeavesItBlank) {
    MyLevelData d(4, 6, 1, 2, 3);
    for (auto* a : {&d.arrayOfPositionsX, &d.arrayOfPositionsY, &d.arrayOfPositionsZ, &d.arrayOfLocalScaleX})
        EXPECT_EQ(*a, std::vector<float>(4, 0.0f));
    EXPECT_EQ(d.arrayOfBaseSortingOrder, std::vector<int32_t>(4, 0));
    EXPECT_EQ(d.arrayOfSortingLayerName, std::vector<std::optional<std::string>>(4));
    EXPECT_EQ(d.arrayOfIsAllowToDrag, std::vector<bool>(4, false));
    EXPECT_EQ(d.arrayOfActiveStatus, std::vector<bool>(4, false));
    EXPECT_EQ(d.arrayOfGeneratorObjectUsed, std::vector<int32_t>(1, 0));
    EXPECT_EQ(d.arrayOfSwitcherObjectsUsed, std::vector<bool>(2, false));
    EXPECT_EQ(d.arrayOfStateChangerObjectsUsed, std::vector<int32_t>(3, 0));
    EXPECT_EQ(d.arrayOfStructure, std::vector<serializationInfo>(6));
    EXPECT_EQ(std::bit_cast<uint32_t>(d.CameraX), 0u);
    EXPECT_THROW(MyLevelData(1, 1, -1, 0, 0), std::invalid_argument);
}

// Written by the .NET serialiser under mono (LevelDataInterop.cs, "golden").
TEST(MyLevelData, ReadsTheDotNetFileOfKnownBytes) {
    auto bytes = fixture("golden_small.dat");
    ASSERT_EQ(bytes.size(), 848u);
    MyLevelDataReadResult r = readMyLevelData(bytes);
    ASSERT_TRUE(r) << r.error.message();
    MyLevelData want(3, 3, 2, 1, 1);
    want.arrayOfPositionsX = {1.5f, -0.0f, -2.25f};
    want.arrayOfPositionsY = {0.5f, 100.0f, -3.0f};
    want.arrayOfPositionsZ = {0.0f, 1.0f, 2.0f};
    want.arrayOfLocalScaleX = {1.0f, 0.75f, 1.25f};
    want.arrayOfBaseSortingOrder = {35, -1, 2147483647};
    want.arrayOfSortingLayerName = {"Default", "Default", std::nullopt};
    want.arrayOfIsAllowToDrag = {true, false, true};
    want.arrayOfActiveStatus = {true, true, false};
    want.arrayOfGeneratorObjectUsed = {3, 0};
    want.arrayOfSwitcherObjectsUsed = {true};
    want.arrayOfStateChangerObjectsUsed = {2};
    want.arrayOfStructure = {{0, -1}, {1, 0}, {2, 0}};
    want.CameraX = 4.5f;
    EXPECT_EQ(test::dump(*r.data), test::dump(want));
}

TEST(MyLevelData, SurvivesOurWriterAndReaderBitForBit) {
    for (const auto& [name, data] : test::levelDataCases()) {
        std::vector<uint8_t> bytes = writeMyLevelData(data);
        MyLevelDataReadResult r = readMyLevelData(bytes);
        ASSERT_TRUE(r) << name << ": " << r.error.message();
        EXPECT_EQ(test::dump(*r.data), test::dump(data)) << name;
    }
}

TEST(MyLevelData, WritesOneClassRecordThatNamesOurLibraryAndSharesEqualNames) {
    MyLevelData d(5, 0, 0, 0, 0);
    d.arrayOfSortingLayerName = {"Default", "Default", std::nullopt, "Drag_Layer", "Default"};
    std::vector<uint8_t> bytes = writeMyLevelData(d);
    serial::ReadResult r = serial::readStream(bytes, serial::save::kSchema);
    ASSERT_TRUE(r) << r.error.message();
    const serial::Graph& g = *r.graph;
    EXPECT_EQ(g.classOf(g.object(g.root)).name, "MyLevelData");
    EXPECT_EQ(g.classOf(g.object(g.root)).library, serial::save::kLibrary);
    const auto& names = g.object(g.member(g.object(g.root), "arrayOfSortingLayerName")->object);
    EXPECT_EQ(names.elements[0], names.elements[1]);
    EXPECT_EQ(names.elements[0], names.elements[4]);
    EXPECT_NE(names.elements[0], names.elements[3]);
    size_t strings = 0;
    for (const auto& o : g.objects) strings += o.kind == serial::ObjectKind::String;
    EXPECT_EQ(strings, 2u);
}

TEST(MyLevelData, ReadsArraysHeldAsNullAsEmpty) {
    using namespace serial::test;
    auto records = levelDataRecords();
    Bytes root = classRecord(1, "MyLevelData", levelDataMembers());
    for (int i = 0; i < 12; ++i) root.rec(serial::RecordType::ObjectNull);
    records[2] = root.f32(2.5f);
    records.erase(records.begin() + 3, records.begin() + 15);
    MyLevelDataReadResult r = readMyLevelData(join(records));
    ASSERT_TRUE(r) << r.error.message();
    EXPECT_EQ(test::dump(*r.data), test::dump([] {
                  MyLevelData d;
                  d.CameraX = 2.5f;
                  return d;
              }()));
}

TEST(MyLevelData, ReadFailureSaysWhatAndWhere) {
    auto bytes = fixture("golden_small.dat");
    bytes.resize(300);
    MyLevelDataReadResult r = readMyLevelData(bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.message(),
              "the length of a member name (26 bytes) runs past the end of the stream at byte offset 277");
}

}  // namespace
}  // namespace pb

namespace pb {
namespace {

// What the general reader makes of a stream: the record, or its error.
std::string throughGraph(std::span<const uint8_t> bytes) {
    serial::ReadResult r = serial::readStream(bytes, serial::save::kSchema);
    return r ? test::dump(fromGraph(*r.graph)) : "error: " + r.error.message();
}
std::string direct(std::span<const uint8_t> bytes) {
    MyLevelDataReadResult r = readMyLevelData(bytes);
    return r ? test::dump(*r.data) : "error: " + r.error.message();
}

// Layer names in every shape the writer has: shared, unshared, runs of one,
// a few and many nulls, long and non-ASCII names, and the parent links.
MyLevelData namesOfEveryShape() {
    MyLevelData d(700, 5, 1, 1, 1);
    for (size_t i = 0; i < d.arrayOfSortingLayerName.size(); ++i)
        if (i % 7 == 1 || (i > 40 && i < 340))
            d.arrayOfSortingLayerName[i] = std::nullopt;
        else
            d.arrayOfSortingLayerName[i] =
                i % 3 ? "Default" : (i % 2 ? "Drag_Layer" : std::string(200, 'n') + "é");
    d.arrayOfSortingLayerName[2] = std::nullopt;
    d.arrayOfSortingLayerName[3] = std::nullopt;
    d.arrayOfStructure = {{0, -1}, {1, 0}, {2, 1}, {3, -1}, {4, 3}};
    return d;
}

// Names that match but for one byte, at every place of every length up to
// past two words, and names whose lengths fall on one another modulo 32:
// each must go out as a string of its own, and only equal ones shared.
MyLevelData namesThatNearlyMatch() {
    MyLevelData d(0, 0, 0, 0, 0);
    auto& names = d.arrayOfSortingLayerName;
    for (size_t length = 1; length <= 20; ++length)
        for (size_t at = 0; at < length; ++at) {
            std::string name(length, 'a');
            names.emplace_back(name);
            name[at] = 'b';
            names.emplace_back(name);
            names.emplace_back(std::string(length, 'a'));
        }
    for (const char* name :
         {"Layer_A", "Layer_B", "Layer_A", "a 39 letter name that falls on Layer_A.", "Layer_B"})
        names.emplace_back(name);
    names.emplace_back("");
    names.emplace_back("");
    // Many distinct long names, so their records outgrow the room kept for them.
    for (int i = 0; i < 40; ++i) names.emplace_back(std::string(150 + i, char('A' + i % 26)));
    return d;
}

// Booleans on both sides of the eight-element groups they are copied in,
// and a vector shrunk after being filled, whose words keep stale bits.
MyLevelData booleansAcrossGroups() {
    MyLevelData d(65, 0, 0, 129, 0);
    for (size_t i = 0; i < 65; ++i) {
        d.arrayOfIsAllowToDrag[i] = i % 3 == 0;
        d.arrayOfActiveStatus[i] = i % 8 == 7 || i == 64;
    }
    for (size_t i = 0; i < 129; ++i) d.arrayOfSwitcherObjectsUsed[i] = (i * 7) % 5 < 2;
    d.arrayOfActiveStatus.resize(70, true);
    d.arrayOfActiveStatus.resize(63);
    d.arrayOfIsAllowToDrag.resize(63);
    return d;
}

TEST(MyLevelDataCodec, WritesTheBytesOfTheGeneralWriterAndReadsThemStraight) {
    auto cases = test::levelDataCases();
    cases.emplace_back("names of every shape", namesOfEveryShape());
    cases.emplace_back("names that nearly match", namesThatNearlyMatch());
    cases.emplace_back("booleans across groups", booleansAcrossGroups());
    for (size_t n : {1, 7, 8, 9, 16, 17}) {
        MyLevelData d(0, 0, 0, int(n), 0);
        d.arrayOfSwitcherObjectsUsed.assign(n, true);
        cases.emplace_back(std::to_string(n) + " booleans, all set", std::move(d));
    }
    for (const auto& [name, data] : cases) {
        std::vector<uint8_t> bytes = writeMyLevelData(data);
        EXPECT_EQ(bytes, serial::writeStream(toGraph(data))) << name;
        auto straight = detail::readOwnLayout(bytes);
        ASSERT_TRUE(straight) << name << ": not read in its own layout";
        EXPECT_EQ(test::dump(*straight), test::dump(data)) << name;
    }
}

// A stream laid out otherwise goes through the general reader: the .NET
// file of known bytes and a record with its arrays held as null.
TEST(MyLevelDataCodec, OtherLayoutsAreLeftToTheGeneralReader) {
    using namespace serial::test;
    auto records = levelDataRecords();
    Bytes root = classRecord(1, "MyLevelData", levelDataMembers());
    for (int i = 0; i < 12; ++i) root.rec(serial::RecordType::ObjectNull);
    records[2] = root.f32(2.5f);
    records.erase(records.begin() + 3, records.begin() + 15);
    std::vector<uint8_t> nullArrays = join(records);
    EXPECT_FALSE(detail::readOwnLayout(nullArrays));
    EXPECT_EQ(direct(nullArrays), throughGraph(nullArrays));
    auto golden = fixture("golden_small.dat");
    EXPECT_EQ(direct(golden), throughGraph(golden));
}

// A boolean is any byte but 0: every byte of an array of them (two groups
// of eight and a rest of five) set to values with low, high and all bits.
TEST(MyLevelDataCodec, EveryByteOfABooleanArrayReadsAsTheGeneralReaderReadsIt) {
    MyLevelData d(0, 0, 0, 21, 0);
    const std::vector<uint8_t> file = writeMyLevelData(d);
    // The switchers' array (id 12) and its 21 values.
    serial::test::Bytes head;
    head.rec(serial::RecordType::ArraySinglePrimitive)
        .i32(12)
        .i32(21)
        .u8(uint8_t(serial::PrimitiveType::Boolean));
    const size_t first =
        size_t(std::search(file.begin(), file.end(), head.b.begin(), head.b.end()) - file.begin()) +
        head.b.size();
    ASSERT_LE(first + 21, file.size());
    for (size_t at = first; at < first + 21; ++at)
        for (uint8_t v : {0x01, 0x02, 0x7f, 0x80, 0x81, 0xff}) {
            std::vector<uint8_t> set = file;
            set[at] = v;
            auto straight = detail::readOwnLayout(set);
            ASSERT_TRUE(straight) << "byte " << at << " set to " << int(v);
            EXPECT_EQ(test::dump(*straight), throughGraph(set)) << "byte " << at << " set to " << int(v);
            EXPECT_EQ(std::count(straight->arrayOfSwitcherObjectsUsed.begin(),
                                 straight->arrayOfSwitcherObjectsUsed.end(), true),
                      1);
        }
}

// Every cut and every garbled byte of a file: the record or the error is
// the general reader's, to the message and the offset.
TEST(MyLevelDataCodec, CutAndGarbledStreamsReadAsTheGeneralReaderReadsThem) {
    std::vector<std::vector<uint8_t>> files{writeMyLevelData(namesOfEveryShape()),
                                            fixture("golden_small.dat")};
    MyLevelData small(3, 3, 1, 1, 1);
    small.arrayOfSortingLayerName = {"Default", std::nullopt, "Default"};
    files.push_back(writeMyLevelData(small));
    for (const auto& file : files) {
        for (size_t cut = 0; cut < file.size(); ++cut) {
            std::span<const uint8_t> part(file.data(), cut);
            EXPECT_FALSE(detail::readOwnLayout(part)) << "cut at " << cut;
            ASSERT_EQ(direct(part), throughGraph(part)) << "cut at " << cut;
        }
        if (file.size() > 2000) continue;  // the cuts are enough for the long one
        for (size_t at = 0; at < file.size(); ++at)
            for (uint8_t v : {uint8_t(0), uint8_t(0xff), uint8_t(file[at] ^ 0x01)}) {
                std::vector<uint8_t> garbled = file;
                garbled[at] = v;
                ASSERT_EQ(direct(garbled), throughGraph(garbled)) << "byte " << at << " set to " << int(v);
            }
        std::vector<uint8_t> longer = file;
        longer.push_back(0);
        EXPECT_EQ(direct(longer), throughGraph(longer));
    }
}

}  // namespace
}  // namespace pb
