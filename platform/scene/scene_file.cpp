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
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_map>

#include "platform/core/content_file.h"
#include "platform/core/files.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "platform/scene/scene_name_skim.h"

namespace pb::SceneFile {
namespace {

using Json = ContentDoc::Json;  // nlohmann::ordered_json: keys in file order

struct BuildError {
    std::string message;
};

std::string quote(const std::string& s) { return "\"" + s + "\""; }

// The files being built now, so that a message can give the line and column
// of the value it is about.
std::vector<const ContentDoc*>& openDocs() {
    static std::vector<const ContentDoc*> docs;
    return docs;
}
struct OpenDoc {
    explicit OpenDoc(const ContentDoc& d) : doc(&d) { openDocs().push_back(doc); }
    ~OpenDoc() { std::erase(openDocs(), doc); }
    OpenDoc(const OpenDoc&) = delete;
    OpenDoc& operator=(const OpenDoc&) = delete;
    const ContentDoc* doc;
};
std::optional<TextPos> placeOf(const Json* node) {
    if (!node) return std::nullopt;
    for (auto it = openDocs().rbegin(); it != openDocs().rend(); ++it)
        if (auto p = (*it)->where(*node)) return p;
    return std::nullopt;
}

// Where in the file a value sits, for messages:
//   label: line 12, column 7: template "Apple": object "./Leaf": component "Mover": field "speed": ...
struct Where {
    std::string label;
    const Json* node = nullptr;  // the object or component written there, for its line
    std::string templateName;  // empty outside templates
    std::string object;
    std::string component;
    std::string key;  // a field of the component, or a key of the object
    bool isField = false;

    std::string say(const std::string& what) const {
        // The line of the key's value when the key is written, else of the object.
        const Json* at = node;
        if (at && !key.empty() && at->is_object())
            if (auto it = at->find(key); it != at->end()) at = &*it;
        std::string s = label;
        if (auto p = placeOf(at)) s += ": line " + std::to_string(p->line) + ", column " + std::to_string(p->column);
        s += ": ";
        if (!templateName.empty()) s += "template " + quote(templateName) + ": ";
        if (!object.empty()) s += "object " + quote(object) + ": ";
        if (!component.empty()) s += "component " + quote(component) + ": ";
        if (!key.empty()) s += (isField ? "field " : "key ") + quote(key) + ": ";
        return s + what;
    }
    [[noreturn]] void fail(const std::string& what) const { throw BuildError{say(what)}; }
};

// Parses a scene or template file; on a fault, the message names its line and column.
std::optional<ContentDoc> parseJson(const std::string& text, const std::string& label, std::string& error) {
    return ContentDoc::parse(text, label, &error);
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
    static const std::set<std::string, std::less<>> keys{"name",     "tag",        "layer",    "active",
                                                         "position", "rotation",   "scale",    "components",
                                                         "children", "template",   "remove"};
    return keys;
}

constexpr const char* kObjectKeysList =
    "name, tag, layer, active, position, rotation, scale, components, children, template and remove";

// ---- values worked out for each copy ------------------------------------------
//
// A template's scene paths, its selectors and its depth-rule values cannot be
// worked out in the template itself: they depend on the scene and on where
// the copy stands. They are kept with the template's component and read again
// for every copy, when the copy is made (from a file or from code).
struct LateValue {
    Ref<Component> owner;           // the component (the transform for "scale": "depth")
    const FieldInfo* field = nullptr;  // none for the object's scale
    std::shared_ptr<const Json> value;
    Ref<GameObject> anchor;         // what "." means in the value's paths
    std::string label;              // where it was written, for messages
};

struct LateStore {
    std::unordered_map<const Object*, std::vector<LateValue>> byOwner;

