/*
 * Implements components, game objects and the transform tree, with a journal that tells readers
 * which transforms moved. Changes to enabled, active or parent state are stored first and then
 * reported to World::current(), if there is one. World-space values are not cached: they are
 * worked out along the parent chain on each call. Placement changes go through markMoved(), which
 * raises the stamp that version() reads and journals the move for MovedList::take(). The journal
 * and move counter are unlocked globals, so calls must not overlap across threads.
 */
#include "platform/scene/game_object.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/scene/fields.h"
#include "platform/scene/world.h"

namespace pb {

// ---- Component ----------------------------------------------------------------

Component::~Component() = default;

const char* Component::typeName() const {
    const ComponentTypeInfo* info = ComponentRegistry::find(*this);
    return info ? info->name.c_str() : "Component";
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    if (World* w = World::current()) w->onComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

void Component::startCoroutine(Task task) {
    if (World* w = World::current()) w->startRoutine(*this, std::move(task));
}

void Component::stopAllCoroutines() {
    if (World* w = World::current()) w->stopRoutines(*this);
}

// ---- Transform -----------------------------------------------------------------

namespace {
// Shared by all transforms, so stamps are comparable between them. It starts level with a fresh
// moveStamp_, so the first move gets 2 and outranks anything unmoved.
uint64_t g_moveCounter = 1;
// A zero divisor gives 0 instead of infinity or NaN: (6, 4, 5) by (2, 0, 1) is (3, 0, 5).
Vec3 divideScale(Vec3 a, Vec3 b) {
    auto d = [](float x, float y) { return y == 0 ? 0.f : x / y; };
    return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}
}  // namespace

// ---- the moved lists ------------------------------------------------------------
//
// One journal of moves for every reader: each reader has a cursor into it,
// and what every reader has read is dropped. A transform already in the
// journal where no reader has read yet is not put in again. Entries are weak
// (slot and generation), so a transform destroyed after it moved is skipped.

namespace {
struct MoveEntry {
    Transform* t;
    uint32_t slot, generation;
};
struct MoveJournal {
    std::vector<MoveEntry> entries;
    uint64_t takes = 0;   // so that one take hands a transform out once
    uint64_t base = 0;    // the number of entries[0]
    uint64_t newest = 0;  // no reader's cursor is beyond this
    std::vector<Transform::MovedList*> readers;
    uint64_t end() const { return base + entries.size(); }
};
// Kept for the whole run (never destroyed at exit): readers and transforms
// torn down by late static destructors still find it.
MoveJournal& journal() {
    static auto* j = new MoveJournal;
    return *j;
}
}  // namespace

Transform::MovedList::MovedList() {
    MoveJournal& j = journal();
    // A new reader starts at the end and sees later moves only. Raising newest to the same point
    // makes transforms already listed join again on their next move, or this reader would miss
    // them.
    cursor_ = j.newest = j.end();
    j.readers.push_back(this);
}

Transform::MovedList::~MovedList() {
    auto& r = journal().readers;
    r.erase(std::find(r.begin(), r.end(), this));
    if (r.empty()) {
        // Entry numbers keep rising even when the journal empties. Starting again from 0 would
        // make an old listedAt_ look unread, and that transform's moves would be lost.
        journal().base = journal().end();
        journal().entries.clear();
    }
}

void Transform::MovedList::take(std::vector<Transform*>& out) {
    MoveJournal& j = journal();
    const uint64_t take = ++j.takes;
    for (uint64_t i = cursor_ - j.base; i < j.entries.size(); ++i) {
        const MoveEntry& e = j.entries[i];
        // The lookup must come first, since e.t may dangle until it confirms the object is alive.
        // The takenAt_ test drops repeats, which arise when another reader's take let a transform
        // be listed again within this reader's span.
        if (Object::lookup(e.slot, e.generation) != e.t || e.t->takenAt_ == take) continue;
        e.t->takenAt_ = take;
        out.push_back(e.t);
    }
    cursor_ = j.newest = j.end();
    uint64_t oldest = cursor_;
    for (const MovedList* r : j.readers) oldest = std::min(oldest, r->cursor_);
    if (oldest == j.end()) {
        j.base = j.end();
        // When some reader lags, the read front is erased only once it exceeds half the entries,
        // which keeps the shifting cheap. With base 10, 8 entries and oldest 15, five go and base
        // becomes 15; with oldest 14 nothing goes yet.
        j.entries.clear();
    } else if (oldest - j.base > j.entries.size() / 2) {
        j.entries.erase(j.entries.begin(), j.entries.begin() + static_cast<std::ptrdiff_t>(oldest - j.base));
        j.base = oldest;
    }
}

void Transform::markMoved() {
    moveStamp_ = ++g_moveCounter;
    MoveJournal& j = journal();
    // Skips a transform whose latest entry no reader has passed. With newest at 5, listedAt_ 8
    // means entry 7, still unread, so nothing is added; listedAt_ 5 means entry 4, so it is listed
    // again. The stamp above rises either way.
    if (j.readers.empty() || (listedAt_ > 0 && listedAt_ - 1 >= j.newest)) return;
    listedAt_ = j.end() + 1;
    j.entries.push_back({this, slot(), generation()});
}

// The highest stamp on the way to the root. Re-parenting stamps the transform anew, so a move
// under a long-still parent cannot lower the result.
uint64_t Transform::version() const {
    uint64_t v = moveStamp_;
    for (const Transform* p = parent_; p; p = p->parent_) v = std::max(v, p->moveStamp_);
    return v;
}

void Transform::setLocalPosition(Vec3 p) {
    localPosition_ = p;
    markMoved();
}
void Transform::setLocalRotation(Quat q) {
    localRotation_ = q.normalized();
    markMoved();
}
void Transform::setLocalScale(Vec3 s) {
    localScale_ = s;
    markMoved();
}

// Scales, rotates, then translates, level by level up to the root. With scale 2, no rotation and
// position (1, 0, 0), local (3, 0, 0) becomes (7, 0, 0).
Vec3 Transform::transformPoint(Vec3 local) const {
    Vec3 inParent = localRotation_.rotate(Vec3::scale(localScale_, local)) + localPosition_;
    return parent_ ? parent_->transformPoint(inParent) : inParent;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    return divideScale(localRotation_.inverse().rotate(inParent - localPosition_), localScale_);
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 p) { setLocalPosition(parent_ ? parent_->inverseTransformPoint(p) : p); }

Quat Transform::rotation() const {
    return parent_ ? (parent_->rotation() * localRotation_).normalized() : localRotation_;
}

void Transform::setRotation(Quat q) { setLocalRotation(parent_ ? parent_->rotation().inverse() * q : q); }

// Multiplies scales per axis and ignores rotation, so it is approximate when a rotated child sits
// under an unevenly scaled parent.
Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

bool Transform::isChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

size_t Transform::depth() const {
    size_t d = 0;
    for (const Transform* t = parent_; t; t = t->parent_) ++d;
    return d;
}

size_t Transform::height() const {
    size_t deepest = 0;
    // Pairs of node and depth on an explicit stack, so a tall tree costs no call depth.
    std::vector<std::pair<const Transform*, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto [t, d] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, d);
        for (const Transform* ch : t->children_) stack.emplace_back(ch, d + 1);
    }
    return deepest;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

size_t Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& c = parent_->children_;
    return static_cast<size_t>(std::find(c.begin(), c.end(), this) - c.begin());
}

