#pragma once
// Generational handles: code keeps Ref<T> across frames, never raw pointers. A handle to a
// destroyed object reads as null from the moment Destroy is called.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    std::uint32_t HandleIndex() const { return handleIndex_; }
    std::uint32_t HandleGeneration() const { return handleGeneration_; }
    // True once destroyed (handles already read null; memory goes at the end of the frame).
    bool IsDestroyed() const { return released_; }

protected:
    void ReleaseHandle();

private:
    std::uint32_t handleIndex_ = 0;
    std::uint32_t handleGeneration_ = 0;
    bool released_ = false;
};

namespace handles {
struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};
// The slots as they are now, republished whenever the table grows: a resolve is inline, it runs
// for every Ref read.
struct Table {
    const Slot* slots = nullptr;
    std::uint32_t size = 0;
};
inline constinit Table table{};

inline Object* Resolve(std::uint32_t index, std::uint32_t generation) {
    if (index >= table.size) return nullptr;
    const Slot& s = table.slots[index];
    return s.generation == generation ? s.object : nullptr;
}
} // namespace handles

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            index_ = object->HandleIndex();
            generation_ = object->HandleGeneration();
        }
    }
    template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    T* Get() const { return index_ ? static_cast<T*>(handles::Resolve(index_, generation_)) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    template <class U>
    bool operator==(const Ref<U>& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }

private:
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

} // namespace engine
