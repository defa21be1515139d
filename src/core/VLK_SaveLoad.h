#pragma once
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "core/SaveData.h"

// Saves and loads the live record (SaveData::Instance) as SavedGame.json in the
// data dir. The file carries a SHA-256 digest of its own text (written with an
// empty digest); a file whose digest does not match, or that is not a save record,
// resets the player's progress. A file that cannot be read at all is renamed to
// SavedGame.json.unreadable-<UTC date>, never deleted, and the run starts afresh.
class VLK_SaveLoad {
public:
    static constexpr std::size_t kMaxSaveBytes = 1 << 20;
    static constexpr std::size_t kTextRoom = 2048; // a record's text fits (about 600 bytes)

    // Stores the digest in the live record and writes it atomically. On failure
    // the old file stays and an error is logged. Writes nothing (false) while another
    // game holds the data dir, or while an unreadable file could not be moved aside.
    static bool SaveProgress();
    // The same save with the write and its fsyncs on the background writer: the record's text
    // is made now, so later changes to the live record wait for the next save. False when
    // nothing will be written (as SaveProgress); a failed write is logged when it happens.
    static bool SaveProgressInBackground();
    // Returns once every background save asked for is on disk; false when one failed. Loading,
    // deleting and the synchronous save wait first, so files change in the order asked.
    static bool WaitForSaves();
    // Call with a fresh record in the slot (an empty slot gets one).
    static void LoadProgress();
    static void DeleteProgress();
    static std::string GetSavePath();

    // The live record's values with no digest, and its text: what the digest covers.
    static SaveData SaveObjectCreator();
    static std::string SaveObjectJSON();
    static std::string HashGenerator(std::string saveContent);

    // The one writer of record text, for the file and the digest alike.
    static std::string RecordText(const SaveData& record);
    // The same text with `digest` in place of the record's own, into `out` (its buffer reused).
    static void WriteRecordText(const SaveData& record, std::string_view digest, std::string& out);
    // Applies a save file's text onto `record`: present members replace fields,
    // absent ones stay, unknown ones are ignored. On any fault (bad JSON, not an
    // object, a member of the wrong type) `record` is untouched and false returned.
    static bool ApplyJson(SaveData& record, std::string_view text, std::string* reason);

    // Where an unreadable file at `path` goes at time `now`: a name not taken yet.
    static std::string AsidePath(const std::string& path, std::time_t now);

private:
    // The text to write, with the digest stored in the live record; nullopt when not to write.
    static std::optional<std::string> PrepareSave(const std::string& path);
    // Stores the digest in `live` and writes its text into `text`.
    static bool PrepareSaveText(SaveData& live, std::string& text);
    static void SetUnreadableAside(const std::string& path, const std::string& reason);
    static inline bool leaveFileAlone_ = false;
};
