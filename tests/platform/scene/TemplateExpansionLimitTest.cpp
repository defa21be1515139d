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
    constexpr int kLevels = 7, kFanOut = 10;
    for (int level = 0; level < kLevels; ++level) {
        std::string children;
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
        ASSERT_EQ(w.log.Count(LogLevel::Error, ""), 1);
        EXPECT_TRUE(w.log.Contains(LogLevel::Error, "scenes/bomb.json"));
        EXPECT_TRUE(w.log.Contains(LogLevel::Error, "more than 200000 objects"));
        EXPECT_EQ(w.world.Find("n"), nullptr);

        // A deep tree of a sane size still loads: 1 + 10 + ... + 10^4 objects.
        TemplateLibrary::Clear();
        std::ofstream(assets / "templates" / "t4.json") << R"({"name": "n"})";
        EXPECT_TRUE(w.Load(R"({"scene": "Fine", "objects": [{"template": "t0"}]})", "scenes/fine.json"));
    }
    Resources::SetRoot({});
    TemplateLibrary::Clear();
}
