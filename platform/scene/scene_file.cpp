// Building scenes and templates from scene files (the format is described in
// docs/scene-format.md).
//
// A build goes in two passes. The first creates every object with its
// components and reads every field through the component's field table;
// reference values are only recorded. The second resolves the recorded
// references, once every object they may point at exists. A template is
// built (both passes) the first time something is built from it, so that a
// copy of it already holds its own references. Any error stops the build,
// every object made so far is destroyed, and one message names the file,
// the object, the component and the field.
#include "platform/scene/scene_file.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/assets.h"
#include "platform/render/renderers.h"
#include "platform/scene/fields.h"

namespace pb::SceneFile {
namespace {

using Json = nlohmann::json;

struct BuildError {
    std::string message;
};

std::string quote(const std::string& s) { return "\"" + s + "\""; }

// Where in the file a value sits, for messages:
//   label: template "Apple": object "./Leaf": component "Mover": field "speed": ...
struct Where {
    std::string label;
    std::string templateName;  // empty outside templates
    std::string object;
    std::string component;
    std::string key;  // a field of the component, or a key of the object
    bool isField = false;

    std::string say(const std::string& what) const {
        std::string s = label + ": ";
        if (!templateName.empty()) s += "template " + quote(templateName) + ": ";
        if (!object.empty()) s += "object " + quote(object) + ": ";
        if (!component.empty()) s += "component " + quote(component) + ": ";
        if (!key.empty()) s += (isField ? "field " : "key ") + quote(key) + ": ";
        return s + what;
    }
    [[noreturn]] void fail(const std::string& what) const { throw BuildError{say(what)}; }
};

bool parseJson(const std::string& text, const std::string& label, Json& out, std::string& error) {
    try {
        out = Json::parse(text, nullptr, true, /*ignore_comments=*/true);
        return true;
    } catch (const Json::parse_error& e) {
        // Line and column of the character the parser stopped at.
        size_t at = e.byte == 0 ? 0 : std::min<size_t>(e.byte - 1, text.size());
        size_t line = 1, column = 1;
        for (size_t i = 0; i < at; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        std::string what = e.what();
        size_t col = what.find("column ");
        size_t colon = col == std::string::npos ? std::string::npos : what.find(": ", col);
        if (colon != std::string::npos) what = what.substr(colon + 2);
        error = label + ": line " + std::to_string(line) + ", column " + std::to_string(column) +
                ": not valid JSON: " + what;
        return false;
    } catch (const Json::exception& e) {
        // Numbers too large for a double ("1e999") fail after parsing, without a position.
        std::string what = e.what();
        size_t close = what.find("] ");
        error = label + ": not valid JSON: " + (close == std::string::npos ? what : what.substr(close + 2));
        return false;
    }
}

std::string joinPath(const std::string& parent, const std::string& name) {
    if (parent.empty()) return name;
    return parent + "/" + name;
}

// One template this build may make: of the file itself, or a shared one.
struct TemplateEntry {
    std::string name;
    std::string label;
    const Json* desc = nullptr;
    bool keyIsName = false;  // a template file: its "template" key is the name, not a base
    enum class State { NotBuilt, Building, Built } state = State::NotBuilt;
    GameObject* root = nullptr;
};

// Finds (and builds on demand) a shared template that is not in the World yet.
using ExternalTemplates = std::function<GameObject*(const std::string& name, std::string& problem)>;

const std::set<std::string, std::less<>>& objectKeys() {
    static const std::set<std::string, std::less<>> keys{"name",     "tag",      "layer", "active",
                                                         "position", "rotation", "scale", "components",
                                                         "children", "template"};
    return keys;
}

class Builder : public LoadContext {
public:
    Builder(World& world, std::string label) : world_(world), label_(std::move(label)) {}

    std::map<std::string, TemplateEntry, std::less<>> templates;
    ExternalTemplates external;
    std::vector<GameObject*> sceneRoots;

    // Destroys everything this build made (on an error).
    void discard() {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) world_.destroyImmediate(*it);
        created_.clear();
        sceneRoots.clear();
        for (auto& [name, t] : templates) t.root = nullptr;
    }

    void buildAllTemplates() {
        for (auto& [name, t] : templates) ensureTemplate(name, true, Where{t.label});
    }

    void buildSceneObjects(const Json& list) {
        Where at{label_};
        at.key = "objects";
        if (!list.is_array()) at.fail("expected a list of objects");
        for (size_t i = 0; i < list.size(); ++i)
            sceneRoots.push_back(buildObject(list[i], nullptr, "", nullptr, i));
        resolveDeferred();
    }

    void deferReference(JsonView value, std::function<void(GameObject*)> apply) override {
        deferred_.push_back({static_cast<const Json*>(value.raw()), std::move(apply), where_, scope_});
    }

private:
    struct Deferred {
        const Json* value;
        std::function<void(GameObject*)> apply;
        Where where;
        TemplateEntry* scope;
    };

    // ---- templates ------------------------------------------------------------
    GameObject* ensureTemplate(const std::string& name, bool forCopy, const Where& at) {
        auto it = templates.find(name);
        if (it != templates.end()) {
            TemplateEntry& t = it->second;
            if (t.state == TemplateEntry::State::Built) return t.root;
            if (t.state == TemplateEntry::State::Building) {
                if (forCopy) at.fail("template " + quote(name) + " is built from itself");
                if (!t.root) at.fail("template " + quote(name) + " refers to a template built from it");
                return t.root;
            }
            buildTemplate(t);
            return t.root;
        }
        if (GameObject* stored = world_.findTemplate(name)) return stored;
        if (external) {
            std::string problem;
            if (GameObject* made = external(name, problem)) return made;
            if (!problem.empty()) at.fail(problem);
        }
        at.fail("unknown template " + quote(name));
    }

    void buildTemplate(TemplateEntry& t) {
        t.state = TemplateEntry::State::Building;
        // A template is built in the middle of whatever needed it: keep that
        // build's pending references and position aside.
        std::vector<Deferred> outer = std::move(deferred_);
        deferred_.clear();
        Where outerWhere = where_;
        TemplateEntry* outerScope = scope_;
        std::string outerLabel = label_;
        label_ = t.label;

        buildObject(*t.desc, nullptr, "", &t, 0);
        resolveDeferred();

        label_ = outerLabel;
        scope_ = outerScope;
        where_ = outerWhere;
        deferred_ = std::move(outer);
        t.state = TemplateEntry::State::Built;
    }

    // ---- objects --------------------------------------------------------------
    // `templateOf` is set when this object is the root of that template.
    GameObject* buildObject(const Json& d, Transform* parent, const std::string& parentPath,
                            TemplateEntry* templateOf, size_t index) {
        if (templateOf) scope_ = templateOf;
        TemplateEntry* scope = scope_;
        bool inTemplate = scope != nullptr;

        Where at{label_};
        at.templateName = inTemplate ? scope->name : "";
        std::string fallback = parentPath.empty() && !inTemplate
                                   ? "objects[" + std::to_string(index) + "]"
                                   : joinPath(parentPath, "children[" + std::to_string(index) + "]");
        at.object = templateOf ? "." : fallback;
        if (!d.is_object()) at.fail("an object is written as {\"name\": ..., \"components\": [...]}");

        bool keyIsName = templateOf && templateOf->keyIsName;
        // Named as early as possible so that every message can say which object.
        if (!templateOf && d.contains("name") && d["name"].is_string())
            at.object = joinPath(parentPath, d["name"].get<std::string>());
        for (auto& [key, value] : d.items()) {
            if (!objectKeys().contains(key)) {
                at.fail("unknown key " + quote(key) +
                        " (an object has name, tag, layer, active, position, rotation, scale, components, "
                        "children "
                        "and template)");
            }
        }

        // The template this object is built from, if any.
        GameObject* base = nullptr;
        if (d.contains("template") && !keyIsName) {
            Where k = at;
            k.key = "template";
            const Json& v = d["template"];
            if (!v.is_string()) k.fail("expected the name of a template");
            base = ensureTemplate(v.get<std::string>(), true, k);
        }

        std::string name;
        if (d.contains("name")) {
            Where k = at;
            k.key = "name";
            if (!d["name"].is_string()) k.fail("expected a string");
            name = d["name"].get<std::string>();
        } else if (base) {
            name = base->name;
        } else if (templateOf) {
            name = templateOf->name;
        } else {
            name = "GameObject";
        }
        std::string path = templateOf ? "." : joinPath(parentPath, name);
        at.object = path;

        GameObject* obj = nullptr;
        if (base) {
            obj = world_.instantiate(*base, parent);
            if (!obj) at.fail("the template could not be copied here (see the error before)");
            obj->name = name;
        } else {
            obj = world_.createObject(name, parent);
        }
        if (!parent) created_.push_back(obj);
        if (templateOf) templateOf->root = obj;

        readObjectKeys(d, *obj, at);
        readComponents(d, *obj, at, base != nullptr);

        if (d.contains("children")) {
            Where k = at;
            k.key = "children";
            const Json& kids = d["children"];
            if (!kids.is_array()) k.fail("expected a list of objects");
            for (size_t i = 0; i < kids.size(); ++i)
                buildObject(kids[i], &obj->transform(), path, nullptr, i);
        }

        if (d.contains("active")) {
            Where k = at;
            k.key = "active";
            if (!d["active"].is_boolean()) k.fail("expected true or false");
            obj->setActive(d["active"].get<bool>());
        }
        return obj;
    }

    template <class T>
    T readValue(const Json& d, const char* key, const Where& at) {
        T value{};
        Where k = at;
        k.key = key;
        try {
            readField(JsonView(&d[key]), value, *this);
        } catch (const FieldError& e) {
            k.fail(e.message);
        }
        return value;
    }

    void readObjectKeys(const Json& d, GameObject& obj, const Where& at) {
        if (d.contains("tag")) obj.tag = readValue<std::string>(d, "tag", at);
        if (d.contains("layer")) {
            Where k = at;
            k.key = "layer";
            const Json& v = d["layer"];
            if (v.is_string()) {
                int layer = Layers::nameToLayer(v.get<std::string>());
                if (layer < 0) k.fail("unknown layer " + quote(v.get<std::string>()));
                obj.layer = layer;
            } else {
                int layer = -1;
                if (v.is_number()) layer = readValue<int>(d, "layer", at);
                if (layer < 0 || layer > 31) k.fail("expected the name of a layer (or its number, 0 to 31)");
                obj.layer = layer;
            }
        }
        Transform& t = obj.transform();
        if (d.contains("position")) t.setLocalPosition(readValue<Vec3>(d, "position", at));
        if (d.contains("rotation")) t.setLocalRotation(readValue<Quat>(d, "rotation", at));
        if (d.contains("scale")) {
            const Json& v = d["scale"];
            if (v.is_number()) {
                float s = static_cast<float>(v.get<double>());
                t.setLocalScale({s, s, s});
            } else {
                Where k = at;
                k.key = "scale";
                if (!v.is_array() || v.size() < 2 || v.size() > 3)
                    k.fail("expected a number or [x, y] or [x, y, z]");
                Vec3 s = readValue<Vec3>(d, "scale", at);
                if (v.size() == 2) s.z = 1;
                t.setLocalScale(s);
            }
        }
    }

    void readComponents(const Json& d, GameObject& obj, const Where& at, bool fromTemplate) {
        if (!d.contains("components")) return;
        const Json& list = d["components"];
        if (!list.is_array()) {
            Where k = at;
            k.key = "components";
            k.fail("expected a list of components");
        }
        std::map<const ComponentTypeInfo*, size_t> seen;  // entries of each type so far
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& c = list[i];
            Where cw = at;
            cw.component = "components[" + std::to_string(i) + "]";
            if (!c.is_object())
                cw.fail("a component is written as {\"type\": \"Name\", <field>: <value>...}");
            if (!c.contains("type") || !c["type"].is_string())
                cw.fail("missing \"type\" (the component's type name)");
            std::string type = c["type"].get<std::string>();
            cw.component = type;
            if (type == "Transform")
                cw.fail("the transform is given by the object's position, rotation and scale");
            const ComponentTypeInfo* info = ComponentRegistry::find(type);
            if (!info) cw.fail("unknown component type " + quote(type));

            // On an object built from a template, the n-th entry of a type
            // patches the copy's n-th component of exactly that type.
            Component* comp = nullptr;
            size_t nth = seen[info]++;
            if (fromTemplate) {
                size_t k = 0;
                for (auto& owned : obj.components())
                    if (ComponentRegistry::find(*owned) == info && k++ == nth) {
                        comp = owned.get();
                        break;
                    }
            }
            if (!comp) {
                if (!info->create) cw.fail(type + " is an abstract type and cannot be added");
                comp = obj.addComponentByName(type);
            }
            readComponentFields(c, *info, *comp, cw);
        }
    }

