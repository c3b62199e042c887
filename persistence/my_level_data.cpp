#include "persistence/my_level_data.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include "platform/serial/nrbf_common.h"
#include "platform/serial/save_schema.h"

namespace pb {

using serial::Graph;
using serial::Object;
using serial::ObjectKind;
using serial::Primitive;
using serial::PrimitiveType;
using serial::Value;

namespace {

using LayerNames = std::vector<std::optional<std::string>>;
using Field = std::variant<std::vector<float> MyLevelData::*, std::vector<int32_t> MyLevelData::*,
                           std::vector<bool> MyLevelData::*, LayerNames MyLevelData::*,
                           std::vector<serializationInfo> MyLevelData::*, float MyLevelData::*>;

// Where each member of the save file's `MyLevelData` lives, in the file's order.
const std::array<Field, serial::save::kLevelDataMembers.size()> kFields{{
    &MyLevelData::arrayOfPositionsX,
    &MyLevelData::arrayOfPositionsY,
    &MyLevelData::arrayOfPositionsZ,
    &MyLevelData::arrayOfLocalScaleX,
    &MyLevelData::arrayOfBaseSortingOrder,
    &MyLevelData::arrayOfSortingLayerName,
    &MyLevelData::arrayOfIsAllowToDrag,
    &MyLevelData::arrayOfActiveStatus,
    &MyLevelData::arrayOfGeneratorObjectUsed,
    &MyLevelData::arrayOfSwitcherObjectsUsed,
    &MyLevelData::arrayOfStateChangerObjectsUsed,
    &MyLevelData::arrayOfStructure,
    &MyLevelData::CameraX,
}};

size_t checkedSize(int n) {
    if (n < 0) throw std::invalid_argument("MyLevelData: negative size " + std::to_string(n));
    return size_t(n);
}

serial::ClassInfo classInfo(const serial::ClassSchema& schema, bool valueType) {
    serial::ClassInfo info;
    info.name = schema.name;
    info.library = serial::save::kLibrary;
    info.valueType = valueType;
    for (const serial::MemberSchema& m : schema.members) {
        info.memberNames.emplace_back(m.name);
        serial::MemberType t{m.binaryType, m.primitive, std::string(m.className), {}};
        if (t.binaryType == serial::BinaryType::Class) t.library = serial::save::kLibrary;
        info.memberTypes.push_back(std::move(t));
    }
    return info;
}

// Builds the graph: the root is object 0, the arrays follow.
class GraphBuilder {
public:
    explicit GraphBuilder(const MyLevelData& d) : data_(d) {
        // The root, twelve arrays, a value per parent link and at most a string per name.
        g_.objects.reserve(13 + d.arrayOfStructure.size() + d.arrayOfSortingLayerName.size());
        g_.classes.push_back(classInfo(serial::save::kClasses[0], false));
        g_.classes.push_back(classInfo(serial::save::kClasses[1], true));
        g_.root = add(ObjectKind::Class);
        g_.objects[g_.root].classInfo = 0;
    }

    Graph build() {
        std::vector<Value> members;
        for (const Field& field : kFields)
            members.push_back(std::visit([&](auto f) { return value(data_.*f); }, field));
        g_.objects[g_.root].members = std::move(members);
        return std::move(g_);
    }

private:
    uint32_t add(ObjectKind kind) {
        Object o;
        o.kind = kind;
        g_.objects.push_back(std::move(o));
        return uint32_t(g_.objects.size() - 1);
    }

    template <class T>
    Value primitiveArray(const std::vector<T>& v, PrimitiveType type) {
        uint32_t index = add(ObjectKind::PrimitiveArray);
        Object& a = g_.objects[index];
        a.elementType = type;
        a.bits.reserve(v.size());
        for (T x : v) {
            if constexpr (std::is_same_v<T, float>)
                a.bits.push_back(std::bit_cast<uint32_t>(x));
            else if constexpr (std::is_same_v<T, int32_t>)
                a.bits.push_back(uint32_t(x));
            else
                a.bits.push_back(x ? 1 : 0);
        }
        return Value::ref(index);
    }

    Value value(const std::vector<float>& v) { return primitiveArray(v, PrimitiveType::Single); }
    Value value(const std::vector<int32_t>& v) { return primitiveArray(v, PrimitiveType::Int32); }
    Value value(const std::vector<bool>& v) { return primitiveArray(v, PrimitiveType::Boolean); }
    Value value(float v) { return Value::of(Primitive::ofSingle(v)); }

