/*
 * Reads, writes and runs lists of actions, each made of a target object, a "Type.Method" call and
 * an optional argument. ListCodec sizes the list and ReadOne fills the entries: the method is
 * looked up at once, the target later, in a callback handed to deferRef. Invoke then calls either
 * a method from kObjectMethods on the object itself or a registered method on one of its
 * components.
 */
#include "platform/ui/BoundAction.h"

#include <limits>

#include "platform/services/Log.h"

namespace engine {
namespace {

// Calls with this type name go to the table below and never reach TypeRegistry.
constexpr std::string_view kObjectType = "SceneObject";

// Actions keep pointers into this array, which lives as long as the program. An entry added here
// can be read, written and invoked without further changes.
const ObjectMethod kObjectMethods[] = {
    {"SetActive", [](SceneObject& o, const Arg& a) { o.SetActive(a.AsBool()); }},
};

bool ReadArg(StoredArg& out, const Json& j, ReadContext& ctx) {
    out = {};
    if (j.is_null()) return true;
    // Tested before is_number(), which is true for integers as well. The argument 3 is stored as
    // Int and 3.0 as Float, but both fill i and f, so a method can take either.
    if (j.is_number_integer()) {
        int v = 0;
        if (!CodecFor<int>().Read(&v, j, ctx)) return false;
        out.kind = Arg::Kind::Int;
        out.i = v;
        out.f = static_cast<float>(v);
        return true;
    }
    if (j.is_number()) {
        float v = 0;
        if (!CodecFor<float>().Read(&v, j, ctx)) return false;
        out.kind = Arg::Kind::Float;
        // The integer form drops the fraction: 3.7 gives 3 and -2.7 gives -2.
        out.f = v;
        // Saturate: a float beyond int range has no int value, and the plain cast is undefined.
        out.i = v >= 2147483648.0f ? std::numeric_limits<int>::max()
              : v <= -2147483648.0f ? std::numeric_limits<int>::min()
                                    : static_cast<int>(v);
        return true;
    }
    if (j.is_string()) {
        out.kind = Arg::Kind::String;
        out.s = j.get<std::string>();
        return true;
    }
    return ctx.Fail(std::string("\"arg\" must be an integer, a number or a string, got ") + j.type_name());
}

Json WriteArg(const StoredArg& a) {
    switch (a.kind) {
    case Arg::Kind::Int: return a.i;
    case Arg::Kind::Float: return CodecFor<float>().Write(&a.f, WriteContext{}); // stays a float: 3.0
    case Arg::Kind::String: return a.s;
    default: return nullptr;
    }
}

bool ReadOne(std::vector<BoundAction>& list, std::size_t index, const Json& j, ReadContext& ctx) {
    BoundAction& action = list[index];
    if (!j.is_object()) return ctx.Fail("expected {\"target\": ..., \"call\": \"Type.Method\"}");
    // Unknown keys are errors, so a misspelled "arg" is reported instead of being silently left
    // out.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "target" && it.key() != "call" && it.key() != "arg")
            return ctx.Fail("unknown key \"" + it.key() + "\"");

    auto call = j.find("call");
    if (call == j.end() || !call->is_string()) return ctx.Fail("missing \"call\": \"Type.Method\"");
    const std::string text = call->get<std::string>();
    // Splits at the first dot: "Door.Open" has it at 4, giving "Door" and "Open". ".Open" and
    // "Door." are refused because one half is empty.
    const auto dot = text.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == text.size())
        return ctx.Fail("\"call\" is \"Type.Method\", got \"" + text + "\"");
    const std::string typeName = text.substr(0, dot);
    const std::string methodName = text.substr(dot + 1);
    // Stays null for calls on the object itself, which makes the deferred callback skip its
    // component check.
    const TypeInfo* type = nullptr;
    if (typeName == kObjectType) {
        action.objectMethod = FindObjectMethod(methodName);
        if (!action.objectMethod) return ctx.Fail(typeName + " has no method \"" + methodName + "\"");
    } else {
        type = TypeRegistry::Find(typeName);
        if (!type) return ctx.Fail("unknown type \"" + typeName + "\" in call \"" + text + "\"");
        const MethodInfo* method = type->FindMethod(methodName);
        if (!method) return ctx.Fail(typeName + " has no method \"" + methodName + "\"");
        action.type = type;
        action.method = method;
    }

    if (auto arg = j.find("arg"); arg != j.end() && !ReadArg(action.arg, *arg, ctx)) return false;

