#include "persistence/my_level_data.h"

#include <algorithm>
#include <array>
#include <bit>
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

using serial::RecordType;
constexpr int32_t kRootId = 1, kLibraryId = 2, kFirstArrayId = 3, kFirstStringId = 15;
constexpr size_t kArrays = serial::save::kLevelDataMembers.size() - 1;  // all but CameraX

// Appends little-endian values to a buffer sized beforehand (an upper bound
// of what goes in, so it never grows on the way; should it have to, it does).
class Out {
public:
    explicit Out(size_t capacity) : bytes_(std::max<size_t>(capacity, 16)), at_(0) {}
    void u8(uint8_t v) {
        room(1);
        bytes_[at_++] = v;
    }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void rec(RecordType t) { u8(uint8_t(t)); }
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
        static_assert(std::endian::native == std::endian::little, "the file is little-endian");
        room(n);
        if (n > 0) std::memcpy(bytes_.data() + at_, p, n);
        at_ += n;
    }
    // A record kind and two ids, in one go (the most frequent records).
    void recordWithIds(RecordType t, int32_t a, int32_t b) {
        room(9);
        uint8_t* at = bytes_.data() + at_;
        at[0] = uint8_t(t);
        std::memcpy(at + 1, &a, 4);
        std::memcpy(at + 5, &b, 4);
        at_ += 9;
    }
    void recordWithId(RecordType t, int32_t a) {
        room(5);
        uint8_t* at = bytes_.data() + at_;
        at[0] = uint8_t(t);
        std::memcpy(at + 1, &a, 4);
        at_ += 5;
    }
    template <class T>
    void values(const std::vector<T>& v) {
        raw(v.data(), v.size() * sizeof(T));
    }
    void values(const std::vector<bool>& v) {
        room(v.size());
        uint8_t* at = bytes_.data() + at_;
        for (bool b : v) *at++ = b ? 1 : 0;
        at_ += v.size();
    }
    std::vector<uint8_t> take() {
        bytes_.resize(at_);
        return std::move(bytes_);
    }

private:
    void room(size_t n) {
        if (bytes_.size() - at_ < n) [[unlikely]]
            bytes_.resize(std::max(bytes_.size() * 2, at_ + n));
    }
    std::vector<uint8_t> bytes_;
    size_t at_;
};

