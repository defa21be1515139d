/*
 * Maps names to ids and back through one process-wide table that grows when a new name is seen and
 * never shrinks.
 */
#include "platform/scene/Message.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

struct NameTable {
    std::deque<std::string> names; // deque: stable storage for the views in the map
    std::unordered_map<std::string_view, NameId> ids;
};

NameTable& Table() {
    static NameTable table;
    return table;
}

} // namespace

NameId InternName(std::string_view name) {
    NameTable& t = Table();
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    const auto id = static_cast<NameId>(t.names.size());
    t.names.emplace_back(name);
    // The key has to view the stored copy, since the caller's text may be gone by the next lookup.
    t.ids.emplace(t.names.back(), id);
    return id;
}

std::string_view NameOf(NameId id) {
    const NameTable& t = Table();
    return id < t.names.size() ? std::string_view(t.names[id]) : std::string_view();
}

std::uint32_t InternedNameCount() { return static_cast<std::uint32_t>(Table().names.size()); }

} // namespace engine