    Value value(const LayerNames& names) {
        uint32_t index = add(ObjectKind::StringArray);
        std::vector<uint32_t> elements;
        elements.reserve(names.size());
        for (const auto& name : names) elements.push_back(name ? text(*name) : serial::kNoObject);
        g_.objects[index].elements = std::move(elements);
        return Value::ref(index);
    }

    Value value(const std::vector<serializationInfo>& links) {
        uint32_t index = add(ObjectKind::ClassArray);
        g_.objects[index].elementClass = serial::save::kLinkClass;
        g_.objects[index].elementLibrary = serial::save::kLibrary;
        std::vector<uint32_t> elements;
        elements.reserve(links.size());
        for (const serializationInfo& link : links) {
            uint32_t e = add(ObjectKind::Class);
            g_.objects[e].classInfo = 1;
            g_.objects[e].members = {Value::of(Primitive::ofInt32(link.childIndex)),
                                     Value::of(Primitive::ofInt32(link.parentIndex))};
            elements.push_back(e);
        }
        g_.objects[index].elements = std::move(elements);
        return Value::ref(index);
    }

    uint32_t text(const std::string& s) {
        auto it = strings_.find(s);
        if (it != strings_.end()) return it->second;
        uint32_t index = add(ObjectKind::String);
        g_.objects[index].text = s;
        strings_.emplace(s, index);
        return index;
    }

    const MyLevelData& data_;
    Graph g_;
    std::unordered_map<std::string, uint32_t> strings_;
};

// Reads members back; the reader has checked every type already.
class GraphReader {
public:
    explicit GraphReader(const Graph& g) : g_(g), root_(g.object(g.root)) {}

    MyLevelData read() {
        MyLevelData d;
        for (size_t i = 0; i < kFields.size(); ++i) {
            const Value* v = g_.member(root_, serial::save::kLevelDataMembers[i].name);
            std::visit([&](auto f) { fill(d.*f, *v); }, kFields[i]);
        }
        return d;
    }

private:
    // The array a member refers to, or none for a null member.
    const Object* array(const Value& v) const {
        return v.kind == Value::Kind::Object ? &g_.object(v.object) : nullptr;
    }

    void fill(std::vector<float>& out, const Value& v) {
        if (const Object* a = array(v))
            for (uint64_t b : a->bits) out.push_back(std::bit_cast<float>(uint32_t(b)));
    }
    void fill(std::vector<int32_t>& out, const Value& v) {
        if (const Object* a = array(v))
            for (uint64_t b : a->bits) out.push_back(int32_t(uint32_t(b)));
    }
    void fill(std::vector<bool>& out, const Value& v) {
        if (const Object* a = array(v))
            for (uint64_t b : a->bits) out.push_back(b != 0);
    }
    void fill(float& out, const Value& v) { out = v.primitive.asSingle(); }
    void fill(LayerNames& out, const Value& v) {
        if (const Object* a = array(v))
            for (uint32_t e : a->elements)
                out.push_back(e == serial::kNoObject ? std::nullopt : std::optional(g_.object(e).text));
    }
    void fill(std::vector<serializationInfo>& out, const Value& v) {
        const Object* a = array(v);
        if (!a) return;
        for (uint32_t e : a->elements) {
            const Object& link = g_.object(e);
            serializationInfo s;
            s.childIndex = g_.member(link, serial::save::kLinkMembers[0].name)->primitive.asInt32();
            s.parentIndex = g_.member(link, serial::save::kLinkMembers[1].name)->primitive.asInt32();
            out.push_back(s);
        }
    }

