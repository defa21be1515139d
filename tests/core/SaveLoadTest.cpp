/*
 * Checks how progress is saved, loaded, reset and deleted, using real files in a temporary data
 * folder. Most tests save a record, change the file or the folder, load again as at start-up, and
 * then compare the live record, the file and the log. A file that reads but fails its checks is
 * replaced by defaults, while one that cannot be read is moved aside. The live record, the data
 * folder and the background saves are process-wide, so the fixture sets and restores the first two
 * and the tests wait for the third before they look at the disk.
 */
#include <algorithm>
#include <functional>

#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Json.h"
#include "platform/services/Log.h"
#include "platform/services/Sha256.h"
#include "platform/services/FileSizeLimit.h"

using engine::Json;
using engine::LogLevel;
namespace fs = std::filesystem;

namespace {

constexpr const char* kResetWarning = "Save file modification detected, Resetting your progress !";

// Gives each test its own data folder, a default live record and a log capture. TearDown points
// the data folder back at the earlier one while dir_ still exists, since members are destroyed
// only afterwards.
class SaveLoadTest : public testing::Test {
protected:
    void SetUp() override {
        engine::DataDir::Set(dir_.Path());
        SaveData::Instance = std::make_shared<SaveData>();
    }
    void TearDown() override {
        SaveData::Instance.reset();
        engine::DataDir::Set(saved_);
    }

    fs::path SavePath() const { return dir_ / "SavedGame.json"; }
    // The limit is 4 MiB so that the oversized files planted below can still be read whole. The
    // fallback text keeps a missing file apart from an empty one.
    std::string FileText() const { return engine::ReadFileLimited(SavePath(), 4 << 20).value_or("(none)"); }
    void WriteFile(std::string_view text) const { ASSERT_TRUE(engine::WriteFileAtomic(SavePath(), text)); }

    // What the game does at start-up.
    void Load() {
        // A new record first, so values seen after a load came from the file and not from what the
        // test had set in memory.
        SaveData::Instance = std::make_shared<SaveData>();
        VLK_SaveLoad::LoadProgress();
    }

    // Saves a record with some progress and returns the file's text.
    std::string SaveSomeProgress() {
        // These values differ from the defaults, so a reset shows in each of them. Tests also
        // search the text for 1250 to edit the coins.
        SaveData& s = *SaveData::Instance;
        s.Level = 7;
        s.Coins = 1250;
        s.Gems = 12;
        s.Robots[2] = true;
        s.LevelReward[5] = true;
        s.LinkTrue = true;
        EXPECT_TRUE(VLK_SaveLoad::SaveProgress());
        return FileText();
    }

    static void ExpectDefaults(const SaveData& s) {
        EXPECT_EQ(s.Level, 1);
        EXPECT_EQ(s.Coins, 0);
        EXPECT_EQ(s.Gems, 0);
        EXPECT_EQ(s.Robots, (std::vector<bool>{true, false, false, false, false, false}));
        EXPECT_EQ(s.LevelReward, std::vector<bool>(25, false));
        EXPECT_FALSE(s.LinkTrue);
    }

    // The file holds a default record whose digest checks out, and the log says so in order.
    void ExpectResetToDefaults() {
        ExpectDefaults(*SaveData::Instance);
        SaveData fromFile;
        std::string reason;
        ASSERT_TRUE(VLK_SaveLoad::ApplyJson(fromFile, FileText(), &reason)) << reason;
        ExpectDefaults(fromFile);
        // ApplyJson also accepts text without a digest, so the digest is compared on its own with
        // the one in the live record.
        EXPECT_EQ(fromFile.hashOfSaveData, SaveData::Instance->hashOfSaveData);

        const auto& lines = log_.Lines();
        // Two lines must exist before the code below indexes the last two: the warning about the
        // reset, then the successful load.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].level, LogLevel::Warning);
        EXPECT_EQ(lines[lines.size() - 2].text, kResetWarning);
        EXPECT_EQ(lines.back().level, LogLevel::Info);
        EXPECT_EQ(lines.back().text, "Game Load Successful --> " + SavePath().string());
        EXPECT_EQ(log_.Count(LogLevel::Error, ""), 0);
    }

