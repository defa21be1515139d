/*
 * Checks which addresses Browser::Open accepts and how it passes them on. The fixture puts a
 * lambda in place of the launcher; it records each address and returns a result the test can set.
 * The last two tests clear that hook and point PATH at a folder of their own, so the search for
 * xdg-open finds a recording script or nothing. TearDown clears the hook because the lambda holds
 * a pointer to the fixture, which is destroyed after each test.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "EnvVar.h"
#include "TempDir.h"
#include "platform/services/Browser.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class BrowserTest : public testing::Test {
protected:
    void SetUp() override {
        Browser::SetLauncherForTests([this](const std::string& url) {
            launched_.push_back(url);
            return launcherResult_;
        });
    }
    void TearDown() override { Browser::SetLauncherForTests({}); }

    std::vector<std::string> launched_;
    bool launcherResult_ = true;
    LogCapture log_;
};

} // namespace

TEST_F(BrowserTest, RefusesAnythingButPlainWebAddresses) {
    const std::string cases[] = {
        "", "ftp://files.example.com", "javascript:alert(1)", "file:///etc/passwd", "https://", "http:/x",
        "https://a.example.com/two words", "https://a.example.com/\nxdg", "https://a.example.com/\t",
        "http://a.example.com/\x7f", std::string("https://a.example.com/\0", 23), "-https://a.example.com",
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        log_.Clear();
        EXPECT_FALSE(Browser::Open(url));
        EXPECT_EQ(log_.Count(LogLevel::Warning, "Browser: refused"), 1);
    }
    EXPECT_TRUE(launched_.empty());
    for (const LogLine& line : log_.Lines()) EXPECT_EQ(line.text.find('\n'), std::string::npos);
}

TEST_F(BrowserTest, HandsWebAddressesToTheLauncherUnchanged) {
    EXPECT_TRUE(Browser::Open("https://triform.example.com/privacy"));
    // An upper-case scheme is accepted, and neither the case nor the %20 is normalised on the way.
    EXPECT_TRUE(Browser::Open("HTTP://triform.example.com/?a=1&b=%20"));
    launcherResult_ = false;
    EXPECT_FALSE(Browser::Open("http://down.example.com"));
    EXPECT_EQ(launched_, (std::vector<std::string>{"https://triform.example.com/privacy",
                                                   "HTTP://triform.example.com/?a=1&b=%20",
                                                   "http://down.example.com"}));
}

TEST_F(BrowserTest, StartsXdgOpenWithTheAddressAsItsOnlyArgument) {
    Browser::SetLauncherForTests({});
    TempDir dir;
    // The script prints its argument count and then each argument, into a .part file it renames at
    // the end. So once this path exists, its content is complete.
    const fs::path out = dir / "args.txt";
    // A stand-in xdg-open that records what it was given.
    const std::string script = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + out.string() +
                               ".part' && mv '" + out.string() + ".part' '" + out.string() + "'\n";
    ASSERT_TRUE(WriteFileAtomic(dir / "xdg-open", script));
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    // The test folder comes first so its xdg-open wins over an installed one; the system folders
    // stay because the script needs mv.
    ScopedEnv path("PATH", dir.Path().string() + ":/usr/bin:/bin");

    // Shell syntax in the address must arrive as plain text.
    const std::string url = "https://x.example.com/?q=$(touch${IFS}pwned)&r=`id`;s=|t";
    ASSERT_TRUE(Browser::Open(url));
    // Open can return before the script has finished, so wait for the file, up to 500 x 10 ms = 5
    // s.
    for (int i = 0; i < 500 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFileLimited(out, 1000).value_or("(not run)"), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(BrowserTest, MissingXdgOpenIsAWarning) {
    Browser::SetLauncherForTests({});
    TempDir empty;
    ScopedEnv path("PATH", empty.Path().string());
    EXPECT_FALSE(Browser::Open("https://triform.example.com"));
    EXPECT_TRUE(log_.Contains(LogLevel::Warning, "xdg-open"));
}
