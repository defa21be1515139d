#pragma once
// Code that runs with an animator state: attack states arm hit boxes on enter and disarm them on
// exit. A behaviour type is registered by name with designer fields (like a component's); the
// controller file lists them per state, and every animator gets its own instances at Awake.
//
//   class ArmHitBox : public engine::StateMachineBehaviour {
//       TRIFORM_BEHAVIOUR(ArmHitBox)
//   public:
//       std::string box;
//       void OnStateEnter(engine::Animator& a, const engine::AnimatorStateInfo&, int) override;
//       static void Describe(engine::TypeBuilder<ArmHitBox>& t) { t.Field("box", &ArmHitBox::box); }
//   };
//   engine::BehaviourRegistry::Register<ArmHitBox>();
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/Message.h"
#include "platform/scene/Reflect.h"

#define TRIFORM_BEHAVIOUR(Name) \
public:                         \
    static constexpr std::string_view kTypeName = #Name;

namespace engine {

class Animator;

struct AnimatorStateInfo {
    NameId name = 0;
    float normalizedTime = 0; // whole passes plus the fraction of the current one
    float length = 0;         // seconds of one pass at speed 1
    bool loop = false;
    bool IsName(std::string_view stateName) const { return NameOf(name) == stateName; }
    bool IsName(NameId stateName) const { return name == stateName; }
};

class StateMachineBehaviour {
public:
    virtual ~StateMachineBehaviour() = default;
    virtual void OnCreated(Animator& /*animator*/) {}
    virtual void OnStateEnter(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void OnStateUpdate(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
    virtual void OnStateExit(Animator& /*animator*/, const AnimatorStateInfo& /*state*/, int /*layer*/) {}
};

struct BehaviourType {
    std::string name;
    RecordInfo fields;
    std::function<std::unique_ptr<StateMachineBehaviour>()> create;
    void* (*self)(StateMachineBehaviour*) = nullptr; // the object the field addresses are relative to
};

namespace BehaviourRegistry {
void Add(std::unique_ptr<BehaviourType> type); // a second type of the same name replaces nothing
const BehaviourType* Find(std::string_view name);

template <class T>
void Register() {
    static_assert(std::is_base_of_v<StateMachineBehaviour, T>, "behaviours derive from StateMachineBehaviour");
    if (Find(T::kTypeName)) return;
    auto type = std::make_unique<BehaviourType>();
    type->name = std::string(T::kTypeName);
    type->fields.name = type->name;
    if constexpr (requires(TypeBuilder<T>& b) { T::Describe(b); }) {
        TypeBuilder<T> b(type->fields);
        T::Describe(b);
    }
    type->create = [] { return std::make_unique<T>(); };
    type->self = [](StateMachineBehaviour* b) -> void* { return static_cast<T*>(b); };
    Add(std::move(type));
}
} // namespace BehaviourRegistry

// A behaviour of `type` with its designer fields read from `fields` (an object without "type").
// Null with the reason in *error when a field does not fit.
std::unique_ptr<StateMachineBehaviour> CreateBehaviour(const BehaviourType& type, const Json& fields, std::string* error);

} // namespace engine
