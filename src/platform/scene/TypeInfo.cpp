/*
 * Keeps one table of component type descriptions and answers lookups by name, base type, field and
 * method. Declare adds a description, and FinishRegistration later builds its message table and
 * marks it registered; Find returns nothing for a type before that. Descriptions link to their
 * base through parent, and the searches for fields and base types follow that chain.
 */
#include "platform/scene/TypeInfo.h"

#include <deque>
#include <map>

#include "platform/scene/Reflect.h"
#include "platform/services/Log.h"

namespace engine {
namespace {

struct Types {
    // The other containers and each parent link hold pointers to these elements, which
    // emplace_back on a deque does not move.
    std::deque<TypeInfo> storage; // stable addresses
    std::vector<TypeInfo*> all;
    std::map<std::string, TypeInfo*, std::less<>> byName;
    std::vector<std::string> taken;
};

Types& Table() {
    static Types t;
    return t;
}

} // namespace

const FieldInfo* RecordInfo::FindField(std::string_view fieldName) const {
    for (const auto& f : fields)
        if (f.name == fieldName) return &f;
    // Own fields are tried first, so a derived field hides a base field of the same name. A plain
    // record fails the cast and ends the search.
    if (const auto* t = dynamic_cast<const TypeInfo*>(this); t && t->parent) return t->parent->FindField(fieldName);
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->parent)
        if (t == &other) return true;
    return false;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const {
    const NameId id = InternName(methodName);
    // Null until FinishRegistration has filled the table, since any id lies beyond an empty one.
    return Handler(id);
}

void TypeInfo::ForEachField(const std::function<void(const FieldInfo&)>& fn) const {
    if (parent) parent->ForEachField(fn);
    for (const auto& f : fields) fn(f);
}

TypeInfo& TypeRegistry::Declare(std::string_view name, const TypeInfo* parent, std::uint32_t callbacks,
                                std::function<std::unique_ptr<Component>()> create) {
    Types& t = Table();
    const bool taken = t.byName.contains(name);
    if (taken) {
        // Handing out the holder's description would give this type its factory and let
        // GetComponent cast one type to the other.
        Log::Error("Component type name '" + std::string(name) +
                   "' is taken by another C++ type; the second one is not registered (rename one of them)");
        t.taken.emplace_back(name);
    }
    TypeInfo& info = t.storage.emplace_back();
    info.name = std::string(name);
    // Equals the position in all. A refused type takes an index too, which keeps the numbering
    // dense.
    info.index = static_cast<std::uint32_t>(t.all.size());
    info.parent = parent;
    info.callbacks = callbacks;
    info.create = std::move(create);
    info.nameTaken = taken;
    t.all.push_back(&info);
    // The first holder keeps the name; a refused type is still counted and listed by All.
    if (!taken) t.byName.emplace(info.name, &info);
    return info;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    const Types& t = Table();
    auto it = t.byName.find(name);
    return it != t.byName.end() && it->second->registered ? it->second : nullptr;
}

std::uint32_t TypeRegistry::Count() { return static_cast<std::uint32_t>(Table().all.size()); }

const std::vector<TypeInfo*>& TypeRegistry::All() { return Table().all; }

const std::vector<std::string>& TypeRegistry::TakenNames() { return Table().taken; }

bool detail::RefuseTakenName(const TypeInfo& info) {
    if (!info.nameTaken) return false;
    Log::Error("Not registering a second component type named '" + info.name + "'");
    return true;
}

// The table stores pointers into the methods vectors of this type and its bases, so those lists
// must be complete by now: a later push_back could reallocate and leave the pointers dangling.
void detail::FinishRegistration(TypeInfo& info) {
    // Message table: own methods win over inherited ones of the same name.
    for (const TypeInfo* t = &info; t; t = t->parent)
        for (const MethodInfo& m : t->methods) {
            // With 3 slots and id 7 the table grows to 8, the gaps staying null. Going from
            // derived to base, the first method to claim a slot keeps it.
            if (m.id >= info.byName.size()) info.byName.resize(m.id + 1, nullptr);
            if (!info.byName[m.id]) info.byName[m.id] = &m;
        }
    info.registered = true;
}

} // namespace engine
