// Texture references ("gen:panel?r=24&border=8", "textures/x.png?border=4,4,4,4") on arbitrary
// text: every reference gives an image or a reason, and Get always gives something to draw.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/Texture.h"
#include "platform/services/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view ref(reinterpret_cast<const char*>(data), size);
    engine::TextureImage img;
    std::string why;
    const bool loaded = engine::Textures::Load(ref, img, &why);
    if (!loaded) {
        if (why.empty()) __builtin_trap();
    } else {
        if (img.width < 1 || img.height < 1 ||
            img.rgba.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4)
            __builtin_trap();
        const auto& b = img.border;
        if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > img.width || b[1] + b[3] > img.height)
            __builtin_trap();
    }
    // The cached path: a fault is one warning and the fallback, never null.
    engine::LogCapture quiet;
    const engine::TextureImage* shown = engine::Textures::Get(ref);
    if (!shown || shown->rgba.empty() || shown->fallback == loaded ||
        shown->fallback != quiet.Contains(engine::LogLevel::Warning, "drawing the fallback"))
        __builtin_trap();
    engine::Textures::Clear(); // keep the cache from growing over the run
    return 0;
}
