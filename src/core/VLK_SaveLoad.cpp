/*
 * Turns the live record into JSON text sealed with a SHA-256 digest, and reads it back. A save
 * makes the text twice: once with an empty digest to hash, then with the result filled in. A load
 * applies the file to a fresh record, makes that the live one and hashes its text as written anew,
 * so the check follows the values and not the file's spacing. Loading, deleting and the direct
 * save first wait for the background writer, and leaveFileAlone_ holds back saves and deletion
 * when an unreadable file could not be moved.
 */
#include "core/VLK_SaveLoad.h"

#include <charconv>

#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/services/BackgroundWriter.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Sha256.h"

using engine::Json;

namespace {

// Returns false in all cases, so a reader can note the reason and give up in one statement;
// `reason` may be null.
bool Fail(std::string* reason, std::string text) {
    if (reason) *reason = std::move(text);
    return false;
}

// Integers beyond 32 bits count as the wrong type rather than being cut down.
bool ReadInt(const Json& doc, const char* key, int& into, std::string* reason) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    // Unsigned numbers are tested first because the signed test also accepts them:
    // 18446744073709551615 read as signed 64 bits would become -1 and seem to fit. A
    // floating-point number matches neither branch and is refused.
    bool fits = false;
    if (it->is_number_unsigned())
        fits = it->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    else if (it->is_number_integer())
        fits = it->get<std::int64_t>() >= std::numeric_limits<int>::min() &&
               it->get<std::int64_t>() <= std::numeric_limits<int>::max();
    if (!fits) return Fail(reason, std::string("\"") + key + "\" is not a 32-bit integer");
    into = static_cast<int>(it->get<std::int64_t>());
    return true;
}

bool ReadBool(const Json& doc, const char* key, bool& into, std::string* reason) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_boolean()) return Fail(reason, std::string("\"") + key + "\" is not a boolean");
    into = it->get<bool>();
    return true;
}

bool ReadBools(const Json& doc, const char* key, std::vector<bool>& into, std::string* reason) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_array()) return Fail(reason, std::string("\"") + key + "\" is not an array");
    // Gathered apart from the target, so a bad element halfway through leaves `into` as it was.
    std::vector<bool> values;
    values.reserve(it->size());
    for (const Json& v : *it) {
        if (!v.is_boolean()) return Fail(reason, std::string("\"") + key + "\" holds a non-boolean");
        values.push_back(v.get<bool>());
    }
    into = std::move(values);
    return true;
}

bool ReadString(const Json& doc, const char* key, std::string& into, std::string* reason) {
    auto it = doc.find(key);
    if (it == doc.end()) return true;
    if (!it->is_string()) return Fail(reason, std::string("\"") + key + "\" is not a string");
    into = it->get<std::string>();
    return true;
}

} // namespace

std::string VLK_SaveLoad::GetSavePath() { return (engine::DataDir::Get() / "SavedGame.json").string(); }

std::string VLK_SaveLoad::RecordText(const SaveData& record) {
    std::string text;
    WriteRecordText(record, record.hashOfSaveData, text);
    return text;
}

namespace {

// Strings the record writer copies as they are: printable ASCII with nothing to escape.
bool Plain(std::string_view s) {
    // Bytes of non-ASCII text fail either way: where char is signed they are negative and below
    // 0x20, where it is unsigned they are above 0x7e. An empty string passes, so the text made for
    // hashing takes the direct route.
    for (const char c : s)
        if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
    return true;
}

void AppendInt(std::string& out, int v) {
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room and its error code needs no look.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, end);
}

void AppendBools(std::string& out, const std::vector<bool>& values) {
    if (values.empty()) {
        out += "[]";
        return;
    }
    out += "[\n";
    // Each value gets its own line, with a comma after all but the last: {true, false} gives
    // "true," and then "false".
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += values[i] ? "        true" : "        false";
        out += i + 1 < values.size() ? ",\n" : "\n";
    }
    out += "    ]";
}

} // namespace

// The digest covers every byte of this layout. Changing a key, the order of members or an indent
// makes existing saves fail the check in LoadProgress, which resets the player's progress.
// `digest` must not point into `out`, which is cleared before the digest is read.
void VLK_SaveLoad::WriteRecordText(const SaveData& record, std::string_view digest, std::string& out) {
    out.clear();
    out.reserve(kTextRoom); // a record's numbers growing a digit does not grow the buffer
    if (!Plain(digest)) {
        // Anything to escape goes through the JSON library (no save of ours has such a digest).
        Json doc = Json::object();
        doc["Level"] = record.Level;
        doc["Coins"] = record.Coins;
        doc["Gems"] = record.Gems;
        doc["Robots"] = record.Robots;
        doc["LevelReward"] = record.LevelReward;
        doc["LinkTrue"] = record.LinkTrue;
        doc["hashOfSaveData"] = std::string(digest);
        out = engine::DumpJson(doc, 4);
        return;
    }
    // The JSON library's layout at indent 4, written into the caller's buffer.
    out += "{\n    \"Level\": ";
    AppendInt(out, record.Level);
    out += ",\n    \"Coins\": ";
    AppendInt(out, record.Coins);
    out += ",\n    \"Gems\": ";
    AppendInt(out, record.Gems);
    out += ",\n    \"Robots\": ";
    AppendBools(out, record.Robots);
    out += ",\n    \"LevelReward\": ";
    AppendBools(out, record.LevelReward);
    out += ",\n    \"LinkTrue\": ";
    out += record.LinkTrue ? "true" : "false";
    out += ",\n    \"hashOfSaveData\": \"";
    // Copied without escaping, which the Plain test at the top allows.
    out += digest;
    out += "\"\n}";
}

