// Reads a record stream from untrusted bytes into a typed object graph.
//
// Every read checks the bytes that are left first; every count is checked
// against those bytes (or, for runs of nulls, against a fixed budget) before
// anything is allocated; nesting is limited; references are resolved after
// the last record, then checked for cycles and against the declared types.
// A failure is thrown inside as `Failure` and returned as a `ReadError`.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/serial/nrbf.h"
#include "platform/serial/nrbf_common.h"

namespace pb::serial {
namespace {

using detail::fixedSize;

// Carries the error out of any depth of reading. It has no base class, so only a handler that
// names this type, or a catch-all, receives it; readStream has that handler.
struct Failure {
    ReadError error;
};

// One element or member value record, before references are resolved.
struct Element {
    // Starts as Null, so a null record needs no more than a fresh Element. NullRun comes up only
    // in arrays.
    enum class Kind { Null, NullRun, Reference, Object } kind = Kind::Null;
    uint32_t count = 1;           // NullRun: how many nulls
    int32_t id = 0;               // Reference: the id referred to
    uint32_t object = kNoObject;  // Object: the object read in place
    size_t offset = 0;            // where the record starts
};

// Puts at most 80 bytes of a name into a message, so a very long name in the stream does not make
// an equally long error.
std::string quoted(std::string_view s) {
    std::string out = "'";
    out.append(s.substr(0, 80));
    if (s.size() > 80) out += "...";
    return out + "'";
}

// Words a type for error messages. Found and expected types both go through here, so the two
// halves of a mismatch message can be compared directly.
std::string describe(const MemberType& t) {
    switch (t.binaryType) {
        case BinaryType::Primitive:
            return primitiveTypeName(t.primitive);
        case BinaryType::String:
            return "String";
        case BinaryType::Object:
            return "Object";
        case BinaryType::SystemClass:
            return "system class " + quoted(t.className);
        case BinaryType::Class:
            return "class " + quoted(t.className);
        case BinaryType::ObjectArray:
            return "Object[]";
        case BinaryType::StringArray:
            return "String[]";
        case BinaryType::PrimitiveArray:
            return std::string(primitiveTypeName(t.primitive)) + "[]";
    }
    return "unknown";
}

// Reads one stream in a single forward pass, then checks the finished graph. During the pass an
// object is known by its index in `graph_.objects`, and references by stream id wait in `pending_`
// because their target may come later. Records can contain records, so readElement,
// readObjectRecord, readClass and readReferenceArray call each other; the Nesting guard bounds
// that recursion. A Reader serves for one run, since run() moves the graph out.
class Reader {
public:
    // The schema is held by reference and must outlive the reader.
    Reader(std::span<const uint8_t> bytes, const Schema& schema) : in_(bytes), schema_(schema) {}

    // The order of the last steps matters. References have to be filled in before the root, cycle
    // and type checks, because until then a slot with a reference looks like a null. The first
    // check that fails decides the error reported.
    Graph run() {
        readHeader();
        for (;;) {
            size_t at = pos_;
            uint8_t type = readRecordType();
            if (type == uint8_t(RecordType::MessageEnd)) break;
            // Passing false marks the record as standing on its own; a class read this way is not
            // noted as a value type.
            uint32_t index = readObjectRecord(type, at, false);
            if (index == kNoObject)
                fail("a " + std::string(recordTypeName(type)) + " record cannot stand at the top level", at);
        }
        // The end marker must be the last byte; anything after it rejects the whole stream.
        if (pos_ != in_.size()) fail("unexpected bytes after the end of the message", pos_);
        resolveReferences();
        findRoot();
        checkForCycles();
        checkTypes();
        return std::move(graph_);
    }

private:
    // --- bytes -----------------------------------------------------------------
    [[noreturn]] void fail(std::string what, size_t offset) { throw Failure{{std::move(what), offset}}; }

    // Cannot wrap below zero, because `pos_` moves forward only after the bytes it passes were
    // found to be present.
    size_t remaining() const { return in_.size() - pos_; }

    // Reports the end of the stream as the offset, since that is where the data gave out, not
    // where the value began.
    void need(size_t n, const char* what) {
        if (remaining() < n) fail(std::string("the stream ends inside ") + what, in_.size());
    }