    const Graph& g_;
    const Object& root_;
};

// ---- the direct codec ----------------------------------------------------------
//
// The record has a fixed layout, so it is written straight from its arrays
// and read straight into them. The layout is the one the general writer
// gives the record's graph: the header (root id 1), our library (id 2), the
// root's class record with its member names and types, references to the
// twelve arrays (ids 3 to 14) and CameraX; then the arrays in member order;
// the layer names inline at their first use (ids from 15 on) and referred to
// after, nulls in runs; the parent links as values inline under negative
// ids, the first with its class's members and types, the rest by its id.

namespace direct {

using serial::PrimitiveType;
using serial::RecordType;
constexpr int32_t kRootId = 1, kLibraryId = 2, kFirstArrayId = 3, kFirstStringId = 15;
constexpr size_t kArrays = serial::save::kLevelDataMembers.size() - 1;  // all but CameraX
// A primitive array's record before its values: kind, id, count, element kind.
constexpr size_t kArrayHeader = 10;
// A parent link after the first: kind, its id, the first's id, then the two indices.
constexpr size_t kLinkBytes = 8, kLinkRecord = 9 + kLinkBytes;

static_assert(std::endian::native == std::endian::little,
              "the file is little-endian and its arrays are copied as they lie in memory");
static_assert(sizeof(serializationInfo) == kLinkBytes && offsetof(serializationInfo, parentIndex) == 4,
              "a parent link is written as it lies in memory: child, then parent");

size_t stringBytes(std::string_view s) {
    size_t n = 1;
    for (size_t l = s.size() >> 7; l; l >>= 7) ++n;
    return n + s.size();
}

// Counts the bytes that `Put` would write for the same calls, so that a
// piece can be sized exactly before it is written.
class Count {
public:
    size_t size() const { return n_; }
    void u8(uint8_t) { n_ += 1; }
    void rec(RecordType) { n_ += 1; }
    void i32(int32_t) { n_ += 4; }
    void string(std::string_view s) { n_ += stringBytes(s); }
    void raw(const void*, size_t n) { n_ += n; }

private:
    size_t n_ = 0;
};

// Writes little-endian values at a cursor, checking nothing: whoever makes
// one has sized the memory for everything it will be asked to write.
class Put {
public:
    explicit Put(uint8_t* at) : at_(at) {}
    uint8_t* at() const { return at_; }
    void u8(uint8_t v) { *at_++ = v; }
    void rec(RecordType t) { u8(uint8_t(t)); }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void string(std::string_view s) {
        auto length = uint32_t(s.size());
        do {
            uint8_t b = length & 0x7f;
            length >>= 7;
            u8(length ? (b | 0x80) : b);
        } while (length);
        raw(s.data(), s.size());
    }
    void raw(const void* p, size_t n) {
        if (n > 0) std::memcpy(at_, p, n);
        at_ += n;
    }
    // The next `n` bytes, for the caller to fill.
    uint8_t* take(size_t n) {
        uint8_t* at = at_;
        at_ += n;
        return at;
    }

private:
    uint8_t* at_;
};

// The bytes `write(sink)` writes: counted first, then written into a buffer of that size.
template <class Write>
std::vector<uint8_t> encoded(Write write) {
    Count count;
    write(count);
    std::vector<uint8_t> bytes(count.size());
    Put put(bytes.data());
    write(put);
    return bytes;
}

// ---- booleans, eight at a time ----
//
// A boolean array is a byte per element in the file and a bit per element
// in a std::vector<bool>. libstdc++ keeps those bits in whole words, element
// i at bit i % 64 of word i / 64, so on a little-endian machine byte k of the
// words holds elements 8k to 8k + 7: the bytes of the file and of the vector
// are turned into each other eight elements at a time.
#if defined(__GLIBCXX__) && !defined(_GLIBCXX_DEBUG) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr bool kPackedBools = true;
const uint8_t* packedBits(const std::vector<bool>& v) {
    return reinterpret_cast<const uint8_t*>(v.begin()._M_p);
}
uint8_t* packedBits(std::vector<bool>& v) { return reinterpret_cast<uint8_t*>(v.begin()._M_p); }
#else
constexpr bool kPackedBools = false;
const uint8_t* packedBits(const std::vector<bool>&) { return nullptr; }
uint8_t* packedBits(std::vector<bool>&) { return nullptr; }
#endif

// Eight bits as eight bytes of 0 or 1, bit j in byte j.
constexpr std::array<uint64_t, 256> kBitsAsBytes = [] {
    std::array<uint64_t, 256> table{};
    for (unsigned bits = 0; bits < 256; ++bits)
        for (unsigned j = 0; j < 8; ++j)
            if (bits & (1u << j)) table[bits] |= uint64_t(1) << (8 * j);
    return table;
}();

// Eight bytes as eight bits, byte j in bit j: set where the byte is not 0.
inline uint8_t bytesAsBits(uint64_t bytes) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
    // Bit 7 of each byte: set where the byte is not 0 (its low seven bits
    // plus 0x7f carry into bit 7 unless they are all 0; nothing carries
    // further, since 0x7f + 0x7f < 0x100).
    uint64_t nonzero = (((bytes & kLow7) + kLow7) | bytes) >> 7 & 0x0101010101010101ull;
    // Byte j's bit moves to bit 56 + j; no two products meet, so nothing carries.
    return uint8_t((nonzero * 0x0102040810204080ull) >> 56);
}

void putBools(Put& put, const std::vector<bool>& v) {
    const size_t n = v.size();
    uint8_t* at = put.take(n);
    if constexpr (kPackedBools) {
        const uint8_t* bits = packedBits(v);
        size_t k = 0;
        for (; k < n / 8; ++k) std::memcpy(at + 8 * k, &kBitsAsBytes[bits[k]], 8);
        if (n % 8) std::memcpy(at + 8 * k, &kBitsAsBytes[bits[k]], n % 8);
    } else {
        for (size_t i = 0; i < n; ++i) at[i] = v[i] ? 1 : 0;
    }
}

// `n` elements from `n` bytes that are there.
void takeBools(const uint8_t* from, size_t n, std::vector<bool>& out) {
    out.assign(n, false);
    if constexpr (kPackedBools) {
        uint8_t* bits = packedBits(out);
        size_t k = 0;
        for (; k < n / 8; ++k) {
            uint64_t eight;
            std::memcpy(&eight, from + 8 * k, 8);
            bits[k] = bytesAsBits(eight);
        }
        if (n % 8) {
            uint64_t rest = 0;
            std::memcpy(&rest, from + 8 * k, n % 8);
            bits[k] = bytesAsBits(rest);
        }
    } else {
        for (size_t i = 0; i < n; ++i) out[i] = from[i] != 0;
    }
}

// ---- writing ----

// The class record of a class of the schema, its library named by id 2.
template <class Sink>
void classRecord(Sink& o, const serial::ClassSchema& c, int32_t id) {
    o.rec(RecordType::ClassWithMembersAndTypes);
    o.i32(id);
    o.string(c.name);
    o.i32(int32_t(c.members.size()));
    for (const serial::MemberSchema& m : c.members) o.string(m.name);
    for (const serial::MemberSchema& m : c.members) o.u8(uint8_t(m.binaryType));
    for (const serial::MemberSchema& m : c.members) {
        if (m.binaryType == serial::BinaryType::Primitive ||
            m.binaryType == serial::BinaryType::PrimitiveArray) {
            o.u8(uint8_t(m.primitive));
        } else if (m.binaryType == serial::BinaryType::Class) {
            o.string(m.className);
            o.i32(kLibraryId);
        }
    }
    o.i32(kLibraryId);
}

// Everything before CameraX: the same in every file.
const std::vector<uint8_t>& prefix() {
    static const std::vector<uint8_t> bytes = encoded([](auto& o) {
        o.rec(RecordType::SerializedStreamHeader);
        o.i32(kRootId);
        o.i32(-1);
        o.i32(1);
        o.i32(0);
        o.rec(RecordType::BinaryLibrary);
        o.i32(kLibraryId);
        o.string(serial::save::kLibrary);
        classRecord(o, serial::save::kClasses[0], kRootId);
        for (size_t k = 0; k < kArrays; ++k) {
            o.rec(RecordType::MemberReference);
            o.i32(kFirstArrayId + int32_t(k));
        }
    });
    return bytes;
}

// The parent links' array record after its id and up to its count; then,
// after the count, their element class and its library.
const std::vector<uint8_t>& linksArrayStart() {
    static const std::vector<uint8_t> bytes = encoded([](auto& o) {
        o.u8(0);  // single dimension, no lower bounds
        o.i32(1);
    });
    return bytes;
}
const std::vector<uint8_t>& linksElementClass() {
    static const std::vector<uint8_t> bytes = encoded([](auto& o) {
        o.u8(uint8_t(serial::BinaryType::Class));
        o.string(serial::save::kLinkClass);
        o.i32(kLibraryId);
    });
    return bytes;
}

// The first parent link's class record after its kind and id.
const std::vector<uint8_t>& linkClassTail() {
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> b = encoded([](auto& o) { classRecord(o, serial::save::kClasses[1], 0); });
        return std::vector<uint8_t>(b.begin() + 5, b.end());
    }();
    return bytes;
}

// Two texts alike, compared in a few word loads for the short names a scene
// has (every load stays inside both texts).
inline bool sameText(std::string_view a, std::string_view b) {
    const size_t n = a.size();
    if (n != b.size()) return false;
    const char *p = a.data(), *q = b.data();
    auto load8 = [](const char* at) {
        uint64_t v;
        std::memcpy(&v, at, 8);
        return v;
    };
    auto load4 = [](const char* at) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    };
    if (n >= 8 && n <= 16) return load8(p) == load8(q) && load8(p + n - 8) == load8(q + n - 8);
    if (n >= 4 && n < 8) return load4(p) == load4(q) && load4(p + n - 4) == load4(q + n - 4);
    if (n > 16) return std::memcmp(p, q, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (p[i] != q[i]) return false;
    return true;
}

// The layer names seen so far and the ids they went out under. A scene has
// a handful of distinct names, so a short list beats a hash map; in front of
// it, the last name of each length (most names differ in length), so most
// lookups compare one name.
class NameIds {
public:
    int32_t find(std::string_view s) {
        Last& last = last_[s.size() % kLast];
        if (last.id != 0 && sameText(last.name, s)) return last.id;
        for (const auto& [name, id] : list_)
            if (sameText(name, s)) {
                last = {name, id};
                return id;
            }
        return 0;
    }
    void add(std::string_view s, int32_t id) {
        list_.emplace_back(s, id);
        last_[s.size() % kLast] = {s, id};
    }

private:
    struct Last {
        std::string_view name;
        int32_t id = 0;
    };
    static constexpr size_t kLast = 32;
    std::array<Last, kLast> last_{};
    std::vector<std::pair<std::string_view, int32_t>> list_;
};

// The layer names' records (after the array's own): each name in place at
// its first use and referred to after, missing names in runs. The only part
// of the file whose size depends on more than the arrays' counts, so it is
// written first, and the file's buffer is made at its size after.
struct NameRecords {
    std::vector<uint8_t> bytes;
    int32_t nextId = kFirstStringId;  // the id after the last name's
};

NameRecords nameRecords(const LayerNames& names) {
    const std::optional<std::string>* name = names.data();
    const size_t n = names.size();
    // Any record but a name's own takes five bytes at most, and stands for
    // one element at least: room for five bytes an element is kept ahead,
    // and made more only where a name is written out in full.
    NameRecords r;
    r.bytes.resize(5 * n + 1);
    Put o(r.bytes.data());
    NameIds seen;
    int32_t nextId = kFirstStringId;
    for (size_t i = 0; i < n;) {
        if (!name[i]) {
            size_t run = 1;
            while (i + run < n && !name[i + run]) ++run;
            i += run;
            if (run == 1) {
                o.rec(RecordType::ObjectNull);
            } else if (run < 256) {
                o.rec(RecordType::ObjectNullMultiple256);
                o.u8(uint8_t(run));
            } else {
                o.rec(RecordType::ObjectNullMultiple);
                o.i32(int32_t(run));
            }
            continue;
        }
        const std::string& text = *name[i++];
        if (int32_t known = seen.find(text)) {
            o.rec(RecordType::MemberReference);
            o.i32(known);
            continue;
        }
        const size_t at = size_t(o.at() - r.bytes.data());
        const size_t need = at + 5 + stringBytes(text) + 5 * (n - i);
        if (need > r.bytes.size()) {
            r.bytes.resize(std::max(need, 2 * r.bytes.size()));
            o = Put(r.bytes.data() + at);
        }
        seen.add(text, nextId);
        o.rec(RecordType::BinaryObjectString);
        o.i32(nextId++);
        o.string(text);
    }
    r.bytes.resize(size_t(o.at() - r.bytes.data()));
    r.nextId = nextId;
    return r;
}

template <class T>
void primitiveArray(Put& o, int32_t id, PrimitiveType type, const std::vector<T>& v) {
    o.rec(RecordType::ArraySinglePrimitive);
    o.i32(id);
    o.i32(int32_t(v.size()));
    o.u8(uint8_t(type));
    if constexpr (std::is_same_v<T, bool>)
        putBools(o, v);
    else
        o.raw(v.data(), v.size() * sizeof(T));
}

template <class T>
size_t arrayBytes(const std::vector<T>& v) {
    return kArrayHeader + v.size() * (std::is_same_v<T, bool> ? 1 : sizeof(T));
}

size_t linksBytes(size_t n) {
    size_t bytes = 5 + linksArrayStart().size() + 4 + linksElementClass().size();
    if (n > 0) bytes += 5 + linkClassTail().size() + kLinkBytes + (n - 1) * kLinkRecord;
    return bytes;
}

std::vector<uint8_t> write(const MyLevelData& d) {
    const NameRecords names = nameRecords(d.arrayOfSortingLayerName);
    const size_t size =
        prefix().size() + 4 + arrayBytes(d.arrayOfPositionsX) + arrayBytes(d.arrayOfPositionsY) +
        arrayBytes(d.arrayOfPositionsZ) + arrayBytes(d.arrayOfLocalScaleX) +
        arrayBytes(d.arrayOfBaseSortingOrder) + 9 + names.bytes.size() + arrayBytes(d.arrayOfIsAllowToDrag) +
        arrayBytes(d.arrayOfActiveStatus) + arrayBytes(d.arrayOfGeneratorObjectUsed) +
        arrayBytes(d.arrayOfSwitcherObjectsUsed) + arrayBytes(d.arrayOfStateChangerObjectsUsed) +
        linksBytes(d.arrayOfStructure.size()) + 1;
    std::vector<uint8_t> bytes(size);
    Put o(bytes.data());
    o.raw(prefix().data(), prefix().size());
    o.f32(d.CameraX);
    int32_t id = kFirstArrayId;
    primitiveArray(o, id++, PrimitiveType::Single, d.arrayOfPositionsX);
    primitiveArray(o, id++, PrimitiveType::Single, d.arrayOfPositionsY);
    primitiveArray(o, id++, PrimitiveType::Single, d.arrayOfPositionsZ);
    primitiveArray(o, id++, PrimitiveType::Single, d.arrayOfLocalScaleX);
    primitiveArray(o, id++, PrimitiveType::Int32, d.arrayOfBaseSortingOrder);

    o.rec(RecordType::ArraySingleString);
    o.i32(id++);
    o.i32(int32_t(d.arrayOfSortingLayerName.size()));
    o.raw(names.bytes.data(), names.bytes.size());

    primitiveArray(o, id++, PrimitiveType::Boolean, d.arrayOfIsAllowToDrag);
    primitiveArray(o, id++, PrimitiveType::Boolean, d.arrayOfActiveStatus);
    primitiveArray(o, id++, PrimitiveType::Int32, d.arrayOfGeneratorObjectUsed);
    primitiveArray(o, id++, PrimitiveType::Boolean, d.arrayOfSwitcherObjectsUsed);
    primitiveArray(o, id++, PrimitiveType::Int32, d.arrayOfStateChangerObjectsUsed);

    const auto& links = d.arrayOfStructure;
    o.rec(RecordType::BinaryArray);
    o.i32(id++);
    o.raw(linksArrayStart().data(), linksArrayStart().size());
    o.i32(int32_t(links.size()));
    o.raw(linksElementClass().data(), linksElementClass().size());
    int32_t linkId = names.nextId;
    if (!links.empty()) {
        // The first with its class's members and types, the rest by its id.
        const int32_t metadataId = -linkId++;
        o.rec(RecordType::ClassWithMembersAndTypes);
        o.i32(metadataId);
        o.raw(linkClassTail().data(), linkClassTail().size());
        o.raw(&links[0], kLinkBytes);
        const serializationInfo* link = links.data();
        const size_t n = links.size();
        for (size_t i = 1; i < n; ++i) {
            o.rec(RecordType::ClassWithId);
            o.i32(-linkId++);
            o.i32(metadataId);
            o.raw(&link[i], kLinkBytes);
        }
    }
    o.rec(RecordType::MessageEnd);
    assert(o.at() == bytes.data() + bytes.size());
    return bytes;
}

// ---- reading ----
//
// Reads the layout above and nothing else: any difference, and any fault
// the general reader would find, makes it give up (the general reader then
// reads the stream or says what is wrong with it). Each record's fixed part
// is checked against what is left once and then read unchecked.
class In {
public:
    explicit In(std::span<const uint8_t> b) : at_(b.data()), end_(b.data() + b.size()) {}
    size_t left() const { return size_t(end_ - at_); }
    bool has(size_t n) const { return left() >= n; }
    bool done() const { return at_ == end_; }

