#pragma once
// Runtime type descriptions of components and plain records: fields for scene files and state
// dumps, methods for messages and bound actions, and which lifecycle callbacks a type overrides.
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Arg.h"
#include "platform/scene/Message.h"

namespace engine {

using Json = nlohmann::ordered_json;

class Component;
class SceneObject;
class ReadContext;
class WriteContext;

class Codec {
public:
    virtual ~Codec() = default;
    // Returns false with ctx.Fail(...) called on a value of the wrong shape.
    virtual bool Read(void* value, const Json& json, ReadContext& ctx) const = 0;
    virtual Json Write(const void* value, const WriteContext& ctx) const = 0;
};

struct FieldInfo {
    std::string name;
    const Codec* codec = nullptr;
    std::function<void*(void*)> address; // record or component -> member

    const void* Address(const void* owner) const { return address(const_cast<void*>(owner)); }
};

struct RecordInfo {
    virtual ~RecordInfo() = default;
    std::string name;
    std::vector<FieldInfo> fields;
    const FieldInfo* FindField(std::string_view fieldName) const;
};

enum CallbackBit : std::uint32_t {
    kCbAwake = 1u << 0,
    kCbOnEnable = 1u << 1,
    kCbOnDisable = 1u << 2,
    kCbStart = 1u << 3,
    kCbUpdate = 1u << 4,
    kCbFixedUpdate = 1u << 5,
    kCbLateUpdate = 1u << 6,
    kCbOnDestroy = 1u << 7,
    kCbOnTriggerEnter = 1u << 8,
    kCbOnCollisionEnter = 1u << 9,
    kCbOnParticleCollision = 1u << 10,
    kCbOnAnimatorMove = 1u << 11,
    kCbOnAnimatorIK = 1u << 12,
};

struct MethodInfo {
    std::string name;
    NameId id = 0;
    std::function<void(Component&, const Arg&)> call;
};

struct TypeInfo : RecordInfo {
    std::uint32_t index = 0; // dense, for per-type indexes
    const TypeInfo* parent = nullptr;
    std::uint32_t callbacks = 0;
    bool registered = false; // reachable by name from scene files
    bool nameTaken = false;  // a second C++ type under an existing name: never registered
    std::function<std::unique_ptr<Component>()> create;
    std::vector<MethodInfo> methods;
    std::vector<const MethodInfo*> byName; // indexed by NameId; null where no handler

    bool Has(CallbackBit bit) const { return (callbacks & bit) != 0; }
    bool IsA(const TypeInfo& other) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
    const MethodInfo* Handler(NameId id) const { return id < byName.size() ? byName[id] : nullptr; }
    // Includes fields of base types, base first.
    void ForEachField(const std::function<void(const FieldInfo&)>& fn) const;
};

class TypeRegistry {
public:
    // Once per C++ type (TypeOf<T>). A name another type holds already is refused with an error
    // line: the newcomer gets a description of its own that scene files cannot reach.
    static TypeInfo& Declare(std::string_view name, const TypeInfo* parent, std::uint32_t callbacks,
                             std::function<std::unique_ptr<Component>()> create);
    static const TypeInfo* Find(std::string_view name); // registered types only
    static std::uint32_t Count();
    static const std::vector<TypeInfo*>& All();
    // Names refused so far, one entry per refused type.
    static const std::vector<std::string>& TakenNames();
    // False (with an error line) for a type whose name was taken.
    template <class T>
    static bool Register();
};

} // namespace engine
