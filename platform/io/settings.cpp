#include <climits>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "platform/core/content_file.h"
#include "platform/core/log.h"
#include "platform/io/services.h"

namespace pb::Settings {
namespace {

constexpr const char* kFileName = "settings.json";

struct Store {
    std::map<std::string, int> values;
    std::optional<std::string> loadedFrom;  // the data folder they came from
};
Store& store() {
    static Store s;
    return s;
}

std::string filePath() { return Files::join(Files::persistentDataPath(), kFileName); }

void load(Store& s) {
    s.values.clear();
    s.loadedFrom = Files::persistentDataPath();
    if (!Files::exists(filePath())) return;  // no settings yet
    std::string error;
    auto doc = ContentDoc::read(filePath(), filePath(), &error);
    if (!doc || !doc->root().is_object()) {
        if (doc) error = doc->message(doc->root(), "expected an object of whole numbers by name");
        Log::warning("settings: " + error + "; starting from none");
        return;
    }
    for (auto& [key, v] : doc->root().items()) {
        if (v.is_number_integer() && v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX)
            s.values[key] = v.get<int>();
        else
            Log::warning("settings: " +
                         doc->message(v, "\"" + key + "\" is not a whole number that fits an int; ignored"));
    }
}

// The values of the current data folder, read on first use.
Store& current() {
    Store& s = store();
    if (!s.loadedFrom || *s.loadedFrom != Files::persistentDataPath()) load(s);
    return s;
}

}  // namespace

bool hasKey(const std::string& key) { return current().values.count(key) > 0; }

int getInt(const std::string& key, int fallback) {
    auto& v = current().values;
    auto it = v.find(key);
    return it == v.end() ? fallback : it->second;
}

void setInt(const std::string& key, int value) {
    // Setting a key to the value it holds changes nothing on disk: the menu
    // sets its keys on every start, and each save waits for the disk.
    auto [it, added] = current().values.try_emplace(key, value);
    if (!added && it->second == value) return;
    it->second = value;
    save();
}

void deleteKey(const std::string& key) {
    if (current().values.erase(key)) save();
}

void save() {
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : current().values) j[k] = v;
    if (!Files::writeText(filePath(), j.dump(2) + "\n")) Log::error("settings: not saved");
}

void reload() { load(store()); }

}  // namespace pb::Settings
