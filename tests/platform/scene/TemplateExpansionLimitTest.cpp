/*
 * Checks the limit on how many objects a scene load may expand to through nested templates, first
 * with a load far above it, then exactly at it and one past it. Template files are generated into
 * a temporary folder that becomes the resource root. Root and template library are shared by the
 * whole process, so both are reset at the end.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "TestWorld.h"
#include "platform/scene/Template.h"
#include "platform/services/Resources.h"

using namespace engine;

// A few hundred bytes of nested templates that would expand to ten million objects.
TEST(TemplateExpansion, ATemplateBombIsRefusedWithOneErrorNamingTheFile) {
    TempDir assets;
    std::filesystem::create_directories(assets / "templates");
    // t0 to t6 expand to 1 + 10 + 100 + ... + 1,000,000 = 1,111,111 objects.
    constexpr int kLevels = 7, kFanOut = 10;
    for (int level = 0; level < kLevels; ++level) {
        std::string children;
        // The last level gets no children, which ends the nesting at t6.
        for (int i = 0; level + 1 < kLevels && i < kFanOut; ++i)
            children += std::string(i ? ", " : "") + "{\"template\": \"t" + std::to_string(level + 1) + "\"}";
        std::ofstream(assets / "templates" / ("t" + std::to_string(level) + ".json"))
            << "{\"name\": \"n\", \"children\": [" << children << "]}";
    }
    Resources::SetRoot(assets.Path());
    TemplateLibrary::Clear();
    {
        TestWorld w;
        EXPECT_FALSE(w.Load(R"({"scene": "Bomb", "objects": [{"template": "t0"}]})", "scenes/bomb.json"));
        // The empty text matches any error, so this counts them all: one, however many nested
        // templates are affected.
        ASSERT_EQ(w.log.Count(LogLevel::Error, ""), 1);
        EXPECT_TRUE(w.log.Contains(LogLevel::Error, "scenes/bomb.json"));
        EXPECT_TRUE(w.log.Contains(LogLevel::Error, "more than 200000 objects"));
        // A refused load leaves none of its objects in the world.
        EXPECT_EQ(w.world.Find("n"), nullptr);

    }
    // The bound itself: p<k> makes exactly 10^k objects (a root, nine of each smaller one).
    for (int k = 0; k <= 5; ++k) {
        std::string children;
        for (int j = 0; j < k; ++j)
            for (int i = 0; i < 9; ++i)
                children += std::string(children.empty() ? "" : ", ") + "{\"template\": \"p" + std::to_string(j) + "\"}";
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a load reads it.
        std::ofstream(assets / "templates" / ("p" + std::to_string(k) + ".json"))
            << "{\"name\": \"n\", \"children\": [" << children << "]}";
    }
    TemplateLibrary::Clear();
    {
        TestWorld w;
        // p5 is 1 + 9 * (1 + 10 + 100 + 1,000 + 10,000) = 100,000 objects, so two make exactly
        // 200,000 and still load.
        EXPECT_TRUE(w.Load(R"({"scene": "Full", "objects": [{"template": "p5"}, {"template": "p5"}]})",
                           "scenes/full.json"));
        EXPECT_FALSE(w.Load(R"({"scene": "Over", "objects": [{"template": "p5"}, {"template": "p5"}, {"name": "one more"}]})",
                            "scenes/over.json"));
        EXPECT_TRUE(w.log.Contains(LogLevel::Error, "scenes/over.json"));
    }
    Resources::SetRoot({});
    TemplateLibrary::Clear();
}