    // Changes the first match only. Coins comes before the digest in the file, so an edit of 1250
    // hits the coins even if the digest held the same digits. A missing match fails the test,
    // since unchanged text would make a tampering case meaningless.
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        auto at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }

    // Read while the fixture is constructed, before SetUp switches the folder, so it holds the
    // folder to go back to.
    fs::path saved_ = engine::DataDir::Get();
    TempDir dir_;
    engine::LogCapture log_;
};

} // namespace

TEST_F(SaveLoadTest, FirstRunWritesADefaultRecordWithACheckableDigest) {
    VLK_SaveLoad::LoadProgress();
    EXPECT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.Contains(LogLevel::Info, "New Game Creation Successful --> " + SavePath().string()));

    const std::string text = FileText();
    const Json doc = Json::parse(text);
    std::vector<std::string> keys;
    // Collects the keys in document order. The order is part of the format because the digest is
    // taken over the text, so the same members in another order would hash differently.
    for (const auto& [key, value] : doc.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Level", "Coins", "Gems", "Robots", "LevelReward", "LinkTrue",
                                              "hashOfSaveData"}));
    EXPECT_EQ(doc["Level"], 1);
    EXPECT_EQ(doc["Coins"], 0);
    EXPECT_EQ(doc["Gems"], 0);
    EXPECT_EQ(doc["Robots"], Json::parse("[true,false,false,false,false,false]"));
    EXPECT_EQ(doc["LevelReward"], Json(std::vector<bool>(25, false)));
    EXPECT_EQ(doc["LinkTrue"], false);
    const std::string digest = doc["hashOfSaveData"];
    EXPECT_EQ(digest.size(), 64u);
    EXPECT_TRUE(std::all_of(digest.begin(), digest.end(), [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); }))
        << digest;
    // The file is exactly the indent-4 layout, with no newline at the end. The digest check below
    // hashes that same text.
    EXPECT_EQ(text, doc.dump(4));

    // Anyone can check the digest: blank it in the file's own text and hash that.
    EXPECT_EQ(engine::Sha256Hex(Replace(text, digest, "")), digest);
    EXPECT_EQ(SaveData::Instance->hashOfSaveData, digest);
}

TEST_F(SaveLoadTest, SavedProgressLoadsBackWithoutWarnings) {
    SaveSomeProgress();
    // Drops what the save logged, so the single line expected below is the load's own.
    log_.Clear();
    Load();
    const SaveData& s = *SaveData::Instance;
    EXPECT_EQ(s.Level, 7);
    EXPECT_EQ(s.Coins, 1250);
    EXPECT_EQ(s.Gems, 12);
    EXPECT_TRUE(s.Robots[2]);
    EXPECT_TRUE(s.LevelReward[5]);
    EXPECT_TRUE(s.LinkTrue);
    EXPECT_EQ(s.hashOfSaveData.size(), 64u);
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_EQ(log_.Lines()[0].text, "Game Load Successful --> " + SavePath().string());
}

TEST_F(SaveLoadTest, ReformattedFileWithTheSameValuesIsAccepted) {
    const Json doc = Json::parse(SaveSomeProgress());
    // An indent of -1 puts the document on one line and 0 breaks lines without indenting. Both
    // pass although the digest was taken at indent 4, so a load must lay the values out again
    // before hashing and cannot hash the file's bytes.
    for (int indent : {-1, 0, 2, 8}) {
        SCOPED_TRACE(indent);
        WriteFile(doc.dump(indent) + "\n\n");
        log_.Clear();
        Load();
        EXPECT_EQ(SaveData::Instance->Coins, 1250);
        EXPECT_EQ(log_.Count(LogLevel::Warning, ""), 0);
    }
}