    void add(LateValue v) {
        auto& list = byOwner[v.owner.get()];
        // An address can come back for a new object: drop what belonged to the old one.
        std::erase_if(list, [&](const LateValue& o) { return o.owner.get() != v.owner.get(); });
        std::erase_if(list, [&](const LateValue& o) { return o.field == v.field; });
        list.push_back(std::move(v));
    }
    void cancel(const Component* owner, const FieldInfo* field) {
        auto it = byOwner.find(owner);
        if (it == byOwner.end()) return;
        std::erase_if(it->second, [&](const LateValue& o) { return o.field == field; });
        if (it->second.empty()) byOwner.erase(it);
    }
    // The late values of the originals of a copy, moved onto the copy.
    std::vector<LateValue> forCopy(const CloneContext& ctx) {
        std::vector<LateValue> out;
        if (byOwner.empty()) return out;
        for (auto& [src, dst] : ctx.map) {
            auto it = byOwner.find(src);
            if (it == byOwner.end()) continue;
            for (const LateValue& v : it->second) {
                if (v.owner.get() != src) continue;
                LateValue c = v;
                c.owner = static_cast<Component*>(dst);
                c.anchor = static_cast<GameObject*>(ctx.remap(v.anchor.get()));
                out.push_back(std::move(c));
            }
        }
        // A fixed order (the map is by address): by the copy's own creation order.
        std::sort(out.begin(), out.end(), [](const LateValue& a, const LateValue& b) {
            return a.owner.get()->slot() < b.owner.get()->slot();
        });
        return out;
    }
    void prune() {
        for (auto it = byOwner.begin(); it != byOwner.end();) {
            std::erase_if(it->second, [&](const LateValue& o) { return o.owner.get() != it->first; });
            it = it->second.empty() ? byOwner.erase(it) : std::next(it);
        }
    }
};

LateStore& lateStore() {
    static LateStore s;
    return s;
}

DepthRule& depthRule() {
    static DepthRule r;
    return r;
}

// The objects a selector picks under `parent`: {"childrenOf": path, "tag": ..,
// "component": .., "recursive": true, "includeSelf": true}, in child order
// (depth first), the parent itself first when asked for.
std::vector<GameObject*> pickChildren(GameObject& parent, const Json& sel) {
    for (auto& [key, value] : sel.items())
        if (key != "childrenOf" && key != "tag" && key != "component" && key != "recursive" && key != "includeSelf")
            throw FieldError{"unknown key " + quote(key) +
                             " in a selector (it has childrenOf, tag, component, recursive and includeSelf)"};
    std::optional<std::string> tag;
    const ComponentTypeInfo* wanted = nullptr;
    bool recursive = false;
    if (sel.contains("tag")) {
        if (!sel["tag"].is_string()) throw FieldError{"a selector's \"tag\" is a string"};
        tag = sel["tag"].get<std::string>();
    }
    if (sel.contains("component")) {
        if (!sel["component"].is_string()) throw FieldError{"a selector's \"component\" is a type name"};
        wanted = ComponentRegistry::find(sel["component"].get<std::string>());
        if (!wanted) throw FieldError{"unknown component type " + quote(sel["component"].get<std::string>())};
    }
    if (sel.contains("recursive")) {
        if (!sel["recursive"].is_boolean()) throw FieldError{"a selector's \"recursive\" is true or false"};
        recursive = sel["recursive"].get<bool>();
    }
    bool includeSelf = false;
    if (sel.contains("includeSelf")) {
        if (!sel["includeSelf"].is_boolean()) throw FieldError{"a selector's \"includeSelf\" is true or false"};
        includeSelf = sel["includeSelf"].get<bool>();
    }
    auto matches = [&](GameObject& g) {
        if (tag && g.tag != *tag) return false;
        if (!wanted) return true;
        for (auto& c : g.components()) {
            const ComponentTypeInfo* info = ComponentRegistry::find(*c);
            if (info && !c->isDestroyPending() && info->isA(wanted->name)) return true;
        }
        return false;
    };
    std::vector<GameObject*> out;
    if (includeSelf && matches(parent)) out.push_back(&parent);
    std::vector<Transform*> stack;
    auto pushChildren = [&](Transform& t) {
        auto& ch = t.children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(*it);
    };
    pushChildren(parent.transform());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject& g = t->gameObject();
        if (g.isDestroyPending()) continue;
        if (matches(g)) out.push_back(&g);
        if (recursive) pushChildren(*t);
    }
    return out;
}

// Follows "a/b/c" below `from`; `top` finds the first part when `from` is none.
GameObject* walkPath(const std::string& path, GameObject* from, const std::function<GameObject*(const std::string&)>& top,
                     const std::function<void(const std::string&)>& fail) {
    std::string done = from ? "." : "";
    GameObject* cur = from;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty()) fail("the path " + quote(path) + " has an empty part");
        GameObject* next = nullptr;
        if (cur) {
            for (Transform* ch : cur->transform().children())
                if (ch->gameObject().name == part && !ch->gameObject().isDestroyPending()) {
                    next = &ch->gameObject();
                    break;
                }
        } else {
            next = top(part);
        }
        if (!next) {
            fail("no object " + quote(part) + (done.empty() ? " at the top of the file" : " under " + quote(done)) +
                 " (path " + quote(path) + ")");
        }
        cur = next;
        done = joinPath(done, part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return cur;
}

// "depth+N" counts from the object that stands on the floor: the nearest one
// at or above it whose own draw order is plain "depth" (a table's legs count
// from the table, a seated person's arms from her chair), else the object
// itself. "depth+0" is a part's, not a plain "depth".
const GameObject& depthAnchor(const GameObject& g, const std::set<const GameObject*>& plain) {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (plain.contains(&t->gameObject())) return t->gameObject();
    return g;
}

// The depth rule's values for a thing, or an error saying that the game has none.
int depthOrderFor(const GameObject& thing, const std::vector<GameObject*>& roots) {
    if (!depthRule().sortingOrder) throw FieldError{"\"depth\" needs the game's depth rule, and none is set"};
    return depthRule().sortingOrder(thing, roots);
}

// Works out a batch of "depth" draw orders once every value of it is read
// (a part counts from its thing); `onError(order, message)` for a failure.
template <class Order, class OnError>
void applyDepthOrders(std::vector<Order>& orders, const std::vector<GameObject*>& roots, OnError onError) {
    std::set<const GameObject*> plain;
    for (auto& o : orders)
        if (o.plain && o.thing) plain.insert(o.thing.get());
    for (auto& o : orders) {
        GameObject* g = o.thing.get();
        if (!g) continue;
        try {
            o.apply(depthOrderFor(depthAnchor(*g, plain), roots) + o.offset);
        } catch (const FieldError& e) {
            onError(o, e.message);
        }
    }
}
float depthScaleFor(const GameObject& thing, const std::vector<GameObject*>& roots) {
    if (!depthRule().scale) throw FieldError{"\"depth\" needs the game's depth rule, and none is set"};
    return depthRule().scale(thing, roots);
}

// The top-level object of that name for paths written by game code: one of
// the running scene's first, else a kept one.
GameObject* runningRoot(const World& world, const std::string& name) {
    for (GameObject* r : world.roots())
        if (r->name == name && !r->isDestroyPending() && r->sceneName() == world.activeSceneName()) return r;
    for (GameObject* r : world.roots())
        if (r->name == name && !r->isDestroyPending()) return r;
    return nullptr;
}

// Reads a copy's late values at once, outside any file (copies made by game
// code while the scene runs). Paths start at the scene's top-level objects.
class RuntimeContext : public LoadContext {
public:
    RuntimeContext(World& world, GameObject* anchor) : world_(world), anchor_(anchor) {}