    // Puts the first byte lowest: 01 02 00 00 reads as 0x0201, or 513. `n` may be at most 8, the
    // width of the result. The position moves only after the length check has passed.
    uint64_t readLittle(size_t n, const char* what) {
        need(n, what);
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= uint64_t(in_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }
    uint8_t u8(const char* what) { return static_cast<uint8_t>(readLittle(1, what)); }
    // Goes through uint32_t to keep the bits, so ff ff ff ff becomes -1.
    int32_t i32(const char* what) { return static_cast<int32_t>(static_cast<uint32_t>(readLittle(4, what))); }

    // A count or length: never negative.
    int32_t count(const char* what) {
        // Remembers where the number starts, because by the time it is judged `pos_` is already
        // past it. Callers widen the result to size_t, where a negative number would turn into a
        // huge one.
        size_t at = pos_;
        int32_t n = i32(what);
        if (n < 0) fail(std::string("negative ") + what + " " + std::to_string(n), at);
        return n;
    }

    // A string with a length prefix of seven bits per byte, UTF-8.
    std::string lengthPrefixedString(const char* what) {
        // Errors about the length point here, at the prefix; the UTF-8 error points at the text
        // itself.
        size_t at = pos_;
        uint32_t length = 0;
        // The low seven bits come first and the high bit says that another byte follows: ac 02 is
        // 44 + (2 << 7) = 300. Four bytes give 28 bits, so the fifth may add only three more. A
        // fifth byte with its continuation bit set is above 0x07 as well, so that test also ends
        // the loop after five bytes at most.
        for (int i = 0;; ++i) {
            uint8_t b = u8(what);
            if (i == 4 && b > 0x07)
                fail(std::string("the length of ") + what + " does not fit in 31 bits", at);
            length |= uint32_t(b & 0x7f) << (7 * i);
            if (!(b & 0x80)) break;
        }
        // Must come before the string is made, or a short stream could ask for a copy of nearly 2
        // GiB that reads past the buffer.
        if (length > remaining())
            fail(std::string("the length of ") + what + " (" + std::to_string(length) +
                     " bytes) runs past the end of the stream",
                 at);
        std::string s(reinterpret_cast<const char*>(in_.data() + pos_), length);
        if (!detail::isValidUtf8(s)) fail(std::string(what) + " is not valid UTF-8", pos_);
        pos_ += length;
        return s;
    }

    // Refuses None, Null, String and undefined bytes, none of which can be read as a value. Later
    // code can therefore treat a kind with no fixed size as either Char or Decimal.
    PrimitiveType primitiveType(const char* what) {
        size_t at = pos_;
        auto t = static_cast<PrimitiveType>(u8(what));
        if (!detail::isValuePrimitive(t))
            fail("invalid primitive kind " + std::to_string(unsigned(t)) + " for " + what, at);
        return t;
    }

    // One primitive value of the kind; Decimal text goes to `text`.
    uint64_t primitiveBits(PrimitiveType t, std::string& text) {
        size_t at = pos_;
        // Any nonzero byte becomes 1, so two true values have the same bits.
        if (t == PrimitiveType::Boolean) return u8("a boolean") != 0 ? 1 : 0;
        // Signed kinds are not sign-extended: an Int16 of -1 is kept as 0xffff.
        if (size_t n = fixedSize(t)) return readLittle(n, "a primitive value");
        if (t == PrimitiveType::Char) {
            need(1, "a character");
            // The view offers the decoder at most four bytes, the longest UTF-8 sequence, and
            // fewer near the end, so a sequence cut off by the end of the stream is refused rather
            // than read beyond it.
            std::string_view rest(reinterpret_cast<const char*>(in_.data() + pos_),
                                  std::min<size_t>(4, remaining()));
            uint32_t cp = 0;
            size_t n = detail::decodeUtf8(rest, cp);
            if (n == 0) fail("a character is not valid UTF-8", at);
            pos_ += n;
            return cp;
        }
        // Only Decimal is left at this point. Its text must be non-empty and made of digits, minus
        // signs and points; the returned bits are zero because the value lives in `text`.
        text = lengthPrefixedString("a decimal");
        bool ok = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '-' || c == '.';
        });
        if (!ok) fail("a decimal is not a number: " + quoted(text), at);
        return 0;
    }

