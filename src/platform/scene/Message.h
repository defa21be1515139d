#pragma once
// Message names are interned once into small dense ids, so dispatch indexes a table instead of
// comparing strings.
#include <cstdint>
#include <string_view>

namespace engine {

using NameId = std::uint32_t;

NameId InternName(std::string_view name);
std::string_view NameOf(NameId id);
std::uint32_t InternedNameCount();

// Declare once (static) where a message is sent often: `static const Message kHit{"Hit"};`
class Message {
public:
    explicit Message(std::string_view name) : id_(InternName(name)) {}
    NameId Id() const { return id_; }
    std::string_view Name() const { return NameOf(id_); }

private:
    NameId id_;
};

} // namespace engine
