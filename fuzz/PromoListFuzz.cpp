// The cross-promotion game list on arbitrary bytes: every game kept has a bundle id that is safe
// in a file name and a store address, the list stays within its cap, and a refusal is logged.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services/Log.h"
#include "promo/VLK_CrossPromotion.h"

namespace {

bool SafeId(const std::string& id) {
    if (id.empty() || id.size() > 128 || id.front() == '.') return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::LogCapture quiet;
    std::vector<Games> games;
    if (!VLK_CrossPromotion::ParseGameList(text, "CrossPromotion/Developers/Fuzz.xml", games)) {
        if (!games.empty() || !quiet.Contains(engine::LogLevel::Warning, "could not be read")) __builtin_trap();
        return 0;
    }
    if (games.size() > VLK_CrossPromotion::kMaxGames) __builtin_trap();
    for (const Games& g : games)
        if (!SafeId(g.BundleID) || !g.Icon.empty()) __builtin_trap();
    return 0;
}