// Each of these files is well-formed JSON with members of the right types, so nothing but the
// digest comparison can refuse it.
TEST_F(SaveLoadTest, TamperedFileResetsProgress) {
    struct Case {
        const char* name;
        std::function<std::string(const std::string&, const std::string& digest)> edit;
    } const cases[] = {
        {"coins edited", [](const std::string& t, const std::string&) { return Replace(t, "1250", "99999"); }},
        {"digest in upper case",
         [](const std::string& t, const std::string& d) {
             // The digest is compared as text, so the same hash in capital letters does not match.
             std::string upper = d;
             for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return Replace(t, d, upper);
         }},
        {"digest removed",
         [](const std::string& t, const std::string&) {
             Json doc = Json::parse(t);
             doc.erase("hashOfSaveData");
             return doc.dump(4);
         }},
        {"digest of other values",
         [](const std::string& t, const std::string& d) { return Replace(t, d, engine::Sha256Hex("x")); }},
        {"unknown member added and coins edited",
         [](const std::string& t, const std::string&) {
             // Unknown members are ignored when a record is read, so the extra one neither causes
             // the reset nor hides the edited coins.
             Json doc = Json::parse(t);
             doc["Coins"] = 5;
             doc["Cheat"] = true;
             return doc.dump(4);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveData::Instance = std::make_shared<SaveData>();
        const std::string original = SaveSomeProgress();
        // Saving also stores the digest in the live record, which is where the edits get the text
        // to search for.
        WriteFile(c.edit(original, SaveData::Instance->hashOfSaveData));
        log_.Clear();
        Load();
        ExpectResetToDefaults();
    }
}

// Covers files that can be read but do not make a record: broken JSON, a wrong top-level type, or
// a member of the wrong type or range. All of them end in the same reset, and the log has to name
// the cause.
TEST_F(SaveLoadTest, UnusableFileResetsProgressAndSaysWhy) {
    const std::string valid = VLK_SaveLoad::RecordText(SaveData());
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* reason;
    };
    // The returned function keeps its own copy of the text, because it runs later from the table,
    // when the argument is gone.
    auto text = [](std::string t) { return [t](const fs::path& p) { ASSERT_TRUE(engine::WriteFileAtomic(p, t)); }; };
    // Replaces one member of a good record with a parsed JSON value, so the other members cannot
    // be the cause. The two range cases sit just outside 32 bits: cut down to an int, 4294967296
    // would become 0 and -2147483649 would become 2147483647, both plausible amounts.
    auto member = [&](const char* key, const char* value) {
        Json doc = Json::parse(valid);
        doc[key] = Json::parse(value);
        return text(doc.dump(4));
    };
    // The binary case passes its length of 4 because the text starts with a zero byte, which would
    // otherwise end it at once. The last case nests 10000 arrays and must be refused as invalid
    // JSON, not exhaust the stack.
    const Case cases[] = {
        {"empty", text(""), "invalid JSON"},
        {"cut short", text(valid.substr(0, valid.size() / 2)), "invalid JSON"},
        {"binary junk", text(std::string("\x00\xff\xfe{", 4)), "invalid JSON"},
        {"an array", text("[" + valid + "]"), "not a JSON object"},
        {"a number", text("42"), "not a JSON object"},
        {"coins text", member("Coins", "\"x\""), "Coins"},
        {"level fraction", member("Level", "1.5"), "Level"},
        {"gems beyond 32 bits", member("Gems", "4294967296"), "Gems"},
        {"coins below 32 bits", member("Coins", "-2147483649"), "Coins"},
        {"robots of numbers", member("Robots", "[1]"), "Robots"},
        {"robots an object", member("Robots", "{\"0\":true}"), "Robots"},
        {"rewards null", member("LevelReward", "null"), "LevelReward"},
        {"link as number", member("LinkTrue", "1"), "LinkTrue"},
        {"digest as number", member("hashOfSaveData", "5"), "hashOfSaveData"},
        {"too deep", text(std::string(10000, '[') + std::string(10000, ']')), "invalid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(SavePath());
        c.plant(SavePath());
        log_.Clear();
        Load();
        ExpectResetToDefaults();
        // A wrong digest leads to the same reset, so only the logged reason shows that the
        // intended check refused the file.
        EXPECT_TRUE(log_.Contains(LogLevel::Warning, c.reason));
    }
}

// What cannot be read may still be the player's progress: it is renamed, never deleted or
// written over, and the run goes on with new progress in memory.
TEST_F(SaveLoadTest, AFileThatCannotBeReadIsKeptAside) {
    const std::string valid = VLK_SaveLoad::RecordText(SaveData());
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> plant;
        const char* reason;
    };
    // The folder is not empty, so it has to be moved as a whole. The pipe has no writer, and a
    // plain blocking open for reading would hang on it, so the load must not open it that way.
    std::vector<Case> cases = {
        {"a folder", [](const fs::path& p) { fs::create_directories(p / "inside"); }, "not a regular file"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"over 1 MiB",
         [&](const fs::path& p) {
             // Spaces after a JSON document are allowed, so the size is the only thing wrong with
             // this file. It is over the limit by the length of the record.
             ASSERT_TRUE(engine::WriteFileAtomic(p, valid + std::string(VLK_SaveLoad::kMaxSaveBytes, ' ')));
         },
         "too large"},
    };
    if (::geteuid() != 0) // root reads it anyway
        cases.push_back({"no read permission",
                         [&](const fs::path& p) {
                             ASSERT_TRUE(engine::WriteFileAtomic(p, valid));
                             ::chmod(p.c_str(), 0);
                         },
                         "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files set aside by the previous case, so that exactly one is found below. The
        // lock file stays because the data folder remains in use through the whole loop.
        for (const auto& e : fs::directory_iterator(dir_.Path()))
            if (e.path().filename() != ".lock") fs::remove_all(e.path());
        c.plant(SavePath());
        // Taken without following links and compared after the load, to show that the thing itself
        // was renamed and not replaced by a copy or an empty file.
        const auto planted = fs::symlink_status(SavePath()).type();
        log_.Clear();
        Load();

        ExpectDefaults(*SaveData::Instance);
        std::vector<fs::path> aside;
        for (const auto& e : fs::directory_iterator(dir_.Path()))
            if (e.path().filename().string().starts_with("SavedGame.json.unreadable-")) aside.push_back(e.path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), planted);
        EXPECT_FALSE(fs::exists(fs::symlink_status(SavePath()))) << "nothing written until the next save";
        // One error is the whole log: no reset warning and no success line, since nothing was
        // judged or written.
        ASSERT_EQ(log_.Lines().size(), 1u);
        EXPECT_EQ(log_.Lines()[0].level, LogLevel::Error);
        EXPECT_NE(log_.Lines()[0].text.find(c.reason), std::string::npos) << log_.Lines()[0].text;
        EXPECT_NE(log_.Lines()[0].text.find(aside[0].string()), std::string::npos) << log_.Lines()[0].text;

        ASSERT_TRUE(VLK_SaveLoad::SaveProgress()); // the next save point writes a new file beside it
        // The new save must leave the kept file as it was. Its mode is then opened up again for
        // the case that took away the read permission.
        EXPECT_EQ(fs::symlink_status(aside[0]).type(), planted);
        ::chmod(aside[0].c_str(), 0600);
    }
}

TEST_F(SaveLoadTest, TheAsideNameCarriesTheDateAndNeverTakesAnExistingOne) {
    const std::string path = SavePath().string();
    const std::time_t when = 1798174800; // 2026-12-25 05:00:00 UTC
    EXPECT_EQ(VLK_SaveLoad::AsidePath(path, when), path + ".unreadable-20261225-050000");
    // With the plain name taken, the number starts at 2. With that taken as well, the result ends
    // in -3, so two failures within one second keep both files.
    ASSERT_TRUE(engine::AppendLine(path + ".unreadable-20261225-050000", "x"));
    ASSERT_TRUE(engine::AppendLine(path + ".unreadable-20261225-050000-2", "x"));
    EXPECT_EQ(VLK_SaveLoad::AsidePath(path, when), path + ".unreadable-20261225-050000-3");
}

// Makes the folder refuse new names for its lifetime: read-only for a user, immutable for root
// (who may rename in a read-only folder). `active` is false where neither works.
struct FrozenFolder {
    explicit FrozenFolder(const fs::path& dir) : dir_(dir) {
        if (::geteuid() != 0) {
            // Read and enter, but no write: names in the folder can then be neither added, removed
            // nor renamed.
            active = ::chmod(dir.c_str(), 0500) == 0;
            return;
        }
        // The descriptor stays open for the object's lifetime, because the destructor needs it to
        // clear the flag again.
        fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        // The current flags are read first and one bit is added, so the folder's other attributes
        // survive. A file system without these flags fails here and leaves active false.
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            active = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        }
    }
    // Undoes the freeze by the route that was taken: an open descriptor means the flag, none means
    // the mode. It has to run before the temporary folder is removed, or its files could not be
    // deleted.
    ~FrozenFolder() {
        if (fd_ >= 0) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd_);
        } else {
            ::chmod(dir_.c_str(), 0700);
        }
    }
    bool active = false;

