// The input timeline: what a good file turns into, and that every bad one is refused up front
// with the step named.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "RunTriform.h"
#include "TempDir.h"
#include "app/Timeline.h"

using app::ParseTimeline;
using app::StepAction;

// Covers click, call, hold, axis and key, plus the "comment" member, which is accepted both beside
// the step list and inside a step. The four call steps differ in their argument, because the JSON
// type decides the argument's kind: 3 is an Int, 0.25 a Float, "text" a String, and a missing
// "arg" gives None.
TEST(Timeline, ParsesEveryAction) {
    std::string error;
    const auto t = ParseTimeline(R"({"comment": "boot", "steps": [
        {"frame": 0, "click": "Canvas/Accept"},
        {"frame": 5, "scene": "MainMenu", "call": "VLK_MainMenu.PlayBtn", "arg": 3},
        {"frame": 6, "call": "A.B", "arg": 0.25},
        {"frame": 6, "call": "A.B", "arg": "text"},
        {"frame": 7, "call": "A.B"},
        {"frame": 8, "hold": "Fire", "frames": 4, "comment": "shoot"},
        {"frame": 9, "axis": "Horizontal", "value": -1, "frames": 2},
        {"frame": 10, "key": "Escape"}]})",
                                 &error);
    // This check and the next one stop the test on failure, since what follows dereferences the
    // result and indexes up to s[7].
    ASSERT_TRUE(t) << error;
    ASSERT_EQ(t->steps.size(), 8u);
    const auto& s = t->steps;
    EXPECT_EQ(s[0].action, StepAction::Click);
    EXPECT_EQ(s[0].target, "Canvas/Accept");
    // A step that names no scene keeps an empty string here, and this is how it differs from the
    // next step, which is tied to MainMenu.
    EXPECT_TRUE(s[0].scene.empty());
    EXPECT_EQ(s[1].scene, "MainMenu");
    EXPECT_EQ(s[1].frame, 5);
    // The call string is split at its dot: what stands before it becomes the type, what stands
    // after it the operation.
    EXPECT_EQ(s[1].type, "VLK_MainMenu");
    EXPECT_EQ(s[1].operation, "PlayBtn");
    EXPECT_EQ(s[1].arg.kind, engine::Arg::Kind::Int);
    EXPECT_EQ(s[1].arg.i, 3);
    EXPECT_EQ(s[2].arg.kind, engine::Arg::Kind::Float);
    EXPECT_FLOAT_EQ(s[2].arg.f, 0.25f);
    EXPECT_EQ(s[3].arg.kind, engine::Arg::Kind::String);
    EXPECT_EQ(s[3].arg.s, "text");
    EXPECT_EQ(s[4].arg.kind, engine::Arg::Kind::None);
    EXPECT_EQ(s[5].action, StepAction::Hold);
    EXPECT_EQ(s[5].frames, 4);
    EXPECT_EQ(s[6].action, StepAction::Axis);
    // Written as the integer -1 in the file, so an axis value need not have a decimal point.
    EXPECT_FLOAT_EQ(s[6].value, -1.0f);
    EXPECT_EQ(s[7].action, StepAction::Key);
    EXPECT_EQ(s[7].frames, 1); // the default
    // The index is the step's zero-based place in the file, the same numbering that the error
    // messages use in steps[N].
    EXPECT_EQ(s[7].index, 7u);
}