    // --- records ---------------------------------------------------------------
    void readHeader() {
        uint8_t type = u8("the stream header");
        if (type != uint8_t(RecordType::SerializedStreamHeader))
            fail("the stream does not start with a serialization header (record kind " +
                     std::to_string(type) + ")",
                 0);
        rootId_ = i32("the stream header");
        i32("the stream header");  // header id: unused by object streams
        size_t at = pos_;
        int32_t major = i32("the stream header");
        int32_t minor = i32("the stream header");
        if (major != 1 || minor != 0)
            fail("unsupported format version " + std::to_string(major) + "." + std::to_string(minor), at);
    }

    // The kind of the next record; library records before it are read on the way.
    uint8_t readRecordType() {
        for (;;) {
            size_t at = pos_;
            uint8_t type = u8("a record");
            if (type != uint8_t(RecordType::BinaryLibrary)) return type;
            int32_t id = i32("a library record");
            std::string name = lengthPrefixedString("a library name");
            if (!libraries_.emplace(id, std::move(name)).second)
                fail("library id " + std::to_string(id) + " is defined twice", at);
        }
    }

    // Reads a record that defines an object; returns kNoObject (and reads
    // nothing more) if the kind is not one.
    uint32_t readObjectRecord(uint8_t type, size_t at, bool nested) {
        switch (static_cast<RecordType>(type)) {
            case RecordType::ClassWithId:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes:
                return readClass(static_cast<RecordType>(type), at, nested);
            case RecordType::BinaryObjectString: {
                int32_t id = i32("a string record");
                // The id is claimed before the text is read, so a repeated id is reported first.
                uint32_t index = newObject(ObjectKind::String, id, at);
                graph_.objects[index].text = lengthPrefixedString("a string");
                return index;
            }
            case RecordType::ArraySinglePrimitive:
                return readPrimitiveArray(at);
            case RecordType::ArraySingleString:
                return readReferenceArray(ObjectKind::StringArray, at);
            case RecordType::BinaryArray:
                return readReferenceArray(ObjectKind::ClassArray, at);
            case RecordType::SerializedStreamHeader:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::MemberPrimitiveTyped:
            case RecordType::MemberReference:
            case RecordType::ObjectNull:
            case RecordType::MessageEnd:
            case RecordType::BinaryLibrary:
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple:
            case RecordType::ArraySingleObject:
            case RecordType::MethodCall:
            case RecordType::MethodReturn:
                return kNoObject;
        }
        fail("unknown record kind " + std::to_string(type), at);
    }

    // Adds the object and its offset together, which keeps `offsets_` parallel to
    // `graph_.objects`. Negative ids are accepted. Id 0 is refused because it marks objects that
    // were built in code.
    uint32_t newObject(ObjectKind kind, int32_t id, size_t at) {
        if (id == 0) fail("object id 0 is not allowed", at);
        auto index = static_cast<uint32_t>(graph_.objects.size());
        if (!objectById_.emplace(id, index).second)
            fail("object id " + std::to_string(id) + " is defined twice", at);
        Object o;
        o.kind = kind;
        o.id = id;
        graph_.objects.push_back(std::move(o));
        offsets_.push_back(at);
        return index;
    }

    // Counts one level for as long as a class or array record is being read and gives it back on
    // each way out. A top-level record is level 1, so 16 levels pass and the 17th fails. String
    // records take no guard, as they hold no other records.
    struct Nesting {
        Reader& r;
        Nesting(Reader& reader, size_t at) : r(reader) {
            if (++r.depth_ > kMaxNesting) r.fail("records are nested too deeply", at);
        }
        ~Nesting() { --r.depth_; }
    };

