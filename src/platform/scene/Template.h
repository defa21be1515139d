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

// Builds `count` copies of `tmpl` now, for the active scene, so that Instantiate of it later
// (in play) takes one instead of building: it only joins the world then, and its Awake and
// OnEnable run at that moment, as a fresh copy's do. Copies never taken go with the scene.
// `dress`, when given, adds to each copy what its taker would add in play (a pool's marker).
// False with an error line when the template does not build.
bool PrepareCopies(const TemplateRef& tmpl, int count, void (*dress)(SceneObject&) = nullptr);
// Copies of `tmpl` prepared and not yet taken.
int PreparedCopies(const TemplateRef& tmpl);

// Every component in the tree (switched-off ones included) makes now what its first Awake would
// allocate: for prepared copies, and for objects a level switches on in play (the player's forms).
void PrepareObjectsAhead(SceneObject& root);

// The object tree as scene-file JSON (fields through their codecs).
Json ObjectToJson(const SceneObject& object, const WriteContext& ctx);

} // namespace engine
