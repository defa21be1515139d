#pragma once
// Materials: a colour and a main texture for the forward shader. Shared between renderers until
// code asks a renderer for its own instance (MeshRenderer::material()).
#include <memory>
#include <string>
#include <string_view>

#include "platform/math/Math.h"
#include "platform/scene/Reflect.h"

namespace engine {

class Material {
public:
    std::string name;
    Color color{1, 1, 1, 1};     // "color": multiplies the texture
    std::string mainTexture;     // "_MainTex": a resource path (PNG or JPEG), empty for none
    // "_Tiling": metres one repeat of the texture spans where a StaticBatch projects it onto the
    // world (so a 20 m wall and a 1 m crate show the same grain); 0 keeps the mesh's uvs.
    float tiling = 0;
    // "_Waves": a water surface, this many metres of wave: rippling normals, foam along its
    // edges, a glint of the sun. 0 is an ordinary surface.
    float waves = 0;
    std::string assetPath;       // the file it came from; empty for inline and instances
};

// Drawn after the opaque scene, blended and without writing depth: see-through colours and water.
inline bool DrawsBlended(const Material& m) { return m.color.a < 0.999f || m.waves > 0; }

inline constexpr std::size_t kMaxMaterialFileBytes = 64u << 10;

namespace MaterialLibrary {
// assets/<path> (materials/red.json), loaded once and shared. A missing or malformed file logs
// one [error] naming the file and the key, and gives the fallback material (white, no texture),
// so the scene still loads.
std::shared_ptr<Material> Get(std::string_view path);
// {"name": "...", "color": [r,g,b(,a)] or "#rrggbb", "_MainTex": "textures/x.png", "_Tiling": 2,
// "_Waves": 0.05}; every key is optional; tiling and waves are at least 0. Null with the reason in *error on a bad shape.
std::shared_ptr<Material> Parse(const Json& json, std::string* error);
std::shared_ptr<Material> Fallback();
// An inline material from scene data: equal objects give the same shared material while one
// lives. Null with the reason in `error` on a bad shape.
std::shared_ptr<Material> Inline(const Json& json, std::string& error);
void Clear();
} // namespace MaterialLibrary

// A material slot in scene data: an asset path string, or an inline object in the material format.
template <>
struct CodecOf<std::shared_ptr<Material>> {
    static const Codec& Get();
};

} // namespace engine
