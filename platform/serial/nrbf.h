#pragma once
// The save files' binary record format: the .NET serialiser's binary record
// stream (the format the game's save files have always been written in).
//
// A stream is a header, a sequence of records and an end marker. Records are
// objects (classes with their member names and types, strings, arrays) and
// the libraries that define the classes; objects refer to each other by id.
// This codec handles the subset that save files use:
//   serialization header, binary library, class with members and types,
//   class with id, system class with members and types, binary object string,
//   member reference, object null, object null multiple (8- and 32-bit counts),
//   array single primitive (every primitive kind), array single string,
//   single-dimension binary array of class elements, message end.
//
// The reader works on bytes from outside (a file that may be truncated,
// corrupted or hostile). It is not a general object deserialiser: it accepts
// only the classes a `Schema` lists, checks every length, count and id
// against the bytes present before allocating, never recurses without bound,
// and fails with what went wrong and at which byte offset.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pb::serial {

// Kinds of records, by the byte that starts them.
enum class RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// How a member's type is described in a class record.
enum class BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// Primitive kinds. 4 is unused by the format.
enum class PrimitiveType : uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

const char* recordTypeName(uint8_t type);
const char* primitiveTypeName(PrimitiveType type);

// Marks "no object" in element lists.
inline constexpr uint32_t kNoObject = 0xffffffffu;

// A member's declared type: the binary type plus what it needs (the primitive
// kind of a primitive or primitive-array member, the class name and library
// of a class member).
struct MemberType {
    BinaryType binaryType = BinaryType::Primitive;
    PrimitiveType primitive = PrimitiveType::None;
    std::string className;
    std::string library;  // for Class members; empty for system classes
    bool operator==(const MemberType&) const = default;
};

// A class's metadata as the class record carries it.
struct ClassInfo {
    std::string name;
    std::string library;  // the defining library's name; empty for system classes
    bool system = false;
    // Written inline where it is used, like .NET value types (structs), not
    // as a separate object that others refer to.
    bool valueType = false;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;
};

// A primitive value: fixed-size kinds keep their little-endian bits
// zero-extended to 64 bits; Char keeps its code point; Decimal its text.
struct Primitive {
    PrimitiveType type = PrimitiveType::Int32;
    uint64_t bits = 0;
    std::string text;

    static Primitive ofBool(bool v);
    static Primitive ofInt32(int32_t v);
    static Primitive ofSingle(float v);
    bool asBool() const { return bits != 0; }
    int32_t asInt32() const { return static_cast<int32_t>(static_cast<uint32_t>(bits)); }
    float asSingle() const;
    bool operator==(const Primitive&) const = default;
};

// A class member's value: none, a primitive stored in place, or an object of
// the graph (by index into `Graph::objects`).
struct Value {
    enum class Kind : uint8_t { Null, Primitive, Object };
    Kind kind = Kind::Null;
    Primitive primitive;
    uint32_t object = kNoObject;

    static Value null() { return {}; }
    static Value of(Primitive p) { return {Kind::Primitive, std::move(p), kNoObject}; }
    static Value ref(uint32_t index) { return {Kind::Object, {}, index}; }
};

enum class ObjectKind : uint8_t { String, Class, PrimitiveArray, StringArray, ClassArray };

// One object of the graph. Which fields matter depends on the kind.
struct Object {
    ObjectKind kind = ObjectKind::String;
    int32_t id = 0;  // the id it had in the stream (0 for objects built in code)
    // String: its text (UTF-8).
    std::string text;
    // Class: its metadata (index into `Graph::classes`) and member values in
    // the order of the metadata's members.
    uint32_t classInfo = 0;
    std::vector<Value> members;
    // PrimitiveArray: the element kind and the elements' bits (Decimal
    // elements keep their text in `decimals` and zero bits).
    PrimitiveType elementType = PrimitiveType::None;
    std::vector<uint64_t> bits;
    std::vector<std::string> decimals;
    // StringArray and ClassArray: elements as object indices or kNoObject.
    std::vector<uint32_t> elements;
    // ClassArray: the elements' class name and library (empty for system).
    std::string elementClass;
    std::string elementLibrary;
};

// A typed object graph: what the reader yields and the writer writes.
struct Graph {
    std::vector<ClassInfo> classes;
    std::vector<Object> objects;
    uint32_t root = kNoObject;

    const Object& object(uint32_t index) const { return objects.at(index); }
    const ClassInfo& classOf(const Object& o) const { return classes.at(o.classInfo); }
    // The value of the named member of a class object, or null if it has none.
    const Value* member(const Object& o, std::string_view name) const;
};

// What a stream may contain: the classes it may define, each with the
// members it must have (a record may carry more; those are kept but nobody
// asks for them).
struct MemberSchema {
    std::string_view name;
    BinaryType binaryType = BinaryType::Primitive;
    PrimitiveType primitive = PrimitiveType::None;
    std::string_view className = {};  // for Class members: "X" or "X[]"
};

struct ClassSchema {
    std::string_view name;
    std::span<const MemberSchema> members;
    // Elements of arrays of this class are values, never null.
    bool valueType = false;
};

struct Schema {
    std::span<const ClassSchema> classes;
    std::string_view rootClass;
};

// Why a stream was rejected: what, and where (byte offset from the start).
struct ReadError {
    std::string what;
    size_t offset = 0;
    std::string message() const;
};

struct ReadResult {
    std::optional<Graph> graph;
    ReadError error;
    explicit operator bool() const { return graph.has_value(); }
};

// Limits that keep a hostile stream from costing much.
inline constexpr int kMaxNesting = 16;                   // records inside records
inline constexpr size_t kMaxNullRunElements = 1u << 20;  // elements that null runs may stand for, in all

// Reads a whole stream. On success the graph's root is an object of the
// schema's root class, every reference is resolved and of its declared type,
// and the object graph has no cycles.
ReadResult readStream(std::span<const uint8_t> bytes, const Schema& schema);

// Writes the graph from its root as a stream, the way the .NET serialiser
// lays it out: header (root id 1), libraries just before their first use,
// the root record, then the objects it refers to in the order they are
// first referred to, each under a fresh id; strings inline at their first
// use and referred to after; value-type elements inline under negative ids,
// the first of a class with its member names and types and the rest by the
// id of that first one (values nested deeper than the reader's limit go out
// as records of their own); runs of nulls as one record. Throws
// std::invalid_argument for a graph whose values don't fit their members.
std::vector<uint8_t> writeStream(const Graph& graph);

}  // namespace pb::serial