    void deferReference(JsonView value, std::function<void(GameObject*)> apply) override {
        apply(resolve(*static_cast<const Json*>(value.raw())));
    }
    void deferSelection(JsonView selector, std::function<void(const std::vector<GameObject*>&)> apply) override {
        const Json& sel = *static_cast<const Json*>(selector.raw());
        GameObject* parent = resolve(sel["childrenOf"]);
        apply(pickChildren(*parent, sel));
    }
    void deferDepthOrder(int offset, bool plain, std::function<void(int)> apply) override {
        if (!thing) throw FieldError{"\"depth\" is only for a component's draw order"};
        depthOrders.push_back({Ref<GameObject>(thing), offset, plain, std::move(apply), label});
    }
    GameObject* thing = nullptr;
    std::string label;
    struct DepthOrder {
        Ref<GameObject> thing;
        int offset;
        bool plain;
        std::function<void(int)> apply;
        std::string label;
    };
    // Worked out once every value of the copy is read (a part counts from its thing).
    std::vector<DepthOrder> depthOrders;

private:
    GameObject* resolve(const Json& v) {
        auto fail = [](const std::string& what) { throw FieldError{what}; };
        if (v.is_object()) {
            if (v.size() != 1 || !v.contains("template") || !v["template"].is_string())
                fail("a reference is a path string or {\"template\": \"Name\"}");
            GameObject* t = world_.findTemplate(v["template"].get<std::string>());
            if (!t) fail("unknown template " + quote(v["template"].get<std::string>()));
            return t;
        }
        if (!v.is_string() || v.get<std::string>().empty()) fail("a reference is a path string");
        std::string path = v.get<std::string>();
        if (path == ".") return anchor_;
        if (path.starts_with("./")) {
            if (!anchor_) fail("the copy has lost the part its paths start from");
            return walkPath(path.substr(2), anchor_, nullptr, fail);
        }
        return walkPath(path, nullptr, [&](const std::string& n) { return runningRoot(world_, n); }, fail);
    }
    World& world_;
    GameObject* anchor_;
};

// The objects built from the file that one build is making; the copy hook
// hands it the late values of copies made during the build.
class Builder;
Builder*& activeBuilder() {
    static Builder* b = nullptr;
    return b;
}

void checkSameLengths(const Component& c, const std::function<void(const std::string&)>& fail,
                      const std::set<const FieldInfo*>* skip = nullptr) {
    const ComponentTypeInfo* info = ComponentRegistry::find(c);
    if (!info) return;
    for (auto& [a, b] : info->sameLengthPairs()) {
        const FieldInfo* fa = info->field(a);
        const FieldInfo* fb = info->field(b);
        if (!fa || !fb || !fa->length || !fb->length) continue;
        if (skip && (skip->contains(fa) || skip->contains(fb))) continue;
        size_t la = fa->length(c), lb = fb->length(c);
        if (la != lb)
            fail("fields " + quote(a) + " and " + quote(b) + " are parallel lists, but " + quote(a) + " has " +
                 std::to_string(la) + " items and " + quote(b) + " has " + std::to_string(lb));
    }
    // The component's own rules need every list resolved.
    if (skip && !skip->empty()) return;
    for (auto& check : info->checks())
        if (std::string what = check(c); !what.empty()) fail(what);
}

// Objects nested deeper than this are refused (a loop of children in
// generated content, not a room).
constexpr size_t kMaxDepth = 100;

class Builder : public LoadContext {
public:
    Builder(World& world, std::string label) : world_(world), label_(std::move(label)) {
        outer_ = activeBuilder();
        activeBuilder() = this;
    }
    ~Builder() override { activeBuilder() = outer_; }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    std::map<std::string, TemplateEntry, std::less<>> templates;
    ExternalTemplates external;
    std::vector<GameObject*> sceneRoots;

    // Destroys everything this build made (on an error).
    void discard() {
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) world_.destroyImmediate(*it);
        created_.clear();
        sceneRoots.clear();
        for (auto& [name, t] : templates) t.root = nullptr;
        lateStore().prune();
    }