    auto target = j.find("target");
    if (target == j.end()) return ctx.Fail("missing \"target\"");
    if (target->is_null()) return true; // written by a copy whose target was already gone
    if (!target->is_string()) return ctx.Fail("expected a reference \"@path\" or \"#id\" as \"target\"");
    const std::string ref = target->get<std::string>();
    if (ref.empty() || (ref[0] != '@' && ref[0] != '#' && ref[0] != '&'))
        return ctx.Fail("expected a reference \"@path\" or \"#id\" as \"target\"");
    // Checked after the null case, so an action without a target can be read even where references
    // cannot.
    if (!ctx.deferRef) return ctx.Fail("references cannot be set here");

    // The list may be read again before references resolve (an instance overriding its
    // template's list); the token tells a stale assignment from a live one.
    auto token = std::make_shared<const int>(0);
    action.pendingRef = token;
    // The callback holds only a weak pointer, so it does not keep the token alive once the action
    // has dropped it.
    std::weak_ptr<const int> weak = token;
    auto* listPtr = &list;
    ctx.deferRef(ref, [listPtr, index, weak, type, text](SceneObject* o, std::string& why) {
        // Must come before listPtr is used, as the list may be refilled or gone by then. A stale
        // assignment counts as success, not as an error.
        if (weak.expired()) return true;
        BoundAction& a = (*listPtr)[index];
        a.pendingRef.reset();
        // A missing component is reported while references resolve, not at the first invocation. A
        // null object passes and leaves the target empty.
        if (o && type && !o->GetComponent(*type)) {
            why = "[" + std::to_string(index) + "]: \"" + o->Path() + "\" has no " + type->name + " for call \"" +
                  text + "\"";
            return false;
        }
        a.target = Ref<SceneObject>(o);
        return true;
    });
    return true;
}

struct ListCodec final : Codec {
    bool Read(void* value, const Json& j, ReadContext& ctx) const override {
        auto& list = *static_cast<std::vector<BoundAction>*>(value);
        if (!j.is_array()) return ctx.Fail("expected an array of actions");
        // Destroys the old entries and their tokens, which expires callbacks still waiting on
        // them; resize alone would keep old entries and their values.
        list.clear();
        list.resize(j.size()); // sized once: deferred references index into it
        for (std::size_t i = 0; i < j.size(); ++i)
            if (!ReadOne(list, i, j[i], ctx)) {
                // Puts the position in front, so a fault in the third action reads "[2]: ...".
                ctx.error = "[" + std::to_string(i) + "]: " + ctx.error;
                return false;
            }
        return true;
    }

    Json Write(const void* value, const WriteContext& ctx) const override {
        const auto& list = *static_cast<const std::vector<BoundAction>*>(value);
        Json out = Json::array();
        for (const BoundAction& a : list) {
            // Skipped entries leave no gap, so positions in the file can differ from those in the
            // list.
            if (!a.IsBound()) continue; // nothing a file could name
            Json j = Json::object();
            j["target"] = codecs::WriteObject(a.target.Get(), ctx);
            j["call"] = a.CallName();
            if (a.arg.kind != Arg::Kind::None) j["arg"] = WriteArg(a.arg);
            out.push_back(std::move(j));
        }
        return out;
    }
};

} // namespace

const ObjectMethod* FindObjectMethod(std::string_view name) {
    for (const ObjectMethod& m : kObjectMethods)
        if (m.name == name) return &m;
    // ReadOne turns this null into a "has no method" error.
    return nullptr;
}

// Builds the text that ReadOne splits, such as "SceneObject.SetActive", so a written call can be
// read back. An unbound action gives an empty string.
std::string BoundAction::CallName() const {
    if (objectMethod) return std::string(kObjectType) + "." + std::string(objectMethod->name);
    if (type && method) return type->name + "." + method->name;
    return {};
}

void BoundAction::Invoke(const Arg* overrideArg) const {
    if (!IsBound()) return;
    SceneObject* o = target.Get();
    // A target that is gone makes the call do nothing, without a warning.
    if (!o) return;
    const Arg& a = overrideArg ? *overrideArg : arg.View();
    if (objectMethod) {
        objectMethod->call(*o, a);
        return;
    }
    // Looked up on every call and not kept from loading, because the component may have been
    // removed since.
    Component* c = o->GetComponent(*type);
    if (!c) {
        Log::Warning("Bound call " + CallName() + ": \"" + o->Path() + "\" no longer has a " + type->name);
        return;
    }
    method->call(*c, a);
}

void InvokeAll(const std::vector<BoundAction>& actions, const Arg* overrideArg) {
    if (actions.empty()) return;
    // Runs from a copy because a call may change the list or destroy its owner. Actions removed
    // meanwhile are therefore still invoked in this round.
    const std::vector<BoundAction> copy = actions;
    for (const BoundAction& a : copy) a.Invoke(overrideArg);
}

const Codec& CodecOf<std::vector<BoundAction>>::Get() {
    // One shared instance is enough, since the codec has no state of its own.
    static const ListCodec c;
    return c;
}

} // namespace engine
