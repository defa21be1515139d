/*
 * Turns stored JSON object trees into live scene objects. A TemplateRef takes its parsed tree from
 * a cache keyed by path, and that tree's address is also the key under which the World holds
 * copies prepared in advance. Instantiate takes such a copy when there is one and otherwise has
 * SceneLoader build the tree; either way the root is placed first and attached second. Copying a
 * live object uses the same build step, after writing the object out as JSON.
 */
#include "platform/scene/Template.h"

#include <filesystem>
#include <map>

#include "platform/scene/SceneLoader.h"
#include "platform/scene/World.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {
namespace {

constexpr std::size_t kMaxTemplateBytes = 4u << 20;

// The transparent std::less<> lets find take a string_view without building a string. Being a
// function-local static, the map exists by the time of the first call, even during static
// initialisation.
std::map<std::string, std::shared_ptr<const Json>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Json>, std::less<>> cache;
    return cache;
}

struct TemplateCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        auto& ref = *static_cast<TemplateRef*>(v);
        // Null is a valid value meaning no template; Write gives the same null back for a
        // reference without a tree.
        if (j.is_null()) {
            ref = {};
            return true;
        }
        if (!j.is_string()) return ctx.Fail("expected a template name");
        std::string why;
        ref.path = j.get<std::string>();
        ref.tree = TemplateLibrary::Get(ref.path, &why);
        return ref.tree ? true : ctx.Fail(why);
    }
    Json Write(const void* v, const WriteContext&) const override {
        const auto& ref = *static_cast<const TemplateRef*>(v);
        return ref.tree ? Json(ref.path) : Json(nullptr);
    }
};

SceneObject* BuildAndAttach(const Json& tree, const std::string& what, const Vec3& position, const Quat& rotation,
                            Transform* parent) {
    World& world = World::Current();
    // The label only names the source for the loader. Objects go to the parent's scene, or to the
    // active scene when there is no parent.
    SceneLoader loader(world, what, parent ? parent->gameObject().scene() : &world.activeScene());
    SceneObject* root = loader.BuildTree(tree, parent);
    if (!root || !loader.Finish()) {
        Log::Error(loader.error());
        return nullptr;
    }
    // Pose before Attach: Awake and OnEnable run inside Attach and must already see the final
    // world position and rotation.
    root->transform().SetPositionAndRotation(position, rotation);
    world.Attach(*root);
    return root;
}

} // namespace

std::shared_ptr<const Json> TemplateLibrary::Get(std::string_view path, std::string* error) {
    auto& cache = Cache();
    // A hit leaves *error untouched. Failures are not cached, so asking again for a missing or
    // malformed template reads the file again.
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    // Names come from scene files: Read keeps them inside the assets folder. The caller logs.
    std::string why;
    // The name "ui/big_button" reads "templates/ui/big_button.json". An empty name skips the read
    // and is reported as missing.
    auto text = path.empty() ? std::nullopt : Resources::Read("templates/" + std::string(path) + ".json", kMaxTemplateBytes, &why);
    if (!text) {
        if (error) *error = "missing template \"" + std::string(path) + "\"";
        return nullptr;
    }
    auto json = ParseJson(*text, &why);
    if (!json || !json->is_object()) {
        if (error) *error = "template \"" + std::string(path) + "\" is not a JSON object: " + why;
        return nullptr;
    }
    auto shared = std::make_shared<const Json>(std::move(*json));
    cache.emplace(std::string(path), shared);
    return shared;
}

// References still holding a tree keep it alive. The next Get parses a new one, whose address
// differs from any tree still held, so the two do not share prepared copies.
void TemplateLibrary::Clear() { Cache().clear(); }

const Codec& CodecOf<TemplateRef>::Get() {
    static const TemplateCodec c;
    return c;
}

SceneObject* Instantiate(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation, Transform* parent) {
    if (!tmpl.tree) {
        Log::Error("Instantiate: empty template reference");
        return nullptr;
    }
    World& world = World::Current();
    // A parent whose object has no scene gives null here, which skips the prepared copies and
    // falls through to a fresh build.
    if (Scene* scene = parent ? parent->gameObject().scene() : &world.activeScene())
        if (SceneObject* root = world.TakePrepared(tmpl.tree.get(), *scene, parent)) {
            root->transform().SetPositionAndRotation(position, rotation);
            world.Attach(*root);
            return root;
        }
    return BuildAndAttach(*tmpl.tree, "templates/" + tmpl.path + ".json", position, rotation, parent);
}

