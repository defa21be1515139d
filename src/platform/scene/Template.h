#pragma once
// Templates: stored object trees (assets/templates/<name>.json) copied into the scene.
#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/Reflect.h"

namespace engine {

struct TemplateRef {
    std::string path;                 // "ui/big_button"
    std::shared_ptr<const Json> tree; // parsed once, shared by every instance
    explicit operator bool() const { return static_cast<bool>(tree); }
};

namespace TemplateLibrary {
// Null (with the reason in *error) when the template is missing or malformed.
std::shared_ptr<const Json> Get(std::string_view path, std::string* error = nullptr);
void Clear();
} // namespace TemplateLibrary

template <>
struct CodecOf<TemplateRef> {
    static const Codec& Get();
};

// Copies build staged objects, then attach them: Awake and OnEnable run before these return.
SceneObject* Instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                         Transform* parent = nullptr);
SceneObject* Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation,
                         Transform* parent = nullptr);
SceneObject* Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation,
                         Transform* parent = nullptr);

// The object tree as scene-file JSON (fields through their codecs).
Json ObjectToJson(const SceneObject& object, const WriteContext& ctx);

} // namespace engine
