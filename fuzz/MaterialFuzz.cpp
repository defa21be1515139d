// Material assets on arbitrary bytes, read the way the library reads a file: an accepted
// material is written back by its scene codec and reads again the same (colours to the
// codec's six decimals).
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/Material.h"
#include "platform/services/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > engine::kMaxMaterialFileBytes) return 0; // the library refuses larger files unread
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto json = engine::ParseJson(text, &why);
    if (!json) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    const auto material = engine::MaterialLibrary::Parse(*json, &why);
    if (!material) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    const engine::Codec& codec = engine::CodecFor<std::shared_ptr<engine::Material>>();
    const engine::Json written = codec.Write(&material, engine::WriteContext{});
    const auto again = engine::MaterialLibrary::Parse(written, &why);
    if (!again || again->name != material->name || again->mainTexture != material->mainTexture) __builtin_trap();
    const float before[] = {material->color.r, material->color.g, material->color.b, material->color.a};
    const float after[] = {again->color.r, again->color.g, again->color.b, again->color.a};
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(before[i] - after[i]) <= 1e-6f + 1e-6f * std::fabs(before[i]))) __builtin_trap();
    return 0;
}