private:
    fs::path dir_;
    int fd_ = -1;
};

TEST_F(SaveLoadTest, AnUnreadableFileThatCannotBeMovedIsNeverWrittenOver) {
    const std::string big = VLK_SaveLoad::RecordText(SaveData()) + std::string(VLK_SaveLoad::kMaxSaveBytes, ' ');
    WriteFile(big);          // too large to read
    engine::DataDir::Get();  // the lock file is made before the folder freezes
    {
        // The inner scope thaws the folder straight after the load. The skip leaves through the
        // same destructor.
        FrozenFolder frozen(dir_.Path());
        if (!frozen.active) GTEST_SKIP() << "cannot make the folder refuse a rename here";
        log_.Clear();
        Load();
    }
    // The folder takes writes again, but this run must not put new progress over that file.
    SaveData::Instance->Coins = 40;
    // The folder is writable by now, so this refusal comes from what the load remembered, not from
    // the disk. The delete that follows is held back in the same way.
    EXPECT_FALSE(VLK_SaveLoad::SaveProgress());
    VLK_SaveLoad::DeleteProgress();
    EXPECT_EQ(engine::ReadFileLimited(SavePath(), 4 << 20).value_or("?"), big);
    EXPECT_EQ(log_.Count(LogLevel::Error, "nor moved aside"), 1);
    // The refused save and delete add no lines of their own, so the load's error is still the only
    // one.
    EXPECT_EQ(log_.Lines().size(), 1u);
    // The next run tries again.
    Load();
    // The folder takes renames again, so this load moves the file aside and frees the save's name.
    EXPECT_EQ(log_.Count(LogLevel::Error, "kept as"), 1);
    EXPECT_FALSE(fs::exists(SavePath()));
}