    uint32_t readClass(RecordType type, size_t at, bool nested) {
        Nesting guard(*this, at);
        int32_t id = i32("a class record");
        uint32_t info;
        if (type == RecordType::ClassWithId) {
            int32_t metadataId = i32("a class record");
            // Finds only records that carried their own member list; the id of another ClassWithId
            // record does not serve here.
            auto it = classByMetadataId_.find(metadataId);
            if (it == classByMetadataId_.end())
                fail("class record refers to metadata id " + std::to_string(metadataId) +
                         ", which no earlier record defines",
                     at);
            info = it->second;
        } else {
            info = readClassInfo(type == RecordType::SystemClassWithMembersAndTypes, at);
            // Registered before the members are read, so a record nested in this one can already
            // name it as its metadata. If the id was taken, this insertion does nothing and
            // newObject fails just below.
            classByMetadataId_.emplace(id, info);
        }
        uint32_t index = newObject(ObjectKind::Class, id, at);
        graph_.objects[index].classInfo = info;
        // A class record found where a member or element value is expected was written inline. One
        // such use marks the shared ClassInfo, and so each object that uses that ClassInfo.
        if (nested) graph_.classes[info].valueType = true;

        const size_t memberCount = graph_.classes[info].memberTypes.size();
        // Values are gathered in a local vector because reading a member can add objects, and a
        // reference into `graph_.objects` would then dangle.
        std::vector<Value> members(memberCount);
        for (size_t m = 0; m < memberCount; ++m) {
            // Fetched again in each round and not used after readElement, which may add a class
            // and move the whole vector.
            const MemberType& t = graph_.classes[info].memberTypes[m];
            // Primitive members have no record of their own; the value's bytes follow directly, so
            // readElement must not be used for them.
            if (t.binaryType == BinaryType::Primitive) {
                Primitive p;
                p.type = t.primitive;
                p.bits = primitiveBits(t.primitive, p.text);
                members[m] = Value::of(std::move(p));
                continue;
            }
            Element e = readElement(false);
            if (e.kind == Element::Kind::Reference) {
                // The slot stays null until resolveReferences fills it. A null record needs no
                // action, as the values start out null.
                pending_.push_back({index, uint32_t(m), true, e.id, e.offset});
            } else if (e.kind == Element::Kind::Object) {
                members[m] = Value::ref(e.object);
            }
        }
        graph_.objects[index].members = std::move(members);
        return index;
    }

    // Class name, member names and types and (for non-system classes) the
    // library; checked against the schema.
    uint32_t readClassInfo(bool system, size_t at) {
        ClassInfo info;
        info.system = system;
        size_t nameAt = pos_;
        info.name = lengthPrefixedString("a class name");
        // The name is looked up before the member list is read, so an unlisted class costs no more
        // than its name.
        const ClassSchema* schema = findSchema(info.name);
        if (!schema) fail("class " + quoted(info.name) + " is not one a save file may hold", nameAt);
        size_t countAt = pos_;
        int32_t memberCount = count("member count");
        // Each member takes at least a name length byte and a type byte.
        if (size_t(memberCount) > remaining() / 2)
            fail("member count " + std::to_string(memberCount) + " runs past the end of the stream", countAt);
        info.memberNames.reserve(memberCount);
        for (int32_t m = 0; m < memberCount; ++m)
            info.memberNames.push_back(lengthPrefixedString("a member name"));
        info.memberTypes.resize(memberCount);
        for (auto& t : info.memberTypes) {
            size_t typeAt = pos_;
            uint8_t b = u8("member types");
            // PrimitiveArray is the highest type number, so this one comparison makes the cast
            // below yield a named type.
            if (b > uint8_t(BinaryType::PrimitiveArray))
                fail("invalid member type " + std::to_string(b), typeAt);
            t.binaryType = static_cast<BinaryType>(b);
        }
        for (auto& t : info.memberTypes) {
            if (t.binaryType == BinaryType::Primitive || t.binaryType == BinaryType::PrimitiveArray) {
                t.primitive = primitiveType("a member");
            } else if (t.binaryType == BinaryType::SystemClass) {
                t.className = lengthPrefixedString("a member's class name");
            } else if (t.binaryType == BinaryType::Class) {
                t.className = lengthPrefixedString("a member's class name");
                t.library = library(i32("a member's library id"), pos_ - 4);
            }
        }
        if (!system) info.library = library(i32("a class record's library id"), pos_ - 4);
        // Done before the class is stored, so each ClassInfo in the graph has the members its
        // schema asks for.
        checkAgainstSchema(info, *schema, at);
        graph_.classes.push_back(std::move(info));
        return static_cast<uint32_t>(graph_.classes.size() - 1);
    }

    // A library has to be read before a record names it; unlike object references, library ids are
    // not resolved later.
    const std::string& library(int32_t id, size_t at) {
        auto it = libraries_.find(id);
        if (it == libraries_.end())
            fail("library id " + std::to_string(id) + " is not defined before its use", at);
        return it->second;
    }

    const ClassSchema* findSchema(std::string_view name) const {
        for (const ClassSchema& c : schema_.classes)
            if (c.name == name) return &c;
        return nullptr;
    }

