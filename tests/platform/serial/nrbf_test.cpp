// The record codec on streams built byte by byte: what a save file may look
// like beyond what our writer produces, and the broken files it must refuse.
#include "platform/serial/nrbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>

#include "platform/serial/save_schema.h"
#include "tests/platform/serial/stream_builder.h"

namespace pb::serial {
namespace {

using namespace test;
using P = PrimitiveType;
using B = BinaryType;

// Binds readStream to the save file schema. The codec tests further down call readStream directly,
// because they read made-up classes under schemas of their own.
ReadResult readSave(const std::vector<uint8_t>& bytes) { return readStream(bytes, save::kSchema); }

// Reads the whole fixture as raw bytes. If the file cannot be opened the result is an empty
// vector, not an error, so callers have to notice that themselves. Binary mode keeps newline
// translation from altering bytes that are later compared one for one.
std::vector<uint8_t> goldenFile() {
    std::ifstream f(PEBBLE_TEST_DATA_DIR "/persistence/fixtures/golden_small.dat", std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Looks up a member of the root and follows its object index into the graph. The member must exist
// and hold an object. The check is an EXPECT because gtest's ASSERT macros only work in functions
// returning void. The result refers into g, so g has to outlive it.
const Object& memberObject(const Graph& g, std::string_view name) {
    const Value* v = g.member(g.object(g.root), name);
    EXPECT_NE(v, nullptr) << name;
    return g.object(v->object);
}

TEST(RecordReader, ReadsAStreamOfEveryRecordKindASaveFileUses) {
    ReadResult r = readSave(join(levelDataRecords()));
    ASSERT_TRUE(r) << r.error.message();
    const Graph& g = *r.graph;
    EXPECT_EQ(g.member(g.object(g.root), "CameraX")->primitive.asSingle(), 7.5f);
    // Array elements are kept as bit patterns widened to 64 bits, so a Single is compared through
    // its 32-bit pattern, not as a float.
    EXPECT_EQ(memberObject(g, "arrayOfPositionsY").bits,
              std::vector<uint64_t>{std::bit_cast<uint32_t>(-2.0f)});
    const Object& names = memberObject(g, "arrayOfSortingLayerName");
    ASSERT_EQ(names.elements.size(), 1u);
    EXPECT_EQ(g.object(names.elements[0]).text, "Default");
    const Object& links = memberObject(g, "arrayOfStructure");
    ASSERT_EQ(links.elements.size(), 1u);
    EXPECT_EQ(g.member(g.object(links.elements[0]), "parentIndex")->primitive.asInt32(), -1);
}

TEST(RecordReader, TakesMembersInAnyOrderAndKeepsUnknownOnesAside) {
    // Members reversed, with extra members of other kinds in between.
    auto members = levelDataMembers();
    std::reverse(members.begin(), members.end());
    // The positions count from the front of the already reversed list, and the second insertion
    // sees the first one in place. With the two members appended below, the class declares 17
    // members, of which the schema knows 13.
    members.insert(members.begin() + 3, {"version", B::Primitive, P::Int64});
    members.insert(members.begin() + 5, {"note", B::String});
    members.push_back({"weights", B::PrimitiveArray, P::Double});
    members.push_back({"anything", B::Object});
    // Each array member refers to the id its name has in the standard stream.
    Bytes named = classRecord(1, "MyLevelData", members);
    const auto standard = levelDataMembers();
    // Values must follow in the order in which the class record declares the members, so this loop
    // walks the shuffled list and writes for each member what its type calls for.
    for (const Member& m : members) {
        // The position in the standard list gives the object id, since the arrays there have ids 3
        // to 14 in member order: position 0 is id 3, position 11 is id 14. Members for which
        // nothing is found, and CameraX at position 12, are dealt with by name before the id is
        // computed.
        auto it =
            std::find_if(standard.begin(), standard.end(), [&](const Member& s) { return s.name == m.name; });
        if (m.name == "CameraX")
            named.f32(7.5f);
        else if (m.name == "version")
            named.i32(9).i32(0);
        else if (m.name == "note")
            named.add(string(20, "a note"));
        else if (m.name == "weights")
            named.add(ref(21));
        else if (m.name == "anything")
            named.rec(RecordType::ObjectNull);
        else
            named.add(ref(3 + int32_t(it - standard.begin())));
    }
    auto records = levelDataRecords();
    records[2] = named;
    // The extra array goes in just before the closing MessageEnd record, after which no bytes may
    // follow. Its two words are the little-endian halves of the double 1.0. The root refers to id
    // 21 long before this record defines it.
    records.insert(records.end() - 1, primitiveArray(21, P::Double, 1, Bytes{}.i32(0).i32(0x3ff00000)));
    ReadResult r = readSave(join(records));
    ASSERT_TRUE(r) << r.error.message();
    const Graph& g = *r.graph;
    EXPECT_EQ(g.member(g.object(g.root), "CameraX")->primitive.asSingle(), 7.5f);
    EXPECT_EQ(memberObject(g, "arrayOfPositionsX").bits[0], std::bit_cast<uint32_t>(1.5f));
    EXPECT_EQ(memberObject(g, "arrayOfStateChangerObjectsUsed").bits[0], 2u);
    EXPECT_EQ(memberObject(g, "note").text, "a note");
}

TEST(RecordReader, ReadsLaterElementsByClassIdSharedStringsAndRunsOfNulls) {
    auto records = levelDataRecords();
    // A system class record for the root, as a stream may use for it.
    Bytes root;
    // A system class record has the same layout as an ordinary one except that it names no
    // library. The lambda therefore takes the ordinary record and cuts off its leading kind byte
    // and its trailing four-byte library id.
    root.rec(RecordType::SystemClassWithMembersAndTypes).add([] {
        Bytes withLibrary = classRecord(1, "MyLevelData", levelDataMembers());
        withLibrary.b.erase(withLibrary.b.begin());      // record kind
        withLibrary.b.resize(withLibrary.b.size() - 4);  // library id
        return withLibrary;
    }());
    for (int32_t id = 3; id <= 14; ++id) root.add(ref(id));
    root.f32(7.5f);
    records[2] = root;
    // The elements add up to the declared 307: the string at 0, a run of three nulls at 1 to 3, a
    // single null at 4, a reference back to string 15 at 5, 300 nulls at 6 to 305, and the last
    // string at 306.
    Bytes names = string(15, "Default");
    names.rec(RecordType::ObjectNullMultiple256).u8(3).rec(RecordType::ObjectNull).add(ref(15));
    names.rec(RecordType::ObjectNullMultiple).i32(300).add(string(16, "Ünïcødé 層"));
    records[8] = stringArray(8, 307, names);
    // Only the first link spells out its class. The other two name object -16 as the one whose
    // class layout they share, and then give just their values: child 1 with parent 0, child 2
    // with parent 1.
    records[14] = classArray(
        14, 3, firstLink(-16, 0, -1).add(laterLink(-17, -16, 1, 0)).add(laterLink(-18, -16, 2, 1)));
    ReadResult r = readSave(join(records));
    ASSERT_TRUE(r) << r.error.message();
    const Graph& g = *r.graph;
    const Object& a = memberObject(g, "arrayOfSortingLayerName");
    ASSERT_EQ(a.elements.size(), 307u);
    // Elements are object indices, so equal values mean one shared object and not merely equal
    // text.
    EXPECT_EQ(a.elements[0], a.elements[5]);  // the same string object
    // Samples both ends of the runs, where an error of one in expanding them would show: 1 and 3
    // for the short run, 6 and 305 for the long one.
    for (size_t i : {1, 2, 3, 4, 6, 305}) EXPECT_EQ(a.elements[i], kNoObject) << i;
    EXPECT_EQ(g.object(a.elements[306]).text, "Ünïcødé 層");
    const Object& links = memberObject(g, "arrayOfStructure");
    ASSERT_EQ(links.elements.size(), 3u);
    EXPECT_EQ(g.member(g.object(links.elements[2]), "childIndex")->primitive.asInt32(), 2);
    EXPECT_EQ(g.member(g.object(links.elements[2]), "parentIndex")->primitive.asInt32(), 1);

    // Written out again, the root stays a system class and the names keep their sharing.
    ReadResult again = readSave(writeStream(g));
    ASSERT_TRUE(again) << again.error.message();
    const Graph& g2 = *again.graph;
    // Indices may differ between the two graphs, so everything here is looked up afresh through
    // g2.
    EXPECT_TRUE(g2.classOf(g2.object(g2.root)).system);
    const Object& a2 = memberObject(g2, "arrayOfSortingLayerName");
    ASSERT_EQ(a2.elements.size(), 307u);
    EXPECT_EQ(a2.elements[0], a2.elements[5]);
    EXPECT_EQ(a2.elements[305], kNoObject);
    EXPECT_EQ(g2.object(a2.elements[306]).text, "Ünïcødé 層");
}

// Every primitive kind, as members and as arrays, survives writing and reading.
TEST(RecordCodec, RoundTripsEveryPrimitiveKindBitForBit) {
    static constexpr P kinds[] = {P::Boolean,  P::Byte,     P::Char,   P::Decimal, P::Double,
                                  P::Int16,    P::Int32,    P::Int64,  P::SByte,   P::Single,
                                  P::TimeSpan, P::DateTime, P::UInt16, P::UInt32,  P::UInt64};
    // The schema lists two members per kind, the single value and then the array. The members of
    // the root object are filled in below in the same order, and the two must stay in step.
    std::vector<MemberSchema> schemaMembers;
    std::vector<std::string> names;
    for (P k : kinds) names.push_back(std::string("one") + primitiveTypeName(k));
    for (P k : kinds) names.push_back(std::string("many") + primitiveTypeName(k));
    // names holds all 15 single names followed by all 15 array names, so the array name of kind i
    // sits at i + 15. The list is complete before this loop starts, so no string in it moves while
    // entries are made from it.
    for (size_t i = 0; i < std::size(kinds); ++i) {
        schemaMembers.push_back({names[i], B::Primitive, kinds[i]});
        schemaMembers.push_back({names[i + std::size(kinds)], B::PrimitiveArray, kinds[i]});
    }
    const ClassSchema cls{"Everything", schemaMembers, false};
    const Schema schema{std::span(&cls, 1), "Everything"};

    // Gives the i-th test value of a kind as a pair of bits and text. Decimals use the text and
    // leave the bits 0; the other kinds use the bits and leave the text empty. Kinds with a table
    // of three values wrap around, so the five array elements are values 0, 1, 2, 0, 1.
    auto sample = [](P k, int i) -> std::pair<uint64_t, std::string> {
        switch (k) {
            case P::Boolean:
                return {uint64_t(i % 2), ""};
            case P::Char:
                // Code points that take one, two and four bytes in UTF-8, so characters in an
                // array have different widths in the stream.
                return {std::array<uint64_t, 3>{'A', 0xe9, 0x1f600}[i % 3], ""};
            case P::Decimal:
                // The middle value is the lowest a .NET decimal can hold, with 29 digits, more
                // than a double could carry.
                return {0, std::array<const char*, 3>{"0", "-79228162514264337593543950335", "1.5"}[i % 3]};
            case P::Double:
                // Negative zero, a NaN with a payload bit set, and the smallest subnormal.
                // Comparing as numbers would miss a lost sign of zero and could never match the
                // NaN, which is why bits are compared.
                return {std::array<uint64_t, 3>{0x8000000000000000ull, 0x7ff8000000000001ull, 1}[i % 3], ""};
            case P::Single:
                // Negative zero, a NaN with a payload bit, and the largest finite float.
                return {std::array<uint64_t, 3>{0x80000000u, 0x7fc00001u, 0x7f7fffffu}[i % 3], ""};
            default: {
                // Stays 0 for the eight-byte kinds: Int64, UInt64, TimeSpan and DateTime.
                size_t bytes = 0;
                for (P f : {P::Byte, P::SByte}) bytes = k == f ? 1 : bytes;
                for (P f : {P::Int16, P::UInt16}) bytes = k == f ? 2 : bytes;
                for (P f : {P::Int32, P::UInt32}) bytes = k == f ? 4 : bytes;
                uint64_t all = ~0ull, v = 0x8000000000000001ull + uint64_t(i);
                // Narrow kinds keep only the bits they have room for: with two bytes the mask is
                // 0xffff, so i = 2 gives 3. Eight-byte kinds keep the top bit as well, which tests
                // the upper half. The zero case must not reach the shift, since shifting a 64-bit
                // value by 64 is undefined.
                return {bytes ? v & (all >> (64 - 8 * bytes)) : v, ""};
            }
        }
    };

    Graph g;
    ClassInfo info;
    info.name = "Everything";
    info.library = "Tests";
    for (const MemberSchema& m : schemaMembers) {
        info.memberNames.emplace_back(m.name);
        info.memberTypes.push_back({m.binaryType, m.primitive, {}, {}});
    }
    g.classes.push_back(info);
    g.objects.push_back({});
    g.root = 0;
    g.objects[0].kind = ObjectKind::Class;
    // Object 0 is the root and the array of each kind is appended after it. The root is indexed
    // anew each time because appending may move the objects, which would leave a held reference
    // dangling.
    for (P k : kinds) {
        auto [bits, text] = sample(k, 0);
        g.objects[0].members.push_back(Value::of({k, bits, text}));
        Object a;
        a.kind = ObjectKind::PrimitiveArray;
        a.elementType = k;
        for (int i = 0; i < 5; ++i) {
            auto [b, t] = sample(k, i);
            a.bits.push_back(b);
            // Decimal arrays fill both lists: the text goes here, and a 0 has already gone into
            // bits for the same element.
            if (k == P::Decimal) a.decimals.push_back(t);
        }
        g.objects.push_back(a);
        g.objects[0].members.push_back(Value::ref(uint32_t(g.objects.size() - 1)));
    }

    std::vector<uint8_t> bytes = writeStream(g);
    ReadResult r = readStream(bytes, schema);
    ASSERT_TRUE(r) << r.error.message();
    const Graph& back = *r.graph;
    const Object& root = back.object(back.root);
    // The loop below indexes both member lists with one counter, so a difference in length has to
    // stop the test here.
    ASSERT_EQ(root.members.size(), g.objects[0].members.size());
    for (size_t m = 0; m < root.members.size(); ++m) {
        const Value& want = g.objects[0].members[m];
        const Value& got = root.members[m];
        if (want.kind == Value::Kind::Primitive) {
            EXPECT_EQ(got.primitive, want.primitive) << info.memberNames[m];
        } else {
            // Each side resolves the index in its own graph, as the reader may number the objects
            // differently from the hand-built graph.
            EXPECT_EQ(back.object(got.object).bits, g.objects[want.object].bits) << info.memberNames[m];
            EXPECT_EQ(back.object(got.object).decimals, g.objects[want.object].decimals)
                << info.memberNames[m];
        }
    }
    // Writing what was read must give the same stream again, which also covers what the member
    // comparison leaves out, such as class and library names.
    EXPECT_EQ(writeStream(back), bytes);
}

// Values inside values, deeper than the reader takes records nested: the
// writer must still produce a stream the reader accepts.
TEST(RecordCodec, WritesDeepChainsOfValuesSoThatTheyReadBack) {
    const MemberSchema nodeMembers[] = {{"value", B::Primitive, P::Int32}, {"next", B::Object}};
    const MemberSchema holderMembers[] = {{"first", B::Class, P::None, "Node"}};
    const ClassSchema classes[] = {{"Holder", holderMembers, false}, {"Node", nodeMembers, true}};
    const Schema schema{classes, "Holder"};

    Graph g;
    g.classes.push_back({"Holder", "Tests", false, false, {"first"}, {{B::Class, P::None, "Node", "Tests"}}});
    g.classes.push_back(
        {"Node", "Tests", false, true, {"value", "next"}, {{B::Primitive, P::Int32}, {B::Object}}});
    // Three times the nesting limit, so a writer that put each node inside the one before it would
    // produce a stream that the reader refuses.
    const int chain = 3 * kMaxNesting;
    g.objects.resize(chain + 1);
    g.root = 0;
    g.objects[0].kind = ObjectKind::Class;
    g.objects[0].members = {Value::ref(1)};
    // Node i is stored at index i, holds the value i and points to i + 1. The last one ends the
    // chain with a null.
    for (int i = 1; i <= chain; ++i) {
        g.objects[i].kind = ObjectKind::Class;
        g.objects[i].classInfo = 1;
        g.objects[i].members = {Value::of(Primitive::ofInt32(i)),
                                i < chain ? Value::ref(uint32_t(i + 1)) : Value::null()};
    }
    ReadResult r = readStream(writeStream(g), schema);
    ASSERT_TRUE(r) << r.error.message();
    const Graph& back = *r.graph;
    const Value* link = back.member(back.object(back.root), "first");
    // Walks the chain link by link. The kind is asserted first, since a chain that ended early
    // would leave no object to look up in the next step.
    for (int i = 1; i <= chain; ++i) {
        ASSERT_EQ(link->kind, Value::Kind::Object) << i;
        const Object& node = back.object(link->object);
        EXPECT_EQ(back.member(node, "value")->primitive.asInt32(), i);
        link = back.member(node, "next");
    }
    EXPECT_EQ(link->kind, Value::Kind::Null);
}

// The .NET serialiser's own file comes back out of our writer byte for byte.
TEST(RecordCodec, WritesTheDotNetLayoutOfAFileItRead) {
    std::vector<uint8_t> golden = goldenFile();
    // Catches a missing fixture, which would otherwise show up as a confusing read error.
    ASSERT_FALSE(golden.empty());
    ReadResult r = readSave(golden);
    ASSERT_TRUE(r) << r.error.message();
    EXPECT_EQ(writeStream(*r.graph), golden);
}

// One broken stream and a part of the message it must be refused with. The name only labels
// failures.
struct BadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;
};

// Swaps one record of the valid stream. Record 0 is the header, 1 the library, 2 the root, 3 to 14
// the objects with those same ids, and 15 the message end, so with(8, ...) replaces object 8.
std::vector<uint8_t> with(size_t index, Bytes replacement) {
    auto r = levelDataRecords();
    r[index] = std::move(replacement);
    return join(r);
}

// Drops a record and moves the later ones up, leaving references to it unresolved.
std::vector<uint8_t> without(size_t index) {
    auto r = levelDataRecords();
    r.erase(r.begin() + long(index));
    return join(r);
}

// Puts a record in front of the one at the given position: 3 means directly after the root, 2
// directly after the library.
std::vector<uint8_t> inserted(size_t before, Bytes extra) {
    auto r = levelDataRecords();
    r.insert(r.begin() + long(before), std::move(extra));
    return join(r);
}

std::vector<Member> membersWith(size_t index, Member m) {
    auto members = levelDataMembers();
    members[index] = std::move(m);
    return members;
}

// Values are appended as given, without checking that they fit the members. Some cases rely on
// that to place a wrong record where the first member value belongs.
Bytes rootWith(const std::vector<Member>& members, const Bytes& values) {
    return classRecord(1, "MyLevelData", members).add(values);
}

// The twelve array references of the root, five bytes each. The value of CameraX is left to the
// caller, so that a case can omit it or give it another type.
Bytes standardRefs() {
    Bytes b;
    for (int32_t id = 3; id <= 14; ++id) b.add(ref(id));
    return b;
}

// A serializationInfo that holds another one in place, `depth` times over.
Bytes nestedLinks(int depth) {
    auto members = linkMembers();
    members.push_back({"next", B::Class, P::None, "serializationInfo"});
    // The first record defines the class. The loop adds depth - 1 more by class id, each standing
    // as the `next` value of the one before, so the single null at the end closes the innermost
    // one. Depth 40 uses the ids -100 to -139.
    Bytes b = classRecord(-100, "serializationInfo", members).i32(0).i32(0);
    for (int i = 1; i < depth; ++i) b.rec(RecordType::ClassWithId).i32(-100 - i).i32(-100).i32(0).i32(0);
    return b.rec(RecordType::ObjectNull);
}

std::vector<BadCase> badCases() {
    using RT = RecordType;
    const auto valid = join(levelDataRecords());
    std::vector<BadCase> c;
    c.push_back({"empty input", {}, "ends inside the stream header"});
    c.push_back({"no header", with(0, Bytes{}.rec(RT::ClassWithId).i32(1).i32(-1).i32(1).i32(0)),
                 "does not start with a serialization header"});
    c.push_back({"other version",
                 with(0, Bytes{}.rec(RT::SerializedStreamHeader).i32(1).i32(-1).i32(2).i32(0)),
                 "unsupported format version 2.0"});
    c.push_back({"no message end", without(15), "the stream ends inside a record"});
    // The valid stream followed by one zero byte.
    c.push_back({"bytes after the end", join({Bytes{}.add(Bytes{.b = valid}).u8(0)}),
                 "unexpected bytes after the end"});
    c.push_back({"unknown record kind", inserted(3, Bytes{}.u8(30)), "unknown record kind 30"});
    c.push_back({"object array record", inserted(3, Bytes{}.rec(RT::ArraySingleObject).i32(40).i32(0)),
                 "ArraySingleObject record cannot stand at the top level"});
    c.push_back({"method call record", inserted(3, Bytes{}.rec(RT::MethodCall).i32(0)),
                 "MethodCall record cannot stand at the top level"});
    c.push_back({"class without types",
                 with(2, Bytes{}.rec(RT::ClassWithMembers).i32(1).str("MyLevelData").i32(0).i32(2)),
                 "ClassWithMembers record cannot stand at the top level"});
    c.push_back({"boxed primitive member",
                 with(2, rootWith(levelDataMembers(), Bytes{}.rec(RT::MemberPrimitiveTyped).u8(8).i32(0))),
                 "MemberPrimitiveTyped record cannot stand for a member value"});
    c.push_back({"null run as a member",
                 with(2, rootWith(levelDataMembers(), Bytes{}.rec(RT::ObjectNullMultiple256).u8(2))),
                 "ObjectNullMultiple256 record cannot stand for a member value"});
    // The references and the float are all there, so the class name is the only thing wrong.
    c.push_back({"other class name",
                 with(2, classRecord(1, "MyLevelDatum", levelDataMembers()).add(standardRefs()).f32(0)),
                 "class 'MyLevelDatum' is not one a save file may hold"});
    c.push_back(
        {"system type name",
         with(2, classRecord(1, "System.Diagnostics.Process", levelDataMembers()).add(standardRefs()).f32(0)),
         "class 'System.Diagnostics.Process' is not one"});
    // The array has no elements, so the refusal has to come from the declared element class alone.
    c.push_back({"other element class", with(14, classArray(14, 0, {}, "System.Object")),
                 "class 'System.Object' is not one"});
    c.push_back({"missing member",
                 with(2,
                      [] {
                          auto m = levelDataMembers();
                          m.pop_back();
                          return rootWith(m, standardRefs());
                      }()),
                 "class 'MyLevelData' lacks member 'CameraX'"});
    // Two words make up the eight bytes of a double, so the stream agrees with its own class
    // record and only the schema is violated.
    c.push_back({"member of another type",
                 with(2, rootWith(membersWith(12, {"CameraX", B::Primitive, P::Double}),
                                  standardRefs().i32(0).i32(0))),
                 "member 'CameraX' of 'MyLevelData' has type Double, expected Single"});
    // Int32 and Single are both four bytes wide. The values would read without trouble, and only
    // the declared type gives the mismatch away.
    c.push_back({"link member of another type",
                 with(14, classArray(14, 1,
                                     classRecord(-16, "serializationInfo",
                                                 {{"childIndex", B::Primitive, P::Int32},
                                                  {"parentIndex", B::Primitive, P::Single}})
                                         .i32(0)
                                         .i32(0))),
                 "member 'parentIndex' of 'serializationInfo' has type Single, expected Int32"});
    // Member 1 takes the name and type of member 0. The member it replaces is now missing too, but
    // the repeated name is what must be reported.
    c.push_back({"member named twice",
                 with(2, rootWith(membersWith(1, {"arrayOfPositionsX", B::PrimitiveArray, P::Single}),
                                  standardRefs().f32(0))),
                 "names member 'arrayOfPositionsX' twice"});
    c.push_back({"reference to a missing id",
                 with(2, levelDataRoot({99, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})),
                 "reference to object id 99, which the stream does not define"});
    // The last array reference points at id 1, the root itself.
    c.push_back({"cycle of references", with(2, levelDataRoot({3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1})),
                 "a cycle of references"});
    // Id 7 does exist, so the reference resolves; what must fail is the check of the object's type
    // against the member.
    c.push_back({"reference to an array of another type",
                 with(2, levelDataRoot({7, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})),
                 "member 'arrayOfPositionsX' of 'MyLevelData' does not hold a Single[]"});
    c.push_back({"string array holding a link", with(8, stringArray(8, 1, firstLink(-20, 0, 0))),
                 "an element of a string array is not a string"});
    c.push_back({"null link", with(14, classArray(14, 1, Bytes{}.rec(RT::ObjectNull))),
                 "an element of an array of 'serializationInfo' is null"});
    // Object 4 is replaced by a second object 3, so id 4 is undefined as well. The duplicate has
    // to be reported first.
    c.push_back(
        {"id defined twice", with(4, primitiveArray(3, P::Single, 0)), "object id 3 is defined twice"});
    c.push_back({"object id 0", with(5, primitiveArray(0, P::Single, 0)), "object id 0 is not allowed"});
    c.push_back({"library defined twice", inserted(2, library(2)), "library id 2 is defined twice"});
    c.push_back({"library never defined", without(1), "library id 2 is not defined before its use"});
    c.push_back({"class id of no class", with(14, classArray(14, 1, laterLink(-16, -99, 0, 0))),
                 "metadata id -99, which no earlier record defines"});
    c.push_back({"array longer than the file", with(3, primitiveArray(3, P::Single, 1000, Bytes{}.f32(1))),
                 "array of 1000 Single values runs past the end"});
    // At eight bytes each the elements need over 17 billion bytes, which does not fit in 32 bits.
    // The length check must not wrap around, and it must come before memory is set aside.
    c.push_back({"huge array in a tiny file", with(3, primitiveArray(3, P::Double, 0x7fffffff)),
                 "array of 2147483647 Double values runs past the end"});
    c.push_back(
        {"negative array length", with(3, primitiveArray(3, P::Single, -1)), "negative array length -1"});
    // The run fills the array exactly, so the overflow check does not apply. A handful of bytes
    // would stand for two billion elements, hence a separate limit on nulls.
    c.push_back({"huge string array of nulls",
                 with(8, stringArray(8, 0x7fffffff, Bytes{}.rec(RT::ObjectNullMultiple).i32(0x7fffffff))),
                 "runs of nulls stand for too many elements"});
    // Element records have no fixed size to check the length against. The reader gets one link and
    // then meets the MessageEnd, so the declared length must not decide how much memory is taken
    // up front.
    c.push_back({"huge link array in a tiny file", with(14, classArray(14, 0x7fffffff, firstLink(-16, 0, 0))),
                 "a MessageEnd record cannot stand for an array element"});
    c.push_back({"null run past the array",
                 with(8, stringArray(8, 1, Bytes{}.rec(RT::ObjectNullMultiple256).u8(5))),
                 "a run of 5 nulls overflows an array of 1 elements"});
    c.push_back({"empty null run", with(8, stringArray(8, 1, Bytes{}.rec(RT::ObjectNullMultiple).i32(0))),
                 "a run of zero nulls"});
    // The length prefix carries seven bits per byte, lowest first. Four times 0xff gives 28 one
    // bits and 0x07 adds three more, making 2147483647, the largest length allowed.
    c.push_back(
        {"string longer than the file",
         with(8,
              stringArray(
                  8, 1,
                  Bytes{}.rec(RT::BinaryObjectString).i32(15).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x07))),
         "the length of a string (2147483647 bytes) runs past the end"});
    // Differs from the case above only in the fifth byte, which now adds seven bits instead of
    // three and so makes a 35-bit number.
    c.push_back(
        {"length prefix over 31 bits",
         with(8,
              stringArray(
                  8, 1,
                  Bytes{}.rec(RT::BinaryObjectString).i32(15).u8(0xff).u8(0xff).u8(0xff).u8(0xff).u8(0x7f))),
         "the length of a string does not fit in 31 bits"});
    // 0xc3 opens a two-byte sequence, but 0x28 is not a continuation byte.
    c.push_back({"string not UTF-8", with(8, stringArray(8, 1, string(15, "\xc3\x28"))),
                 "a string is not valid UTF-8"});
    c.push_back(
        {"huge member count",
         with(2, Bytes{}.rec(RT::ClassWithMembersAndTypes).i32(1).str("MyLevelData").i32(0x7fffffff).u8(0)),
         "member count 2147483647 runs past the end"});
    c.push_back({"invalid member type",
                 with(2, rootWith(membersWith(0, {"arrayOfPositionsX", B(9)}), standardRefs().f32(0))),
                 "invalid member type 9"});
    c.push_back({"invalid primitive kind", with(3, primitiveArray(3, P(4), 0)),
                 "invalid primitive kind 4 for an array"});
    // Unlike 4 in the case above, String is a named kind, yet it is not accepted as the element
    // kind of a primitive array.
    c.push_back({"string as a primitive kind", with(3, primitiveArray(3, P::String, 0)),
                 "invalid primitive kind 18 for an array"});
    c.push_back(
        {"jagged array",
         with(14,
              Bytes{}.rec(RT::BinaryArray).i32(14).u8(1).i32(1).i32(0).u8(4).str("serializationInfo").i32(2)),
         "only single-dimension arrays"});
    // The array type byte says single-dimension while the rank says 2, with two lengths following.
    // The contradiction itself must be refused.
    c.push_back({"two-dimensional array",
                 with(14, Bytes{}
                              .rec(RT::BinaryArray)
                              .i32(14)
                              .u8(0)
                              .i32(2)
                              .i32(0)
                              .i32(0)
                              .u8(4)
                              .str("serializationInfo")
                              .i32(2)),
                 "a single-dimension array has rank 2"});
    c.push_back({"binary array of primitives",
                 with(14, Bytes{}.rec(RT::BinaryArray).i32(14).u8(0).i32(1).i32(0).u8(0).u8(8)),
                 "binary arrays of element type 0 are not supported"});
    c.push_back({"root id not defined", with(0, header(77)), "the root object id 77 is not defined"});
    // Unlike 77, id 15 is defined in the valid stream, but the object is not of the root class.
    c.push_back({"root of another class", with(0, header(15)), "the root object is not a MyLevelData"});
    c.push_back({"records nested too deeply", with(14, classArray(14, 1, nestedLinks(40))),
                 "records are nested too deeply"});
    // Decimals are stored as text, so the reader has to check the characters and cannot accept any
    // string of the right length.
    c.push_back({"a decimal that is no number",
                 with(3, primitiveArray(3, P::Decimal, 1, Bytes{}.str("1e400;rm"))),
                 "a decimal is not a number"});
    c.push_back({"a character not UTF-8", with(3, primitiveArray(3, P::Char, 1, Bytes{}.u8(0xff))),
                 "a character is not valid UTF-8"});
    return c;
}

TEST(RecordReader, RefusesEachMalformedFileWithWhatAndWhere) {
    for (const BadCase& c : badCases()) {
        ReadResult r = readSave(c.bytes);
        EXPECT_FALSE(r) << c.name << ": accepted";
        // The error is only worth looking at when the read failed, and one accepted file should
        // not keep the other cases from running.
        if (r) continue;
        EXPECT_NE(r.error.what.find(c.error), std::string::npos)
            << c.name << ": got \"" << r.error.what << "\", expected \"" << c.error << "\"";
        // The offset may equal the size, as it does when the stream ends too soon. For the empty
        // input, 0 is the only value allowed.
        EXPECT_LE(r.error.offset, c.bytes.size()) << c.name;
    }
}

TEST(RecordReader, ReportsTheOffsetOfTheBrokenRecord) {
    auto records = levelDataRecords();
    // Replaces the fourth reference, to id 6, with one to an undefined id. References may point
    // forward, so the reader can only tell at the end of the stream, and must still report where
    // the reference stood.
    records[2] = levelDataRoot({3, 4, 5, 99, 7, 8, 9, 10, 11, 12, 13, 14});
    const size_t classPart = classRecord(1, "MyLevelData", levelDataMembers()).b.size();
    // The fourth reference starts after the header, the library, the class description and three
    // references of five bytes each: a kind byte and a four-byte id.
    const size_t fourthRef = records[0].b.size() + records[1].b.size() + classPart + 3 * 5;
    ReadResult r = readSave(join(records));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.offset, fourthRef);
    EXPECT_EQ(r.error.message(),
              "reference to object id 99, which the stream does not define at byte offset " +
                  std::to_string(fourthRef));
}

TEST(RecordReader, RefusesTheFileCutShortAnywhere) {
    for (const auto& bytes : {join(levelDataRecords()), goldenFile()}) {
        // Makes sure the uncut stream is accepted, or the refusals below would prove nothing. It
        // also stops the test if the fixture could not be read.
        ASSERT_TRUE(readSave(bytes));
        // Tries each proper prefix, from no bytes up to all but the last one. Every length is
        // copied and read again, so the time grows with the square of the file size and the
        // fixture should stay small.
        for (size_t n = 0; n < bytes.size(); ++n) {
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
            ReadResult r = readSave(cut);
            EXPECT_FALSE(r) << "accepted the first " << n << " bytes";
            if (!r) {
                EXPECT_LE(r.error.offset, n);
            }
        }
    }
}

}  // namespace
}  // namespace pb::serial
