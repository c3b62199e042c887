// Writes an object graph as a record stream, laid out the way the .NET
// serialiser lays out the same objects, so that it reads our files as its own.
#include <bit>
#include <deque>
#include <stdexcept>
#include <unordered_map>

#include "platform/serial/nrbf.h"
#include "platform/serial/nrbf_common.h"

namespace pb::serial {
namespace {

// Walks the graph from its root and appends records to one byte buffer. Strings and value-type
// instances are normally written where they are first met. Other objects get an id at their first
// use, are referred to by that id, and wait in a queue until run() writes them as top-level
// records. One id counter serves objects, inline values and libraries, so an id is never reused.
// The per-object, per-class and per-library tables decide whether a full record or just a
// reference goes out. A Writer serves for one run, because run() moves its buffer out.
class Writer {
public:
    explicit Writer(const Graph& g) : g_(g), idOf_(g.objects.size(), 0), metadataIdOf_(g.classes.size(), 0) {}

    std::vector<uint8_t> run() {
        // An empty graph fails here too, since any root index is then out of range.
        if (g_.root >= g_.objects.size()) throw std::invalid_argument("the graph has no root object");
        const int32_t rootId = newId();
        // Set before anything is written, so an object that points back to the root finds this id
        // and emits a reference.
        idOf_[g_.root] = rootId;
        u8(uint8_t(RecordType::SerializedStreamHeader));
        i32(rootId);
        i32(-1);  // header id
        i32(1);   // major version
        i32(0);   // minor version
        writeObject(g_.root);
        // Writing one object may queue more, so the loop ends only when every reachable object is
        // out.
        while (!queue_.empty()) {
            uint32_t next = queue_.front();
            queue_.pop_front();
            writeObject(next);
        }
        u8(uint8_t(RecordType::MessageEnd));
        return std::move(out_);
    }

private:
    int32_t newId() { return nextId_++; }

