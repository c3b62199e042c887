// The save record: its constructor, its mapping to the file and back, and
// the .NET serialiser's file of known bytes.
#include "persistence/my_level_data.h"

#include <gtest/gtest.h>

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