    void buildAllTemplates() {
        for (auto& [name, t] : templates) ensureTemplate(name, true, Where{t.label});
    }

    void buildSceneObjects(const Json& list) {
        Where at{label_};
        at.key = "objects";
        if (!list.is_array()) at.fail("expected a list of objects");
        for (size_t i = 0; i < list.size(); ++i)
            sceneRoots.push_back(buildObject(list[i], nullptr, "", nullptr, i, 0));
        resolveDeferred();
        resolveDepth();
        checkLengths(sceneRoots);
    }

    // One copy made by game code with a patch laid over it, by the same rules
    // as a copy in a file; paths start at the running scene's objects.
    GameObject* buildCopy(const Json& d) {
        runtimeTop_ = true;
        GameObject* obj = buildObject(d, nullptr, "", nullptr, 0, 0);
        resolveDeferred();
        resolveDepth();
        checkLengths({obj});
        return obj;
    }

    // Late values of a copy just made by World::instantiate during this build.
    void takeCopied(std::vector<LateValue> values) {
        if (scope_) {
            // The copy is part of a template: its copies work them out.
            for (auto& v : values) lateStore().add(std::move(v));
        } else {
            for (auto& v : values) pendingLate_.push_back(std::move(v));
        }
    }

    void deferReference(JsonView value, std::function<void(GameObject*)> apply) override {
        const Json* v = static_cast<const Json*>(value.raw());
        if (scope_ && !lateAnchor_ && isScenePath(*v)) {
            late_ = true;  // a scene path inside a template: read again for each copy
            return;
        }
        deferred_.push_back({v, std::move(apply), {}, where_, scope_, lateAnchor_});
    }

    void deferSelection(JsonView selector, std::function<void(const std::vector<GameObject*>&)> apply) override {
        if (scope_ && !lateAnchor_) {
            late_ = true;  // each copy picks its own parts (a copy may add some)
            return;
        }
        Deferred d{static_cast<const Json*>(selector.raw()), nullptr, std::move(apply), where_, scope_, lateAnchor_};
        deferred_.push_back(std::move(d));
    }

    void deferDepthOrder(int offset, bool plain, std::function<void(int)> apply) override {
        if (scope_ && !lateAnchor_) {
            late_ = true;  // a copy stands elsewhere than its template
            return;
        }
        if (!currentObject_) where_.fail("\"depth\" is only for a component's draw order");
        depthOrders_.push_back({Ref<GameObject>(currentObject_), offset, plain, std::move(apply), where_});
    }

private:
    struct Deferred {
        const Json* value;
        std::function<void(GameObject*)> apply;
        std::function<void(const std::vector<GameObject*>&)> applyList;
        Where where;
        TemplateEntry* scope;
        GameObject* anchor;  // for late values: what "." is
    };
    struct DepthOrder {
        Ref<GameObject> thing;
        int offset;
        bool plain;
        std::function<void(int)> apply;
        Where where;
    };
    struct DepthScale {
        Ref<GameObject> thing;
        Where where;
    };

