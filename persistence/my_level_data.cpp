#include "persistence/my_level_data.h"

#include <array>
#include <bit>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <variant>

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

std::vector<uint8_t> writeMyLevelData(const MyLevelData& data) { return serial::writeStream(toGraph(data)); }

MyLevelDataReadResult readMyLevelData(std::span<const uint8_t> bytes) {
    MyLevelDataReadResult result;
    serial::ReadResult read = serial::readStream(bytes, serial::save::kSchema);
    if (!read) {
        result.error = std::move(read.error);
        return result;
    }
    result.data = fromGraph(*read.graph);
    return result;
}

}  // namespace pb