    void checkAgainstSchema(const ClassInfo& info, const ClassSchema& schema, size_t at) {
        // The views point into `info.memberNames`, which stays unchanged here. Sorting a copy
        // brings equal names together while the real order, which pairs names with types and
        // values, is kept.
        std::vector<std::string_view> sorted(info.memberNames.begin(), info.memberNames.end());
        std::sort(sorted.begin(), sorted.end());
        auto twice = std::adjacent_find(sorted.begin(), sorted.end());
        if (twice != sorted.end())
            fail("class " + quoted(info.name) + " names member " + quoted(*twice) + " twice", at);
        // Members are matched by name, so their order in the stream is free, and extra ones are
        // not looked at.
        for (const MemberSchema& want : schema.members) {
            auto it = std::find(info.memberNames.begin(), info.memberNames.end(), want.name);
            if (it == info.memberNames.end())
                fail("class " + quoted(info.name) + " lacks member " + quoted(want.name), at);
            const MemberType& got = info.memberTypes[size_t(it - info.memberNames.begin())];
            // The library is left empty because the comparison below covers the binary type,
            // primitive kind and class name and leaves the library out.
            MemberType expected{want.binaryType, want.primitive, std::string(want.className), {}};
            bool same = got.binaryType == expected.binaryType && got.primitive == expected.primitive &&
                        got.className == expected.className;
            if (!same)
                fail("member " + quoted(want.name) + " of " + quoted(info.name) + " has type " +
                         describe(got) + ", expected " + describe(expected),
                     at);
        }
    }

    uint32_t readPrimitiveArray(size_t at) {
        Nesting guard(*this, at);
        int32_t id = i32("an array record");
        size_t lengthAt = pos_;
        auto length = size_t(count("array length"));
        PrimitiveType type = primitiveType("an array");
        // Fixed-size kinds take exactly their size; Char and Decimal at least a byte.
        size_t least = std::max<size_t>(fixedSize(type), 1);
        if (length > remaining() / least)
            fail("array of " + std::to_string(length) + " " + primitiveTypeName(type) +
                     " values runs past the end of the stream",
                 lengthAt);
        uint32_t index = newObject(ObjectKind::PrimitiveArray, id, at);
        // This reference stays valid because nothing below adds an object; primitive elements are
        // never records.
        Object& array = graph_.objects[index];
        array.elementType = type;
        array.bits.resize(length);
        if (const size_t n = fixedSize(type)) {
            // Fixed-size elements: the bytes are known to be there, read them straight.
            const uint8_t* p = in_.data() + pos_;
            for (size_t i = 0; i < length; ++i, p += n) {
                uint64_t v = 0;
                for (size_t k = 0; k < n; ++k) v |= uint64_t(p[k]) << (8 * k);
                // Booleans are brought to 0 or 1 here as in primitiveBits, which this faster path
                // does not call.
                array.bits[i] = type == PrimitiveType::Boolean ? v != 0 : v;
            }
            pos_ += length * n;
            return index;
        }
        // Only Decimal arrays get `decimals`, with one text for each entry in `bits`; for Char
        // arrays it stays empty.
        if (type == PrimitiveType::Decimal) array.decimals.resize(length);
        std::string text;
        for (size_t i = 0; i < length; ++i) {
            array.bits[i] = primitiveBits(type, text);
            if (type == PrimitiveType::Decimal) array.decimals[i] = std::move(text);
        }
        return index;
    }