    // Unchecked: the caller has made sure of the bytes with `has`.
    uint8_t u8() { return *at_++; }
    int32_t i32() {
        int32_t v;
        std::memcpy(&v, at_, 4);
        at_ += 4;
        return v;
    }
    const uint8_t* take(size_t n) {
        const uint8_t* at = at_;
        at_ += n;
        return at;
    }

    // The next bytes are these; takes them if so.
    bool skip(const std::vector<uint8_t>& want) {
        if (!has(want.size()) || std::memcmp(at_, want.data(), want.size()) != 0) return false;
        at_ += want.size();
        return true;
    }
    // A count: 4 bytes, not negative.
    bool count(size_t& n) {
        if (!has(4)) return false;
        int32_t v = i32();
        n = size_t(v);
        return v >= 0;
    }
    // A length-prefixed UTF-8 string, checked as the general reader checks it.
    bool string(std::string_view& s) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            if (!has(1)) return false;
            uint8_t b = u8();
            if (i == 4 && b > 0x07) return false;
            length |= uint32_t(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) break;
        }
        if (length > left()) return false;
        s = std::string_view(reinterpret_cast<const char*>(at_), length);
        if (!serial::detail::isValidUtf8(s)) return false;
        at_ += length;
        return true;
    }

private:
    const uint8_t* at_;
    const uint8_t* end_;
};