    static bool isScenePath(const Json& v) {
        if (!v.is_string()) return false;
        const std::string& s = v.get_ref<const std::string&>();
        return !s.empty() && s != "." && !s.starts_with("./");
    }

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
        if (external) {
            // A shared template is made of shared ones, whatever templates
            // the scene running meanwhile has of the same names.
            std::string problem;
            if (GameObject* made = external(name, problem)) return made;
            if (!problem.empty()) at.fail(problem);
            for (auto& t : world_.templates())
                if (t.shared && t.name == name) return t.root;
        } else if (GameObject* stored = world_.findTemplate(name)) {
            return stored;
        }
        at.fail("unknown template " + quote(name));
    }

    void buildTemplate(TemplateEntry& t) {
        t.state = TemplateEntry::State::Building;
        // A template is built in the middle of whatever needed it: keep that
        // build's pending work and position aside.
        std::vector<Deferred> outer = std::move(deferred_);
        deferred_.clear();
        std::vector<LateValue> outerLate = std::move(pendingLate_);
        pendingLate_.clear();
        Where outerWhere = where_;
        TemplateEntry* outerScope = scope_;
        std::string outerLabel = label_;
        GameObject* outerObject = currentObject_;
        label_ = t.label;

        buildObject(*t.desc, nullptr, "", &t, 0, 0);
        resolveDeferred();
        checkLengths({t.root});

        label_ = outerLabel;
        scope_ = outerScope;
        where_ = outerWhere;
        currentObject_ = outerObject;
        deferred_ = std::move(outer);
        pendingLate_ = std::move(outerLate);
        t.state = TemplateEntry::State::Built;
    }

    // ---- objects --------------------------------------------------------------
    // `templateOf` is set when this object is the root of that template.
    GameObject* buildObject(const Json& d, Transform* parent, const std::string& parentPath,
                            TemplateEntry* templateOf, size_t index, size_t depth) {
        if (templateOf) scope_ = templateOf;
        TemplateEntry* scope = scope_;
        bool inTemplate = scope != nullptr;

        Where at{label_, &d};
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
        checkKeys(d, at, keyIsName);
        if (depth >= kMaxDepth)
            at.fail("objects are nested more than " + std::to_string(kMaxDepth) + " deep");
        if (d.contains("remove")) {
            Where k = at;
            k.key = "remove";
            k.fail(parent ? "no child of this name in the template to leave out"
                          : "only a child of a copy can be left out");
        }

        // The template this object is built from, if any. A template file's
        // "template" key is its own name, so there the base is "base".
        GameObject* base = nullptr;
        const char* baseKey = keyIsName ? "base" : "template";
        if (d.contains(baseKey)) {
            Where k = at;
            k.key = baseKey;
            const Json& v = d[baseKey];
            if (!v.is_string()) k.fail("expected the name of a template");
            base = ensureTemplate(v.get<std::string>(), true, k);
        }

        std::string name;
        if (d.contains("name")) {
            Where k = at;
            k.key = "name";
            if (!d["name"].is_string()) k.fail("expected a string");
            name = d["name"].get<std::string>();
        } else if (keyIsName) {
            name = templateOf->name;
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
            if (!obj) at.fail("template " + quote(base->name) + " could not be copied here (see the error before)");
            obj->name = name;
        } else {
            obj = world_.createObject(name, parent);
        }
        if (!parent) created_.push_back(obj);
        if (templateOf) templateOf->root = obj;

        fillObject(d, *obj, at, base != nullptr, path, depth);
        return obj;
    }

    void checkKeys(const Json& d, const Where& at, bool templateFile = false) {
        for (auto& [key, value] : d.items())
            if (!objectKeys().contains(key) && !(templateFile && key == "base"))
                at.fail("unknown key " + quote(key) + " (an object has " + kObjectKeysList + ")");
    }

    // Keys, components and children of a new object or of a part of a copy.
    void fillObject(const Json& d, GameObject& obj, const Where& at, bool fromTemplate, const std::string& path,
                    size_t depth) {
        readObjectKeys(d, obj, at);
        readComponents(d, obj, at, fromTemplate);
        if (d.contains("children")) {
            Where k = at;
            k.key = "children";
            const Json& kids = d["children"];
            if (!kids.is_array()) k.fail("expected a list of objects");
            if (fromTemplate)
                patchChildren(kids, obj, path, at, depth);
            else
                for (size_t i = 0; i < kids.size(); ++i)
                    buildObject(kids[i], &obj.transform(), path, nullptr, i, depth + 1);
        }
        if (d.contains("active")) {
            Where k = at;
            k.key = "active";
            if (!d["active"].is_boolean()) k.fail("expected true or false");
            obj.setActive(d["active"].get<bool>());
        }
    }

    // Children of a copy: an entry named like a child of the template patches
    // it (the n-th entry of a name patches the n-th child of that name), one
    // with "remove": true leaves it out, any other entry adds a child.
    void patchChildren(const Json& kids, GameObject& obj, const std::string& path, const Where& at, size_t depth) {
        std::vector<GameObject*> originals;
        for (Transform* ch : obj.transform().children()) originals.push_back(&ch->gameObject());
        std::map<std::string, size_t> seen;
        std::vector<GameObject*> toRemove;
        for (size_t i = 0; i < kids.size(); ++i) {
            const Json& e = kids[i];
            GameObject* match = nullptr;
            if (e.is_object() && e.contains("name") && e["name"].is_string()) {
                const std::string& n = e["name"].get_ref<const std::string&>();
                size_t nth = seen[n]++;
                for (GameObject* g : originals)
                    if (g->name == n && nth-- == 0) {
                        match = g;
                        break;
                    }
            }
            if (!match) {
                buildObject(e, &obj.transform(), path, nullptr, i, depth + 1);
                continue;
            }
            std::string childPath = path == "." ? "./" + match->name : joinPath(path, match->name);
            Where cw = at;
            cw.node = &e;
            cw.object = childPath;
            checkKeys(e, cw);
            if (depth + 1 >= kMaxDepth)
                cw.fail("objects are nested more than " + std::to_string(kMaxDepth) + " deep");
            if (e.contains("template")) {
                Where k = cw;
                k.key = "template";
                k.fail("this entry patches the template's child " + quote(match->name) +
                       "; to put a copy of another template there, leave the child out (\"remove\": true) and "
                       "add one under a new name");
            }
            if (e.contains("remove")) {
                Where k = cw;
                k.key = "remove";
                if (!e["remove"].is_boolean()) k.fail("expected true or false");
                if (e.size() != 2) k.fail("a child that is left out takes no other keys than its name");
                if (e["remove"].get<bool>()) {
                    toRemove.push_back(match);
                    continue;
                }
            }
            fillObject(e, *match, cw, true, childPath, depth + 1);
        }
        for (GameObject* g : toRemove) {
            std::erase_if(pendingLate_, [&](const LateValue& v) {
                Component* c = v.owner.get();
                return !c || c->gameObject().transform().isChildOf(&g->transform()) || &c->gameObject() == g;
            });
            world_.destroyImmediate(g);
        }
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
            Where k = at;
            k.key = "scale";
            cancelLate(&t, nullptr);
            if (v.is_number()) {
                float s = static_cast<float>(v.get<double>());
                t.setLocalScale({s, s, s});
            } else if (v.is_string() && v.get<std::string>() == "depth") {
                if (scope_ && !lateAnchor_) {
                    lateStore().add({Ref<Component>(&t), nullptr, std::make_shared<Json>(v),
                                     Ref<GameObject>(scope_->root), k.say("")});
                } else {
                    depthScales_.push_back({Ref<GameObject>(&obj), k});
                }
            } else {
                if (!v.is_array() || v.size() < 2 || v.size() > 3)
                    k.fail("expected a number, \"depth\", [x, y] or [x, y, z]");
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
            cw.node = &c;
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
            // A value written here wins over one the template works out for each copy.
            cancelLate(&comp, f);
            loadField(comp, *f, value, fw, nullptr);
        }
    }

    // Reads one field; inside a template, a value that depends on the copy
    // is kept to be read again for every copy.
    void loadField(Component& comp, const FieldInfo& f, const Json& value, const Where& fw, GameObject* anchor) {
        where_ = fw;
        late_ = false;
        lateAnchor_ = anchor;
        currentObject_ = &comp.gameObject();
        try {
            f.load(comp, JsonView(&value), *this);
        } catch (const FieldError& e) {
            lateAnchor_ = nullptr;
            fw.fail(e.message);
        }
        lateAnchor_ = nullptr;
        if (late_) {
            lateStore().add({Ref<Component>(&comp), &f, std::make_shared<Json>(value),
                             Ref<GameObject>(scope_->root), fw.say("")});
            lateFields_.insert({&comp, &f});
        }
        late_ = false;
    }

    void cancelLate(Component* comp, const FieldInfo* f) {
        lateStore().cancel(comp, f);
        lateFields_.erase({comp, f});
        std::erase_if(pendingLate_, [&](const LateValue& v) { return v.owner.get() == comp && v.field == f; });
    }

    // ---- references -------------------------------------------------------------
    void resolveDeferred() {
        // Late values of copies are read first; what they defer joins the list.
        std::vector<LateValue> late = std::move(pendingLate_);
        pendingLate_.clear();
        for (LateValue& v : late) applyLate(v);

        // Resolving may build a template, which keeps its own list aside.
        std::vector<Deferred> list = std::move(deferred_);
        deferred_.clear();
        for (auto& d : list) {
            if (d.applyList) {
                GameObject* parent = resolve((*d.value)["childrenOf"], d.scope, d.anchor, d.where);
                try {
                    d.applyList(pickChildren(*parent, *d.value));
                } catch (const FieldError& e) {
                    d.where.fail(e.message);
                }
                continue;
            }
            GameObject* target = resolve(*d.value, d.scope, d.anchor, d.where);
            try {
                d.apply(target);
            } catch (const FieldError& e) {
                d.where.fail(e.message);
            }
        }
    }

    void applyLate(LateValue& v) {
        Component* comp = v.owner.get();
        if (!comp) return;
        Where w{v.label.substr(0, v.label.size() >= 2 ? v.label.size() - 2 : 0)};
        w.label += ": copy " + quote(comp->gameObject().name);
        if (!v.field) {
            depthScales_.push_back({Ref<GameObject>(&comp->gameObject()), w});
            return;
        }
        GameObject* anchor = v.anchor.get();
        if (!anchor) w.fail("the copy has lost the part its paths start from");
        TemplateEntry* savedScope = scope_;
        scope_ = nullptr;
        where_ = w;
        lateAnchor_ = anchor;
        currentObject_ = &comp->gameObject();
        try {
            v.field->load(*comp, JsonView(v.value.get()), *this);
        } catch (const FieldError& e) {
            lateAnchor_ = nullptr;
            scope_ = savedScope;
            w.fail(e.message);
        }
        lateAnchor_ = nullptr;
        scope_ = savedScope;
    }

    void resolveDepth() {
        for (auto& s : depthScales_) {
            GameObject* g = s.thing.get();
            if (!g) continue;
            float k = 1;
            try {
                k = depthScaleFor(*g, sceneRoots);
            } catch (const FieldError& e) {
                s.where.fail(e.message);
            }
            g->transform().setLocalScale({k, k, k});
        }
        depthScales_.clear();
        applyDepthOrders(depthOrders_, sceneRoots,
                         [](const DepthOrder& o, const std::string& what) { o.where.fail(what); });
        depthOrders_.clear();
    }

    // Parallel lists of every component under `roots`, once all is resolved.
    void checkLengths(const std::vector<GameObject*>& roots) {
        std::vector<GameObject*> stack(roots.begin(), roots.end());
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            if (!g) continue;
            for (auto& c : g->components()) {
                std::set<const FieldInfo*> skip;
                for (auto& [owner, f] : lateFields_)
                    if (owner == c.get()) skip.insert(f);
                checkSameLengths(*c, [&](const std::string& what) {
                    Where w{label_};
                    w.object = g->name;
                    w.component = c->typeName();
                    w.fail(what);
                }, &skip);
            }
            for (Transform* ch : g->transform().children()) stack.push_back(&ch->gameObject());
        }
    }

    GameObject* resolve(const Json& v, TemplateEntry* scope, GameObject* anchor, const Where& at) {
        if (v.is_object()) {
            if (v.size() != 1 || !v.contains("template") || !v["template"].is_string())
                at.fail("a reference is a path string or {\"template\": \"Name\"} (or {\"path\": ..., \"index\": n} "
                        "for a component), not " + JsonView(&v).dump());
            return ensureTemplate(v["template"].get<std::string>(), false, at);
        }
        if (!v.is_string()) at.fail("a reference is a path string or {\"template\": \"Name\"}");
        std::string path = v.get<std::string>();
        if (path.empty()) at.fail("empty path");
        if (anchor) {
            if (path == ".") return anchor;
            if (path.starts_with("./")) return walk(path.substr(2), anchor, at);
            return walk(path, nullptr, at);
        }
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
        return walkPath(path, from, [&](const std::string& n) { return topLevel(n); },
                        [&](const std::string& what) { at.fail(what); });
    }

    // The first top-level object of each name (paths in a scene start there).
    GameObject* topLevel(const std::string& name) {
        if (runtimeTop_) return runningRoot(world_, name);
        if (indexedRoots_ != sceneRoots.size()) {
            topIndex_.clear();
            for (GameObject* r : sceneRoots) topIndex_.try_emplace(r->name, r);
            indexedRoots_ = sceneRoots.size();
        }
        auto it = topIndex_.find(name);
        return it == topIndex_.end() ? nullptr : it->second;
    }

    World& world_;
    Builder* outer_ = nullptr;
    std::unordered_map<std::string, GameObject*> topIndex_;
    size_t indexedRoots_ = 0;
    std::string label_;
    std::vector<GameObject*> created_;  // objects made without a parent
    std::vector<Deferred> deferred_;
    std::vector<LateValue> pendingLate_;  // of copies in the scene, read in the resolve pass
    std::vector<DepthOrder> depthOrders_;
    std::vector<DepthScale> depthScales_;
    std::set<std::pair<const Component*, const FieldInfo*>> lateFields_;
    Where where_;
    TemplateEntry* scope_ = nullptr;
    GameObject* currentObject_ = nullptr;
    GameObject* lateAnchor_ = nullptr;  // set while a copy's late value is read
    bool late_ = false;
    bool runtimeTop_ = false;  // paths start at the running scene (a copy made by code)
};