TEST_F(SaveLoadTest, ALinkedSaveFileIsWrittenThroughItsLink) {
    TempDir cloud;
    // The link points at nothing yet, so the load must take it as a first run and create the
    // target.
    fs::create_symlink(cloud / "SavedGame.json", SavePath()); // not there yet: a new game
    Load();
    // Renaming a finished temporary file onto this path would replace the link itself, so the
    // write has to go to the link's target.
    EXPECT_TRUE(fs::is_symlink(SavePath()));
    ASSERT_TRUE(fs::is_regular_file(cloud / "SavedGame.json"));
    const std::string text = SaveSomeProgress();
    EXPECT_TRUE(fs::is_symlink(SavePath()));
    EXPECT_EQ(engine::ReadFileLimited(cloud / "SavedGame.json", 4096).value_or("?"), text);
    log_.Clear();
    Load();
    EXPECT_EQ(SaveData::Instance->Coins, 1250);
    EXPECT_EQ(log_.Count(LogLevel::Warning, ""), 0);
}

TEST_F(SaveLoadTest, LeftoverTempFilesWithOurPidNeitherBlockSavesNorSurviveTheStart) {
    const std::string pid = std::to_string(::getpid());
    // These are the temporary names that a save from this process would use, numbered 0 to 2. A
    // save must not fail because they exist.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(engine::AppendLine(dir_ / (".SavedGame.json.tmp-" + pid + "-" + std::to_string(i)), "torn"));
    engine::DataDir::Set(dir_.Path()); // a new run opens the folder
    Load();
    SaveSomeProgress();
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.Path())) names.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".lock", "SavedGame.json"}));
}