template <class T>
bool primitiveArray(In& in, int32_t id, PrimitiveType type, std::vector<T>& out) {
    if (!in.has(kArrayHeader) || in.u8() != uint8_t(RecordType::ArraySinglePrimitive) || in.i32() != id)
        return false;
    int32_t n = in.i32();
    constexpr size_t kBytes = std::is_same_v<T, bool> ? 1 : sizeof(T);
    if (n < 0 || in.u8() != uint8_t(type) || size_t(n) > in.left() / kBytes) return false;
    const uint8_t* from = in.take(size_t(n) * kBytes);
    if constexpr (std::is_same_v<T, bool>) {
        takeBools(from, size_t(n), out);
    } else {
        out.resize(size_t(n));
        if (n > 0) std::memcpy(out.data(), from, size_t(n) * kBytes);
    }
    return true;
}

bool layerNames(In& in, int32_t id, LayerNames& out, int32_t& nextId) {
    size_t n;
    if (!in.has(5) || in.u8() != uint8_t(RecordType::ArraySingleString) || in.i32() != id || !in.count(n))
        return false;
    // Every record takes a byte at least; only runs of nulls stand for more.
    out.reserve(std::min(n, in.left()));
    std::vector<std::string_view> strings;  // by id from kFirstStringId
    int32_t next = nextId;                  // kept here, not behind the reference, while the loop runs
    size_t have = 0, budget = serial::kMaxNullRunElements;
    while (have < n) {
        if (!in.has(1)) return false;
        const uint8_t kind = in.u8();
        switch (static_cast<RecordType>(kind)) {
            case RecordType::MemberReference: {
                if (!in.has(4)) return false;
                const int32_t ref = in.i32();
                if (ref < kFirstStringId || ref >= next) return false;
                out.emplace_back(std::in_place, strings[size_t(ref - kFirstStringId)]);
                ++have;
                break;
            }
            case RecordType::BinaryObjectString: {
                std::string_view s;
                if (!in.has(4) || in.i32() != next || !in.string(s)) return false;
                ++next;
                strings.push_back(s);
                out.emplace_back(std::in_place, s);
                ++have;
                break;
            }
            case RecordType::ObjectNull:
                out.emplace_back();
                ++have;
                break;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                size_t run;
                if (kind == uint8_t(RecordType::ObjectNullMultiple256)) {
                    if (!in.has(1)) return false;
                    run = in.u8();
                } else if (!in.count(run)) {
                    return false;
                }
                if (run == 0 || run > n - have || run > budget) return false;
                budget -= run;
                have += run;
                out.resize(have);
                break;
            }
            default:
                return false;
        }
    }
    nextId = next;
    return true;
}

