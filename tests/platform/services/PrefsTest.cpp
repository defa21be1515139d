/*
 * Exercises the integer preference store through the prefs.json in the current data folder: round
 * trips, unusable content, dropped members and a change of folder. Prefs and DataDir are
 * process-wide, so the fixture moves DataDir to a temporary folder and then reloads, and undoes
 * both after the test. LogCapture shows which warnings a load produced.
 */
#include <gtest/gtest.h>

#include "TempDir.h"
#include "platform/services/DataDir.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Prefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class PrefsTest : public testing::Test {
protected:
    void SetUp() override {
        DataDir::Set(dir_.Path());
        Prefs::Reload();
    }
    void TearDown() override {
        // The folder is put back before the reload, so nothing read from the temporary folder
        // stays in the store for a later test.
        DataDir::Set(saved_);
        Prefs::Reload();
    }
    fs::path PrefsFile() const { return dir_ / "prefs.json"; }
    void LoadFrom(std::string_view text) {
        ASSERT_TRUE(WriteFileAtomic(PrefsFile(), text));
        Prefs::Reload();
    }

    // Initialised while the fixture is constructed, before SetUp moves the folder, so it holds the
    // folder to go back to.
    fs::path saved_ = DataDir::Get();
    TempDir dir_;
    LogCapture log_;
};

} // namespace

TEST_F(PrefsTest, ValuesSurviveAReloadAndDeleteAllEmptiesTheFile) {
    Prefs::SetInt("consent", 1);
    Prefs::SetInt("volume", -7);
    Prefs::SetInt("consent", 2);
    Prefs::Reload();
    EXPECT_TRUE(Prefs::HasKey("consent"));
    EXPECT_EQ(Prefs::GetInt("consent"), 2);
    EXPECT_EQ(Prefs::GetInt("volume"), -7);
    EXPECT_EQ(Prefs::GetInt("missing", 42), 42);
    EXPECT_FALSE(Prefs::HasKey("missing"));
    EXPECT_EQ(Prefs::Snapshot(), Json::parse(R"({"consent":2,"volume":-7})"));

    Prefs::DeleteAll();
    Prefs::Reload();
    EXPECT_FALSE(Prefs::HasKey("consent"));
    EXPECT_EQ(ReadFileLimited(PrefsFile(), 100).value_or("?"), "{}");
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PrefsTest, UnusableFileGivesOneWarningAndAnEmptyStore) {
    const std::string cases[] = {"{\"a\":1", "[1,2]", "\"text\"", std::string(Prefs::kMaxFileBytes + 1, ' ')};
    for (const std::string& text : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        log_.Clear();
        LoadFrom(text);
        EXPECT_EQ(Prefs::Snapshot(), Json::object());
        EXPECT_EQ(log_.Count(LogLevel::Warning, PrefsFile().string()), 1);
        EXPECT_EQ(log_.Lines().size(), 1u);
    }
    // A folder in the file's place cannot be read either.
    log_.Clear();
    // The last case left a regular file here, and a folder cannot be created under a name that a
    // file holds.
    fs::remove(PrefsFile());
    fs::create_directory(PrefsFile());
    Prefs::Reload();
    EXPECT_EQ(Prefs::Snapshot(), Json::object());
    EXPECT_EQ(log_.Count(LogLevel::Warning, PrefsFile().string()), 1);
}

TEST_F(PrefsTest, NonIntegerMembersAreDroppedAndTheRestKept) {
    // 3000000000 is above the int maximum of 2147483647, while -2147483648 is exactly the minimum
    // and stays; true is not taken as 1. Six members go, yet one line is logged.
    LoadFrom(R"({"a":1,"b":"x","c":2.5,"d":3000000000,"e":true,"f":[1],"g":-2147483648,"h":null})");
    EXPECT_EQ(Prefs::Snapshot(), Json::parse(R"({"a":1,"g":-2147483648})"));
    ASSERT_EQ(log_.Lines().size(), 1u);
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, PrefsFile().string()));
}

TEST_F(PrefsTest, MissingFileIsAnEmptyStoreWithoutWarning) {
    EXPECT_FALSE(Prefs::HasKey("anything"));
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(PrefsTest, FollowsTheDataDirWhenItChanges) {
    Prefs::SetInt("where", 1);
    TempDir other;
    ASSERT_TRUE(WriteFileAtomic(other / "prefs.json", R"({"where":2})"));
    DataDir::Set(other.Path());
    // No Reload here: the read itself has to notice the new folder.
    EXPECT_EQ(Prefs::GetInt("where"), 2);
    Prefs::SetInt("extra", 3);
    // The first folder's file is untouched by the second folder's changes.
    EXPECT_EQ(Json::parse(ReadFileLimited(PrefsFile(), 100).value()), Json::parse(R"({"where":1})"));
}
