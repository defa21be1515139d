#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/scene/Handle.h"
#include "platform/scene/TypeInfo.h"
#include "platform/time/Sequence.h"

// Put at the top of every component class: names the type for scene files and names its base.
#define TRIFORM_COMPONENT(Name, Base)                     \
public:                                                   \
    using Super = Base;                                   \
    static constexpr std::string_view kTypeName = #Name;

namespace engine {

class SceneObject;
class Transform;
class Collider;
struct Collision;

using SequenceId = unsigned long long;

class Component : public Object {
public:
    using Super = void;
    // Find-by-type indexes a component under its type and this many levels of bases in all.
    static constexpr int kIndexedTypeDepth = 4;
    Component() = default;
    ~Component() override = default;

    SceneObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    const TypeInfo& Type() const { return *type_; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;

    // Runs the sequence at once up to its first wait; it then belongs to this component.
    SequenceId StartSequence(Sequence sequence);
    void StopSequence(SequenceId id);
    void StopAllSequences();

    // Scheduled calls in scaled time; the first call of a repeating one comes after `delay`.
    void Invoke(std::function<void()> fn, float delay);
    void InvokeRepeating(std::function<void()> fn, float delay, float interval);
    void CancelInvoke();
    bool IsInvoking() const;

    // Lifecycle. The world calls a callback only on types that override it.
    virtual void Awake() {}
    // Makes now what the first Awake would allocate (tables, buffers), for an object staged or
    // switched off that will join play later (PrepareObjectsAhead); Awake still runs then.
    virtual void PrepareAhead() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnParticleCollision(SceneObject& /*other*/) {}
    virtual void OnAnimatorMove() {}
    virtual void OnAnimatorIK(int /*layer*/) {}

private:
    friend class World;
    friend class SceneLoader;
    friend class SceneObject;

    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false; // OnEnable ran and the component sits in the callback lists
    bool startQueued_ = false;
    int listSlot_[3] = {-1, -1, -1};
    int typeSlot_[kIndexedTypeDepth] = {-1, -1, -1, -1}; // position in the bucket of this type and its bases
};

namespace detail {
template <class T>
const TypeInfo* ParentTypeOf();

template <class F>
using MemberFn = F Component::*;

// decltype(&T::Update) names Component only when no class between T and Component overrides it.
#define TRIFORM_CB(fn, bit, sig) \
    if constexpr (!std::is_same_v<decltype(&T::fn), MemberFn<sig>>) mask |= bit;

template <class T>
constexpr std::uint32_t CallbackMask() {
    std::uint32_t mask = 0;
    TRIFORM_CB(Awake, kCbAwake, void())
    TRIFORM_CB(OnEnable, kCbOnEnable, void())
    TRIFORM_CB(OnDisable, kCbOnDisable, void())
    TRIFORM_CB(Start, kCbStart, void())
    TRIFORM_CB(Update, kCbUpdate, void())
    TRIFORM_CB(FixedUpdate, kCbFixedUpdate, void())
    TRIFORM_CB(LateUpdate, kCbLateUpdate, void())
    TRIFORM_CB(OnDestroy, kCbOnDestroy, void())
    TRIFORM_CB(OnTriggerEnter, kCbOnTriggerEnter, void(Collider&))
    TRIFORM_CB(OnCollisionEnter, kCbOnCollisionEnter, void(const Collision&))
    TRIFORM_CB(OnParticleCollision, kCbOnParticleCollision, void(SceneObject&))
    TRIFORM_CB(OnAnimatorMove, kCbOnAnimatorMove, void())
    TRIFORM_CB(OnAnimatorIK, kCbOnAnimatorIK, void(int))
    return mask;
}
#undef TRIFORM_CB
} // namespace detail

namespace detail {
// T and its bases up to (not counting) Component.
template <class T>
constexpr int TypeDepth() {
    using P = typename T::Super;
    if constexpr (std::is_same_v<P, Component> || std::is_void_v<P>) return 1;
    else return 1 + TypeDepth<P>();
}
} // namespace detail

// The type description of T, created on first use. Scene files reach only registered types.
template <class T>
TypeInfo& TypeOf() {
    static_assert(std::is_base_of_v<Component, T>, "TypeOf<T> is for components");
    static_assert(detail::TypeDepth<T>() <= Component::kIndexedTypeDepth,
                  "component type chain deeper than the find-by-type index holds (Component::kIndexedTypeDepth)");
    static TypeInfo& info = TypeRegistry::Declare(
        T::kTypeName, detail::ParentTypeOf<T>(), detail::CallbackMask<T>(), []() -> std::unique_ptr<Component> {
            if constexpr (std::is_abstract_v<T>) return nullptr;
            else return std::make_unique<T>();
        });
    return info;
}

template <class T>
const TypeInfo* detail::ParentTypeOf() {
    using P = typename T::Super;
    if constexpr (std::is_same_v<P, Component> || std::is_void_v<P>) return nullptr;
    else return &TypeOf<P>();
}

} // namespace engine