SaveData VLK_SaveLoad::SaveObjectCreator() {
    const SaveData* live = SaveData::Instance.get();
    if (!live) {
        engine::Log::Error("SaveLoad: no live record; using a new one");
        return SaveData();
    }
    // This constructor takes no digest, so the copy's digest is empty whatever the live record
    // holds. That makes its text the same as the one PrepareSaveText hashes.
    return SaveData(live->Level, live->Coins, live->Gems, live->Robots, live->LevelReward, live->LinkTrue);
}

std::string VLK_SaveLoad::SaveObjectJSON() { return RecordText(SaveObjectCreator()); }

std::string VLK_SaveLoad::HashGenerator(std::string saveContent) { return engine::Sha256Hex(saveContent); }

std::optional<std::string> VLK_SaveLoad::PrepareSave(const std::string& path) {
    SaveData* live = SaveData::Instance.get();
    if (!live) {
        engine::Log::Error("SaveLoad: no live record to save to " + path);
        return std::nullopt;
    }
    // Both were said in one line already: another game owns the folder, or an unreadable file
    // sits at the path that a save would destroy.
    if (!engine::DataDir::Writable() || leaveFileAlone_) return std::nullopt;
    std::string text;
    if (!PrepareSaveText(*live, text)) return std::nullopt;
    return text;
}

bool VLK_SaveLoad::PrepareSaveText(SaveData& live, std::string& text) {
    // The digest covers the text with an empty digest; the kept buffers make a save in play
    // allocate nothing once they have grown.
    static std::string covered;
    // Both buffers are shared by all calls, so two saves must not be prepared at the same time.
    static std::string digest;
    WriteRecordText(live, {}, covered);
    engine::Sha256HexInto(covered, digest);
    // The live record holds the new digest from here on, even if the write that follows fails.
    live.hashOfSaveData.assign(digest);
    WriteRecordText(live, live.hashOfSaveData, text);
    return true;
}

bool VLK_SaveLoad::SaveProgress() {
    // Without this wait, an older text still in the queue could reach the disk after this one and
    // replace it.
    WaitForSaves();
    const std::string path = GetSavePath();
    const std::optional<std::string> text = PrepareSave(path);
    if (!text) return false;
    std::string error;
    if (!engine::WriteFileAtomic(path, *text, &error)) {
        engine::Log::Error("SaveLoad: cannot write " + path + ": " + error);
        return false;
    }
    return true;
}

bool VLK_SaveLoad::SaveProgressInBackground() {
    // The path and the text in kept buffers: a save in play (a level won) allocates nothing.
    static std::string dir, path, text;
    // The path is rebuilt only when the data folder has changed since the last call.
    if (dir != engine::DataDir::Get().native()) {
        dir = engine::DataDir::Get().native();
        path = GetSavePath();
    }
    SaveData* live = SaveData::Instance.get();
    if (!live) {
        engine::Log::Error("SaveLoad: no live record to save to " + path);
        return false;
    }
    if (!engine::DataDir::Writable() || leaveFileAlone_) return false;
    PrepareSaveText(*live, text);
    engine::BackgroundWriter::Shared().WriteCopy(path, text, "SaveLoad");
    // True means that the write was handed over, not that it has succeeded.
    return true;
}

bool VLK_SaveLoad::WaitForSaves() { return engine::BackgroundWriter::Shared().Wait(); }

void VLK_SaveLoad::DeleteProgress() {
    // A save still in the queue would otherwise bring the file back after its removal.
    WaitForSaves();
    const std::string path = GetSavePath();
    if (!engine::DataDir::Writable() || leaveFileAlone_) return;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    // A file that was not there is no error to remove(), so only a real failure is logged.
    if (ec) engine::Log::Error("SaveLoad: cannot delete " + path + ": " + ec.message());
}

bool VLK_SaveLoad::ApplyJson(SaveData& record, std::string_view text, std::string* reason) {
    std::string error;
    std::optional<Json> doc = engine::ParseJson(text, &error);
    if (!doc) return Fail(reason, "invalid JSON: " + error);
    if (!doc->is_object()) return Fail(reason, "not a JSON object");
    // Members are read into a copy, which replaces the record after the last one has passed.
    // Reading stops at the first faulty member, and that one's reason is reported.
    SaveData out = record;
    if (!ReadInt(*doc, "Level", out.Level, reason) || !ReadInt(*doc, "Coins", out.Coins, reason) ||
        !ReadInt(*doc, "Gems", out.Gems, reason) || !ReadBools(*doc, "Robots", out.Robots, reason) ||
        !ReadBools(*doc, "LevelReward", out.LevelReward, reason) ||
        !ReadBool(*doc, "LinkTrue", out.LinkTrue, reason) ||
        !ReadString(*doc, "hashOfSaveData", out.hashOfSaveData, reason))
        return false;
    record = std::move(out);
    return true;
}

