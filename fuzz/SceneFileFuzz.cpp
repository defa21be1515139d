// Scene files on arbitrary bytes: every fault must end in one error line and leave nothing behind.
#include <cstdint>
#include <string_view>

#include "app/TypeRegistration.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/World.h"
#include "platform/services/Browser.h"
#include "platform/services/DataDir.h"
#include "platform/services/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        app::RegisterAllTypes();
        // Scenes may hold components that save progress or open pages: keep them off the real ones.
        engine::DataDir::Set("/tmp/triform-fuzz-data");
        engine::Browser::SetLauncherForTests([](const std::string&) { return true; });
        return true;
    }();
    (void)ready;
    engine::LogCapture quiet;
    engine::World world;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool loaded = world.scenes().LoadNowFromText(text, "fuzz.json");
    if (!loaded) {
        if (quiet.Lines().empty() || world.ObjectCount() != 0) __builtin_trap();
        return 0;
    }
    // A loaded scene must survive a few frames and its own unload.
    for (int i = 0; i < 3; ++i) world.Step(1.0f / 60.0f);
    return 0;
}