TEST_F(SaveLoadTest, WhileAnotherGameHoldsTheFolderNothingIsWrittenOrDeleted) {
    const std::string before = SaveSomeProgress();
    // A lock from flock belongs to the open file description, so a second open in the same process
    // conflicts with ours just as another process would.
    const int other = ::open((dir_ / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    engine::DataDir::Set({}); // drop our own lock, as if this were a second process
    engine::DataDir::Set(dir_.Path());
    // Setting the folder has not taken the lock yet, so it is free here and must be taken before
    // the load asks for it. LOCK_NB makes a held lock fail the test instead of hanging it.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    WriteFile(Replace(before, "1250", "99999")); // edited: would normally be reset and rewritten
    log_.Clear();
    Load();
    // The edited record is still rejected in memory. Only the rewrite of the file is left out.
    ExpectDefaults(*SaveData::Instance);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "in use by another running game"));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, kResetWarning));
    SaveData::Instance->Coins = 5;
    EXPECT_FALSE(VLK_SaveLoad::SaveProgress());
    VLK_SaveLoad::DeleteProgress();
    EXPECT_EQ(FileText(), Replace(before, "1250", "99999"));
    ::close(other);
}

TEST_F(SaveLoadTest, ApplyJsonLeavesTheRecordAloneOnAnyFault) {
    SaveData record;
    record.Coins = 77;
    std::string reason;
    // Level is good and comes before the bad Coins, yet it must stay at 1, so members are applied
    // only once all of them have passed.
    EXPECT_FALSE(VLK_SaveLoad::ApplyJson(record, R"({"Level":4,"Coins":"x"})", &reason));
    EXPECT_EQ(record.Level, 1);
    EXPECT_EQ(record.Coins, 77);
    EXPECT_NE(reason.find("Coins"), std::string::npos);

    // Present members replace, absent ones stay, unknown ones are ignored, arrays keep their length.
    EXPECT_TRUE(VLK_SaveLoad::ApplyJson(record, R"({"Level":4,"Extra":[1],"Robots":[false,true,true,true,true,true,true,true]})", &reason));
    EXPECT_EQ(record.Level, 4);
    EXPECT_EQ(record.Coins, 77);
    EXPECT_EQ(record.Robots.size(), 8u);
}

// The saved digest covers the short arrays, so it has to be checked before they are padded to 6
// and 25. Padding first would change the text and turn a good file into a mismatch.
TEST_F(SaveLoadTest, ShortArraysThatPassTheCheckArePadded) {
    SaveData::Instance = std::make_shared<SaveData>(3, 10, 1, std::vector<bool>{true, true},
                                                    std::vector<bool>{true}, false);
    ASSERT_TRUE(VLK_SaveLoad::SaveProgress());
    log_.Clear();
    Load();
    EXPECT_EQ(log_.Count(LogLevel::Warning, ""), 0);
    const SaveData& s = *SaveData::Instance;
    EXPECT_EQ(s.Level, 3);
    EXPECT_EQ(s.Robots, (std::vector<bool>{true, true, false, false, false, false}));
    std::vector<bool> rewards(25, false);
    rewards[0] = true;
    EXPECT_EQ(s.LevelReward, rewards);
}

