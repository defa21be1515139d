#pragma once
// A call wired up in scene data: {"target": "@Menu", "call": "VLK_MainMenu.PlayBtn", "arg": 3}.
// Buttons, sliders and dropdowns keep lists of these.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Arg.h"
#include "platform/scene/Reflect.h"

namespace engine {

// A call on the target object itself rather than on one of its components, named
// "SceneObject.<name>" in scene files: "SceneObject.SetActive" with arg 1 or 0 shows or hides it.
struct ObjectMethod {
    std::string_view name;
    void (*call)(SceneObject& object, const Arg& arg);
};
const ObjectMethod* FindObjectMethod(std::string_view name);

struct BoundAction {
    Ref<SceneObject> target;
    const TypeInfo* type = nullptr;             // null for a call on the object itself
    const MethodInfo* method = nullptr;
    const ObjectMethod* objectMethod = nullptr; // set instead of type and method
    StoredArg arg;

    bool IsBound() const { return (type && method) || objectMethod; }
    std::string CallName() const; // "Type.Method"

    // Calls the method on the target's component of `type`, looked up now (or on the target
    // itself). A target that is gone is skipped. `overrideArg` replaces the stored argument (sliders pass their value).
    void Invoke(const Arg* overrideArg = nullptr) const;

    // Held only while the loader's reference to the target is unresolved: lets the deferred
    // assignment notice that this list was read again (a template override) and drop itself.
    std::shared_ptr<const int> pendingRef;
};

// Runs every action of the list in order. Works on a copy, so an action may edit the list.
void InvokeAll(const std::vector<BoundAction>& actions, const Arg* overrideArg = nullptr);

template <>
struct CodecOf<std::vector<BoundAction>> {
    static const Codec& Get();
};

} // namespace engine