    void readComponentFields(const Json& c, const ComponentTypeInfo& info, Component& comp, const Where& cw) {
        for (auto& [key, value] : c.items()) {
            if (key == "type") continue;
            Where fw = cw;
            fw.key = key;
            fw.isField = true;
            if (key == "enabled") {
                if (!value.is_boolean()) fw.fail("expected true or false");
                comp.setEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = info.field(key);
            if (!f) {
                std::string known;
                for (auto& fi : info.fields()) known += (known.empty() ? "" : ", ") + fi.name;
                fw.fail("unknown field (" + info.name + " has: " + (known.empty() ? "no fields" : known) +
                        ")");
            }
            where_ = fw;
            try {
                f->load(comp, JsonView(&value), *this);
            } catch (const FieldError& e) {
                fw.fail(e.message);
            }
        }
    }

    // ---- references -------------------------------------------------------------
    void resolveDeferred() {
        // Resolving may build a template, which keeps its own list aside.
        std::vector<Deferred> list = std::move(deferred_);
        deferred_.clear();
        for (auto& d : list) {
            GameObject* target = resolve(*d.value, d.scope, d.where);
            try {
                d.apply(target);
            } catch (const FieldError& e) {
                d.where.fail(e.message);
            }
        }
    }

    GameObject* resolve(const Json& v, TemplateEntry* scope, const Where& at) {
        if (v.is_object()) {
            if (v.size() != 1 || !v.contains("template") || !v["template"].is_string())
                at.fail("a reference is a path string or {\"template\": \"Name\"}, not " +
                        JsonView(&v).dump());
            return ensureTemplate(v["template"].get<std::string>(), false, at);
        }
        if (!v.is_string()) at.fail("a reference is a path string or {\"template\": \"Name\"}");
        std::string path = v.get<std::string>();
        if (path.empty()) at.fail("empty path");
        if (scope) return resolveInTemplate(path, *scope, at);
        if (path == "." || path.starts_with("./"))
            at.fail("the path " + quote(path) +
                    " starts with \".\", which only templates use; write it from the top of the file");
        return walk(path, nullptr, at);
    }

    GameObject* resolveInTemplate(const std::string& path, TemplateEntry& scope, const Where& at) {
        if (path == ".") return scope.root;
        if (!path.starts_with("./"))
            at.fail("the path " + quote(path) + " must start at the template's root: \".\" or \"./child\"");
        return walk(path.substr(2), scope.root, at);
    }

    // Follows "a/b/c" from `from` (or from this file's top-level objects).
    GameObject* walk(const std::string& path, GameObject* from, const Where& at) {
        std::string done = from ? "." : "";
        GameObject* cur = from;
        size_t start = 0;
        while (start <= path.size()) {
            size_t slash = path.find('/', start);
            std::string part =
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
            if (part.empty()) at.fail("the path " + quote(path) + " has an empty part");
            GameObject* next = nullptr;
            if (cur) {
                for (Transform* ch : cur->transform().children())
                    if (ch->gameObject().name == part) {
                        next = &ch->gameObject();
                        break;
                    }
            } else {
                next = topLevel(part);
            }
            if (!next) {
                at.fail("no object " + quote(part) +
                        (done.empty() ? " at the top of the file" : " under " + quote(done)) + " (path " +
                        quote(path) + ")");
            }
            cur = next;
            done = joinPath(done, part);
            if (slash == std::string::npos) break;
            start = slash + 1;
        }
        return cur;
    }

    // The first top-level object of each name (paths in a scene start there).
    GameObject* topLevel(const std::string& name) {
        if (indexedRoots_ != sceneRoots.size()) {
            topIndex_.clear();
            for (GameObject* r : sceneRoots) topIndex_.try_emplace(r->name, r);
            indexedRoots_ = sceneRoots.size();
        }
        auto it = topIndex_.find(name);
        return it == topIndex_.end() ? nullptr : it->second;
    }

    World& world_;
    std::unordered_map<std::string, GameObject*> topIndex_;
    size_t indexedRoots_ = 0;
    std::string label_;
    std::vector<GameObject*> created_;  // objects made without a parent
    std::vector<Deferred> deferred_;
    Where where_;
    TemplateEntry* scope_ = nullptr;
};

// Runs `body`; turns every failure into one message.
template <class F>
bool guarded(const std::string& label, std::string& error, F&& body) {
    try {
        body();
        return true;
    } catch (const BuildError& e) {
        error = e.message;
    } catch (const FieldError& e) {
        error = label + ": " + e.message;
    } catch (const std::exception& e) {
        error = label + ": " + e.what();
    } catch (...) {
        error = label + ": unexpected failure while building";
    }
    return false;
}

bool readSceneName(const Json& doc, const std::string& label, std::string& name, std::string& error) {
    if (!doc.is_object()) {
        error = label + ": a scene file is a JSON object {\"scene\": \"Name\", \"objects\": [...]}";
        return false;
    }
    auto it = doc.find("scene");
    if (it == doc.end() || !it->is_string() || it->get<std::string>().empty()) {
        error = label + ": missing \"scene\" (the scene's name, a non-empty string)";
        return false;
    }
    name = it->get<std::string>();
    return true;
}

std::vector<std::string> readSortingLayers(const Json& doc, const std::string& label) {
    std::vector<std::string> out;
    auto it = doc.find("sortingLayers");
    if (it == doc.end()) return out;
    Where at{label};
    at.key = "sortingLayers";
    if (!it->is_array() || it->empty()) at.fail("expected a list of sorting layer names, in drawing order");
    for (auto& n : *it) {
        if (!n.is_string() || n.get<std::string>().empty()) at.fail("expected a list of sorting layer names");
        out.push_back(n.get<std::string>());
    }
    return out;
}

std::optional<std::string> readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

std::string declaredName(const std::string& jsonText, const std::string& label, std::string* error) {
    Json doc;
    std::string err, name;
    if (!parseJson(jsonText, label, doc, err) || !readSceneName(doc, label, name, err)) {
        if (error) *error = err;
        return "";
    }
    return name;
}

Result build(World& world, const std::string& jsonText, const std::string& label) {
    Result res;
    Json doc;
    if (!parseJson(jsonText, label, doc, res.error)) return res;
    if (!readSceneName(doc, label, res.sceneName, res.error)) return res;

    Builder b(world, label);
    std::vector<std::string> sortingLayers;
    bool ok = guarded(label, res.error, [&] {
        for (auto& [key, value] : doc.items())
            if (key != "scene" && key != "sortingLayers" && key != "templates" && key != "objects")
                throw BuildError{
                    label + ": unknown key " + quote(key) +
                    " at the top of the file (a scene file has scene, sortingLayers, templates and objects)"};
        sortingLayers = readSortingLayers(doc, label);
        if (auto it = doc.find("templates"); it != doc.end()) {
            if (!it->is_object())
                throw BuildError{label + ": key \"templates\": expected an object of templates by name"};
            for (auto& [name, desc] : it->items()) b.templates[name] = TemplateEntry{name, label, &desc};
        }
        b.buildAllTemplates();
        if (auto it = doc.find("objects"); it != doc.end()) b.buildSceneObjects(*it);
    });
    if (!ok) {
        b.discard();
        res.sceneName.clear();
        return res;
    }
    for (auto& [name, t] : b.templates) world.addTemplate(name, t.root, false);
    if (!sortingLayers.empty()) SortingLayers::define(sortingLayers);
    res.roots = b.sceneRoots;
    res.ok = true;
    return res;
}

namespace {

// A template file read and parsed, waiting to be built.
struct TemplateFile {
    std::string label;
    Json doc;
    bool building = false;
    bool done = false;
    bool ok = false;
};

bool readTemplateName(const Json& doc, const std::string& label, std::string& name, std::string& error) {
    if (!doc.is_object() || !doc.contains("template") || !doc["template"].is_string() ||
        doc["template"].get<std::string>().empty()) {
        error = label + ": a template file is a JSON object {\"template\": \"Name\", <object keys>...}";
        return false;
    }
    name = doc["template"].get<std::string>();
    return true;
}

Result buildTemplateDoc(World& world, const Json& doc, const std::string& name, const std::string& label,
                        bool shared, const ExternalTemplates& external) {
    Result res;
    res.sceneName = name;
    world.beginLoading();  // a template is stored, never awoken
    Builder b(world, label);
    b.external = external;
    b.templates[name] = TemplateEntry{name, label, &doc, true};
    if (guarded(label, res.error, [&] { b.buildAllTemplates(); })) {
        GameObject* root = b.templates[name].root;
        world.addTemplate(name, root, shared);
        res.roots = {root};
        res.ok = true;
    } else {
        b.discard();
    }
    world.adoptLoaded({});
    return res;
}

}  // namespace

Result buildTemplate(World& world, const std::string& jsonText, const std::string& label, bool shared) {
    Result res;
    Json doc;
    std::string name;
    if (!parseJson(jsonText, label, doc, res.error) || !readTemplateName(doc, label, name, res.error))
        return res;
    return buildTemplateDoc(world, doc, name, label, shared, nullptr);
}

void loadSharedTemplates(World& world) {
    // Once per World: a template root that this call stored is the witness.
    static World* loadedFor = nullptr;
    static Ref<GameObject> witness;
    if (loadedFor == &world && witness) return;

    std::filesystem::path dir = std::filesystem::path(Assets::contentDir()) / "templates";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return;
    std::vector<std::filesystem::path> paths;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());