TEST_F(SaveLoadTest, FailedWriteKeepsTheOldFileAndLogsWhy) {
    const std::string before = SaveSomeProgress();
    SaveData::Instance->Coins = 5;
    log_.Clear();
    bool ok;
    {
        // The digest alone is 64 characters, so a whole record cannot fit and the write breaks off
        // partway. The old file survives because the new text goes to a temporary file first.
        ScopedFileSizeLimit limit(64);
        ok = VLK_SaveLoad::SaveProgress();
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(FileText(), before);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, SavePath().string()));
}

TEST_F(SaveLoadTest, ABackgroundSaveWritesTheRecordAsItWasAskedAndInOrderWithTheRest) {
    Load();
    SaveData::Instance->Coins = 300;
    // The record is captured at the request, so the 999 set below must not reach the file, whether
    // or not the write has begun.
    ASSERT_TRUE(VLK_SaveLoad::SaveProgressInBackground());
    SaveData::Instance->Coins = 999; // after the request: the next save's business
    ASSERT_TRUE(VLK_SaveLoad::WaitForSaves());
    log_.Clear();
    Load();
    EXPECT_EQ(SaveData::Instance->Coins, 300);
    EXPECT_EQ(log_.Count(LogLevel::Warning, ""), 0) << "the digest matches the text written";

    // A delete or a synchronous save asked after a background save happens after it.
    SaveData::Instance->Coins = 1;
    ASSERT_TRUE(VLK_SaveLoad::SaveProgressInBackground());
    VLK_SaveLoad::DeleteProgress();
    ASSERT_TRUE(VLK_SaveLoad::WaitForSaves());
    // The earlier save must have finished or been dropped before the delete. Landing later, it
    // would bring the deleted progress back.
    EXPECT_FALSE(fs::exists(SavePath())) << "the save landed after the delete";
    SaveData::Instance->Coins = 2;
    ASSERT_TRUE(VLK_SaveLoad::SaveProgressInBackground());
    SaveData::Instance->Coins = 3;
    // If the queued save with 2 coins were written last, it would overwrite this newer record with
    // 3.
    ASSERT_TRUE(VLK_SaveLoad::SaveProgress());
    ASSERT_TRUE(VLK_SaveLoad::WaitForSaves());
    Load();
    EXPECT_EQ(SaveData::Instance->Coins, 3);
}

TEST_F(SaveLoadTest, ABackgroundSaveThatFailsKeepsTheOldFileAndSaysSo) {
    const std::string before = SaveSomeProgress();
    SaveData::Instance->Coins = 5;
    log_.Clear();
    {
        ScopedFileSizeLimit limit(64);
        // The request itself succeeds, and the failure comes out only in WaitForSaves. Both calls
        // stay inside the limit's scope, because the write may happen at any moment between them.
        ASSERT_TRUE(VLK_SaveLoad::SaveProgressInBackground());
        EXPECT_FALSE(VLK_SaveLoad::WaitForSaves());
    }
    EXPECT_EQ(FileText(), before);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "SaveLoad: cannot write " + SavePath().string()));
    SaveData::Instance.reset();
    EXPECT_FALSE(VLK_SaveLoad::SaveProgressInBackground()) << "no live record";
}

TEST_F(SaveLoadTest, DeleteAndAnEmptySlotAreHandled) {
    VLK_SaveLoad::DeleteProgress(); // no file yet
    // Deleting what does not exist is a normal case and logs nothing.
    EXPECT_TRUE(log_.Lines().empty());
    SaveSomeProgress();
    VLK_SaveLoad::DeleteProgress();
    EXPECT_FALSE(fs::exists(SavePath()));

    SaveData::Instance.reset();
    EXPECT_FALSE(VLK_SaveLoad::SaveProgress());
    EXPECT_FALSE(fs::exists(SavePath()));
    EXPECT_EQ(log_.Count(LogLevel::Error, "no live record"), 1);
    // Loading does not need an existing record: with none live it makes one and fills it with
    // defaults.
    VLK_SaveLoad::LoadProgress();
    ASSERT_NE(SaveData::Instance, nullptr);
    ExpectDefaults(*SaveData::Instance);
}

