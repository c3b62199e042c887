#pragma once
// Every engine object (scene objects and their components) has an id in one
// process-wide table. References that live across frames are weak handles
// (`Ref<T>`): an index plus the generation of the slot, so a reference to a
// destroyed object reads as none instead of pointing at freed memory.
#include <cstdint>
#include <string>
#include <type_traits>

namespace pb {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return generation_; }
    // Asked for destruction; the object goes at the end of the frame.
    bool isDestroyPending() const { return destroyPending_; }
    void markDestroyPending() { destroyPending_ = true; }

    // Looks an object up by slot and generation; null when it is gone.
    static Object* lookup(uint32_t slot, uint32_t generation);
    // Number of live objects (for leak checks in tests and benchmarks).
    static size_t liveCount();

private:
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
    bool destroyPending_ = false;
};

// A weak handle to an engine object of type T.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& o) { reset(o.get()); }

    void reset(T* p = nullptr) {
        if (p) {
            slot_ = p->slot();
            gen_ = p->generation();
            ptr_ = p;
        } else {
            slot_ = gen_ = 0;
            ptr_ = nullptr;
        }
    }
    T* get() const { return ptr_ && Object::lookup(slot_, gen_) ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

private:
    uint32_t slot_ = 0, gen_ = 0;
    T* ptr_ = nullptr;
};

}  // namespace pb