// Late values of copies made by game code: read at once against the scene.
void applyAtRuntime(World& world, std::vector<LateValue>& values) {
    std::vector<Component*> touched;
    std::vector<RuntimeContext::DepthOrder> depthOrders;
    for (LateValue& v : values) {
        Component* comp = v.owner.get();
        if (!comp) continue;
        GameObject& g = comp->gameObject();
        std::string where = v.label + "copy " + quote(g.name) + ": ";
        try {
            if (!v.field) {
                float k = depthScaleFor(g, world.roots());
                g.transform().setLocalScale({k, k, k});
                continue;
            }
            RuntimeContext ctx(world, v.anchor.get());
            ctx.thing = &g;
            ctx.label = where;
            v.field->load(*comp, JsonView(v.value.get()), ctx);
            for (auto& o : ctx.depthOrders) depthOrders.push_back(std::move(o));
            touched.push_back(comp);
        } catch (const FieldError& e) {
            Log::error(where + e.message);
        }
    }
    applyDepthOrders(depthOrders, world.roots(), [](const RuntimeContext::DepthOrder& o, const std::string& what) {
        Log::error(o.label + what);
    });
    for (Component* c : touched)
        checkSameLengths(*c, [&](const std::string& what) {
            Log::error("copy " + quote(c->gameObject().name) + ": component " + quote(c->typeName()) + ": " + what);
        });
}

