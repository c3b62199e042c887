// Writing scenes back to scene files. Every value is written through the
// field tables (writeField) and left out when its text is the same as the
// default's: a freshly made component of the type, the object defaults of
// the format, or, for a copy of a template, the template's own value with
// its references moved into the copy (the way World::instantiate moves
// them), so that a copy lists only what was changed on it.
#include "platform/scene/scene_writer.h"

#include "platform/core/content_layout.h"
#include "platform/scene/scene_file.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/core/layers.h"
#include "platform/scene/fields.h"

namespace pb::SceneWriter {
namespace {

struct WriteError {
    std::string message;
};

// Marks a baseline that could not be written (never the start of JSON text).
const std::string kFailed = "\x01";

std::string quote(const std::string& s) { return "\"" + s + "\""; }

std::string joinPath(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

// One object as written: its keys (JSON text, in the format's order) and
// its children, which go last.
struct ObjectText {
    std::vector<std::pair<std::string, std::string>> keys;
    std::vector<ObjectText> children;

    void add(const std::string& key, std::string text) { keys.emplace_back(key, std::move(text)); }
    bool onlyName() const { return children.empty() && keys.size() == 1 && keys[0].first == "name"; }
};

// Compact per object, one line for each child.
void emit(const ObjectText& o, const std::string& indent, std::string& out) {
    out += "{";
    bool first = true;
    for (auto& [k, v] : o.keys) {
        out += (first ? "" : ", ") + jsonString(k) + ": " + v;
        first = false;
    }
    if (!o.children.empty()) {
        out += std::string(first ? "" : ", ") + "\"children\": [\n";
        for (size_t i = 0; i < o.children.size(); ++i) {
            out += indent + "  ";
            emit(o.children[i], indent + "  ", out);
            out += i + 1 < o.children.size() ? ",\n" : "\n";
        }
        out += indent + "]";
    }
    out += "}";
}

// Components that a scene file lists: the transform is given by the
// object's keys, and components asked to go are left out.
std::vector<const Component*> listedComponents(const GameObject& g) {
    std::vector<const Component*> out;
    for (auto& c : g.components())
        if (c.get() != &g.transform() && !c->isDestroyPending()) out.push_back(c.get());
    return out;
}

std::vector<const GameObject*> liveChildren(const GameObject& g) {
    std::vector<const GameObject*> out;
    for (auto* ch : g.transform().children())
        if (!ch->gameObject().isDestroyPending()) out.push_back(&ch->gameObject());
    return out;
}

// An object's own keys; as made, the defaults of the format.
struct ObjectKeys {
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position{};
    Quat rotation{};
    Vec3 scale{1, 1, 1};

    static ObjectKeys of(const GameObject& g) {
        const Transform& t = g.transform();
        return {g.tag, g.layer, g.activeSelf(), t.localPosition(), t.localRotation(), t.localScale()};
    }
};

// How a copy lines up with the template it came from: which component and
// child of the copy is which of the template's, what was added and what
// was taken off.
struct Match {
    const GameObject* copy = nullptr;
    const GameObject* original = nullptr;
    std::vector<const Component*> copyComponents, originalComponents;  // the first ones pair up
    struct Child {
        const GameObject* original;
        std::unique_ptr<Match> kept;  // null: taken off the copy
    };
    std::vector<Child> children;                   // in the template's order
    std::vector<const GameObject*> addedChildren;  // after them, with names the template has not
};

class Writer : public SaveContext {
public:
    explicit Writer(const World& world) : world_(world) {}

    std::string run() {
        const std::string& scene = world_.activeSceneName();
        if (scene.empty()) throw WriteError{"no scene is loaded"};
        for (auto* r : world_.roots())
            if (!r->isDestroyPending() && r->sceneName() == scene) roots_.push_back(r);

        std::string out = "{\n  \"scene\": " + jsonString(scene);
        const auto& layers = SortingLayers::all();
        if (!layers.empty()) {
            out += ",\n  \"sortingLayers\": [";
            for (size_t i = 0; i < layers.size(); ++i) out += (i ? ", " : "") + jsonString(layers[i]);
            out += "]";
        }

        std::vector<std::pair<std::string, ObjectText>> templates;
        for (auto& t : world_.templates()) {
            if (t.shared || !t.root || t.root->isDestroyPending()) continue;
            scope_ = t.root;
            scopeName_ = t.name;
            templates.emplace_back(t.name, writeObject(*t.root, "", t.name));
        }
        scope_ = nullptr;
        scopeName_.clear();
        if (!templates.empty()) {
            out += ",\n  \"templates\": {";
            for (size_t i = 0; i < templates.size(); ++i) {
                out += std::string(i ? "," : "") + "\n    " + jsonString(templates[i].first) + ": ";
                emit(templates[i].second, "    ", out);
            }
            out += "\n  }";
        }

        out += ",\n  \"objects\": [";
        for (size_t i = 0; i < roots_.size(); ++i) {
            out += std::string(i ? "," : "") + "\n    ";
            emit(writeObject(*roots_[i], "", "GameObject"), "    ", out);
        }
        return out + (roots_.empty() ? "]\n}\n" : "\n  ]\n}\n");
    }

    // ---- naming references -----------------------------------------------------
    std::string reference(const GameObject& target, size_t componentIndex) override {
        const GameObject* t = &target;
        if (substituting_) {
            auto it = substitute_.find(t);
            if (it != substitute_.end()) {
                if (!it->second) throw FieldError{"refers to a part taken off the copy"};
                t = it->second;
            }
        }
        auto [text, isPath] = name(*t);
        if (componentIndex == 0) return text;
        if (!isPath)
            throw FieldError{"refers to component " + std::to_string(componentIndex) + " of its kind on " +
                             describe(*t) + ", which only a path can name"};
        return "{\"path\": " + text + ", \"index\": " + std::to_string(componentIndex) + "}";
    }

private:
    // The value naming `t`, and whether it is a path.
    std::pair<std::string, bool> name(const GameObject& t) {
        if (scope_ && t.transform().isChildOf(&scope_->transform()))
            return {jsonString(pathBelow(t, scope_, ".")), true};
        if (auto stored = storedTemplate(t)) return {"{\"template\": " + jsonString(*stored) + "}", false};
        if (!scope_ && inScene(t)) return {jsonString(pathBelow(t, nullptr, "")), true};
        throw FieldError{describe(t) + " cannot be named from here: " + whyNotNamed(t)};
    }

    // "a/b/c" from the top (`top` null) or from `top` ("./a/b", "." itself),
    // checking that the reader's first-of-that-name finds each part.
    std::string pathBelow(const GameObject& t, const GameObject* top, const std::string& start) {
        std::vector<const GameObject*> chain;
        for (const GameObject* g = &t; g != top; g = parentOf(*g)) chain.push_back(g);
        std::string path = start;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const GameObject& g = **it;
            if (g.name.empty() || g.name.find('/') != std::string::npos ||
                (!top && path.empty() && g.name == "."))
                throw FieldError{describe(t) + " cannot be named by a path: the name " + quote(g.name) +
                                 " cannot be a part of one"};
            const GameObject* parent = parentOf(g);
            std::vector<const GameObject*> siblings = parent ? liveChildren(*parent) : roots_;
            for (const GameObject* s : siblings) {
                if (s == &g) break;
                if (s->name == g.name)
                    throw FieldError{describe(t) + " cannot be named by a path: an object of the same name " +
                                     quote(g.name) + " comes before it"};
            }
            path = joinPath(path, g.name);
        }
        return path;
    }

    static const GameObject* parentOf(const GameObject& g) {
        Transform* p = g.transform().parent();
        return p ? &p->gameObject() : nullptr;
    }

    bool inScene(const GameObject& t) const {
        const GameObject* top = &t;
        while (const GameObject* p = parentOf(*top)) top = p;
        return std::find(roots_.begin(), roots_.end(), top) != roots_.end();
    }

    // The name under which `g` is stored as a template, if the format can
    // name it that way.
    std::optional<std::string> storedTemplate(const GameObject& g) const {
        for (auto& t : world_.templates())
            if (t.root == &g && world_.findTemplate(t.name) == &g) return t.name;
        return std::nullopt;
    }

    // The stored template that contains `g`, if any.
    const World::TemplateEntry* templateContaining(const GameObject& g) const {
        for (auto& t : world_.templates())
            if (t.root && g.transform().isChildOf(&t.root->transform())) return &t;
        return nullptr;
    }

    std::string whyNotNamed(const GameObject& t) const {
        if (auto* in = templateContaining(t)) {
            if (in->root == &t) return "a scene template of the same name hides this stored template";
            return "it is a part of the template " + quote(in->name) +
                   ", of which only the root can be named";
        }
        if (scope_) return "a template can name only its own parts and stored templates";
        if (t.sceneName().empty()) return "it is kept across scene loads, not a part of the scene";
        return "it is not a part of the scene " + quote(world_.activeSceneName());
    }

    // For messages: the object's path by names, marked when in a template.
    std::string describe(const GameObject& t) const {
        std::string path;
        for (const GameObject* g = &t; g; g = parentOf(*g)) {
            if (auto* in = templateContaining(*g); in && in->root == g)
                return "the object " + quote(path.empty() ? "." : "./" + path) + " of the template " +
                       quote(in->name);
            path = path.empty() ? g->name : g->name + "/" + path;
        }
        return "the object " + quote(path);
    }

    // ---- objects -------------------------------------------------------------------
    // `defaultName` is the name the reader gives the object when none is written.
    ObjectText writeObject(const GameObject& g, const std::string& parentPath,
                           const std::string& defaultName) {
        if (auto base = templateBase(g)) {
            std::map<const GameObject*, const GameObject*> outer = std::move(substitute_);
            substitute_.clear();
            std::unique_ptr<Match> m = match(g, *base->root);
            ObjectText out;
            if (m) {
                out = writePatch(*m, parentPath, true);
                out.keys.insert(out.keys.begin() + (out.keys.empty() || out.keys[0].first != "name" ? 0 : 1),
                                {"template", jsonString(base->name)});
            }
            substitute_ = std::move(outer);
            if (m) return out;
        }
        return writeFull(g, parentPath, defaultName);
    }

    std::string displayPath(const GameObject& g, const std::string& parentPath) const {
        if (scope_ == &g) return ".";
        return joinPath(scope_ && parentPath.empty() ? "." : parentPath, g.name);
    }

    // The stored template a copy came from (through copies of copies).
    const World::TemplateEntry* templateBase(const GameObject& g) const {
        const GameObject* from = g.copiedFrom.get();
        for (int guard = 0; from && guard < 32; ++guard) {
            if (from->isDestroyPending()) return nullptr;
            for (auto& t : world_.templates())
                if (t.root == from && from != &g && world_.findTemplate(t.name) == from) return &t;
            from = from->copiedFrom.get();
        }
        return nullptr;
    }

    ObjectText writeFull(const GameObject& g, const std::string& parentPath, const std::string& defaultName) {
        std::string path = displayPath(g, parentPath);
        ObjectText out;
        if (g.name != defaultName) out.add("name", jsonString(g.name));
        objectKeys(g, ObjectKeys{}, path, out, nullptr);
        std::string list;
        for (const Component* c : listedComponents(g)) {
            std::string entry = writeComponent(*c, nullptr, path);
            list += (list.empty() ? "" : ", ") + entry;
        }
        if (!list.empty()) out.add("components", "[" + list + "]");
        std::string childParent = scope_ == &g ? "." : path;
        for (const GameObject* ch : liveChildren(g))
            out.children.push_back(writeObject(*ch, childParent, "GameObject"));
        return out;
    }

    // tag, layer, active, position, rotation and scale where they differ from `base`.
    // A value a template works out for each copy ("scale": "depth") is written
    // as it was given on the template, and always on its copies.
    void objectKeys(const GameObject& g, const ObjectKeys& base, const std::string& path, ObjectText& out,
                    const GameObject* original) {
        ObjectKeys mine = ObjectKeys::of(g);
        auto templateScale = SceneFile::lateValue(g.transform(), "scale");
        bool copyOfLateScale = original && SceneFile::lateValue(original->transform(), "scale");
        auto key = [&](const char* k, const std::function<std::string(const ObjectKeys&)>& text) {
            try {
                bool isScale = std::string_view(k) == "scale";
                if (isScale && templateScale) {
                    out.add(k, *templateScale);
                    return;
                }
                std::string now = text(mine);
                if (now != text(base) || (isScale && copyOfLateScale)) out.add(k, now);
            } catch (const FieldError& e) {
                fail(path, "", std::string("key ") + quote(k) + ": " + e.message);
            }
        };
        key("tag", [](const ObjectKeys& o) { return jsonString(o.tag); });
        key("layer", [](const ObjectKeys& o) {
            std::string n = Layers::layerToName(o.layer);
            return !n.empty() && Layers::nameToLayer(n) == o.layer ? jsonString(n) : std::to_string(o.layer);
        });
        key("active", [](const ObjectKeys& o) { return std::string(o.active ? "true" : "false"); });
        key("position", [this](const ObjectKeys& o) { return writeField(o.position, *this); });
        key("rotation", [this](const ObjectKeys& o) { return writeField(o.rotation, *this); });
        key("scale", [this](const ObjectKeys& o) {
            Vec3 s = o.scale;
            if (s.x == s.y && s.y == s.z) return writeField(s.x, *this);
            if (s.z == 1) return writeField(Vec2(s.x, s.y), *this);
            return writeField(s, *this);
        });
    }

    // ---- components ----------------------------------------------------------------
    const ComponentTypeInfo& typeOf(const Component& c, const std::string& path) const {
        const ComponentTypeInfo* info = ComponentRegistry::find(c);
        if (!info)
            fail(path, "", "the component " + std::string(c.typeName()) + " has no field table to write");
        return *info;
    }

    // A component entry: its fields that differ from `original` (the
    // template's component it patches) or, without one, from a fresh
    // component of its type. Empty when a patch changes nothing.
    std::string writeComponent(const Component& c, const Component* original, const std::string& path) {
        const ComponentTypeInfo& info = typeOf(c, path);
        const Component& base = original ? *original : fresh(info, path);
        std::string out = "{\"type\": " + jsonString(info.name);
        bool changed = false;
        if (c.enabled() != base.enabled()) {
            out += std::string(", \"enabled\": ") + (c.enabled() ? "true" : "false");
            changed = true;
        }
        for (const FieldInfo& f : info.fields()) {
            // Values a template works out for each copy (scene paths, selectors,
            // "depth"): the template keeps what was written, each copy its own.
            if (auto late = SceneFile::lateValue(c, f.name)) {
                out += ", " + jsonString(f.name) + ": " + *late;
                changed = true;
                continue;
            }
            bool perCopy = original && SceneFile::lateValue(*original, f.name);
            std::string was = perCopy ? std::string() : baseline(f, base, original != nullptr);
            std::string now;
            try {
                now = f.write(c, *this);
            } catch (const FieldError& e) {
                if (was == kFailed + e.message) continue;  // the same value, which no file can hold
                fail(path, info.name, "field " + quote(f.name) + ": " + e.message);
            }
            if (was == now) continue;
            out += ", " + jsonString(f.name) + ": " + now;
            changed = true;
        }
        return original && !changed ? "" : out + "}";
    }

    // The text of the field in `base`, with references into the template
    // moved into the copy when `substituted`; a failure is kept, marked.
    std::string baseline(const FieldInfo& f, const Component& base, bool substituted) {
        substituting_ = substituted;
        std::string out;
        try {
            out = f.write(base, *this);
        } catch (const FieldError& e) {
            out = kFailed + e.message;
        }
        substituting_ = false;
        return out;
    }

    const Component& fresh(const ComponentTypeInfo& info, const std::string& path) {
        auto& made = fresh_[&info];
        if (!made) {
            if (!info.create) fail(path, info.name, "an abstract type cannot be written");
            made = info.create();
        }
        return *made;
    }

    // ---- copies of templates -----------------------------------------------------------
    // Lines `copy` up with `original`, or null when it cannot be written as
    // a patch of it. Fills the substitution of the template's parts.
    std::unique_ptr<Match> match(const GameObject& copy, const GameObject& original) {
        auto m = std::make_unique<Match>();
        m->copy = &copy;
        m->original = &original;
        m->copyComponents = listedComponents(copy);
        m->originalComponents = listedComponents(original);
        if (m->copyComponents.size() < m->originalComponents.size()) return nullptr;
        for (size_t i = 0; i < m->originalComponents.size(); ++i)
            if (ComponentRegistry::find(*m->copyComponents[i]) !=
                ComponentRegistry::find(*m->originalComponents[i]))
                return nullptr;
        substitute_[&original] = &copy;

        // The copy's children: the template's, some taken off, in the same
        // order, then new ones with names the template's children do not have.
        std::vector<const GameObject*> mine = liveChildren(copy), theirs = liveChildren(original);
        std::set<std::string> theirNames;
        for (auto* t : theirs) theirNames.insert(t->name);
        size_t next = 0, i = 0;
        for (; i < mine.size(); ++i) {
            size_t j = next;
            while (j < theirs.size() && theirs[j]->name != mine[i]->name) ++j;
            if (j == theirs.size()) break;
            for (; next < j; ++next) takenOff(*theirs[next], *m);
            std::unique_ptr<Match> kept = match(*mine[i], *theirs[j]);
            if (!kept) return nullptr;
            m->children.push_back({theirs[j], std::move(kept)});
            next = j + 1;
        }
        for (; next < theirs.size(); ++next) takenOff(*theirs[next], *m);
        for (; i < mine.size(); ++i) {
            if (theirNames.contains(mine[i]->name)) return nullptr;  // reordered, or added under a used name
            m->addedChildren.push_back(mine[i]);
        }
        return m;
    }

    void takenOff(const GameObject& original, Match& m) {
        std::vector<const GameObject*> stack{&original};
        while (!stack.empty()) {
            const GameObject* g = stack.back();
            stack.pop_back();
            substitute_[g] = nullptr;
            for (auto* ch : liveChildren(*g)) stack.push_back(ch);
        }
        m.children.push_back({&original, nullptr});
    }

    // The copy as changes to its template: its own keys, then components
    // and children where they differ. Children always carry their name,
    // which is what they are matched by.
    ObjectText writePatch(const Match& m, const std::string& parentPath, bool isRoot) {
        const GameObject& g = *m.copy;
        std::string path = displayPath(g, parentPath);
        ObjectText out;
        if (!isRoot || g.name != m.original->name) out.add("name", jsonString(g.name));
        objectKeys(g, ObjectKeys::of(*m.original), path, out, m.original);

        // The n-th entry of a type patches the n-th component of it: earlier
        // ones are written (even unchanged) so the count reaches a later one.
        std::vector<std::string> entries;
        std::map<const ComponentTypeInfo*, int> last, seen;
        for (size_t i = 0; i < m.copyComponents.size(); ++i) {
            const Component* original = i < m.originalComponents.size() ? m.originalComponents[i] : nullptr;
            const ComponentTypeInfo* info = &typeOf(*m.copyComponents[i], path);
            int n = seen[info]++;
            entries.push_back(writeComponent(*m.copyComponents[i], original, path));
            if (!entries.back().empty() || !original) last[info] = n;
        }
        seen.clear();
        std::string list;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ComponentTypeInfo* info = ComponentRegistry::find(*m.copyComponents[i]);
            int n = seen[info]++;
            auto it = last.find(info);
            if (it == last.end() || n > it->second) continue;
            std::string e = entries[i].empty() ? "{\"type\": " + jsonString(info->name) + "}" : entries[i];
            list += (list.empty() ? "" : ", ") + e;
        }
        if (!list.empty()) out.add("components", "[" + list + "]");

        // Children by name, the same way.
        std::string childParent = scope_ == &g ? "." : path;
        std::vector<ObjectText> kids;
        std::map<std::string, int> lastKid, seenKid;
        for (auto& ch : m.children) {
            int n = seenKid[ch.original->name]++;
            if (ch.kept) {
                kids.push_back(writePatch(*ch.kept, childParent, false));
            } else {
                ObjectText gone;
                gone.add("name", jsonString(ch.original->name));
                gone.add("remove", "true");
                kids.push_back(std::move(gone));
            }
            if (!kids.back().onlyName()) lastKid[ch.original->name] = n;
        }
        seenKid.clear();
        for (size_t i = 0; i < m.children.size(); ++i) {
            const std::string& n = m.children[i].original->name;
            int k = seenKid[n]++;
            auto it = lastKid.find(n);
            if (it != lastKid.end() && k <= it->second) out.children.push_back(std::move(kids[i]));
        }
        for (const GameObject* added : m.addedChildren)
            out.children.push_back(writeObject(*added, childParent, "GameObject"));
        return out;
    }

