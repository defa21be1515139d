// Image files (PNG, JPEG and whatever else the decoder takes) on arbitrary bytes. The decoder's
// own code is compiled in here, with coverage and sanitizers, in place of the system library's.
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/render/Texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    engine::TextureImage img;
    std::string why;
    if (!engine::Textures::Decode(bytes, img, &why)) {
        if (why.empty() || !img.rgba.empty() || img.width != 0 || img.height != 0) __builtin_trap();
        return 0;
    }
    if (img.width < 1 || img.height < 1 || img.width > engine::Textures::kMaxSide ||
        img.height > engine::Textures::kMaxSide)
        __builtin_trap();
    if (img.rgba.size() != static_cast<std::size_t>(img.width) * static_cast<std::size_t>(img.height) * 4)
        __builtin_trap();
    return 0;
}
