/*
 * Puts names to record and primitive kinds for error messages, packs typed values into the common
 * 64-bit form, looks up members in a finished graph, and decodes, checks and encodes UTF-8.
 * Nothing here keeps state, so the functions can be called in any order. The helpers build on each
 * other: a kind counts as a value if it has a fixed size or is one of two variable-size kinds, and
 * checking a whole string decodes it one sequence at a time. The record reader uses these helpers
 * to reject bad kinds and bad text before they enter a graph.
 */
#include "platform/serial/nrbf_common.h"

#include <bit>
#include <cstring>

namespace pb::serial {

// Takes the raw byte rather than the enum because callers pass bytes straight from a stream. A
// byte with no enumerator, such as 18, matches no case and falls through to "unknown".
const char* recordTypeName(uint8_t type) {
    switch (static_cast<RecordType>(type)) {
        case RecordType::SerializedStreamHeader:
            return "SerializedStreamHeader";
        case RecordType::ClassWithId:
            return "ClassWithId";
        case RecordType::SystemClassWithMembers:
            return "SystemClassWithMembers";
        case RecordType::ClassWithMembers:
            return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString:
            return "BinaryObjectString";
        case RecordType::BinaryArray:
            return "BinaryArray";
        case RecordType::MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case RecordType::MemberReference:
            return "MemberReference";
        case RecordType::ObjectNull:
            return "ObjectNull";
        case RecordType::MessageEnd:
            return "MessageEnd";
        case RecordType::BinaryLibrary:
            return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple:
            return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject:
            return "ArraySingleObject";
        case RecordType::ArraySingleString:
            return "ArraySingleString";
        case RecordType::MethodCall:
            return "MethodCall";
        case RecordType::MethodReturn:
            return "MethodReturn";
    }
    return "unknown";
}

// Has no default case; the unused kind 4 and values above 18 leave the switch and give "unknown".
const char* primitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::None:
            return "none";
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
    }
    return "unknown";
}

// A bool is stored as exactly 0 or 1, as the reader also stores it, so the defaulted comparison
// treats equal booleans as equal.
Primitive Primitive::ofBool(bool v) { return {PrimitiveType::Boolean, v ? 1u : 0u, {}}; }
// The cast to uint32_t comes before the widening, so the upper 32 bits stay zero: -1 becomes
// 0x00000000ffffffff, the same bits the reader yields for four ff bytes. Widening the signed value
// directly would set all 64 bits and break equality with values that were read.
Primitive Primitive::ofInt32(int32_t v) { return {PrimitiveType::Int32, static_cast<uint32_t>(v), {}}; }
// Keeps the bit pattern, not the number: 1.0f is stored as 0x3f800000. Comparison therefore goes
// by bits, so 0.0f and -0.0f differ.
Primitive Primitive::ofSingle(float v) { return {PrimitiveType::Single, std::bit_cast<uint32_t>(v), {}}; }
float Primitive::asSingle() const { return std::bit_cast<float>(static_cast<uint32_t>(bits)); }

// Searches the class's member names in order and returns the value in the same slot. The pointer
// goes into `o.members`, so it is valid only while that vector is neither changed nor destroyed.
const Value* Graph::member(const Object& o, std::string_view name) const {
    if (o.kind != ObjectKind::Class) return nullptr;
    const ClassInfo& info = classOf(o);
    // Bounded by both lists, so an object that holds fewer values than its class has names is not
    // read past its end.
    for (size_t i = 0; i < info.memberNames.size() && i < o.members.size(); ++i)
        if (info.memberNames[i] == name) return &o.members[i];
    return nullptr;
}

std::string ReadError::message() const { return what + " at byte offset " + std::to_string(offset); }

namespace detail {

// The zero from the default case doubles as a test: callers treat it as "no fixed size" and take
// another path.
size_t fixedSize(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        default:
            return 0;
    }
}

// Char and Decimal have to be named here because their size is zero although they are values.
bool isValuePrimitive(PrimitiveType type) {
    return fixedSize(type) != 0 || type == PrimitiveType::Char || type == PrimitiveType::Decimal;
}

// The first byte gives the length and the top bits; each following byte adds six bits. For e2 82
// ac the value goes 0x2, 0x82, 0x20ac. `codePoint` is written only on success.
size_t decodeUtf8(std::string_view s, uint32_t& codePoint) {
    if (s.empty()) return 0;
    auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    uint8_t first = b(0);
    size_t length;
    uint32_t cp;
    if (first < 0x80) {
        codePoint = first;
        return 1;
    } else if ((first & 0xe0) == 0xc0) {
        length = 2;
        cp = first & 0x1f;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3;
        cp = first & 0x0f;
    } else if ((first & 0xf8) == 0xf0) {
        length = 4;
        cp = first & 0x07;
    } else {
        // A continuation byte (80 to bf) cannot start a sequence, and f8 and above start none.
        return 0;
    }
    if (s.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((b(i) & 0xc0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3f);
    }
    // The smallest value that needs each length, indexed by length. The bytes c0 80 decode to 0,
    // which is below 0x80 for length 2, so this overlong form is refused; surrogates and values
    // above 0x10ffff are refused too.
    static constexpr uint32_t kShortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kShortest[length] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
    codePoint = cp;
    return length;
}

bool isValidUtf8(std::string_view s) {
    while (!s.empty()) {
        // Plain ASCII bytes are stepped over without a call to the decoder. An empty string is
        // valid.
        if (static_cast<uint8_t>(s[0]) < 0x80) {
            s.remove_prefix(1);
            continue;
        }
        uint32_t cp;
        size_t n = decodeUtf8(s, cp);
        if (n == 0) return false;
        s.remove_prefix(n);
    }
    return true;
}

// Encodes without checking, so the caller must pass a scalar value. For example, 0xe9 gives c3 (c0
// with the top bits 3) and a9 (80 with the low bits 0x29).
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xc0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xe0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (cp & 0x3f));
    }
}

}  // namespace detail
}  // namespace pb::serial
