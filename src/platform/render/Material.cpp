/*
 * Turns material JSON into shared Material objects and writes them back into scene data. A slot
 * read through MaterialCodec takes one of two ways: a string is looked up by path in a map that
 * holds its materials until Clear, and an object is parsed and remembered through a weak pointer,
 * so it dies with its last user. One mutex guards both maps. Parse and Fallback take no lock, so
 * Get can call them while holding it.
 */
#include "platform/render/Material.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {

namespace MaterialLibrary {

namespace {
std::mutex gMutex;
std::map<std::string, std::shared_ptr<Material>, std::less<>> gMaterials;
std::map<std::string, std::weak_ptr<Material>, std::less<>> gInline; // by their JSON text
} // namespace

std::shared_ptr<Material> Fallback() {
    static const Material fallback = [] {
        Material m;
        m.name = "Default";
        return m;
    }();
    // A fresh copy each time: code that edits a shared fallback must not recolour every other.
    return std::make_shared<Material>(fallback);
}

std::shared_ptr<Material> Parse(const Json& json, std::string* error) {
    auto fail = [&](std::string why) -> std::shared_ptr<Material> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!json.is_object()) return fail(std::string("expected a material object, got ") + json.type_name());
    auto m = std::make_shared<Material>();
    for (auto it = json.begin(); it != json.end(); ++it) {
        const std::string& key = it.key();
        if (key == "name") {
            if (!it->is_string()) return fail("name: expected a string");
            m->name = it->get<std::string>();
        } else if (key == "color") {
            ReadContext ctx;
            if (!CodecFor<Color>().Read(&m->color, *it, ctx)) return fail("color: " + ctx.error);
        } else if (key == "_MainTex") {
            if (!it->is_string() && !it->is_null()) return fail("_MainTex: expected a resource path");
            m->mainTexture = it->is_string() ? it->get<std::string>() : std::string();
        } else if (key == "_Tiling" || key == "_Waves") {
            // The range is tested on the double, before the value is narrowed to float; 0 and 1000
            // both pass.
            if (!it->is_number() || !std::isfinite(it->get<double>()) || it->get<double>() < 0 || it->get<double>() > 1000)
                return fail(key + ": expected a number from 0 to 1000");
            (key == "_Tiling" ? m->tiling : m->waves) = it->get<float>();
        } else {
            // A misspelt key such as "colour" fails the whole material, so the mistake is reported
            // instead of quietly leaving a default in place.
            return fail("unknown key \"" + key + "\" (name, color, _MainTex, _Tiling, _Waves)");
        }
    }
    return m;
}

std::shared_ptr<Material> Get(std::string_view path) {
    // Held through the load, so two threads asking for one path cannot both read the file. A
    // failed path is stored with its fallback too, so later calls return that material without
    // trying the file again until Clear.
    std::lock_guard lock(gMutex);
    if (auto it = gMaterials.find(path); it != gMaterials.end()) return it->second;
    std::shared_ptr<Material> m;
    if (auto text = Resources::LoadText(path, kMaxMaterialFileBytes)) { // LoadText logs its own failure
        std::string why;
        auto json = ParseJson(*text, &why);
        if (json) m = Parse(*json, &why);
        if (!m) Log::Error(std::string(path) + ": " + why + "; using the default material");
    }
    if (!m) m = Fallback();
    else if (m->name.empty()) m->name = std::string(path);
    // Set on the fallback as well: MaterialCodec::Write then gives back the path the scene named,
    // and saving a scene whose file was missing keeps the reference.
    m->assetPath = std::string(path);
    gMaterials.emplace(std::string(path), m);
    return m;
}

std::shared_ptr<Material> Inline(const Json& json, std::string& error) {
    // Equal inline materials are one material: the renderer draws each material's parts in one
    // call, so twenty robots painted alike cost what one does. Edits go through material(slot),
    // the renderer's own copy, so sharing changes nothing a renderer sees.
    const std::string key = json.dump();
    {
        std::lock_guard lock(gMutex);
        // An entry can outlast its material. lock() then gives null, the object is parsed again
        // and the stale entry is overwritten below.
        if (auto it = gInline.find(key); it != gInline.end())
            if (auto m = it->second.lock()) return m;
    }
    std::shared_ptr<Material> m = Parse(json, &error);
    if (!m) return nullptr;
    std::lock_guard lock(gMutex);
    // Expired entries are swept only once the map holds 4096. Live ones stay, so the map can still
    // grow past that.
    if (gInline.size() >= 4096) std::erase_if(gInline, [](const auto& e) { return e.second.expired(); });
    gInline[key] = m;
    return m;
}

void Clear() {
    std::lock_guard lock(gMutex);
    gMaterials.clear();
    gInline.clear();
}

} // namespace MaterialLibrary

namespace {
struct MaterialCodec final : Codec {
    bool Read(void* value, const Json& j, ReadContext& ctx) const override {
        auto& out = *static_cast<std::shared_ptr<Material>*>(value);
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (j.is_string()) {
            out = MaterialLibrary::Get(j.get<std::string>());
            return true;
        }
        std::string why;
        // A malformed object leaves the slot null and fails the read, while a bad path above still
        // succeeds, with the fallback.
        out = MaterialLibrary::Inline(j, why);
        return out ? true : ctx.Fail("material: " + why);
    }
    Json Write(const void* value, const WriteContext& ctx) const override {
        const auto& m = *static_cast<const std::shared_ptr<Material>*>(value);
        if (!m) return nullptr;
        if (!m->assetPath.empty()) return m->assetPath;
        // The colour is written each time, the rest only where it differs from a new Material: a
        // tiling of 0 is left out and reads back as 0.
        Json out = Json::object();
        if (!m->name.empty()) out["name"] = m->name;
        out["color"] = CodecFor<Color>().Write(&m->color, ctx);
        if (!m->mainTexture.empty()) out["_MainTex"] = m->mainTexture;
        if (m->tiling > 0) out["_Tiling"] = m->tiling;
        if (m->waves > 0) out["_Waves"] = m->waves;
        return out;
    }
};
} // namespace

const Codec& CodecOf<std::shared_ptr<Material>>::Get() {
    static const MaterialCodec codec;
    return codec;
}

} // namespace engine
