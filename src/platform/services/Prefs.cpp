/*
 * Keeps a flat table of named integers in memory and mirrors it to prefs.json in the data folder.
 * Lookups and changes get the shared Store through Loaded(), which reads the file on first use or
 * after the folder has changed. A change alters the map first, and Write then saves the whole map,
 * not just the changed key. ParsePrefs does the checking and keeps the good members even when it
 * reports a fault.
 */
#include "platform/services/Prefs.h"

#include <limits>

#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

namespace engine {

bool ParsePrefs(std::string_view text, std::map<std::string, int, std::less<>>& out, std::string* error) {
    out.clear();
    std::string parseError;
    std::optional<Json> doc = ParseJson(text, &parseError);
    if (!doc) {
        if (error) *error = "invalid JSON: " + parseError;
        return false;
    }
    if (!doc->is_object()) {
        if (error) *error = "not a JSON object";
        return false;
    }
    int dropped = 0;
    std::string firstDropped;
    for (const auto& [key, value] : doc->items()) {
        bool fits = false;
        // Unsigned is tested first because is_number_integer() is true for unsigned values too.
        // Read as int64, 18446744073709551615 would become -1 and pass the range check below.
        if (value.is_number_unsigned())
            fits = value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
        else if (value.is_number_integer())
            fits = value.get<std::int64_t>() >= std::numeric_limits<int>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<int>::max();
        if (fits) {
            // The cast loses nothing, as the range was checked above. 3000000000 is dropped as too
            // large, and 3.0 because JSON stores it as a float.
            out[key] = static_cast<int>(value.get<std::int64_t>());
        } else if (dropped++ == 0) {
            firstDropped = key;
        }
    }
    if (dropped > 0) {
        if (error)
            *error = "dropped " + std::to_string(dropped) + " non-integer value(s), first \"" + firstDropped + "\"";
        return false;
    }
    return true;
}

namespace Prefs {
namespace {

struct Store {
    std::map<std::string, int, std::less<>> values;
    std::filesystem::path loadedFrom; // empty until loaded
    std::filesystem::path loadedDir;  // the data folder then: compared each call without building a path
};

Store& GetStore() {
    static Store store;
    return store;
}

std::filesystem::path PrefsPath() { return DataDir::Get() / "prefs.json"; }

void Load(Store& store) {
    // Set before the read, so a missing or bad file still counts as loaded and is not tried again
    // on each lookup.
    store.loadedFrom = PrefsPath();
    store.loadedDir = DataDir::Get();
    // Cleared before reading, so a failed read leaves an empty store, not the previous folder's
    // values.
    store.values.clear();
    std::string error;
    std::optional<std::string> text = ReadFileLimited(store.loadedFrom, kMaxFileBytes, &error);
    if (!text) {
        std::error_code ec;
        // A file that does not exist yet is a normal first run and gives no warning.
        // symlink_status does not follow links, so a link to nowhere counts as present and is
        // reported.
        bool missing = !std::filesystem::exists(std::filesystem::symlink_status(store.loadedFrom, ec));
        if (!missing) Log::Warning("Prefs: " + store.loadedFrom.string() + ": " + error);
        return;
    }
    if (!ParsePrefs(*text, store.values, &error))
        Log::Warning("Prefs: " + store.loadedFrom.string() + ": " + error);
}

// Reloads when the data dir moved, so one folder's values never land in another.
Store& Loaded() {
    Store& store = GetStore();
    if (store.loadedFrom.empty() || store.loadedDir != DataDir::Get()) Load(store);
    return store;
}

Json ToJson(const Store& store) {
    Json doc = Json::object();
    // Keys are unique already; appending skips ordered_json's linear key lookup.
    auto& members = doc.get_ref<Json::object_t&>();
    for (const auto& [key, value] : store.values) members.emplace_back(key, value);
    return doc;
}

void Write(const Store& store) {
    if (!DataDir::Writable()) return; // another game owns the folder; said once when it was opened
    std::string error;
    // Writes to the path the values were read from. A failure is only logged: the map keeps the
    // change, and the next write sends it again with the rest.
    if (!WriteFileAtomic(store.loadedFrom, DumpJson(ToJson(store)), &error))
        Log::Error("Prefs: cannot write " + store.loadedFrom.string() + ": " + error);
}

} // namespace

bool HasKey(std::string_view key) {
    const Store& store = Loaded();
    return store.values.find(key) != store.values.end();
}

int GetInt(std::string_view key, int fallback) {
    const Store& store = Loaded();
    auto it = store.values.find(key);
    return it == store.values.end() ? fallback : it->second;
}

void SetInt(std::string_view key, int value) {
    Store& store = Loaded();
    // std::less<> lets the map search by string_view; a std::string is built only for a new key.
    auto it = store.values.find(key);
    if (it == store.values.end())
        store.values.emplace(std::string(key), value);
    else
        it->second = value;
    Write(store);
}

void DeleteAll() {
    Store& store = Loaded();
    store.values.clear();
    // Saves an empty object; the file itself is not removed.
    Write(store);
}

// Reads again even when the folder is the same, discarding values that were kept in memory only.
void Reload() { Load(GetStore()); }

Json Snapshot() { return ToJson(Loaded()); }

} // namespace Prefs
} // namespace engine
