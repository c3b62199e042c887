/*
 * Builds sample level records and turns a record into text, so that tests can compare two records
 * as strings. levelDataCases() returns pairs of name and record; a test writes each record, reads
 * it back and expects dump() of both to agree. dump() formats fields through small helpers chosen
 * by element type and joins them as one labelled line per field. The case names also become file
 * names in the interop test, which asks for "fresh" and "many" by name, so renaming a case affects
 * that test.
 */
#pragma once
// Records with the values a save file must carry exactly, and a dump of a
// record that shows every float as its bits (so equal dumps mean equal bits,
// negative zero and NaN payloads included). The C# interop program prints
// the same dump.
#include <bit>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "persistence/my_level_data.h"

namespace pb::test {

// {1.0f, -0.0f} gives "3f800000,80000000". An entry needs at most ten bytes of the buffer: a
// comma, eight digits and the terminator.
inline std::string dumpFloats(const std::vector<float>& v) {
    std::string s;
    char buf[16];
    for (size_t i = 0; i < v.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%s%08x", i ? "," : "", std::bit_cast<uint32_t>(v[i]));
        s += buf;
    }
    return s;
}

// Serves integers and booleans alike: the cast to int64_t holds every int32_t value and turns true
// and false into 1 and 0.
template <class T>
std::string dumpNumbers(const std::vector<T>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(int64_t(v[i]));
    }
    return s;
}

// Null gives "~" and an empty string a lone quote, so the two stay distinct. Bytes go out as hex,
// so a comma inside a name cannot pass for the separator: "é" in UTF-8 becomes 'c3a9.
inline std::string dumpText(const std::optional<std::string>& t) {
    if (!t) return "~";
    std::string s = "'";
    char buf[4];
    // Unsigned, because a sign-extended byte such as 0xc3 would print as ffffffc3 and be cut to
    // fit the buffer.
    for (unsigned char c : *t) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        s += buf;
    }
    return s;
}

inline std::string dump(const MyLevelData& d) {
    std::string names, links;
    // Appended piece by piece: GCC 12 misreads `"," + std::string` as an
    // overlapping copy when optimising (-Wrestrict).
    for (size_t i = 0; i < d.arrayOfSortingLayerName.size(); ++i) {
        if (i) names += ',';
        names += dumpText(d.arrayOfSortingLayerName[i]);
    }
    for (size_t i = 0; i < d.arrayOfStructure.size(); ++i) {
        if (i) links += ',';
        links += std::to_string(d.arrayOfStructure[i].childIndex);
        links += '/';
        links += std::to_string(d.arrayOfStructure[i].parentIndex);
    }
    return "arrayOfPositionsX=" + dumpFloats(d.arrayOfPositionsX) + "\n" +
           "arrayOfPositionsY=" + dumpFloats(d.arrayOfPositionsY) + "\n" +
           "arrayOfPositionsZ=" + dumpFloats(d.arrayOfPositionsZ) + "\n" +
           "arrayOfLocalScaleX=" + dumpFloats(d.arrayOfLocalScaleX) + "\n" +
           "arrayOfBaseSortingOrder=" + dumpNumbers(d.arrayOfBaseSortingOrder) + "\n" +
           "arrayOfSortingLayerName=" + names + "\n" +
           "arrayOfIsAllowToDrag=" + dumpNumbers(d.arrayOfIsAllowToDrag) + "\n" +
           "arrayOfActiveStatus=" + dumpNumbers(d.arrayOfActiveStatus) + "\n" +
           "arrayOfGeneratorObjectUsed=" + dumpNumbers(d.arrayOfGeneratorObjectUsed) + "\n" +
           "arrayOfSwitcherObjectsUsed=" + dumpNumbers(d.arrayOfSwitcherObjectsUsed) + "\n" +
           "arrayOfStateChangerObjectsUsed=" + dumpNumbers(d.arrayOfStateChangerObjectsUsed) + "\n" +
           "arrayOfStructure=" + links + "\n" + "CameraX=" + dumpFloats({d.CameraX}) + "\n";
}