    // A string array or a binary array of class elements.
    uint32_t readReferenceArray(ObjectKind kind, size_t at) {
        Nesting guard(*this, at);
        // The two kinds differ in their headers and in which elements they accept; the element
        // loop is shared. A string array gives just its length, while a binary array also gives
        // shape, rank and element class.
        const bool strings = kind == ObjectKind::StringArray;
        int32_t id = i32("an array record");
        std::string elementClass, elementLibrary;
        size_t length;
        if (strings) {
            length = size_t(count("array length"));
        } else {
            size_t shapeAt = pos_;
            uint8_t shape = u8("an array record");
            if (shape != 0)
                fail("only single-dimension arrays without lower bounds are supported (shape " +
                         std::to_string(shape) + ")",
                     shapeAt);
            size_t rankAt = pos_;
            int32_t rank = i32("an array record");
            if (rank != 1) fail("a single-dimension array has rank " + std::to_string(rank), rankAt);
            length = size_t(count("array length"));
            size_t typeAt = pos_;
            uint8_t elementType = u8("an array record");
            if (elementType == uint8_t(BinaryType::Class)) {
                elementClass = lengthPrefixedString("an array's class name");
                elementLibrary = library(i32("an array's library id"), pos_ - 4);
            } else if (elementType == uint8_t(BinaryType::SystemClass)) {
                elementClass = lengthPrefixedString("an array's class name");
            } else {
                fail("binary arrays of element type " + std::to_string(elementType) +
                         " are not supported; only of classes",
                     typeAt);
            }
            // Checked here so that checkTypes can look up the same name later and use the result
            // without testing it for null.
            if (!findSchema(elementClass))
                fail("class " + quoted(elementClass) + " is not one a save file may hold", typeAt);
        }
        // The array takes its index before its elements are read, so objects written inside it get
        // higher indices and pending references can already name it.
        uint32_t index = newObject(kind, id, at);
        graph_.objects[index].elementClass = std::move(elementClass);
        graph_.objects[index].elementLibrary = std::move(elementLibrary);

        // Kept apart from the object until complete, since reading elements may move
        // `graph_.objects`.
        std::vector<uint32_t> elements;
        // Every element takes a byte at least, unless a run of nulls stands
        // for it; runs are charged to the budget instead.
        elements.reserve(std::min(length, remaining()));
        // A null run can fill many slots at once, so the loop counts filled slots, not records. A
        // length of 0 reads no records.
        while (elements.size() < length) {
            Element e = readElement(true);
            if (e.kind == Element::Kind::NullRun) {
                if (e.count > length - elements.size())
                    fail("a run of " + std::to_string(e.count) + " nulls overflows an array of " +
                             std::to_string(length) + " elements",
                         e.offset);
                // The budget is shared by all arrays of the stream. A run record of five bytes can
                // claim over two billion elements, so the stream's size alone would not limit
                // them; 1048576 entries of four bytes come to 4 MiB. Testing first also keeps the
                // subtraction from wrapping.
                if (e.count > nullRunBudget_) fail("runs of nulls stand for too many elements", e.offset);
                nullRunBudget_ -= e.count;
                elements.insert(elements.end(), e.count, kNoObject);
                continue;
            }
            // The slot number is taken before the push below, which puts kNoObject there as a
            // placeholder for resolveReferences.
            if (e.kind == Element::Kind::Reference)
                pending_.push_back({index, uint32_t(elements.size()), false, e.id, e.offset});
            if (e.kind == Element::Kind::Object) {
                // An object written in place can be judged at once. The target of a reference may
                // not exist yet, so checkTypes judges it later.
                ObjectKind got = graph_.objects[e.object].kind;
                if (strings ? got != ObjectKind::String : got != ObjectKind::Class)
                    fail(strings ? "an element of a string array is not a string"
                                 : "an element of a class array is not a class",
                         e.offset);
            }
            elements.push_back(e.kind == Element::Kind::Object ? e.object : kNoObject);
        }
        graph_.objects[index].elements = std::move(elements);
        return index;
    }

    // A member value or array element record: null, a run of nulls (arrays
    // only), a reference, or an object written in place.
    Element readElement(bool inArray) {
        Element e;
        e.offset = pos_;
        uint8_t type = readRecordType();
        // Moved to the byte just read, because readRecordType may have passed over library records
        // first.
        e.offset = pos_ - 1;
        switch (static_cast<RecordType>(type)) {
            case RecordType::ObjectNull:
                return e;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple:
                // Leaving the switch leads to the failure at the end. A member is a single slot,
                // so a run cannot stand for it.
                if (!inArray) break;
                e.kind = Element::Kind::NullRun;
                // The short form holds its count in one byte, up to 255; the long form uses four
                // bytes, which must not be negative.
                e.count = type == uint8_t(RecordType::ObjectNullMultiple256) ? u8("a null run")
                                                                             : uint32_t(count("null count"));
                // With this, each record returned to the array loop fills at least one slot.
                if (e.count == 0) fail("a run of zero nulls", e.offset);
                return e;
            case RecordType::MemberReference:
                e.kind = Element::Kind::Reference;
                e.id = i32("a member reference");
                return e;
            default: {
                // Passing true marks a class read here as written inline.
                uint32_t index = readObjectRecord(type, e.offset, true);
                if (index == kNoObject) break;
                e.kind = Element::Kind::Object;
                e.object = index;
                return e;
            }
        }
        fail("a " + std::string(recordTypeName(type)) + " record cannot stand for " +
                 (inArray ? "an array element" : "a member value"),
             e.offset);
    }