    std::map<std::string, TemplateFile, std::less<>> files;
    for (auto& p : paths) {
        std::string label = "templates/" + p.filename().string();
        auto text = readText(p);
        if (!text) {
            Log::error(label + ": cannot read the file");
            continue;
        }
        TemplateFile f{label};
        std::string name, error;
        if (!parseJson(*text, label, f.doc, error) || !readTemplateName(f.doc, label, name, error)) {
            Log::error(error);
            continue;
        }
        if (files.contains(name)) {
            Log::error(label + ": template " + quote(name) + " is already declared by " + files[name].label);
            continue;
        }
        if (world.findTemplate(name)) continue;  // stored by an earlier call
        files.emplace(name, std::move(f));
    }

    // Templates may be built from each other: each is built when first needed.
    std::function<GameObject*(const std::string&, std::string&)> ensure =
        [&](const std::string& name, std::string& problem) -> GameObject* {
        auto it = files.find(name);
        if (it == files.end()) return nullptr;
        TemplateFile& f = it->second;
        if (f.done) {
            if (!f.ok) problem = "the shared template " + quote(name) + " could not be built";
            return f.ok ? world.findTemplate(name) : nullptr;
        }
        if (f.building) {
            problem = "the shared templates " + quote(name) + " are built from each other";
            return nullptr;
        }
        f.building = true;
        Result r = buildTemplateDoc(world, f.doc, name, f.label, true, ensure);
        f.building = false;
        f.done = true;
        if (!r.ok) {
            Log::error(r.error);
            problem = "the shared template " + quote(name) + " could not be built";
            return nullptr;
        }
        f.ok = true;
        return r.roots.front();
    };
    for (auto& [name, f] : files) {
        std::string problem;
        GameObject* root = f.done ? nullptr : ensure(name, problem);
        if (root && (loadedFor != &world || !witness)) {
            loadedFor = &world;
            witness = root;
        }
    }
}

}  // namespace pb::SceneFile