// What a recording is made of: open-ended inputs, releases, pointers, frame times, the window
// size, the end, and the header.
TEST(Timeline, ParsesRecordingSteps) {
    std::string error;
    // The seed is the largest value allowed; one more is refused in the test of bad files. The two
    // steps with "release" differ on purpose: true ends an input, while false means the same as
    // leaving the member out.
    const auto t = ParseTimeline(R"({"seed": 4294967295, "scene": "Consent", "steps": [
        {"frame": 0, "screen": [1280, 720]},
        {"frame": 0, "time": 0.0125},
        {"frame": 1, "hold": "Fire", "frames": 0},
        {"frame": 2, "hold": "Fire", "release": true},
        {"frame": 3, "key": "J", "release": false},
        {"frame": 4, "pointer": "mouse", "x": 10.5, "y": -3, "down": true},
        {"frame": 5, "pointer": "touch", "id": -9000000000, "x": 1, "y": 2, "down": false},
        {"frame": 6, "end": true}]})",
                                 &error);
    ASSERT_TRUE(t) << error;
    EXPECT_EQ(t->seed, 4294967295u);
    EXPECT_EQ(t->scene, "Consent");
    const auto& s = t->steps;
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s[0].action, StepAction::Screen);
    EXPECT_EQ(s[0].width, 1280);
    EXPECT_EQ(s[0].height, 720);
    EXPECT_EQ(s[1].action, StepAction::Time);
    // Compared exactly, as the parsed number should be the float nearest to 0.0125, the same one
    // the literal gives. The pointer coordinates 10.5 and -3 have exact float values, so they need
    // no tolerance either.
    EXPECT_EQ(s[1].value, 0.0125f);
    // A length of 0 does not mean an input that lasts no time: it is turned into the marker for
    // one that stays until something replaces it.
    EXPECT_EQ(s[2].frames, app::kUntilReplaced);
    EXPECT_FALSE(s[2].release);
    EXPECT_TRUE(s[3].release);
    EXPECT_FALSE(s[4].release);
    // With "release" false the key is an ordinary press and gets the default length of one frame.
    EXPECT_EQ(s[4].frames, 1);
    EXPECT_EQ(s[5].action, StepAction::Pointer);
    EXPECT_FALSE(s[5].touch);
    EXPECT_EQ(s[5].x, 10.5f);
    EXPECT_EQ(s[5].y, -3.0f);
    EXPECT_TRUE(s[5].down);
    EXPECT_TRUE(s[6].touch);
    // This id lies far outside the 32-bit range, so storing touch ids in an int would change it.
    EXPECT_EQ(s[6].touchId, -9000000000LL);
    EXPECT_FALSE(s[6].down);
    EXPECT_EQ(s[7].action, StepAction::End);

    // An empty step list is a valid timeline. With no header members, the seed tests as unset and
    // the scene is empty.
    const auto plain = ParseTimeline(R"({"steps": []})", &error);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->seed);
    EXPECT_TRUE(plain->scene.empty());
}

