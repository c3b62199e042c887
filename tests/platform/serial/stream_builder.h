#pragma once
// Builds record streams byte by byte, so that tests can write the files our
// writer never would: other member orders, extra members, broken records.
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/nrbf.h"

namespace pb::serial::test {

struct Bytes {
    std::vector<uint8_t> b;

    Bytes& u8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    Bytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& f32(float v) { return i32(std::bit_cast<int32_t>(v)); }
    Bytes& str(std::string_view s) {
        auto n = uint32_t(s.size());
        do {
            uint8_t byte = n & 0x7f;
            n >>= 7;
            u8(n ? byte | 0x80 : byte);
        } while (n);
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& rec(RecordType t) { return u8(uint8_t(t)); }
    Bytes& add(const Bytes& o) {
        b.insert(b.end(), o.b.begin(), o.b.end());
        return *this;
    }
};

// A member declaration of a class record: name, binary type and its extra info.
struct Member {
    std::string name;
    BinaryType type;
    PrimitiveType primitive = PrimitiveType::None;
    std::string className = {};
    int32_t library = 2;
};

inline Bytes header(int32_t root = 1) {
    Bytes b;
    return b.rec(RecordType::SerializedStreamHeader).i32(root).i32(-1).i32(1).i32(0);
}

inline Bytes library(int32_t id, std::string_view name = "Some.Library, Version=1.0.0.0") {
    Bytes b;
    return b.rec(RecordType::BinaryLibrary).i32(id).str(name);
}

// The class part of a ClassWithMembersAndTypes record (values follow).
inline Bytes classRecord(int32_t id, std::string_view name, const std::vector<Member>& members,
                         int32_t lib = 2) {
    Bytes b;
    b.rec(RecordType::ClassWithMembersAndTypes).i32(id).str(name).i32(int32_t(members.size()));
    for (const Member& m : members) b.str(m.name);
    for (const Member& m : members) b.u8(uint8_t(m.type));
    for (const Member& m : members) {
        if (m.type == BinaryType::Primitive || m.type == BinaryType::PrimitiveArray)
            b.u8(uint8_t(m.primitive));
        if (m.type == BinaryType::SystemClass) b.str(m.className);
        if (m.type == BinaryType::Class) b.str(m.className).i32(m.library);
    }
    return b.i32(lib);
}

inline Bytes ref(int32_t id) {
    Bytes b;
    return b.rec(RecordType::MemberReference).i32(id);
}

inline Bytes primitiveArray(int32_t id, PrimitiveType t, int32_t length, const Bytes& values = {}) {
    Bytes b;
    b.rec(RecordType::ArraySinglePrimitive).i32(id).i32(length).u8(uint8_t(t));
    return b.add(values);
}

inline Bytes stringArray(int32_t id, int32_t length, const Bytes& elements = {}) {
    Bytes b;
    return b.rec(RecordType::ArraySingleString).i32(id).i32(length).add(elements);
}

inline Bytes string(int32_t id, std::string_view s) {
    Bytes b;
    return b.rec(RecordType::BinaryObjectString).i32(id).str(s);
}

inline Bytes classArray(int32_t id, int32_t length, const Bytes& elements = {},
                        std::string_view cls = "serializationInfo") {
    Bytes b;
    b.rec(RecordType::BinaryArray)
        .i32(id)
        .u8(0)
        .i32(1)
        .i32(length)
        .u8(uint8_t(BinaryType::Class))
        .str(cls)
        .i32(2);
    return b.add(elements);
}

inline const std::vector<Member>& linkMembers() {
    static const std::vector<Member> m{{"childIndex", BinaryType::Primitive, PrimitiveType::Int32},
                                       {"parentIndex", BinaryType::Primitive, PrimitiveType::Int32}};
    return m;
}

inline Bytes firstLink(int32_t id, int32_t child, int32_t parent) {
    return classRecord(id, "serializationInfo", linkMembers()).i32(child).i32(parent);
}

inline Bytes laterLink(int32_t id, int32_t metadataId, int32_t child, int32_t parent) {
    Bytes b;
    return b.rec(RecordType::ClassWithId).i32(id).i32(metadataId).i32(child).i32(parent);
}

inline Bytes end() {
    Bytes b;
    return b.rec(RecordType::MessageEnd);
}

inline std::vector<Member> levelDataMembers() {
    using B = BinaryType;
    using P = PrimitiveType;
    return {
        {"arrayOfPositionsX", B::PrimitiveArray, P::Single},
        {"arrayOfPositionsY", B::PrimitiveArray, P::Single},
        {"arrayOfPositionsZ", B::PrimitiveArray, P::Single},
        {"arrayOfLocalScaleX", B::PrimitiveArray, P::Single},
        {"arrayOfBaseSortingOrder", B::PrimitiveArray, P::Int32},
        {"arrayOfSortingLayerName", B::StringArray},
        {"arrayOfIsAllowToDrag", B::PrimitiveArray, P::Boolean},
        {"arrayOfActiveStatus", B::PrimitiveArray, P::Boolean},
        {"arrayOfGeneratorObjectUsed", B::PrimitiveArray, P::Int32},
        {"arrayOfSwitcherObjectsUsed", B::PrimitiveArray, P::Boolean},
        {"arrayOfStateChangerObjectsUsed", B::PrimitiveArray, P::Int32},
        {"arrayOfStructure", B::Class, P::None, "serializationInfo[]"},
        {"CameraX", B::Primitive, P::Single},
    };
}

// A valid save stream, one record per entry, so that a test can replace or
// drop any one of them: [0] header, [1] library, [2] the MyLevelData record
// with its member values (references to ids 3..14, then CameraX 7.5),
// [3..14] the twelve arrays (one item, one parent link, one generator,
// switcher and state changer; the layer name "Default" as string id 15, the
// link as value id -16), [15] message end.
// The MyLevelData record (id 1, library 2) whose twelve array members refer
// to `refs` and whose CameraX is 7.5.
inline Bytes levelDataRoot(const std::vector<int32_t>& refs = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) {
    Bytes root = classRecord(1, "MyLevelData", levelDataMembers());
    for (int32_t id : refs) root.add(ref(id));
    return root.f32(7.5f);
}

inline std::vector<Bytes> levelDataRecords() {
    using P = PrimitiveType;
    std::vector<Bytes> r;
    r.push_back(header());
    r.push_back(library(2));
    r.push_back(levelDataRoot());
    r.push_back(primitiveArray(3, P::Single, 1, Bytes{}.f32(1.5f)));
    r.push_back(primitiveArray(4, P::Single, 1, Bytes{}.f32(-2.0f)));
    r.push_back(primitiveArray(5, P::Single, 1, Bytes{}.f32(0.0f)));
    r.push_back(primitiveArray(6, P::Single, 1, Bytes{}.f32(1.25f)));
    r.push_back(primitiveArray(7, P::Int32, 1, Bytes{}.i32(350)));
    r.push_back(stringArray(8, 1, string(15, "Default")));
    r.push_back(primitiveArray(9, P::Boolean, 1, Bytes{}.u8(1)));
    r.push_back(primitiveArray(10, P::Boolean, 1, Bytes{}.u8(0)));
    r.push_back(primitiveArray(11, P::Int32, 1, Bytes{}.i32(3)));
    r.push_back(primitiveArray(12, P::Boolean, 1, Bytes{}.u8(1)));
    r.push_back(primitiveArray(13, P::Int32, 1, Bytes{}.i32(2)));
    r.push_back(classArray(14, 1, firstLink(-16, 0, -1)));
    r.push_back(end());
    return r;
}

inline std::vector<uint8_t> join(const std::vector<Bytes>& records) {
    Bytes all;
    for (const Bytes& r : records) all.add(r);
    return all.b;
}

}  // namespace pb::serial::test