    // --- after the last record ---------------------------------------------------
    void resolveReferences() {
        // Runs after the last record, when `objectById_` is complete, so references may point
        // forward as well as back. No objects are added any more, so indices and slots noted
        // earlier still hold.
        for (const Pending& p : pending_) {
            auto it = objectById_.find(p.id);
            if (it == objectById_.end())
                fail("reference to object id " + std::to_string(p.id) + ", which the stream does not define",
                     p.offset);
            Object& o = graph_.objects[p.object];
            if (p.member)
                o.members[p.slot] = Value::ref(it->second);
            else
                o.elements[p.slot] = it->second;
        }
    }

    void findRoot() {
        auto it = objectById_.find(rootId_);
        // Offset 1 is where the header keeps the root id, just after its kind byte. If the object
        // exists but is of the wrong class, the error points at that object's record instead.
        if (it == objectById_.end())
            fail("the root object id " + std::to_string(rootId_) + " is not defined", 1);
        const Object& root = graph_.objects[it->second];
        if (root.kind != ObjectKind::Class || graph_.classOf(root).name != schema_.rootClass)
            fail("the root object is not a " + std::string(schema_.rootClass), offsets_[it->second]);
        graph_.root = it->second;
    }

    // The k-th possible reference of an object (members, then elements), or
    // kNoObject where that slot holds none.
    static uint32_t referenceAt(const Object& o, size_t k) {
        if (k < o.members.size())
            return o.members[k].kind == Value::Kind::Object ? o.members[k].object : kNoObject;
        return o.elements[k - o.members.size()];
    }

    // Depth-first walk with its own stack: no recursion on the file's shape.
    void checkForCycles() {
        // White is not visited, Grey is on the current path, Black is finished. Reaching a Grey
        // object closes a cycle, including an object that refers to itself. Reaching a Black one
        // is only sharing, which is allowed: two members may refer to the same string.
        enum : uint8_t { White, Grey, Black };
        std::vector<uint8_t> colour(graph_.objects.size(), White);
        std::vector<std::pair<uint32_t, size_t>> stack;  // object, next reference slot
        // Starts from each object, not just the root, so a cycle that the root does not reach is
        // found too.
        for (uint32_t start = 0; start < graph_.objects.size(); ++start) {
            if (colour[start] != White) continue;
            colour[start] = Grey;
            stack.emplace_back(start, 0);
            while (!stack.empty()) {
                // These are references into the stack's last entry. The emplace_back below can
                // move the stack, so neither may be used after it.
                auto& [node, k] = stack.back();
                const Object& o = graph_.objects[node];
                if (k == o.members.size() + o.elements.size()) {
                    colour[node] = Black;
                    stack.pop_back();
                    continue;
                }
                // The slot counter moves on before the target is pushed, so the walk resumes at
                // the next slot when it returns to this object.
                uint32_t target = referenceAt(o, k++);
                if (target == kNoObject || colour[target] == Black) continue;
                if (colour[target] == Grey)
                    fail("a cycle of references through object id " +
                             std::to_string(graph_.objects[target].id),
                         offsets_[target]);
                colour[target] = Grey;
                stack.emplace_back(target, 0);
            }
        }
    }

