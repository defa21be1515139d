/*
 * Keeps one process-wide table of behaviour types by name and builds instances from them, filling
 * each new object's fields from JSON before handing it over.
 */
#include "platform/anim/StateMachineBehaviour.h"

#include <map>

namespace engine {
namespace {

// Built on first use, so registering during static initialisation works; std::less<> allows lookup
// by string_view.
std::map<std::string, std::unique_ptr<BehaviourType>, std::less<>>& Types() {
    static std::map<std::string, std::unique_ptr<BehaviourType>, std::less<>> types;
    return types;
}

} // namespace

void BehaviourRegistry::Add(std::unique_ptr<BehaviourType> type) {
    auto& types = Types();
    const std::string name = type->name;
    types.emplace(name, std::move(type));
}

const BehaviourType* BehaviourRegistry::Find(std::string_view name) {
    auto& types = Types();
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second.get();
}

std::unique_ptr<StateMachineBehaviour> CreateBehaviour(const BehaviourType& type, const Json& fields, std::string* error) {
    std::unique_ptr<StateMachineBehaviour> b = type.create();
    ReadContext ctx; // no deferRef: a behaviour lives in an asset and cannot point into a scene
    // Field addresses are relative to the derived object, which may not start where its base does,
    // hence self(). On failure the partly filled instance is destroyed.
    if (!codecs::ReadRecord(type.self(b.get()), type.fields, fields, ctx)) {
        if (error) *error = type.name + ": " + ctx.error;
        return nullptr;
    }
    return b;
}

} // namespace engine