void Transform::setSiblingIndex(size_t i) {
    if (!parent_) return;
    auto& c = parent_->children_;
    c.erase(std::find(c.begin(), c.end(), this));
    // The index is clamped after the removal: in a, b, c, moving a to 2 or to 9 gives b, c, a.
    c.insert(c.begin() + static_cast<long>(std::min(i, c.size())), this);
}

// Takes the first live child matching each part and does not back up: with two children named a,
// "a/b" searches the first alone. An empty path returns this transform.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto* ch : cur->children_)
            if (ch->gameObject().name == part && !ch->gameObject().isDestroyPending()) {
                next = ch;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(cur);
}

void Transform::setParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent && newParent->isChildOf(this)) {
        Log::error("cannot make \"" + gameObject().name + "\" a child of its own descendant \"" +
                   newParent->gameObject().name + "\"");
        return;
    }
    // The deepest descendant decides: under a parent at depth 254, a tree of height 1 reaches 256
    // and is accepted, while height 2 is refused.
    if (newParent && newParent->depth() + 1 + height() > kMaxDepth) {
        Log::error("cannot put \"" + gameObject().name + "\" under \"" + newParent->gameObject().name +
                   "\": it would be deeper than " + std::to_string(kMaxDepth) + " levels");
        return;
    }
    // World values and the active state must be read before relinking, while the old parent chain
    // still holds.
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    Vec3 worldScale = lossyScale();
    bool wasActive = gameObject().activeInHierarchy();

    if (parent_) {
        auto& c = parent_->children_;
        c.erase(std::find(c.begin(), c.end(), this));
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);

    // Writes the fields directly so that the whole change counts as one move. World scale 6 under
    // a parent of scale 2 becomes local 3.
    if (keepWorld) {
        localPosition_ = parent_ ? parent_->inverseTransformPoint(worldPos) : worldPos;
        localRotation_ = (parent_ ? parent_->rotation().inverse() * worldRot : worldRot).normalized();
        localScale_ = parent_ ? divideScale(worldScale, parent_->lossyScale()) : worldScale;
    }
    // Needed even when the local values stay, because the new parent chain changes the world
    // placement.
    markMoved();
    if (World* w = World::current()) w->onParentChanged(gameObject(), wasActive);
}

// ---- GameObject ----------------------------------------------------------------

GameObject::GameObject(std::string n) : name(std::move(n)) {
    // Stored directly rather than through attach(), so the World gets no attach call for it. Being
    // first in the list is what lets the destructor leave it until last.
    auto t = std::make_unique<Transform>();
    t->object_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go before the object they belong to, the transform last.
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent())
        if (!t->gameObject().activeSelf_) return false;
    return true;
}

void GameObject::setActive(bool on) {
    if (activeSelf_ == on) return;
    // Read before the flag changes, so the World can tell a real change from one hidden by an
    // inactive ancestor.
    bool wasActive = activeInHierarchy();
    activeSelf_ = on;
    if (World* w = World::current()) w->onActiveChanged(*this, wasActive);
}

void GameObject::attach(std::unique_ptr<Component> c) {
    if (!c) return;
    // The owner is set and the component stored before the World hears of it, so code run from
    // that call can already reach its object and siblings.
    c->object_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    if (World* w = World::current()) w->onComponentAttached(*raw);
}

}  // namespace pb