    // A primitive member must hold a primitive; the other types accept null or an object of the
    // right kind. An Object member takes whatever object it is given, while an ObjectArray member
    // can only be null, as no object kind stands for such an array.
    bool fits(const MemberType& t, const Value& v) const {
        if (t.binaryType == BinaryType::Primitive) return v.kind == Value::Kind::Primitive;
        if (v.kind == Value::Kind::Null) return true;
        if (v.kind != Value::Kind::Object) return false;
        const Object& o = graph_.objects[v.object];
        switch (t.binaryType) {
            case BinaryType::String:
                return o.kind == ObjectKind::String;
            case BinaryType::StringArray:
                return o.kind == ObjectKind::StringArray;
            case BinaryType::PrimitiveArray:
                return o.kind == ObjectKind::PrimitiveArray && o.elementType == t.primitive;
            case BinaryType::Object:
                return true;
            case BinaryType::ObjectArray:
                return false;
            case BinaryType::SystemClass:
            case BinaryType::Class: {
                std::string_view name = t.className;
                // A class name ending in [] means an array: "X[]" needs a ClassArray whose element
                // class is "X". A bare "[]" has no element name and is compared as a plain class
                // name.
                if (name.size() > 2 && name.ends_with("[]"))
                    return o.kind == ObjectKind::ClassArray &&
                           o.elementClass == name.substr(0, name.size() - 2);
                return o.kind == ObjectKind::Class && graph_.classOf(o).name == name;
            }
            case BinaryType::Primitive:
                break;
        }
        return false;
    }

    // Looks at each object once all slots are filled, which covers references as well as values
    // written in place. Primitive arrays need no check, since their elements were read by kind.
    void checkTypes() {
        for (size_t i = 0; i < graph_.objects.size(); ++i) {
            const Object& o = graph_.objects[i];
            if (o.kind == ObjectKind::Class) {
                const ClassInfo& info = graph_.classOf(o);
                for (size_t m = 0; m < o.members.size(); ++m)
                    if (!fits(info.memberTypes[m], o.members[m]))
                        fail("member " + quoted(info.memberNames[m]) + " of " + quoted(info.name) +
                                 " does not hold a " + describe(info.memberTypes[m]),
                             offsets_[i]);
            } else if (o.kind == ObjectKind::StringArray) {
                for (uint32_t e : o.elements)
                    if (e != kNoObject && graph_.objects[e].kind != ObjectKind::String)
                        fail("an element of a string array is not a string", offsets_[i]);
            } else if (o.kind == ObjectKind::ClassArray) {
                const ClassSchema* schema = findSchema(o.elementClass);
                for (uint32_t e : o.elements) {
                    if (e == kNoObject) {
                        // An array's null elements are refused only for classes that the schema
                        // calls value types; for others null is an ordinary element.
                        if (schema->valueType)
                            fail("an element of an array of " + quoted(o.elementClass) + " is null",
                                 offsets_[i]);
                        continue;
                    }
                    const Object& element = graph_.objects[e];
                    if (element.kind != ObjectKind::Class || graph_.classOf(element).name != o.elementClass)
                        fail("an element of an array of " + quoted(o.elementClass) + " is of another type",
                             offsets_[i]);
                }
            }
        }
    }

    // A reference still to be filled in. `member` says whether `slot` counts in the object's
    // members or in its elements, and `offset` lets a missing target be reported at the reference
    // itself.
    struct Pending {
        uint32_t object;
        uint32_t slot;
        bool member;
        int32_t id;
        size_t offset;
    };

    std::span<const uint8_t> in_;
    const Schema& schema_;
    // The next unread byte; never beyond the size of `in_`.
    size_t pos_ = 0;
    int depth_ = 0;
    int32_t rootId_ = 0;
    // What is left for null runs in the whole stream; it goes down and is not refilled between
    // arrays.
    size_t nullRunBudget_ = kMaxNullRunElements;
    Graph graph_;
    std::vector<size_t> offsets_;  // where each object's record starts
    // From stream ids to indices in `graph_.objects`. Strings, classes and arrays share these ids.
    std::unordered_map<int32_t, uint32_t> objectById_;
    std::unordered_map<int32_t, std::string> libraries_;
    // From the id of a class record with its own member list to an index in `graph_.classes`.
    // Several objects can share one entry.
    std::unordered_map<int32_t, uint32_t> classByMetadataId_;
    std::vector<Pending> pending_;
};

}  // namespace

// Turns a rejected stream or a lack of memory into an error result. The graph is set only if the
// whole run succeeds, so a partly read one does not reach the caller.
ReadResult readStream(std::span<const uint8_t> bytes, const Schema& schema) {
    ReadResult result;
    try {
        result.graph = Reader(bytes, schema).run();
    } catch (const Failure& f) {
        result.error = f.error;
    } catch (const std::bad_alloc&) {
        // Running out of memory belongs to no particular byte, so the offset is just 0.
        result.error = {"out of memory", 0};
    }
    return result;
}

}  // namespace pb::serial
