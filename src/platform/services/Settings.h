#pragma once
#include <string>

namespace engine {

// Addresses the game links to, from the resource settings.json.
struct Settings {
    std::string storePageUrl;
    std::string privacyPolicyUrl;
    std::string crossPromotionPrefix;

    // Read on first use. A missing or bad file (or member) logs one warning and
    // leaves the affected strings empty.
    static const Settings& Get();
    static void Reload();
};

} // namespace engine