    void u8(uint8_t v) { out_.push_back(v); }
    void little(uint64_t v, size_t n) {
        for (size_t i = 0; i < n; ++i) out_.push_back(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { little(uint32_t(v), 4); }

    // Length prefix in 7-bit groups, lowest first, with the top bit set on all but the last. A
    // length of 300 gives 0xAC 0x02. The do-while makes an empty string still emit its single zero
    // byte.
    void string(std::string_view s) {
        auto length = uint32_t(s.size());
        do {
            uint8_t b = length & 0x7f;
            length >>= 7;
            u8(length ? (b | 0x80) : b);
        } while (length);
        out_.insert(out_.end(), s.begin(), s.end());
    }

    // Writes the bare value with no type byte, so the type must already be known from the class
    // metadata or array header. Any nonzero Boolean becomes 1.
    void primitive(PrimitiveType t, uint64_t bits, const std::string& text) {
        if (t == PrimitiveType::Boolean) return u8(bits ? 1 : 0);
        if (size_t n = detail::fixedSize(t)) return little(bits, n);
        if (t == PrimitiveType::Char) {
            std::string utf8;
            detail::appendUtf8(utf8, uint32_t(bits));
            out_.insert(out_.end(), utf8.begin(), utf8.end());
            return;
        }
        string(text);  // Decimal
    }

    // The library's id, writing its record first if this is its first use.
    int32_t library(const std::string& name) {
        auto it = libraryIds_.find(name);
        if (it != libraryIds_.end()) return it->second;
        int32_t id = newId();
        libraryIds_.emplace(name, id);
        u8(uint8_t(RecordType::BinaryLibrary));
        i32(id);
        string(name);
        return id;
    }

    // The object's id must already be assigned: run() does it for the root, writeUse() for the
    // rest.
    void writeObject(uint32_t index) {
        const Object& o = g_.objects[index];
        const int32_t id = idOf_[index];
        switch (o.kind) {
            case ObjectKind::String:
                u8(uint8_t(RecordType::BinaryObjectString));
                i32(id);
                string(o.text);
                return;
            case ObjectKind::Class:
                return writeClass(o, id);
            case ObjectKind::PrimitiveArray: {
                u8(uint8_t(RecordType::ArraySinglePrimitive));
                i32(id);
                i32(int32_t(o.bits.size()));
                u8(uint8_t(o.elementType));
                static const std::string kNoText;
                // The count comes from bits even for decimals. The decimals list may be shorter or
                // empty, as its text is not used for fixed-size types or Char.
                for (size_t i = 0; i < o.bits.size(); ++i)
                    primitive(o.elementType, o.bits[i], i < o.decimals.size() ? o.decimals[i] : kNoText);
                return;
            }
            case ObjectKind::StringArray:
                u8(uint8_t(RecordType::ArraySingleString));
                i32(id);
                i32(int32_t(o.elements.size()));
                return writeElements(o.elements);
            case ObjectKind::ClassArray: {
                const bool system = o.elementLibrary.empty();
                int32_t lib = system ? 0 : library(o.elementLibrary);
                u8(uint8_t(RecordType::BinaryArray));
                i32(id);
                u8(0);  // single dimension, no lower bounds
                i32(1);
                i32(int32_t(o.elements.size()));
                u8(uint8_t(system ? BinaryType::SystemClass : BinaryType::Class));
                string(o.elementClass);
                if (!system) i32(lib);
                return writeElements(o.elements);
            }
        }
    }

    void writeClass(const Object& o, int32_t id) {
        const ClassInfo& info = g_.classes.at(o.classInfo);
        // Checked up front because the loops below index names, types and values by the same
        // position.
        if (o.members.size() != info.memberTypes.size() || info.memberNames.size() != info.memberTypes.size())
            throw std::invalid_argument("class object " + info.name + " does not match its members");
        // Zero means no instance of this class has been written yet. The test is for nonzero, not
        // positive, because the first instance may be an inline value with a negative id. The
        // reference stays valid through the nested calls, as the vector is never resized.
        int32_t& metadataId = metadataIdOf_[o.classInfo];
        if (metadataId != 0) {
            u8(uint8_t(RecordType::ClassWithId));
            i32(id);
            i32(metadataId);
        } else {
            // Libraries of the members' classes, then the class's own, go first.
            std::vector<int32_t> memberLibraries;
            for (const MemberType& t : info.memberTypes)
                memberLibraries.push_back(t.binaryType == BinaryType::Class ? library(t.library) : 0);
            int32_t lib = info.system ? 0 : library(info.library);
            // Recorded before the members are written, so a nested value of the same class already
            // takes the short form.
            metadataId = id;
            u8(uint8_t(info.system ? RecordType::SystemClassWithMembersAndTypes
                                   : RecordType::ClassWithMembersAndTypes));
            i32(id);
            string(info.name);
            i32(int32_t(info.memberNames.size()));
            for (const std::string& name : info.memberNames) string(name);
            for (const MemberType& t : info.memberTypes) u8(uint8_t(t.binaryType));
            for (size_t m = 0; m < info.memberTypes.size(); ++m) {
                const MemberType& t = info.memberTypes[m];
                if (t.binaryType == BinaryType::Primitive || t.binaryType == BinaryType::PrimitiveArray) {
                    u8(uint8_t(t.primitive));
                } else if (t.binaryType == BinaryType::SystemClass) {
                    string(t.className);
                } else if (t.binaryType == BinaryType::Class) {
                    string(t.className);
                    i32(memberLibraries[m]);
                }
            }
            if (!info.system) i32(lib);
        }
        for (size_t m = 0; m < o.members.size(); ++m) {
            const Value& v = o.members[m];
            const bool primitiveMember = info.memberTypes[m].binaryType == BinaryType::Primitive;
            // Primitive members carry no record type of their own, so a mismatch would make a
            // reader misread every byte that follows.
            if (primitiveMember != (v.kind == Value::Kind::Primitive))
                throw std::invalid_argument("member " + info.memberNames[m] + " of " + info.name +
                                            " holds a value of another kind than its type");
            if (primitiveMember) {
                primitive(info.memberTypes[m].primitive, v.primitive.bits, v.primitive.text);
            } else if (v.kind == Value::Kind::Object) {
                writeUse(v.object);
            } else {
                u8(uint8_t(RecordType::ObjectNull));
            }
        }
    }

    // A use of an object as a member value or array element.
    void writeUse(uint32_t index) {
        const Object& o = g_.objects.at(index);
        if (o.kind == ObjectKind::Class && g_.classes.at(o.classInfo).valueType &&
            inlineDepth_ < kMaxInline) {
            // Values are copied in place each time, under ids nobody refers
            // to. Values inside values past the reader's nesting limit go out
            // as records of their own instead, as boxed values do.
            ++inlineDepth_;
            // The negative id still uses up a number from the shared counter. It is not stored in
            // idOf_, so a later use of the same value writes another copy.
            writeClass(o, -newId());
            --inlineDepth_;
            return;
        }
        // A nonzero id means the object is written or still queued, so the reference may point
        // forwards. This also ends cycles: if A (id 1) and B refer to each other, B gets id 2 and
        // is queued, and B's member then just refers to 1.
        if (idOf_[index] != 0) {
            u8(uint8_t(RecordType::MemberReference));
            i32(idOf_[index]);
            return;
        }
        idOf_[index] = newId();
        if (o.kind == ObjectKind::String) {
            writeObject(index);
            return;
        }
        queue_.push_back(index);
        u8(uint8_t(RecordType::MemberReference));
        i32(idOf_[index]);
    }

    void writeElements(const std::vector<uint32_t>& elements) {
        // The body advances i, by one for an object or by a whole run of nulls.
        for (size_t i = 0; i < elements.size();) {
            if (elements[i] != kNoObject) {
                writeUse(elements[i++]);
                continue;
            }
            size_t run = 0;
            while (i + run < elements.size() && elements[i + run] == kNoObject) ++run;
            i += run;
            if (run == 1) {
                u8(uint8_t(RecordType::ObjectNull));
            } else if (run < 256) {
                u8(uint8_t(RecordType::ObjectNullMultiple256));
                u8(uint8_t(run));
            } else {
                u8(uint8_t(RecordType::ObjectNullMultiple));
                i32(int32_t(run));
            }
        }
    }

    // Top-level records are at nesting 1, so values may go this deep inside them.
    static constexpr int kMaxInline = kMaxNesting - 1;

    // Held by reference, so the graph must outlive the Writer.
    const Graph& g_;
    int inlineDepth_ = 0;
    std::vector<uint8_t> out_;
    int32_t nextId_ = 1;
    // Indexed like g_.objects; 0 means no id yet, which is why nextId_ starts at 1.
    std::vector<int32_t> idOf_;
    std::vector<int32_t> metadataIdOf_;
    std::unordered_map<std::string, int32_t> libraryIds_;
    std::deque<uint32_t> queue_;
};

}  // namespace

std::vector<uint8_t> writeStream(const Graph& graph) { return Writer(graph).run(); }

}  // namespace pb::serial