// Steps are counted from zero, and the row whose second step lacks "frame" shows that the message
// names the failing step and not the first. Which members are allowed depends on the action:
// "frames" fits a hold but not a click or an end, "release" fits a hold but not an axis, and "id"
// belongs to a touch but not to the mouse. Names are case-sensitive, so "Frame", "Seed" and
// "escape" are refused.
TEST(Timeline, BadFilesAreRefusedNamingTheStep) {
    struct Case {
        const char* text;
        const char* error; // substring
    };
    // Number rows probe type as well as range. A frame of 2.0 is refused although its value is
    // whole, because it is written as a decimal, and "3" because it is text. 99999999999 is whole
    // but too large for a frame, and 3000000000 exceeds the 2147483647 that a 32-bit int argument
    // can hold. Among the limits, "time" refuses both 0 and 0.11, a screen side refuses 0 and
    // 16385, and an axis value refuses 1.5. For "frames", -1 is refused while 0 stays valid as the
    // open-ended length.
    const std::vector<Case> cases = {
        {"", "not valid JSON"},
        {"{\"steps\": [", "not valid JSON"},
        {"[]", "expected {\"steps\": [...]}"},
        {"{\"steps\": {}}", "expected {\"steps\": [...]}"},
        {"{\"steps\": [], \"step\": []}", "unexpected member \"step\""},
        {R"({"steps": [7]})", "steps[0]: each step is an object"},
        {R"({"steps": [{"frame": 1, "click": "A"}, {"click": "A"}]})", "steps[1]: needs \"frame\""},
        {R"({"steps": [{"frame": -1, "click": "A"}]})", "steps[0]: \"frame\" must be a whole number"},
        {R"({"steps": [{"frame": 1.5, "click": "A"}]})", "steps[0]: \"frame\" must be a whole number"},
        {R"({"steps": [{"frame": 2.0, "click": "A"}]})", "steps[0]: \"frame\" must be a whole number"},
        {R"({"steps": [{"frame": "3", "click": "A"}]})", "steps[0]: \"frame\" must be a whole number"},
        {R"({"steps": [{"frame": 99999999999, "click": "A"}]})", "steps[0]: \"frame\" must be a whole number"},
        {R"({"steps": [{"frame": 1}]})", "steps[0]: has no action"},
        {R"({"steps": [{"frame": 1, "click": "A", "hold": "B"}]})", "steps[0]: has both \"click\" and \"hold\""},
        {R"({"steps": [{"frame": 1, "click": ""}]})", "steps[0]: \"click\" must be a non-empty string"},
        {R"({"steps": [{"frame": 1, "click": 3}]})", "steps[0]: \"click\" must be a non-empty string"},
        {R"({"steps": [{"frame": 1, "click": "A", "frames": 2}]})", "steps[0]: unexpected member \"frames\""},
        {R"({"steps": [{"frame": 1, "click": "A", "Frame": 2}]})", "steps[0]: unexpected member \"Frame\""},
        {R"({"steps": [{"frame": 1, "click": "A", "scene": ""}]})", "steps[0]: \"scene\" must be a scene name"},
        {R"({"steps": [{"frame": 1, "click": "A", "comment": 4}]})", "steps[0]: \"comment\" must be text"},
        {R"({"steps": [{"frame": 1, "call": "NoDot"}]})", "steps[0]: \"call\" must be \"ComponentType.Operation\""},
        {R"({"steps": [{"frame": 1, "call": ".Op"}]})", "steps[0]: \"call\" must be"},
        {R"({"steps": [{"frame": 1, "call": "Type."}]})", "steps[0]: \"call\" must be"},
        {R"({"steps": [{"frame": 1, "call": "A.B.C"}]})", "steps[0]: \"call\" must be"},
        {R"({"steps": [{"frame": 1, "call": "A.B", "arg": true}]})", "steps[0]: \"arg\" must be"},
        {R"({"steps": [{"frame": 1, "call": "A.B", "arg": [1]}]})", "steps[0]: \"arg\" must be"},
        {R"({"steps": [{"frame": 1, "call": "A.B", "arg": 3000000000}]})", "steps[0]: \"arg\" does not fit"},
        {R"({"steps": [{"frame": 1, "call": "A.B", "arg": 1e300}]})", "steps[0]: \"arg\" is out of range"},
        {R"({"steps": [{"frame": 1, "hold": "Fire", "frames": -1}]})", "steps[0]: \"frames\" must be a whole number from 0"},
        {R"({"steps": [{"frame": 1, "hold": "Fire", "release": 1}]})", "steps[0]: \"release\" must be true or false"},
        {R"({"steps": [{"frame": 1, "hold": "Fire", "release": true, "frames": 2}]})", "steps[0]: a release has no \"frames\""},
        {R"({"steps": [{"frame": 1, "axis": "H", "value": 0, "release": true}]})", "steps[0]: unexpected member \"release\""},
        {R"({"steps": [{"frame": 1, "pointer": "pen", "x": 0, "y": 0, "down": true}]})", "steps[0]: \"pointer\" must be \"mouse\" or \"touch\""},
        {R"({"steps": [{"frame": 1, "pointer": "mouse", "x": 0, "down": true}]})", "steps[0]: a pointer needs \"x\" and \"y\""},
        {R"({"steps": [{"frame": 1, "pointer": "mouse", "x": 0, "y": 2e6, "down": true}]})", "steps[0]: a pointer needs \"x\" and \"y\""},
        {R"({"steps": [{"frame": 1, "pointer": "mouse", "x": 0, "y": 0, "down": 1}]})", "steps[0]: a pointer needs \"down\""},
        {R"({"steps": [{"frame": 1, "pointer": "mouse", "x": 0, "y": 0, "down": true, "id": 1}]})", "steps[0]: the mouse has no \"id\""},
        {R"({"steps": [{"frame": 1, "pointer": "touch", "x": 0, "y": 0, "down": true}]})", "steps[0]: a touch needs \"id\""},
        {R"({"steps": [{"frame": 1, "pointer": "touch", "id": 1.5, "x": 0, "y": 0, "down": true}]})", "steps[0]: a touch needs \"id\""},
        {R"({"steps": [{"frame": 1, "time": 0}]})", "steps[0]: \"time\" must be a number of seconds above 0"},
        {R"({"steps": [{"frame": 1, "time": 0.11}]})", "steps[0]: \"time\" must be"},
        {R"({"steps": [{"frame": 1, "time": "0.01"}]})", "steps[0]: \"time\" must be"},
        {R"({"steps": [{"frame": 1, "screen": [0, 720]}]})", "steps[0]: \"screen\" must be [width, height]"},
        {R"({"steps": [{"frame": 1, "screen": [1280]}]})", "steps[0]: \"screen\" must be [width, height]"},
        {R"({"steps": [{"frame": 1, "screen": [1280, 16385]}]})", "steps[0]: \"screen\" must be [width, height]"},
        {R"({"steps": [{"frame": 1, "end": false}]})", "steps[0]: \"end\" must be true"},
        {R"({"steps": [{"frame": 1, "end": true, "frames": 1}]})", "steps[0]: unexpected member \"frames\""},
        {R"({"steps": [], "seed": -1})", "\"seed\" must be a whole number from 0 to 4294967295"},
        {R"({"steps": [], "seed": 4294967296})", "\"seed\" must be"},
        {R"({"steps": [], "scene": ""})", "\"scene\" must be a scene name"},
        {R"({"steps": [], "Seed": 1})", "unexpected member \"Seed\""},
        {R"({"steps": [{"frame": 1, "hold": "Fire", "arg": 1}]})", "steps[0]: unexpected member \"arg\""},
        {R"({"steps": [{"frame": 1, "axis": "H", "frames": 2}]})", "steps[0]: \"value\" must be a number from -1 to 1"},
        {R"({"steps": [{"frame": 1, "axis": "H", "value": 1.5}]})", "steps[0]: \"value\" must be a number from -1 to 1"},
        {R"({"steps": [{"frame": 1, "axis": "H", "value": "1"}]})", "steps[0]: \"value\" must be a number"},
        {R"({"steps": [{"frame": 1, "key": "Enter"}]})", "steps[0]: \"Enter\" is not a key name"},
        {R"({"steps": [{"frame": 1, "key": "escape"}]})", "steps[0]: \"escape\" is not a key name"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so each row starts with an empty message; text left by the row
        // before could otherwise match.
        std::string error;
        EXPECT_FALSE(ParseTimeline(c.text, &error)) << c.text;
        // Matching a substring lets rows quote just the telling part, as "\"call\" must be" does.
        // EXPECT keeps the loop going, so one run reports all the rows that fail.
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << "\n  got: " << error;
    }
}

TEST(Timeline, SizeLimitAndFileErrors) {
    TempDir dir;
    std::string error;
    // Valid JSON, one byte over the limit: refused for its size before parsing.
    std::string big = R"({"steps": [], "comment": ")";
    // The opening plus the filler come to one byte under the limit, and the two closing characters
    // take it to one byte over. With a limit of 100, the opening's 26 bytes get 73 more, making
    // 99, and the closing quote and brace give 101. As a top-level "comment" is accepted, size is
    // the only thing wrong with this file.
    big.append(app::kMaxTimelineBytes - big.size() - 1, 'x');
    big += "\"}";
    // Guards the sum above: if the opening or closing text changes, the test stops here instead of
    // trying a file of another size.
    ASSERT_EQ(big.size(), app::kMaxTimelineBytes + 1);
    // The unnamed stream closes at the end of the statement, so the full text is on disk before
    // the load opens it.
    std::ofstream(dir / "big.json") << big;
    EXPECT_FALSE(app::LoadTimeline(dir / "big.json", &error));
    EXPECT_NE(error.find("big.json"), std::string::npos) << error;

    // The message string is reused from the load before, but it cannot pass by leftovers, because
    // each check looks for its own file name.
    EXPECT_FALSE(app::LoadTimeline(dir / "missing.json", &error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}

// The executable refuses a bad timeline before starting anything.
TEST(Timeline, BadFileEndsTheProcessWithExitCode2) {
    TempDir dir;
    // The first step is well formed and the second has an unknown key, so the index in the message
    // has to be 1.
    std::ofstream(dir / "bad.json") << R"({"steps": [{"frame": 0, "click": "A"}, {"frame": 1, "key": "Nope"}]})";
    // The child's stdout and stderr files go straight into the temporary directory, while the data
    // directory is a subfolder that the test does not create. If it exists afterwards, the program
    // made it.
    const auto r = apptest::RunTriform({"--headless", "--frames", "1", "--input", (dir / "bad.json").string(),
                                        "--data-dir", (dir / "data").string()},
                                       dir.Path());
    // A run that is killed at the time limit or dies from a signal leaves -1 here, so 2 can come
    // only from the program's own exit.
    EXPECT_EQ(r.exitCode, 2);
    // Holds what the program wrote to stderr, or a spawn failure text if it could not be started,
    // which the streamed message then shows.
    EXPECT_NE(r.err.find("[error] --input "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("steps[1]: \"Nope\" is not a key name"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "data")) << "nothing is touched before the timeline is checked";
}
