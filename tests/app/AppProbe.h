#pragma once
// A component for the app tests: records the operations the timeline calls on it (with the frame
// they ran in) and the input it sees in Update, and carries a few fields for the dumps.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/TypeRegistration.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"

namespace apptest {

inline std::vector<std::string> gCalls;
inline std::vector<std::string> TakeCalls() { return std::exchange(gCalls, {}); }

class AppProbe : public engine::Component {
    TRIFORM_COMPONENT(AppProbe, engine::Component)
public:
    std::string label = "probe";
    int count = 0;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<AppProbe> peer;
    bool watchInput = false;

    void Ping() { Record("Ping"); }
    void TakeInt(int v) { Record("Int " + std::to_string(v)); }
    void TakeFloat(float v) { Record("Float " + std::to_string(v)); }
    void Say(std::string s) { Record("Say " + s); }
    void Go(std::string scene) { engine::LoadScene(scene); }

    void Update() override {
        if (!watchInput) return;
        std::string seen;
        if (engine::Input::GetButtonDown("Fire")) seen += " FireDown";
        if (engine::Input::GetButton("Fire")) seen += " Fire";
        if (engine::Input::GetKeyDown("Space")) seen += " SpaceDown";
        if (engine::Input::GetKey("Space")) seen += " Space";
        if (const float h = engine::Input::GetAxis("Horizontal"); h != 0) seen += " H" + std::to_string(h).substr(0, 4);
        Record("Update" + seen);
    }

    static void Describe(engine::TypeBuilder<AppProbe>& t) {
        t.Field("label", &AppProbe::label)
            .Field("count", &AppProbe::count)
            .Field("target", &AppProbe::target)
            .Field("peer", &AppProbe::peer)
            .Field("watchInput", &AppProbe::watchInput)
            .Method("Ping", &AppProbe::Ping)
            .Method("TakeInt", &AppProbe::TakeInt)
            .Method("TakeFloat", &AppProbe::TakeFloat)
            .Method("Say", &AppProbe::Say)
            .Method("Go", &AppProbe::Go);
    }

private:
    // "<frames stepped so far> label.what": the frame numbering the timeline uses.
    void Record(const std::string& what) {
        gCalls.push_back(std::to_string(engine::TheWorld().clock().frameCount) + " " + label + "." + what);
    }
};

// Loads a scene from JSON through a file in the test's own folder: tests run as parallel
// processes, and a shared scratch file could be rewritten under another test's load.
inline bool LoadSceneText(engine::World& world, const std::filesystem::path& dir, std::string_view json) {
    static int count = 0;
    const auto file = dir / ("scene-" + std::to_string(count++) + ".json");
    std::ofstream(file) << json;
    return world.scenes().LoadNow(file.string());
}

inline void RegisterForTests() {
    app::RegisterAllTypes();
    engine::TypeRegistry::Register<AppProbe>();
    gCalls.clear();
}

} // namespace apptest
