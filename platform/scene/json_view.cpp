// JsonView over the JSON library's values. A view never throws: asking a
// value for the wrong kind gives an empty result, and the field readers
// check the kind first so they can name what they expected.
#include <nlohmann/json.hpp>

#include "platform/scene/fields.h"

namespace pb {
namespace {
const nlohmann::ordered_json* as(const void* p) { return static_cast<const nlohmann::ordered_json*>(p); }
}  // namespace

bool JsonView::isNull() const { return !j_ || as(j_)->is_null(); }
bool JsonView::isBool() const { return j_ && as(j_)->is_boolean(); }
bool JsonView::isNumber() const { return j_ && as(j_)->is_number(); }
bool JsonView::isString() const { return j_ && as(j_)->is_string(); }
bool JsonView::isArray() const { return j_ && as(j_)->is_array(); }
bool JsonView::isObject() const { return j_ && as(j_)->is_object(); }

size_t JsonView::size() const {
    if (!isArray() && !isObject()) return 0;
    return as(j_)->size();
}

JsonView JsonView::at(size_t i) const {
    if (!isArray() || i >= as(j_)->size()) return JsonView();
    return JsonView(&(*as(j_))[i]);
}

JsonView JsonView::get(std::string_view key) const {
    if (!isObject()) return JsonView();
    auto it = as(j_)->find(key);
    return it == as(j_)->end() ? JsonView() : JsonView(&*it);
}

bool JsonView::has(std::string_view key) const { return isObject() && as(j_)->contains(key); }

bool JsonView::asBool() const { return isBool() && as(j_)->get<bool>(); }

double JsonView::asNumber() const { return isNumber() ? as(j_)->get<double>() : 0.0; }

std::string JsonView::asString() const { return isString() ? as(j_)->get<std::string>() : std::string(); }

std::string JsonView::dump() const {
    if (!j_) return "null";
    // Replacement of bad UTF-8 keeps dump() from throwing on odd content.
    return as(j_)->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace pb
