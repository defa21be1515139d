/*
 * Reads settings.json from the assets root and caches the result for later Get calls. Reading
 * starts from empty strings and fills in what it can, so callers get a Settings even from a bad
 * file. The root is asked for at read time, so a later change of root shows only after Reload.
 */
#include "platform/services/Settings.h"

#include <optional>

#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {
namespace {

constexpr std::size_t kMaxSettingsBytes = 64 << 10;

std::optional<Settings>& Cached() {
    static std::optional<Settings> cached;
    return cached;
}

Settings Read() {
    Settings s;
    const std::filesystem::path path = Resources::Root() / "settings.json";
    std::string error;
    std::optional<std::string> text = ReadFileLimited(path, kMaxSettingsBytes, &error);
    std::optional<Json> doc;
    if (text) {
        doc = ParseJson(*text, &error);
        if (doc && !doc->is_object()) {
            error = "not a JSON object";
            // Emptied so that a document of the wrong shape takes the same exit as one that failed
            // to parse.
            doc.reset();
        }
    }
    if (!doc) {
        Log::Warning("Settings: " + path.string() + ": " + error);
        return s;
    }
    // Collects the names of the bad members, so that several faults still make one warning.
    std::string bad;
    auto take = [&](const char* key, std::string& into) {
        auto it = doc->find(key);
        if (it != doc->end() && it->is_string())
            into = it->get<std::string>();
        else
            bad += (bad.empty() ? "" : ", ") + std::string(key);
    };
    take("storePageUrl", s.storePageUrl);
    take("privacyPolicyUrl", s.privacyPolicyUrl);
    take("crossPromotionPrefix", s.crossPromotionPrefix);
    if (!bad.empty()) Log::Warning("Settings: " + path.string() + ": missing or not a string: " + bad);
    return s;
}

} // namespace

const Settings& Settings::Get() {
    auto& cached = Cached();
    // A failed read is cached too, so its warning is not repeated on every Get.
    if (!cached) cached = Read();
    return *cached;
}

void Settings::Reload() { Cached() = Read(); }

} // namespace engine