// Called by World::instantiate for every copy once its fields are copied.
void onCopied(World& world, const CloneContext& ctx) {
    std::vector<LateValue> values = lateStore().forCopy(ctx);
    if (values.empty()) return;
    if (Builder* b = activeBuilder())
        b->takeCopied(std::move(values));
    else
        applyAtRuntime(world, values);
}

const bool g_copyHookInstalled = [] {
    World::setCopyHook(&onCopied);
    return true;
}();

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

}  // namespace

std::optional<std::string> lateValue(const Component& owner, std::string_view field) {
    auto& store = lateStore().byOwner;
    auto it = store.find(&owner);
    if (it == store.end()) return std::nullopt;
    for (const LateValue& v : it->second) {
        if (v.owner.get() != &owner) continue;
        std::string_view name = v.field ? std::string_view(v.field->name) : std::string_view("scale");
        if (name == field) return v.value->dump();
    }
    return std::nullopt;
}

DepthRule setDepthRule(DepthRule rule) { return std::exchange(depthRule(), std::move(rule)); }

std::string declaredName(const std::string& jsonText, const std::string& label, std::string* error) {
    // A well-formed file is skimmed; the full parse decides the rest and
    // words what is wrong.
    if (auto skimmed = detail::skimDeclaredName(jsonText, "scene")) return *skimmed;
    std::string err, name;
    auto doc = parseJson(jsonText, label, err);
    if (!doc || !readSceneName(doc->root(), label, name, err)) {
        if (error) *error = err;
        return "";
    }
    return name;
}

