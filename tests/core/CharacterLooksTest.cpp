// The roster's looks: read from one file, and a broken file falls back without breaking anything.
#include <gtest/gtest.h>

#include <fstream>

#include "TempDir.h"
#include "TestWorld.h"
#include "core/CharacterLooks.h"
#include "platform/services/Resources.h"

// The looks are kept after a read, so Forget comes first here and an earlier test's list cannot be
// the one checked. The size is asserted because the next lines dereference what At returns, and At
// gives null outside 0 to 5.
TEST(CharacterLooks, TheShippedListHoldsTheRosterAndRefusesIndexesOutsideIt) {
    CharacterLooks::Forget();
    ASSERT_EQ(CharacterLooks::All().size(), 6u);
    EXPECT_EQ(CharacterLooks::At(0)->name, "TITAN");
    EXPECT_EQ(CharacterLooks::At(5)->name, "AURUM");
    EXPECT_EQ(CharacterLooks::At(6), nullptr);
    EXPECT_EQ(CharacterLooks::At(-1), nullptr);
}

TEST(CharacterLooks, ABrokenListWarnsOnceAndGivesNoLooks) {
    const struct {
        const char* what;
        const char* text; // null: no file
        std::size_t looks;
    } cases[] = {
        {"no file", nullptr, 0},
        {"not json", "{", 0},
        {"no list", R"({"roster": []})", 0},
        {"a colour past 1", R"({"characters": [{"name": "A", "body": [1.5, 0, 0]}]})", 0},
        {"two numbers", R"({"characters": [{"name": "A", "accent": [1, 0]}]})", 0},
        {"five numbers", R"({"characters": [{"name": "A", "joint": [1, 0, 0, 1, 1]}]})", 0},
        {"fine, defaults kept", R"({"characters": [{"name": "A", "body": [0, 0.5, 1]}, {"name": "B"}]})", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh world for each case gives a fresh log, so the warning count below belongs to
        // this case alone.
        TestWorld w;
        TempDir dir;
        if (c.text) std::ofstream(dir.Path() / CharacterLooks::kFile) << c.text;
        engine::Resources::SetRoot(dir.Path());
        // Forget has to come between the change of root and the first All, or the previous case's
        // looks would be counted.
        CharacterLooks::Forget();
        EXPECT_EQ(CharacterLooks::All().size(), c.looks);
        CharacterLooks::All(); // read once
        // Two calls of All leave one warning, so an empty result is remembered as well as a good
        // one.
        EXPECT_EQ(w.log.Count(engine::LogLevel::Warning, CharacterLooks::kFile), c.looks ? 0 : 1);
        if (c.looks) {
            // Three numbers are enough for a colour: [0, 0.5, 1] gives g 0.5 and an alpha of 1.
            EXPECT_FLOAT_EQ(CharacterLooks::At(0)->body.g, 0.5f);
            EXPECT_FLOAT_EQ(CharacterLooks::At(0)->body.a, 1.0f);
            EXPECT_FLOAT_EQ(CharacterLooks::At(1)->joint.r, 0.2f); // the default
        }
        engine::Resources::SetRoot({});
    }
    CharacterLooks::Forget();
}
