#pragma once
// The shape of a building's save file: one `MyLevelData` record whose
// members are the arrays of a scene's saved state, and the `serializationInfo`
// values of its parent links. These are the only classes a save file may
// hold; the reader rejects any other.
#include <array>
#include <string_view>

#include "platform/serial/nrbf.h"

namespace pb::serial::save {

inline constexpr std::string_view kLevelDataClass = "MyLevelData";
inline constexpr std::string_view kLinkClass = "serializationInfo";
inline constexpr std::string_view kLinkArrayClass = "serializationInfo[]";
// The library our files name as the classes' home: the one the game's
// scripts have always been built into, so older builds read our files too.
inline constexpr std::string_view kLibrary =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// `MyLevelData`'s members in the order they are written.
inline constexpr std::array<MemberSchema, 13> kLevelDataMembers{{
    {"arrayOfPositionsX", BinaryType::PrimitiveArray, PrimitiveType::Single},
    {"arrayOfPositionsY", BinaryType::PrimitiveArray, PrimitiveType::Single},
    {"arrayOfPositionsZ", BinaryType::PrimitiveArray, PrimitiveType::Single},
    {"arrayOfLocalScaleX", BinaryType::PrimitiveArray, PrimitiveType::Single},
    {"arrayOfBaseSortingOrder", BinaryType::PrimitiveArray, PrimitiveType::Int32},
    {"arrayOfSortingLayerName", BinaryType::StringArray},
    {"arrayOfIsAllowToDrag", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
    {"arrayOfActiveStatus", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
    {"arrayOfGeneratorObjectUsed", BinaryType::PrimitiveArray, PrimitiveType::Int32},
    {"arrayOfSwitcherObjectsUsed", BinaryType::PrimitiveArray, PrimitiveType::Boolean},
    {"arrayOfStateChangerObjectsUsed", BinaryType::PrimitiveArray, PrimitiveType::Int32},
    {"arrayOfStructure", BinaryType::Class, PrimitiveType::None, kLinkArrayClass},
    {"CameraX", BinaryType::Primitive, PrimitiveType::Single},
}};

// `serializationInfo`'s members in the order they are written.
inline constexpr std::array<MemberSchema, 2> kLinkMembers{{
    {"childIndex", BinaryType::Primitive, PrimitiveType::Int32},
    {"parentIndex", BinaryType::Primitive, PrimitiveType::Int32},
}};

inline constexpr std::array<ClassSchema, 2> kClasses{{
    {kLevelDataClass, kLevelDataMembers, false},
    {kLinkClass, kLinkMembers, true},
}};

inline constexpr Schema kSchema{kClasses, kLevelDataClass};

}  // namespace pb::serial::save
