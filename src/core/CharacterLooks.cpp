/*
 * Reads the characters' names, colours and textures from a JSON resource and keeps the list for
 * later calls. All() loads it when nothing is kept or the resource root has changed, Load() does
 * the parsing and checking, and At() turns an index into a pointer into the list. One faulty entry
 * rejects the whole list, so positions never shift onto another character.
 */
#include "core/CharacterLooks.h"

#include <filesystem>
#include <optional>

#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace {

std::optional<std::vector<CharacterLook>> gLooks;
std::filesystem::path gLooksRoot; // the resource root they were read from

bool ReadColor(const engine::Json& entry, const char* key, engine::Color& out) {
    if (!entry.contains(key)) return true; // keeps the default
    const engine::Json& v = entry[key];
    if (!v.is_array() || v.size() < 3 || v.size() > 4) return false;
    // Alpha starts at 1, so a list of three such as [0.2, 0.4, 0.6] gives 0.2, 0.4, 0.6, 1.
    float c[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].is_number()) return false;
        c[i] = v[i].get<float>();
        // The test is negated so that a value that is not a number fails it too.
        if (!(c[i] >= 0 && c[i] <= 1)) return false;
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
}

std::vector<CharacterLook> Load() {
    auto fail = [](const std::string& why) {
        engine::Log::Warning(std::string(CharacterLooks::kFile) + ": " + why + "; characters keep their own colours");
        return std::vector<CharacterLook>{};
    };
    std::string why;
    const std::optional<std::string> text = engine::Resources::Read(CharacterLooks::kFile, CharacterLooks::kMaxFileBytes, &why);
    if (!text) return fail(why.empty() ? "cannot be read" : why);
    std::string error;
    const std::optional<engine::Json> doc = engine::ParseJson(*text, &error);
    if (!doc) return fail(error);
    if (!doc->is_object() || !doc->contains("characters") || !(*doc)["characters"].is_array())
        return fail("no \"characters\" list");
    std::vector<CharacterLook> looks;
    for (const engine::Json& entry : (*doc)["characters"]) {
        const std::string at = "character " + std::to_string(looks.size());
        if (!entry.is_object()) return fail(at + " is not an object");
        CharacterLook look;
        // A name or texture of the wrong type is passed over and stays empty, while a bad colour
        // fails the file.
        if (entry.contains("name") && entry["name"].is_string()) look.name = entry["name"].get<std::string>();
        if (entry.contains("texture") && entry["texture"].is_string()) look.texture = entry["texture"].get<std::string>();
        for (auto [key, color] : {std::pair{"body", &look.body}, {"accent", &look.accent}, {"joint", &look.joint}})
            if (!ReadColor(entry, key, *color)) return fail(at + ": \"" + key + "\" is not a colour of 3 or 4 numbers in 0..1");
        looks.push_back(std::move(look));
    }
    return looks;
}

} // namespace

namespace CharacterLooks {

const std::vector<CharacterLook>& All() {
    // Read again under another resource root (a test's own assets).
    if (!gLooks || gLooksRoot != engine::Resources::Root()) {
        gLooksRoot = engine::Resources::Root();
        // A failed load is kept as an empty list, which still counts as loaded, so the warning is
        // not repeated on each call.
        gLooks = Load();
    }
    return *gLooks;
}

// The pointer leads into the kept list: do not hold it across Forget() or a change of resource
// root.
const CharacterLook* At(int index) {
    const auto& looks = All();
    return index >= 0 && index < static_cast<int>(looks.size()) ? &looks[static_cast<std::size_t>(index)] : nullptr;
}

void Forget() { gLooks.reset(); }

} // namespace CharacterLooks