bool links(In& in, int32_t id, std::vector<serializationInfo>& out, int32_t nextId) {
    size_t n;
    if (!in.has(5) || in.u8() != uint8_t(RecordType::BinaryArray) || in.i32() != id ||
        !in.skip(linksArrayStart()) || !in.count(n) || !in.skip(linksElementClass()))
        return false;
    if (n == 0) return true;
    // The first with its class's members and types, the rest by its id: the
    // count is checked against what is left, so the rest are read whole.
    const int32_t metadataId = -nextId++;
    if (!in.has(5) || in.u8() != uint8_t(RecordType::ClassWithMembersAndTypes) || in.i32() != metadataId ||
        !in.skip(linkClassTail()) || !in.has(kLinkBytes) || (n - 1) > (in.left() - kLinkBytes) / kLinkRecord)
        return false;
    out.resize(n);
    serializationInfo* link = out.data();
    std::memcpy(&link[0], in.take(kLinkBytes), kLinkBytes);
    const uint8_t* r = in.take((n - 1) * kLinkRecord);
    for (size_t i = 1; i < n; ++i, r += kLinkRecord) {
        int32_t ids[2];
        std::memcpy(ids, r + 1, 8);
        if (r[0] != uint8_t(RecordType::ClassWithId) || ids[0] != -nextId++ || ids[1] != metadataId)
            return false;
        std::memcpy(&link[i], r + 9, kLinkBytes);
    }
    return true;
}

