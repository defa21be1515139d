/*
 * Converts layer masks between JSON and their 32-bit form, and registers the body and collider
 * components with the type registry. Reading accepts either a number or a list of layer numbers,
 * while writing produces just the number.
 */
#include "platform/physics/PhysicsTypes.h"

#include <limits>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace engine {

namespace {

struct LayerMaskCodec final : Codec {
    bool Read(void* value, const Json& j, ReadContext& ctx) const override {
        auto& mask = *static_cast<LayerMask*>(value);
        if (j.is_number_integer()) {
            // Unsigned up to all 32 bits, or signed down to INT32_MIN (-1 = every layer).
            if (j.is_number_unsigned()) {
                const auto u = j.get<unsigned long long>();
                if (u > std::numeric_limits<std::uint32_t>::max()) return ctx.Fail("layer mask out of 32-bit range");
                mask = LayerMask(static_cast<std::uint32_t>(u));
            } else {
                const auto s = j.get<long long>();
                if (s < std::numeric_limits<std::int32_t>::min()) return ctx.Fail("layer mask out of 32-bit range");
                // Narrowing to 32 bits first keeps the two's complement pattern: -2 becomes
                // 0xFFFFFFFE, every layer except 0.
                mask = LayerMask(static_cast<std::uint32_t>(static_cast<std::int32_t>(s)));
            }
            return true;
        }
        if (j.is_array()) {
            if (j.size() > 32) return ctx.Fail("a layer list names at most 32 layers");
            // Bits gather in a local, so a bad entry fails with the caller's mask untouched. [0,
            // 3] gives 1 | 8 = 9; a repeated layer changes nothing, and an empty list gives 0, no
            // layers.
            std::uint32_t bits = 0;
            for (const Json& e : j) {
                if (!e.is_number_integer()) return ctx.Fail("a layer list holds layer numbers 0 to 31");
                const auto layer = e.get<long long>();
                if (layer < 0 || layer > 31) return ctx.Fail("layer " + std::to_string(layer) + " is not 0 to 31");
                bits |= 1u << layer;
            }
            mask = LayerMask(bits);
            return true;
        }
        return ctx.Fail(std::string("expected a layer mask (a number or a list of layers), got ") + j.type_name());
    }
    // The list form is not kept: a mask read from [0, 3] is written as 9.
    Json Write(const void* value, const WriteContext&) const override {
        return static_cast<const LayerMask*>(value)->value;
    }
};

} // namespace

const Codec& CodecOf<LayerMask>::Get() {
    // Built on the first call and shared by all callers, which works because the codec holds no
    // state.
    static const LayerMaskCodec codec;
    return codec;
}

void RegisterPhysicsTypes() {
    TypeRegistry::Register<Rigidbody>();
    TypeRegistry::Register<BoxCollider>();
    TypeRegistry::Register<SphereCollider>();
    TypeRegistry::Register<CapsuleCollider>();
    TypeRegistry::Register<PlaneCollider>();
    TypeRegistry::Register<MeshCollider>();
}

} // namespace engine
