#pragma once
// Pieces the record reader and writer share: sizes of the primitive kinds,
// UTF-8 checks and the 7-bits-per-byte length prefix.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial/nrbf.h"

namespace pb::serial::detail {

// Bytes a value of the kind takes; 0 for kinds of variable size (Char,
// Decimal) and for kinds that are not values (None, Null, String, 4).
size_t fixedSize(PrimitiveType type);
// A kind that may stand for a primitive member or array element.
bool isValuePrimitive(PrimitiveType type);
// The length of the UTF-8 sequence at `s`, or 0 if it is not one valid,
// shortest-form scalar value; `codePoint` gets the value.
size_t decodeUtf8(std::string_view s, uint32_t& codePoint);
bool isValidUtf8(std::string_view s);
void appendUtf8(std::string& out, uint32_t codePoint);

}  // namespace pb::serial::detail