std::optional<MyLevelData> read(std::span<const uint8_t> bytes) {
    In in(bytes);
    if (!in.skip(prefix()) || !in.has(4)) return std::nullopt;
    std::optional<MyLevelData> result(std::in_place);
    MyLevelData& d = *result;
    d.CameraX = std::bit_cast<float>(in.i32());
    int32_t id = kFirstArrayId, nextId = kFirstStringId;
    bool ok = primitiveArray(in, id++, PrimitiveType::Single, d.arrayOfPositionsX) &&
              primitiveArray(in, id++, PrimitiveType::Single, d.arrayOfPositionsY) &&
              primitiveArray(in, id++, PrimitiveType::Single, d.arrayOfPositionsZ) &&
              primitiveArray(in, id++, PrimitiveType::Single, d.arrayOfLocalScaleX) &&
              primitiveArray(in, id++, PrimitiveType::Int32, d.arrayOfBaseSortingOrder) &&
              layerNames(in, id++, d.arrayOfSortingLayerName, nextId) &&
              primitiveArray(in, id++, PrimitiveType::Boolean, d.arrayOfIsAllowToDrag) &&
              primitiveArray(in, id++, PrimitiveType::Boolean, d.arrayOfActiveStatus) &&
              primitiveArray(in, id++, PrimitiveType::Int32, d.arrayOfGeneratorObjectUsed) &&
              primitiveArray(in, id++, PrimitiveType::Boolean, d.arrayOfSwitcherObjectsUsed) &&
              primitiveArray(in, id++, PrimitiveType::Int32, d.arrayOfStateChangerObjectsUsed) &&
              links(in, id++, d.arrayOfStructure, nextId) && in.has(1) &&
              in.u8() == uint8_t(RecordType::MessageEnd) && in.done();
    if (!ok) result.reset();
    return result;
}

}  // namespace direct

}  // namespace