// Named records covering the edges: empty arrays, a fresh record, extreme
// numbers and odd names, and hundreds of entries with one name repeated.
inline std::vector<std::pair<std::string, MyLevelData>> levelDataCases() {
    using F = std::numeric_limits<float>;
    using I = std::numeric_limits<int32_t>;
    std::vector<std::pair<std::string, MyLevelData>> cases;
    // The arguments size, in order, the per-object arrays, the structure links, the generators,
    // the switchers and the state changers.
    cases.emplace_back("empty", MyLevelData(0, 0, 0, 0, 0));
    cases.emplace_back("fresh", MyLevelData(3, 2, 1, 1, 1));

    const std::vector<float> floats{
        0.0f,     -0.0f,     F::denorm_min(), -F::denorm_min(), F::min(),
        F::max(), -F::max(), F::infinity(),   -F::infinity(),   std::bit_cast<float>(0x7fc12345u),
        1.0f / 3, -1e-30f};
    const size_t n = floats.size();
    MyLevelData edges(int(n), 4, 3, 2, 3);
    // Each float array gets the same values in another order or sign, so swapped arrays show up in
    // the dump. At i = 0 X is 0, Y is -1e-30, Z is -0 and the scale is F::max().
    for (size_t i = 0; i < n; ++i) {
        edges.arrayOfPositionsX[i] = floats[i];
        edges.arrayOfPositionsY[i] = floats[n - 1 - i];
        edges.arrayOfPositionsZ[i] = -floats[i];
        edges.arrayOfLocalScaleX[i] = floats[(i + 5) % n];
        edges.arrayOfBaseSortingOrder[i] =
            std::vector<int32_t>{I::min(), I::max(), -1, 0, 1, 35, -35000}[i % 7];
        edges.arrayOfIsAllowToDrag[i] = i % 2 == 0;
        edges.arrayOfActiveStatus[i] = i % 3 != 0;
    }
    // This replaces the whole array, so it must keep twelve entries, one for each of the floats
    // above. The name of 300 bytes is too long for a length prefix of a single byte.
    edges.arrayOfSortingLayerName = {
        "", std::nullopt, "Default",    "Éclair 層 😀", std::string(300, 'x'), "Drag_Layer",
        "", std::nullopt, std::nullopt, "Default",     "PopUp_Layer",         "Ünïcødé"};
    edges.arrayOfGeneratorObjectUsed = {I::max(), I::min(), 0};
    edges.arrayOfSwitcherObjectsUsed = {true, false};
    edges.arrayOfStateChangerObjectsUsed = {-7, 2000000000, 5};
    edges.arrayOfStructure = {{0, -1}, {1, 0}, {2, I::max()}, {I::min(), 3}};
    edges.CameraX = -0.0f;
    cases.emplace_back("edges", std::move(edges));

    // Only two distinct names go in, "Default" and "Character_Layer"; the interop test counts on
    // that number. The long run of nulls is 303 entries, from 100 to 402, because 400 to 402 also
    // meet the i % 10 < 3 rule.
    MyLevelData many(600, 900, 50, 40, 30);
    for (size_t i = 0; i < 600; ++i) {
        many.arrayOfPositionsX[i] = float(i) * 0.37f - 100.0f;
        many.arrayOfPositionsY[i] = -float(i) / 7.0f;
        many.arrayOfPositionsZ[i] = float(i % 3);
        many.arrayOfLocalScaleX[i] = 0.5f + float(i % 11) * 0.1f;
        many.arrayOfBaseSortingOrder[i] = int32_t(i * 35) - 5000;
        // A long run of nulls, short runs, and one name over and over.
        if (i >= 100 && i < 400)
            many.arrayOfSortingLayerName[i] = std::nullopt;
        else if (i % 10 < 3)
            many.arrayOfSortingLayerName[i] = std::nullopt;
        else
            many.arrayOfSortingLayerName[i] = i % 10 == 9 ? "Character_Layer" : "Default";
        // The periods 4 and 7 share no factor, so every pairing of the two flags occurs; at i = 17
        // both are false.
        many.arrayOfIsAllowToDrag[i] = i % 4 != 1;
        many.arrayOfActiveStatus[i] = i % 7 != 3;
    }
    for (size_t j = 0; j < 50; ++j) many.arrayOfGeneratorObjectUsed[j] = int32_t(j * j) - 100;
    for (size_t j = 0; j < 40; ++j) many.arrayOfSwitcherObjectsUsed[j] = j % 3 == 0;
    for (size_t j = 0; j < 30; ++j) many.arrayOfStateChangerObjectsUsed[j] = int32_t(j) * -3;
    // Three children share each parent index: 0 to 2 get -1, 3 to 5 get 0, and 899 gets 298.
    for (size_t k = 0; k < 900; ++k) many.arrayOfStructure[k] = {int32_t(k), int32_t(k) / 3 - 1};
    many.CameraX = 123.456f;
    cases.emplace_back("many", std::move(many));
    return cases;
}

}  // namespace pb::test