Result build(World& world, const std::string& jsonText, const std::string& label) {
    Result res;
    auto parsed = parseJson(jsonText, label, res.error);
    if (!parsed) return res;
    const Json& doc = parsed->root();
    if (!readSceneName(doc, label, res.sceneName, res.error)) return res;
    OpenDoc open(*parsed);

    std::vector<std::string> sortingLayers;
    Builder b(world, label);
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

// A shared template's file, read and named, waiting to be built.
struct TemplateFile {
    std::string label;
    std::string text;
    std::optional<ContentDoc> doc;  // parsed when it is built
    bool building = false;
    bool done = false;
    Ref<GameObject> root;  // once built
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

// The shared templates of one World (content/templates): every file is
// named when the first scene loads, and each template is built the first
// time something asks for it, so a start builds only what the menu uses.
class SharedTemplates {
public:
    std::map<std::string, TemplateFile, std::less<>> files;

    // The template built now if it is not yet; null and why in `problem`
    // when it cannot be (null alone for a name that is no file's).
    GameObject* ensure(World& world, std::string_view name, std::string& problem) {
        auto it = files.find(name);
        if (it == files.end()) return nullptr;
        TemplateFile& f = it->second;
        if (f.done) {
            if (!f.root) problem = "the shared template " + quote(it->first) + " could not be built";
            return f.root.get();
        }
        if (f.building) {
            problem = "the shared templates " + quote(it->first) + " are built from each other";
            return nullptr;
        }
        f.building = true;
        Result r = build(world, f, it->first);
        f.building = false;
        f.done = true;
        if (!r.ok) {
            Log::error(r.error);
            problem = "the shared template " + quote(it->first) + " could not be built";
            return nullptr;
        }
        f.root = r.roots.front();
        f.doc.reset();
        f.text.clear();
        return r.roots.front();
    }

private:
    Result build(World& world, TemplateFile& f, const std::string& name) {
        Result res;
        if (!f.doc) f.doc = ContentDoc::parse(f.text, f.label, &res.error);
        if (!f.doc) return res;
        OpenDoc open(*f.doc);
        // Templates are built from each other by their names here, never
        // from a running scene's templates of the same name.
        ExternalTemplates external = [this, &world](const std::string& n, std::string& problem) {
            return ensure(world, n, problem);
        };
        return buildTemplateDoc(world, f.doc->root(), name, f.label, true, external);
    }
};

}  // namespace

GameObject* instantiate(World& world, const std::string& templateName, const std::string& patchJson,
                        Transform* parent, std::string* error) {
    std::string label = "copy of template " + quote(templateName), err;
    auto doc = parseJson(patchJson.empty() ? "{}" : patchJson, label, err);
    GameObject* made = nullptr;
    if (doc && !doc->root().is_object()) err = label + ": a patch is an object description {\"name\": ...}";
    if (doc && err.empty()) {
        OpenDoc open(*doc);
        Json d = doc->root();
        if (d.contains("template")) {
            err = label + ": the patch names no template of its own";
        } else {
            d["template"] = templateName;
            world.beginLoading();
            Builder b(world, label);
            if (guarded(label, err, [&] { made = b.buildCopy(d); })) {
                if (parent) made->transform().setParent(parent, false);
                world.adoptLoaded({made});
            } else {
                b.discard();
                made = nullptr;
                world.adoptLoaded({});
            }
        }
    }
    if (!made) {
        Log::error(err);
        if (error) *error = err;
    }
    return made;
}

Result buildTemplate(World& world, const std::string& jsonText, const std::string& label, bool shared) {
    Result res;
    std::string name;
    auto doc = parseJson(jsonText, label, res.error);
    if (!doc || !readTemplateName(doc->root(), label, name, res.error)) return res;
    OpenDoc open(*doc);
    return buildTemplateDoc(world, doc->root(), name, label, shared, nullptr);
}

void loadSharedTemplates(World& world) {
    if (world.hasTemplateSource()) return;  // once per World

    std::filesystem::path dir = std::filesystem::path(Files::contentDir()) / "templates";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return;
    std::vector<std::filesystem::path> paths;
    for (auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());

    auto shared = std::make_shared<SharedTemplates>();
    for (auto& p : paths) {
        std::string label = "templates/" + p.filename().string();
        std::string name, error;
        auto text = Files::readText(p.string());
        if (!text) {
            Log::error(label + ": cannot read " + p.string());
            continue;
        }
        TemplateFile f{label, std::move(*text)};
        if (auto skimmed = detail::skimDeclaredName(f.text, "template")) {
            name = std::move(*skimmed);
        } else {
            // Not surely well-formed: the full parse says what is wrong.
            f.doc = ContentDoc::parse(f.text, label, &error);
            if (!f.doc || !readTemplateName(f.doc->root(), label, name, error)) {
                Log::error(error);
                continue;
            }
        }
        if (auto had = shared->files.find(name); had != shared->files.end()) {
            Log::error(label + ": template " + quote(name) + " is already declared by " + had->second.label);
            continue;
        }
        if (world.findTemplate(name)) continue;  // stored by code before the first scene
        shared->files.emplace(name, std::move(f));
    }
    world.setTemplateSource([shared](World& w, std::string_view name) {
        std::string problem;
        return shared->ensure(w, name, problem);
    });
}

}  // namespace pb::SceneFile
