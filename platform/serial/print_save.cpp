/*
 * Turns a binary save file into indented JSON. The whole file is read into memory under a size
 * cap, decoded against the save schema into a graph of objects, and walked recursively from the
 * graph's root. The walk borrows the graph by reference, so the read result must outlive the
 * printer. A failed check writes one line to the error stream and returns 1 before anything
 * reaches the output stream.
 */
#include "platform/serial/print_save.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/serial/nrbf_common.h"
#include "platform/serial/save_schema.h"

namespace pb {
namespace {

using nlohmann::ordered_json;
using namespace serial;

// Save files are a few kilobytes; anything far bigger is not one.
constexpr std::streamoff kMaxFileSize = 64 << 20;
// Records inside records that are printed in full; deeper ones are elided.
constexpr int kMaxPrintDepth = 8;

// Numbers that JSON can't hold are printed as their names.
ordered_json number(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    return v;
}

// A float printed with the fewest digits that read back to the same float.
ordered_json single(float f) {
    if (!std::isfinite(f)) return number(f);
    char buf[32];
    // Going through text avoids the noise of widening: 0.1f cast to double would print as
    // 0.10000000149011612, while its shortest text "0.1" reads back as 0.1. to_chars writes no
    // terminator and strtod needs one.
    auto end = std::to_chars(buf, buf + sizeof buf, f).ptr;
    *end = '\0';
    return std::strtod(buf, nullptr);
}

// `bits` is the raw value in the low bits of a 64-bit word; the casts cut it to the type's width
// and restore the sign, so 0xFF prints as -1 for SByte and 255 for Byte.
ordered_json primitive(PrimitiveType t, uint64_t bits, const std::string& text) {
    switch (t) {
        case PrimitiveType::Boolean:
            return bits != 0;
        case PrimitiveType::Byte:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64:
            return bits;
        case PrimitiveType::SByte:
            return int8_t(bits);
        case PrimitiveType::Int16:
            return int16_t(bits);
        case PrimitiveType::Int32:
            return int32_t(bits);
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return int64_t(bits);
        case PrimitiveType::Single:
            return single(std::bit_cast<float>(uint32_t(bits)));
        case PrimitiveType::Double:
            return number(std::bit_cast<double>(bits));
        case PrimitiveType::Char: {
            std::string s;
            serial::detail::appendUtf8(s, uint32_t(bits));
            return s;
        }
        // Stays a string, since a JSON number would be read back as a double and could lose
        // digits.
        case PrimitiveType::Decimal:
            return text;
        default:
            return nullptr;
    }
}

class Printer {
public:
    explicit Printer(const Graph& g) : g_(g) {}

    // The root has depth 0, so depths 0 to 8 are printed and an object at depth 9 becomes "...".
    // The limit also ends the recursion should objects refer back to each other.
    ordered_json object(uint32_t index, int depth) const {
        if (depth > kMaxPrintDepth) return "...";
        const Object& o = g_.object(index);
        switch (o.kind) {
            case ObjectKind::String:
                return o.text;
            case ObjectKind::Class: {
                ordered_json j = ordered_json::object();
                const ClassInfo& info = g_.classOf(o);
                // Members and names are matched by position, and ordered_json keeps the keys in
                // that order.
                for (size_t m = 0; m < o.members.size(); ++m)
                    j[info.memberNames[m]] = value(o.members[m], depth + 1);
                return j;
            }
            case ObjectKind::PrimitiveArray: {
                ordered_json j = ordered_json::array();
                // A named empty string lets the conditional below yield a reference, with no
                // string copied per element. `decimals` may be shorter than `bits`.
                static const std::string kNoText;
                for (size_t i = 0; i < o.bits.size(); ++i)
                    j.push_back(
                        primitive(o.elementType, o.bits[i], i < o.decimals.size() ? o.decimals[i] : kNoText));
                return j;
            }
            case ObjectKind::StringArray:
            case ObjectKind::ClassArray: {
                ordered_json j = ordered_json::array();
                for (uint32_t e : o.elements)
                    j.push_back(e == kNoObject ? ordered_json(nullptr) : object(e, depth + 1));
                return j;
            }
        }
        return nullptr;
    }

private:
    ordered_json value(const Value& v, int depth) const {
        switch (v.kind) {
            case Value::Kind::Null:
                return nullptr;
            case Value::Kind::Primitive:
                return primitive(v.primitive.type, v.primitive.bits, v.primitive.text);
            case Value::Kind::Object:
                return object(v.object, depth);
        }
        return nullptr;
    }

    const Graph& g_;
};

}  // namespace

int printSaveFile(const std::string& path, std::ostream& out, std::ostream& err) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        err << path << ": cannot open the file\n";
        return 1;
    }
    file.seekg(0, std::ios::end);
    std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg reports failure as -1; the cast to size_t below would turn that into an enormous
    // allocation, so the check has to come first.
    if (size < 0 || size > kMaxFileSize) {
        err << path << ": the file is too large to be a save file (" << size << " bytes)\n";
        return 1;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        err << path << ": cannot read the file\n";
        return 1;
    }
    ReadResult read = readStream(bytes, save::kSchema);
    if (!read) {
        err << path << ": " << read.error.message() << "\n";
        return 1;
    }
    out << Printer(*read.graph).object(read.graph->root, 0).dump(2) << "\n";
    return 0;
}

}  // namespace pb
