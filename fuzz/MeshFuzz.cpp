// Mesh assets on arbitrary bytes: an accepted mesh is safe to draw (one normal and uv per
// position, indices and submeshes in range); a refusal names the file.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto mesh = engine::MeshLibrary::Parse(text, "meshes/fuzz.json", &why);
    if (!mesh) {
        if (why.rfind("meshes/fuzz.json: ", 0) != 0) __builtin_trap();
        return 0;
    }
    const std::size_t count = mesh->positions.size();
    if (mesh->normals.size() != count || mesh->uvs.size() != count || mesh->indices.size() % 3 != 0) __builtin_trap();
    for (const std::uint32_t i : mesh->indices)
        if (i >= count) __builtin_trap();
    for (std::size_t s = 0; s < mesh->SubMeshCount(); ++s) {
        const engine::SubMesh sub = mesh->GetSubMesh(s);
        if (static_cast<std::size_t>(sub.firstIndex) + sub.indexCount > mesh->indices.size()) __builtin_trap();
    }
    return 0;
}
