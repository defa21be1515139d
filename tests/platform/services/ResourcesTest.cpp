/*
 * Checks how asset paths are resolved under a root folder and how the settings file in that folder
 * is read. The fixture builds a small assets folder with another file beside it and makes the
 * assets folder the root. Settings come from the same root, so the tests that need them prepare
 * the root or the file first and then call Settings::Reload.
 */
#include <gtest/gtest.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/services/Browser.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"
#include "platform/services/Settings.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class ResourcesTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "assets" / "ui");
        // A real file one level above the root, so a path to it is refused for its place and not
        // because nothing is there.
        WriteFileAtomic(dir_ / "secret.txt", "outside");
        WriteFileAtomic(dir_ / "assets" / "ui" / "menu.txt", "menu text");
        Resources::SetRoot(dir_ / "assets");
    }
    void TearDown() override {
        Resources::SetRoot({});
        // Runs after the root is reset, so settings read from the test's folder do not stay loaded
        // for later tests.
        Settings::Reload();
    }
    TempDir dir_;
    LogCapture log_;
};

} // namespace

TEST_F(ResourcesTest, RefusesPathsOutsideTheAssetsFolder) {
    // "ui/.." ends at the root itself. The last path is built with its length, 13 (11 characters,
    // a null byte and an x), because it would otherwise end at the null.
    const std::string cases[] = {
        "", "/etc/passwd", (dir_ / "secret.txt").string(), "../secret.txt", "ui/../../secret.txt", "ui/..",
        std::string("ui/menu.txt\0x", 13),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        log_.Clear();
        EXPECT_FALSE(Resources::Resolve(path).has_value());
        EXPECT_FALSE(Resources::LoadText(path).has_value());
        // One line from Resolve and one from LoadText.
        EXPECT_EQ(log_.Count(LogLevel::Error, "refused"), 2);
    }
}

TEST_F(ResourcesTest, LoadsInsideTheFolderAndNamesWhatIsMissing) {
    EXPECT_EQ(Resources::Resolve("ui/menu.txt"), dir_ / "assets" / "ui" / "menu.txt");
    EXPECT_EQ(Resources::LoadText("ui/menu.txt").value_or("?"), "menu text");
    EXPECT_TRUE(log_.Lines().empty());

    // "menu text" has 9 bytes, over the limit of 4.
    EXPECT_FALSE(Resources::LoadText("ui/menu.txt", 4).has_value());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "ui/menu.txt"));
    EXPECT_FALSE(Resources::Resolve("ui/gone.txt").has_value());
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "ui/gone.txt"));
}

TEST_F(ResourcesTest, DefaultRootComesFromTheEnvironmentFirst) {
    ScopedEnv env("TRIFORM_ASSETS", dir_.Path().string());
    Resources::SetRoot({});
    EXPECT_EQ(Resources::Root(), dir_.Path());
}

TEST_F(ResourcesTest, ShippedSettingsHoldOpenableAddresses) {
    Resources::SetRoot(fs::path(TRIFORM_SOURCE_DIR) / "assets");
    Settings::Reload();
    const Settings& s = Settings::Get();
    for (const std::string* url : {&s.storePageUrl, &s.privacyPolicyUrl, &s.crossPromotionPrefix}) {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(url->rfind("https://", 0), 0u) << *url;
        EXPECT_TRUE(Browser::IsOpenableUrl(*url)) << *url;
    }
    EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(ResourcesTest, FaultySettingsGiveOneWarningAndEmptyStrings) {
    struct Case {
        const char* name;
        const char* text; // null: no file
        const char* expectedStore;
    } const cases[] = {
        {"no file", nullptr, ""},
        {"invalid JSON", "{\"storePageUrl\": ", ""},
        {"not an object", "[\"https://a.example.com\"]", ""},
        {"one member of the wrong type",
         R"({"storePageUrl":"https://s.example.com","privacyPolicyUrl":5,"crossPromotionPrefix":"https://p.example.com/"})",
         "https://s.example.com"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / "assets" / "settings.json");
        if (c.text) WriteFileAtomic(dir_ / "assets" / "settings.json", c.text);
        log_.Clear();
        Settings::Reload();
        EXPECT_EQ(Settings::Get().storePageUrl, c.expectedStore);
        // In the last case 5 is no string, so this one member becomes empty while the store
        // address beside it is kept.
        EXPECT_EQ(Settings::Get().privacyPolicyUrl, "");
        EXPECT_EQ(log_.Lines().size(), 1u);
        EXPECT_EQ(log_.Count(LogLevel::Warning, "settings.json"), 1);
    }
}