namespace {
// Walks depth first, an object's own components before its children's, and does not test whether
// objects or components are switched on.
void PrepareComponentsAhead(SceneObject& o) {
    for (const auto& c : o.components())
        if (!c->IsDestroyed()) c->PrepareAhead();
    for (Transform* child : o.transform().children()) PrepareComponentsAhead(child->gameObject());
}
} // namespace

bool PrepareCopies(const TemplateRef& tmpl, int count, void (*dress)(SceneObject&)) {
    if (!tmpl.tree) return false;
    World& world = World::Current();
    Scene& scene = world.activeScene();
    for (int i = 0; i < count; ++i) {
        SceneLoader loader(world, "templates/" + tmpl.path + ".json", nullptr);
        SceneObject* root = loader.BuildTree(*tmpl.tree, nullptr);
        // Copies finished before a failure stay prepared: with count 5 and a failure on the third,
        // two remain available although the result is false.
        if (!root || !loader.Finish()) {
            Log::Error(loader.error());
            return false;
        }
        // Dress runs before the walk so that components it adds are prepared too.
        if (dress) dress(*root);
        PrepareComponentsAhead(*root);
        world.AddPrepared(tmpl.tree.get(), scene, *root);
    }
    return true;
}


void PrepareObjectsAhead(SceneObject& root) {
    PrepareComponentsAhead(root);
    World::Current().MakeRoomFor(root);
}

int PreparedCopies(const TemplateRef& tmpl) {
    return tmpl.tree ? static_cast<int>(World::Current().PreparedCount(tmpl.tree.get())) : 0;
}

SceneObject* Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation, Transform* parent) {
    std::string why;
    // Get returns the cached tree, so this overload also finds copies prepared through another
    // TemplateRef to the same tree.
    TemplateRef ref{std::string(templatePath), TemplateLibrary::Get(templatePath, &why)};
    if (!ref.tree) {
        Log::Error("Instantiate: " + why);
        return nullptr;
    }
    return Instantiate(ref, position, rotation, parent);
}

Json ObjectToJson(const SceneObject& o, const WriteContext& ctx) {
    Json j = Json::object();
    j["name"] = o.name();
    // Tag, layer and active are written only when they differ from "Untagged", 0 and true.
    if (o.tag() != "Untagged") j["tag"] = std::string(o.tag());
    if (o.layer() != 0) j["layer"] = o.layer();
    if (!o.activeSelf()) j["active"] = false;
    const Transform& t = o.transform();
    j["position"] = CodecFor<Vec3>().Write(&t.localPosition(), ctx);
    const Quat& r = t.localRotation();
    // Stored as x, y, z, w, while the Quat constructor takes w first: identity is written as [0,
    // 0, 0, 1].
    j["rotation"] = Json::array({r.x, r.y, r.z, r.w});
    j["scale"] = CodecFor<Vec3>().Write(&t.localScale(), ctx);
    Json comps = Json::array();
    for (const auto& c : o.components()) {
        // Unregistered types are left out because the type registry does not find them by name.
        if (c->IsDestroyed() || !c->Type().registered) continue;
        Json cj = Json::object();
        cj["type"] = c->Type().name;
        if (!c->enabled()) cj["enabled"] = false;
        // Base fields come first, so a derived field of the same name overwrites the base's value
        // under that key.
        c->Type().ForEachField([&](const FieldInfo& f) { cj[f.name] = f.codec->Write(f.Address(c.get()), ctx); });
        comps.push_back(std::move(cj));
    }
    j["components"] = std::move(comps);
    Json children = Json::array();
    for (const Transform* child : t.children())
        if (!child->gameObject().IsDestroyed()) children.push_back(ObjectToJson(child->gameObject(), ctx));
    if (!children.empty()) j["children"] = std::move(children);
    return j;
}

SceneObject* Instantiate(const SceneObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    WriteContext ctx;
    // Hands the root of the copied tree to every field codec through the context.
    ctx.cloneRoot = &original;
    const Json tree = ObjectToJson(original, ctx);
    // The given pose replaces the root's written position and rotation; its local scale carries
    // over from the original.
    return BuildAndAttach(tree, "copy of " + original.Path(), position, rotation, parent);
}

} // namespace engine