// The record's writer lays the text out as the JSON library does at indent 4, so files written
// before and after it carry the same digest; a digest with anything to escape goes through the
// library itself.
TEST(SaveLoad, RecordTextIsTheJsonLibrarysLayoutForEveryRecord) {
    // Builds the expected text through the library, with the members in the file's order, as an
    // independent reference for the hand-laid text.
    const auto library = [](const SaveData& r) {
        Json doc = Json::object();
        doc["Level"] = r.Level;
        doc["Coins"] = r.Coins;
        doc["Gems"] = r.Gems;
        doc["Robots"] = r.Robots;
        doc["LevelReward"] = r.LevelReward;
        doc["LinkTrue"] = r.LinkTrue;
        doc["hashOfSaveData"] = r.hashOfSaveData;
        return engine::DumpJson(doc, 4);
    };
    SaveData fresh;
    // Holds both int bounds. The lowest is written as a subtraction because 2147483648 does not
    // fit an int as a literal.
    SaveData played(12, -2147483647 - 1, 2147483647, {true, false, true}, {false, true}, true);
    played.hashOfSaveData = engine::Sha256Hex("x");
    // Empty arrays are a layout case of their own: the library writes them as a bare pair of
    // brackets without line breaks.
    SaveData empty(0, 0, -7, {}, {}, false);
    SaveData odd = played;
    // A quote, a backslash, a newline, a control byte and bytes beyond ASCII make the digest need
    // the library's own handling.
    odd.hashOfSaveData = "a\"b\\c\n\x01\xc3\xa9";
    SaveData one(1, 10, 0, {true}, {true}, false);
    for (const SaveData* r : {&fresh, &played, &empty, &odd, &one}) {
        EXPECT_EQ(VLK_SaveLoad::RecordText(*r), library(*r));
        // The buffer starts with old text to show that WriteRecordText replaces its content and
        // does not append to it.
        std::string kept = "stale text that must go";
        VLK_SaveLoad::WriteRecordText(*r, "", kept);
        // The digest written is the one passed as an argument and not the record's own, so the
        // expected text comes from a copy with that member cleared.
        SaveData blank = *r;
        blank.hashOfSaveData.clear();
        EXPECT_EQ(kept, library(blank));
    }
}

// A save asked for in the background writes the live record as the synchronous one does, into
// the data folder in use now (a second folder, not the first's kept path); with no live record
// it writes nothing and says so.
TEST_F(SaveLoadTest, ABackgroundSaveWritesTheLiveRecordToTheCurrentFolderOrNothingWithoutOne) {
    SaveData::Instance->Coins = 77;
    ASSERT_TRUE(VLK_SaveLoad::SaveProgressInBackground());
    ASSERT_TRUE(VLK_SaveLoad::WaitForSaves());
    const std::string first = FileText();
    EXPECT_NE(first.find("\"Coins\": 77"), std::string::npos);
    TempDir other;
    // The switch comes after the wait, so the first save is finished in the old folder and the
    // second has to look the path up again.
    engine::DataDir::Set(other.Path());
    SaveData::Instance->Coins = 78;
    ASSERT_TRUE(VLK_SaveLoad::SaveProgressInBackground());
    ASSERT_TRUE(VLK_SaveLoad::WaitForSaves());
    EXPECT_EQ(FileText(), first) << "the first folder is left alone";
    const auto moved = engine::ReadFileLimited(other.Path() / "SavedGame.json", 4 << 20);
    ASSERT_TRUE(moved.has_value());
    // The saved text equals that of the live record, digest included, so a background save also
    // stores the new digest in memory.
    EXPECT_EQ(*moved, VLK_SaveLoad::RecordText(*SaveData::Instance));

    SaveData::Instance.reset();
    log_.Clear();
    EXPECT_FALSE(VLK_SaveLoad::SaveProgressInBackground());
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "no live record"));
    // Returns to the fixture's folder before the second one goes out of scope, so the data folder
    // does not point at a removed place.
    engine::DataDir::Set(dir_.Path());
}