    [[noreturn]] void fail(const std::string& path, const std::string& component,
                           const std::string& what) const {
        std::string s;
        if (scope_) s += "template " + quote(scopeName_) + ": ";
        if (!path.empty()) s += "object " + quote(path) + ": ";
        if (!component.empty()) s += "component " + quote(component) + ": ";
        throw WriteError{s + what};
    }

    const World& world_;
    std::vector<const GameObject*> roots_;
    const GameObject* scope_ = nullptr;  // the template root while a template is written
    std::string scopeName_;
    // Parts of the template a copy is written against, and what they are in
    // the copy (null: taken off), used while its values are written.
    std::map<const GameObject*, const GameObject*> substitute_;
    bool substituting_ = false;
    std::map<const ComponentTypeInfo*, std::unique_ptr<Component>> fresh_;
};

}  // namespace

Result write(const World& world) {
    Result r;
    try {
        Writer w(world);
        // In the layout every content file keeps, so a written scene reads
        // like one written by hand.
        std::string layoutError;
        std::optional<std::string> laidOut = layOutContent(w.run(), layoutError);
        if (!laidOut) throw WriteError{"the written scene could not be laid out: " + layoutError};
        r.text = std::move(*laidOut);
        r.ok = true;
    } catch (const WriteError& e) {
        r.error = e.message;
    } catch (const FieldError& e) {
        r.error = e.message;
    } catch (const std::exception& e) {
        r.error = std::string("unexpected failure while writing the scene: ") + e.what();
    }
    return r;
}

bool writeFile(const World& world, const std::string& path, std::string& error) {
    Result r = write(world);
    if (!r.ok) {
        error = r.error;
        return false;
    }
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f || !(f << r.text)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace pb::SceneWriter