std::string VLK_SaveLoad::AsidePath(const std::string& path, std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::string aside = path + ".unreadable-" + stamp;
    std::error_code ec;
    // Looks at the name itself and does not follow links, so a link whose target is gone still
    // counts as taken. When several files are set aside within one second, the later ones end in
    // -2, -3 and so on.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++n)
        aside = path + ".unreadable-" + stamp + "-" + std::to_string(n);
    return aside;
}

// A file we could not read may still hold the player's progress (a permission slip, a flaky
// disk): it is kept under another name, never deleted or written over.
void VLK_SaveLoad::SetUnreadableAside(const std::string& path, const std::string& reason) {
    // No rename is tried in a folder we may not write to. Saving and deleting stop at the same
    // test, so the file stays where it is.
    if (!engine::DataDir::Writable()) {
        engine::Log::Error("Save file " + path + " cannot be read (" + reason + "); playing on with new progress");
        return;
    }
    const std::string aside = AsidePath(path, std::time(nullptr));
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        // The file is still at the save path, so this flag keeps saves and deletion away from it
        // until the next LoadProgress clears it.
        leaveFileAlone_ = true;
        engine::Log::Error("Save file " + path + " cannot be read (" + reason + ") nor moved aside (" +
                           ec.message() + "); playing on with new progress, which will not be saved");
        return;
    }
    engine::Log::Error("Save file " + path + " cannot be read (" + reason + "); kept as " + aside +
                       ", playing on with new progress");
}

void VLK_SaveLoad::LoadProgress() {
    // Lets queued saves reach the disk first, so the file read below is the latest one asked for.
    WaitForSaves();
    if (!SaveData::Instance) SaveData::Instance = std::make_shared<SaveData>();
    const std::string path = GetSavePath();
    // Each load judges the file afresh; if it still cannot be read or moved, SetUnreadableAside
    // sets the flag again.
    leaveFileAlone_ = false;

    // Through a link to where the data is: a link to a missing file is a new game too.
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(path, ec);
    // An error other than a missing file, such as a denied permission, counts as present. The file
    // then takes the unreadable route below and is not overwritten as if this were a new game.
    bool present = std::filesystem::exists(status) || (ec && ec != std::errc::no_such_file_or_directory);
    if (!present) {
        engine::Log::Info("New Game Creation Successful --> " + path);
        // Writes the live record as it stands, which is why the caller should put a fresh one in
        // the slot beforehand.
        SaveProgress();
        return;
    }

    std::string reason;
    std::optional<std::string> text = engine::ReadFileLimited(path, kMaxSaveBytes, &reason);
    if (!text) {
        // The player goes on with default values. Unlike the reset further down, this route does
        // not delete the file, since its content was never seen.
        SaveData::Instance = std::make_shared<SaveData>();
        SetUnreadableAside(path, reason);
        return;
    }
    // Applied to a fresh record first, so a faulty file leaves nothing half-applied.
    SaveData loaded;
    bool usable = ApplyJson(loaded, *text, &reason);
    bool intact = false;
    if (usable) {
        *SaveData::Instance = std::move(loaded);
        // The loaded values must be live by now, because SaveObjectJSON reads the live record. A
        // member the file lacks is hashed with its default value.
        intact = HashGenerator(SaveObjectJSON()) == SaveData::Instance->hashOfSaveData;
    } else {
        engine::Log::Warning("Save file unusable: " + reason);
    }

    if (intact) {
        // Older or hand-trimmed files may hold fewer entries than the game indexes.
        SaveData& live = *SaveData::Instance;
        // Growing the lists has to wait until after the check, since the digest was made over the
        // lists as saved. A file with 4 robots is hashed with 4 and then grown to 6, the new ones
        // not owned; longer lists are left alone.
        if (live.Robots.size() < SaveData::RobotCount) live.Robots.resize(SaveData::RobotCount, false);
        if (live.LevelReward.size() < SaveData::LevelCount) live.LevelReward.resize(SaveData::LevelCount, false);
    } else {
        // Bad JSON and a wrong digest both end here. With a wrong digest the file's values are
        // already live, so a new record must take their place before SaveProgress writes.
        SaveData::Instance.reset();
        SaveData::Instance = std::make_shared<SaveData>();
        DeleteProgress();
        SaveProgress();
        engine::Log::Warning("Save file modification detected, Resetting your progress !");
    }
    // Also logged after a reset, when the file at the path holds the new progress.
    engine::Log::Info("Game Load Successful --> " + path);
}