MyLevelData::MyLevelData(int size, int allObjectSize, int generatorSize, int switcherSize,
                         int StateChangerSize)
    : arrayOfPositionsX(checkedSize(size)),
      arrayOfPositionsY(checkedSize(size)),
      arrayOfPositionsZ(checkedSize(size)),
      arrayOfLocalScaleX(checkedSize(size)),
      arrayOfBaseSortingOrder(checkedSize(size)),
      arrayOfSortingLayerName(checkedSize(size)),
      arrayOfIsAllowToDrag(checkedSize(size)),
      arrayOfActiveStatus(checkedSize(size)),
      arrayOfGeneratorObjectUsed(checkedSize(generatorSize)),
      arrayOfSwitcherObjectsUsed(checkedSize(switcherSize)),
      arrayOfStateChangerObjectsUsed(checkedSize(StateChangerSize)),
      arrayOfStructure(checkedSize(allObjectSize)) {}

serial::Graph toGraph(const MyLevelData& data) { return GraphBuilder(data).build(); }

MyLevelData fromGraph(const serial::Graph& graph) { return GraphReader(graph).read(); }

std::vector<uint8_t> writeMyLevelData(const MyLevelData& data) { return direct::write(data); }

namespace detail {
std::optional<MyLevelData> readOwnLayout(std::span<const uint8_t> bytes) { return direct::read(bytes); }
}  // namespace detail

MyLevelDataReadResult readMyLevelData(std::span<const uint8_t> bytes) {
    MyLevelDataReadResult result;
    if ((result.data = direct::read(bytes))) return result;
    serial::ReadResult read = serial::readStream(bytes, serial::save::kSchema);
    if (!read) {
        result.error = std::move(read.error);
        return result;
    }
    result.data = fromGraph(*read.graph);
    return result;
}

}  // namespace pb