// The class record of a class of the schema, its library named by id 2.
void classRecord(Out& o, const serial::ClassSchema& c, int32_t id) {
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

// Everything before CameraX: the same for every record.
const std::vector<uint8_t>& prefix() {
    static const std::vector<uint8_t> bytes = [] {
        Out o(1024);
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
        return o.take();
    }();
    return bytes;
}

// The first parent link's class record after its id, and a link's size.
const std::vector<uint8_t>& linkClassTail() {
    static const std::vector<uint8_t> bytes = [] {
        Out o(128);
        classRecord(o, serial::save::kClasses[1], 0);
        auto b = o.take();
        return std::vector<uint8_t>(b.begin() + 5, b.end());  // after the kind and the id
    }();
    return bytes;
}
constexpr size_t kLinkBytes = 8;
static_assert(sizeof(serializationInfo) == kLinkBytes && offsetof(serializationInfo, parentIndex) == 4,
              "a parent link is written as it lies in memory: child, then parent");

size_t stringBytes(std::string_view s) {
    size_t n = 1;
    for (size_t l = s.size() >> 7; l; l >>= 7) ++n;
    return n + s.size();
}

// An upper bound of the file's size, so the buffer grows once.
size_t sizeBound(const MyLevelData& d) {
    size_t n = prefix().size() + 4 + 1 + kArrays * 10 + 32;
    n += 4 * (d.arrayOfPositionsX.size() + d.arrayOfPositionsY.size() + d.arrayOfPositionsZ.size() +
              d.arrayOfLocalScaleX.size() + d.arrayOfBaseSortingOrder.size() +
              d.arrayOfGeneratorObjectUsed.size() + d.arrayOfStateChangerObjectsUsed.size());
    n += d.arrayOfIsAllowToDrag.size() + d.arrayOfActiveStatus.size() + d.arrayOfSwitcherObjectsUsed.size();
    for (const auto& name : d.arrayOfSortingLayerName) n += 5 + (name ? stringBytes(*name) : 0);
    n += stringBytes(serial::save::kLinkClass) + 4 + linkClassTail().size();
    n += d.arrayOfStructure.size() * (9 + kLinkBytes);
    return n;
}

// The layer names seen so far and the ids they went out under; a scene has
// a handful of distinct names, so a short list beats a hash map.
class NameIds {
public:
    int32_t find(std::string_view s) const {
        for (const auto& [name, id] : list_)
            if (name == s) return id;
        return 0;
    }
    void add(std::string_view s, int32_t id) { list_.emplace_back(s, id); }

private:
    std::vector<std::pair<std::string_view, int32_t>> list_;
};

template <class T>
void primitiveArray(Out& o, int32_t id, serial::PrimitiveType type, const std::vector<T>& v) {
    o.rec(RecordType::ArraySinglePrimitive);
    o.i32(id);
    o.i32(int32_t(v.size()));
    o.u8(uint8_t(type));
    o.values(v);
}

void nullRun(Out& o, size_t run) {
    if (run == 1) {
        o.rec(RecordType::ObjectNull);
    } else if (run < 256) {
        o.rec(RecordType::ObjectNullMultiple256);
        o.u8(uint8_t(run));
    } else {
        o.rec(RecordType::ObjectNullMultiple);
        o.i32(int32_t(run));
    }
}

std::vector<uint8_t> write(const MyLevelData& d) {
    using serial::PrimitiveType;
    Out o(sizeBound(d));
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
    const auto& names = d.arrayOfSortingLayerName;
    o.i32(int32_t(names.size()));
    int32_t nextId = kFirstStringId;
    NameIds seen;
    for (size_t i = 0; i < names.size();) {
        if (!names[i]) {
            size_t run = 0;
            while (i + run < names.size() && !names[i + run]) ++run;
            nullRun(o, run);
            i += run;
            continue;
        }
        const std::string& name = *names[i++];
        if (int32_t known = seen.find(name)) {
            o.recordWithId(RecordType::MemberReference, known);
            continue;
        }
        seen.add(name, nextId);
        o.rec(RecordType::BinaryObjectString);
        o.i32(nextId++);
        o.string(name);
    }

    primitiveArray(o, id++, PrimitiveType::Boolean, d.arrayOfIsAllowToDrag);
    primitiveArray(o, id++, PrimitiveType::Boolean, d.arrayOfActiveStatus);
    primitiveArray(o, id++, PrimitiveType::Int32, d.arrayOfGeneratorObjectUsed);
    primitiveArray(o, id++, PrimitiveType::Boolean, d.arrayOfSwitcherObjectsUsed);
    primitiveArray(o, id++, PrimitiveType::Int32, d.arrayOfStateChangerObjectsUsed);

    o.rec(RecordType::BinaryArray);
    o.i32(id++);
    o.u8(0);  // single dimension, no lower bounds
    o.i32(1);
    o.i32(int32_t(d.arrayOfStructure.size()));
    o.u8(uint8_t(serial::BinaryType::Class));
    o.string(serial::save::kLinkClass);
    o.i32(kLibraryId);
    int32_t metadataId = 0;
    for (const serializationInfo& link : d.arrayOfStructure) {
        int32_t linkId = -nextId++;
        if (metadataId == 0) {
            metadataId = linkId;
            o.rec(RecordType::ClassWithMembersAndTypes);
            o.i32(linkId);
            o.raw(linkClassTail().data(), linkClassTail().size());
        } else {
            o.recordWithIds(RecordType::ClassWithId, linkId, metadataId);
        }
        o.raw(&link, kLinkBytes);
    }
    o.rec(RecordType::MessageEnd);
    return o.take();
}

// Reads the layout above and nothing else: any difference, and any fault
// the general reader would find, makes it give up (the general reader then
// reads the stream or says what is wrong with it).
class In {
public:
    explicit In(std::span<const uint8_t> b) : b_(b) {}
    size_t left() const { return b_.size() - pos_; }
    bool done() const { return pos_ == b_.size(); }
    bool bytes(const std::vector<uint8_t>& want) {
        if (left() < want.size() || std::memcmp(b_.data() + pos_, want.data(), want.size()) != 0)
            return false;
        pos_ += want.size();
        return true;
    }
    bool u8(uint8_t& v) {
        if (left() < 1) return false;
        v = b_[pos_++];
        return true;
    }
    bool is(uint8_t want) {
        uint8_t v;
        return u8(v) && v == want;
    }
    bool is(RecordType t) { return is(uint8_t(t)); }
    bool i32(int32_t& v) {
        if (left() < 4) return false;
        std::memcpy(&v, b_.data() + pos_, 4);
        pos_ += 4;
        return true;
    }
    bool is32(int32_t want) {
        int32_t v;
        return i32(v) && v == want;
    }
    bool count(size_t& n) {
        int32_t v;
        if (!i32(v) || v < 0) return false;
        n = size_t(v);
        return true;
    }
    // A length-prefixed UTF-8 string, checked as the general reader checks it.
    bool string(std::string_view& s) {
        uint32_t length = 0;
        for (int i = 0;; ++i) {
            uint8_t b;
            if (!u8(b) || (i == 4 && b > 0x07)) return false;
            length |= uint32_t(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) break;
        }
        if (length > left()) return false;
        s = std::string_view(reinterpret_cast<const char*>(b_.data() + pos_), length);
        if (!serial::detail::isValidUtf8(s)) return false;
        pos_ += length;
        return true;
    }
    template <class T>
    bool values(std::vector<T>& out, size_t n) {
        if (n > left() / sizeof(T)) return false;
        out.resize(n);
        if (n > 0) std::memcpy(out.data(), b_.data() + pos_, n * sizeof(T));
        pos_ += n * sizeof(T);
        return true;
    }
    bool values(std::vector<bool>& out, size_t n) {
        if (n > left()) return false;
        out.resize(n);
        const uint8_t* from = b_.data() + pos_;
        for (auto it = out.begin(); it != out.end(); ++it) *it = *from++ != 0;
        pos_ += n;
        return true;
    }
    // The next `n` bytes, which the caller has made sure are there.
    const uint8_t* take(size_t n) {
        const uint8_t* at = b_.data() + pos_;
        pos_ += n;
        return at;
    }

private:
    std::span<const uint8_t> b_;
    size_t pos_ = 0;
};

template <class T>
bool primitiveArray(In& in, int32_t id, serial::PrimitiveType type, std::vector<T>& out) {
    size_t n;
    return in.is(RecordType::ArraySinglePrimitive) && in.is32(id) && in.count(n) && in.is(uint8_t(type)) &&
           in.values(out, n);
}

bool layerNames(In& in, int32_t id, LayerNames& out, int32_t& nextId) {
    size_t n;
    if (!in.is(RecordType::ArraySingleString) || !in.is32(id) || !in.count(n)) return false;
    out.reserve(std::min(n, in.left()));
    std::vector<std::string_view> strings;  // by id from kFirstStringId
    size_t budget = serial::kMaxNullRunElements;
    while (out.size() < n) {
        uint8_t kind;
        if (!in.u8(kind)) return false;
        switch (static_cast<RecordType>(kind)) {
            case RecordType::BinaryObjectString: {
                std::string_view s;
                if (!in.is32(nextId++) || !in.string(s)) return false;
                strings.push_back(s);
                out.emplace_back(std::in_place, s);
                break;
            }
            case RecordType::MemberReference: {
                int32_t ref;
                if (!in.i32(ref) || ref < kFirstStringId || ref >= nextId) return false;
                out.emplace_back(std::in_place, strings[size_t(ref - kFirstStringId)]);
                break;
            }
            case RecordType::ObjectNull:
                out.emplace_back();
                break;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                size_t run;
                if (kind == uint8_t(RecordType::ObjectNullMultiple256)) {
                    uint8_t r;
                    if (!in.u8(r)) return false;
                    run = r;
                } else if (!in.count(run)) {
                    return false;
                }
                if (run == 0 || run > n - out.size() || run > budget) return false;
                budget -= run;
                out.resize(out.size() + run);
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

bool links(In& in, int32_t id, std::vector<serializationInfo>& out, int32_t nextId) {
    static const std::vector<uint8_t> elementClass = [] {
        Out o(64);
        o.string(serial::save::kLinkClass);
        o.i32(kLibraryId);
        return o.take();
    }();
    size_t n;
    if (!in.is(RecordType::BinaryArray) || !in.is32(id) || !in.is(0) || !in.is32(1) || !in.count(n) ||
        !in.is(uint8_t(serial::BinaryType::Class)) || !in.bytes(elementClass))
        return false;
    if (n > in.left() / (9 + kLinkBytes)) return false;
    out.resize(n);
    if (n == 0) return true;
    // The first with its class's members and types, the rest by its id: the
    // count was checked against what is left, so the rest are read whole.
    int32_t metadataId = -nextId++;
    if (!in.is(RecordType::ClassWithMembersAndTypes) || !in.is32(metadataId) || !in.bytes(linkClassTail()) ||
        in.left() < kLinkBytes)
        return false;
    std::memcpy(&out[0], in.take(kLinkBytes), kLinkBytes);
    constexpr size_t kRecord = 9 + kLinkBytes;
    if ((n - 1) > in.left() / kRecord) return false;
    for (size_t i = 1; i < n; ++i) {
        const uint8_t* r = in.take(kRecord);
        int32_t ids[2];
        std::memcpy(ids, r + 1, 8);
        if (r[0] != uint8_t(RecordType::ClassWithId) || ids[0] != -nextId++ || ids[1] != metadataId) return false;
        std::memcpy(&out[i], r + 9, kLinkBytes);
    }
    return true;
}

std::optional<MyLevelData> read(std::span<const uint8_t> bytes) {
    using serial::PrimitiveType;
    In in(bytes);
    MyLevelData d;
    int32_t camera;
    if (!in.bytes(prefix()) || !in.i32(camera)) return std::nullopt;
    d.CameraX = std::bit_cast<float>(camera);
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
              links(in, id++, d.arrayOfStructure, nextId) && in.is(RecordType::MessageEnd) && in.done();
    if (!ok) return std::nullopt;
    return d;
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
