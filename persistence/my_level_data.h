#pragma once
// The save record of a building: the arrangement of a scene's things as the
// state saver stores it, and its mapping to and from the save file's bytes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/serial/nrbf.h"

namespace pb {

// The parent link of one entry of the saver's list of all objects: the
// entry's own position in that list and its parent's (-1 for none).
struct serializationInfo {
    int32_t childIndex = 0;
    int32_t parentIndex = 0;
    bool operator==(const serializationInfo&) const = default;
};

// One scene's saved state. Entry i of each per-item array belongs to the
// saver's item i; the members are in the order they are written.
class MyLevelData {
public:
    MyLevelData() = default;
    // Members 1 to 8 get `size` entries, the generator, switcher and state
    // changer arrays their sizes, the parent links `allObjectSize`; all zero,
    // false or without a name (a null string, as a fresh record has), and
    // `CameraX` 0. Negative sizes are refused with std::invalid_argument.
    MyLevelData(int size, int allObjectSize, int generatorSize, int switcherSize, int StateChangerSize);

    std::vector<float> arrayOfPositionsX;
    std::vector<float> arrayOfPositionsY;
    std::vector<float> arrayOfPositionsZ;
    std::vector<float> arrayOfLocalScaleX;
    std::vector<int32_t> arrayOfBaseSortingOrder;
    // A layer name, or none where nothing was stored (a null string in the file).
    std::vector<std::optional<std::string>> arrayOfSortingLayerName;
    std::vector<bool> arrayOfIsAllowToDrag;
    std::vector<bool> arrayOfActiveStatus;
    std::vector<int32_t> arrayOfGeneratorObjectUsed;
    std::vector<bool> arrayOfSwitcherObjectsUsed;
    std::vector<int32_t> arrayOfStateChangerObjectsUsed;
    std::vector<serializationInfo> arrayOfStructure;
    float CameraX = 0;
};

// The record as an object graph of the save file's classes, ready to write.
// Equal layer names share one string object, as the .NET serialiser shares
// one string instance.
serial::Graph toGraph(const MyLevelData& data);
// The record from a graph that `serial::readStream` accepted with the save
// file schema. An array that the file holds as null comes back empty.
MyLevelData fromGraph(const serial::Graph& graph);

// The bytes of a save file holding the record: written straight from the
// record into a buffer of the right size, byte for byte what
// `serial::writeStream(toGraph(data))` writes.
std::vector<uint8_t> writeMyLevelData(const MyLevelData& data);

struct MyLevelDataReadResult {
    std::optional<MyLevelData> data;
    serial::ReadError error;
    explicit operator bool() const { return data.has_value(); }
};
// Reads a save file's bytes; on failure says what is wrong and where. A
// stream laid out as writeMyLevelData lays it out is parsed straight into the
// record; any other (one written elsewhere with its objects in another
// order, arrays held as null, a damaged file) goes through the general
// reader, which gives the same record or says what is wrong.
MyLevelDataReadResult readMyLevelData(std::span<const uint8_t> bytes);

namespace detail {
// The record from a stream in writeMyLevelData's own layout, or nothing for
// any other stream (including every one the general reader rejects).
std::optional<MyLevelData> readOwnLayout(std::span<const uint8_t> bytes);
}  // namespace detail

}  // namespace pb
