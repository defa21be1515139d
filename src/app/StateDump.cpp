/*
 * Collects the state of a running game into one JSON object and writes it to disk. StateDump takes
 * the scene, clock, game manager, save record and prefs, and passes each watched path through
 * FindObjectByPath to ObjectDump. Field values go through the engine's codecs, so no type needs
 * dump code of its own. What does not exist becomes null.
 */
#include "app/StateDump.h"

#include <cmath>

#include "app/ScenarioRunner.h"
#include "core/GameManager.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/World.h"
#include "platform/services/Files.h"
#include "platform/services/Prefs.h"

namespace app {
namespace {

using engine::Json;

// Seconds to the microsecond: enough to read, and stable between runs.
Json Seconds(double s) { return std::round(s * 1e6) / 1e6; }

Json SaveDataDump() {
    const SaveData* live = SaveData::Instance.get();
    if (!live) return nullptr;
    // The save file's own writer, so the dump shows exactly what a save would hold.
    std::string why;
    auto json = engine::ParseJson(VLK_SaveLoad::RecordText(*live), &why);
    // A record that cannot be parsed shows up as text with the reason, so the rest of the dump is
    // still made.
    return json ? *json : Json("unreadable record: " + why);
}

} // namespace

Json ObjectDump(const engine::SceneObject* o) {
    if (!o) return nullptr;
    const engine::WriteContext ctx;
    Json out = Json::object();
    out["active"] = o->activeInHierarchy();
    const engine::Vec3 position = o->transform().position();
    const engine::Vec3 euler = o->transform().eulerAngles();
    out["position"] = engine::CodecFor<engine::Vec3>().Write(&position, ctx);
    out["rotation"] = engine::CodecFor<engine::Vec3>().Write(&euler, ctx);
    Json components = Json::object();
    for (const auto& c : o->components()) {
        // A destroyed component may still be in the list; skipping it here also keeps it from
        // using up a number in the keys below.
        if (c->IsDestroyed()) continue;
        const engine::TypeInfo& type = c->Type();
        Json fields = Json::object();
        // Reflection gives each field's address inside the component, and the field's codec reads
        // the value from there.
        type.ForEachField([&](const engine::FieldInfo& f) { fields[f.name] = f.codec->Write(f.Address(c.get()), ctx); });
        // A second component of the same type gets "Type#2", a third "Type#3".
        std::string key = type.name;
        for (int n = 2; components.contains(key); ++n) key = type.name + "#" + std::to_string(n);
        components[key] = std::move(fields);
    }
    out["components"] = std::move(components);
    return out;
}

Json StateDump(engine::World& world, const std::vector<std::string>& watch) {
    const engine::Clock& clock = world.clock();
    const engine::WriteContext ctx;
    Json out = Json::object();
    out["scene"] = world.activeScene().name();
    // The two clock readings are rounded to six places: 1.23456789 becomes 1.234568.
    out["time"] = {{"frame", clock.frameCount},
                   {"timeScale", engine::CodecFor<float>().Write(&clock.timeScale, ctx)},
                   {"time", Seconds(clock.time)},
                   {"realtime", Seconds(clock.realtime)}};
    out["GameManager"] = engine::codecs::WriteRecord(&GameManager::Instance(), engine::RecordOf<GameManager>(), ctx);
    out["SaveData"] = SaveDataDump();
    out["prefs"] = engine::Prefs::Snapshot();
    if (!watch.empty()) {
        Json objects = Json::object();
        // A path that finds nothing keeps its key with null, so a reader can tell a missing object
        // from one that was not watched.
        for (const std::string& path : watch) objects[path] = ObjectDump(FindObjectByPath(world, path));
        out["objects"] = std::move(objects);
    }
    return out;
}

bool WriteDump(const std::filesystem::path& file, const Json& dump, std::string* error) {
    return engine::WriteFileAtomic(file, engine::DumpJson(dump, 2) + "\n", error);
}

} // namespace app
