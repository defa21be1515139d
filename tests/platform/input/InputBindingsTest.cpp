// The bindings file: the shipped one, and faults that fall back to the built-in bindings.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempDir.h"
#include "platform/input/InputBindings.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

using engine::InputBindings;
using engine::LogCapture;
using engine::LogLevel;

namespace {

// Drives the bindings loader with small JSON files and checks both the bindings it returns and
// what it logs. The tests that read from disk write text into a temporary directory, load it under
// a separate display name and inspect a log capture. The fault cases each start from one valid
// text or a tiny literal, and the result must equal the built-in defaults with a single error
// logged. The last test calls the parser directly, so the size limit is checked without a file.
void Write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A valid file to break one entry of at a time.
const std::string kGood = R"({
    "deadZone": 0.25,
    "axes": {"Horizontal": {"negativeKeys": ["A"], "positiveKeys": ["D"], "gamepadAxis": "LeftX"}},
    "buttons": {"Jump": {"keys": ["Return"], "gamepadButtons": ["B"], "mouseButtons": ["Right"]}}
})";

} // namespace

TEST(InputBindings, TheShippedFileIsTheBuiltInLayout) {
    LogCapture log;
    const InputBindings shipped = InputBindings::LoadAsset();
    // The streamed message is evaluated just when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    // Compares whole values, so a change to either the shipped file or the built-in table has to
    // be made in both.
    EXPECT_EQ(shipped, InputBindings::Defaults());
}

TEST(InputBindings, AValidFileIsUsedAsWritten) {
    TempDir dir;
    Write(dir / "b.json", kGood);
    LogCapture log;
    const InputBindings b = InputBindings::Load(dir / "b.json", "b.json");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FLOAT_EQ(b.deadZone, 0.25f);
    // The text leaves mouseSensitivity out, so it must keep the value of a default-constructed
    // InputBindings, and leaving it out logs nothing.
    EXPECT_FLOAT_EQ(b.mouseSensitivity, InputBindings{}.mouseSensitivity);
    // ASSERT rather than EXPECT, since the lines below index the first element.
    ASSERT_EQ(b.buttons.size(), 1u);
    EXPECT_EQ(b.buttons[0].name, engine::InternName("Jump"));
    EXPECT_EQ(b.buttons[0].keys, std::vector<engine::NameId>{engine::InternName("Return")});
    EXPECT_EQ(b.buttons[0].gamepadButtons, std::vector<engine::GamepadButton>{engine::GamepadButton::B});
    EXPECT_EQ(b.buttons[0].mouseButtons, std::vector<engine::MouseButton>{engine::MouseButton::Right});
    ASSERT_EQ(b.axes.size(), 1u);
    EXPECT_EQ(b.axes[0].gamepadAxis, engine::GamepadAxis::LeftX);
}

TEST(InputBindings, AFaultIsOneErrorNamingFileAndEntryThenTheDefaults) {
    struct Case {
        std::string text;
        std::string where; // must appear in the error after the file name
    };
    // Changes the first occurrence alone. The searched text must be present: find would otherwise
    // give npos and replace would throw std::out_of_range.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // Each fault names its place by member path and list index: in ["D", "Rigth"] the second name
    // is at fault, hence positiveKeys[1]. Names are case-sensitive, so "return" is unknown. 1e-50
    // is above zero as a double but rounds to 0 as a float, so it is refused like a plain 0.
    const std::vector<Case> cases = {
        {replace(kGood, R"(["D"])", R"(["D", "Rigth"])"), R"(axes.Horizontal.positiveKeys[1]: unknown key "Rigth")"},
        {replace(kGood, R"("Return")", R"("return")"), R"(buttons.Jump.keys[0]: unknown key "return")"},
        {replace(kGood, R"(["B"])", R"(["Triangle"])"), R"(buttons.Jump.gamepadButtons[0]: unknown gamepad button "Triangle")"},
        {replace(kGood, R"(["Right"])", R"(["Back"])"), R"(buttons.Jump.mouseButtons[0]: unknown mouse button "Back")"},
        {replace(kGood, R"("LeftX")", R"("LeftZ")"), R"(axes.Horizontal.gamepadAxis: unknown gamepad axis "LeftZ")"},
        {replace(kGood, R"("keys")", R"("key")"), "buttons.Jump.key: unknown member"},
        {replace(kGood, R"(["A"])", R"("A")"), "axes.Horizontal.negativeKeys: must be a list of names"},
        {replace(kGood, R"(["A"])", R"([65])"), "axes.Horizontal.negativeKeys[0]: must be a name"},
        {replace(kGood, "0.25", "1.5"), "deadZone: must be a number from 0 to 0.9"},
        {replace(kGood, "0.25", R"("0.25")"), "deadZone: must be a number"},
        {replace(kGood, R"("deadZone": 0.25)", R"("mouseSensitivity": 0)"), "mouseSensitivity: must be a number above 0"},
        {replace(kGood, R"("deadZone": 0.25)", R"("mouseSensitivity": 1e-50)"), "mouseSensitivity: must be a number above 0"},
        {replace(kGood, R"("deadZone")", R"("deadzone")"), "deadzone: unknown member"},
        {R"({"axes": {}, "buttons": {"Jump": 1}})", "buttons.Jump: must be an object"},
        {R"({"buttons": {}})", "axes: missing"},
        {R"([1, 2])", "must be one JSON object"},
        {R"({"axes": {}, )", "not valid JSON"},
        {"", "not valid JSON"},
        {std::string(InputBindings::kMaxFileBytes + 1, ' '), "file too large"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // The same path is overwritten for each case. The stream is a temporary that closes at the
        // end of its statement, so the text is on disk before Load opens it.
        Write(dir / "bindings.json", c.text);
        // A new capture per case keeps the count of one line below to this case.
        LogCapture log;
        const InputBindings b = InputBindings::Load(dir / "bindings.json", "input/bindings.json");
        EXPECT_EQ(b, InputBindings::Defaults()) << c.where;
        ASSERT_EQ(log.Lines().size(), 1u) << c.where;
        EXPECT_EQ(log.Lines()[0].level, LogLevel::Error) << c.where;
        // The message carries the display name passed as the second argument, not the temporary
        // path on disk.
        EXPECT_TRUE(log.Contains(LogLevel::Error, "input/bindings.json: " + c.where)) << log.Lines()[0].text;
    }

    LogCapture log;
    EXPECT_EQ(InputBindings::Load(dir / "missing.json", "input/missing.json"), InputBindings::Defaults());
    // A file that isn't there is reported like a faulty one: one error under its display name,
    // then the defaults.
    EXPECT_EQ(log.Count(LogLevel::Error, "input/missing.json: "), 1);
}

TEST(InputBindings, TextOverTheLimitIsRefusedBeforeParsing) {
    // The good file padded with spaces: only the size can be wrong with it.
    std::string why;
    // Padding brings the text to exactly kMaxFileBytes, which is still accepted; trailing spaces
    // are valid JSON.
    EXPECT_TRUE(InputBindings::Parse(kGood + std::string(InputBindings::kMaxFileBytes - kGood.size(), ' '), &why)) << why;
    // One more space is one byte over, the smallest text that must be refused.
    EXPECT_FALSE(InputBindings::Parse(kGood + std::string(InputBindings::kMaxFileBytes - kGood.size() + 1, ' '), &why));
    EXPECT_EQ(why, "larger than " + std::to_string(InputBindings::kMaxFileBytes) + " bytes");
}
