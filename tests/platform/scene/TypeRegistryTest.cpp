// Type names are unique: a second C++ type under a taken name is refused, never merged with the
// first (which would hand it the first one's factory and cast one type to the other).
#include <gtest/gtest.h>

#include <algorithm>

#include "TestWorld.h"

using namespace engine;

namespace {

namespace first {
class Twin : public Component {
    TRIFORM_COMPONENT(Twin, Component)
public:
    int firstsField = 1;
    static void Describe(TypeBuilder<Twin>& t) { t.Field("firstsField", &Twin::firstsField); }
};
} // namespace first

namespace second {
class Twin : public Component {
    TRIFORM_COMPONENT(Twin, Component)
public:
    std::string secondsField = "two";
};
// Built on the refused type: refused with it.
class TwinChild : public Twin {
    TRIFORM_COMPONENT(TwinChild, Twin)
};
} // namespace second

} // namespace

TEST(TypeRegistry, ASecondTypeUnderATakenNameIsRefusedLoudly) {
    LogCapture log;
    ASSERT_TRUE(TypeRegistry::Register<first::Twin>());
    EXPECT_EQ(log.Count(LogLevel::Error, "Twin"), 0);

    const TypeInfo& refused = TypeOf<second::Twin>();
    EXPECT_EQ(log.Count(LogLevel::Error, "Component type name 'Twin' is taken by another C++ type"), 1);
    EXPECT_NE(&refused, &TypeOf<first::Twin>());
    EXPECT_NE(refused.index, TypeOf<first::Twin>().index);
    EXPECT_FALSE(TypeRegistry::Register<second::Twin>());
    EXPECT_FALSE(TypeRegistry::Register<second::TwinChild>());
    EXPECT_EQ(log.Count(LogLevel::Error, "Not registering a second component type named 'Twin'"), 2);
    EXPECT_FALSE(refused.registered);
    EXPECT_EQ(TypeRegistry::Find("TwinChild"), nullptr);
    EXPECT_EQ(TypeRegistry::Find("Twin"), &TypeOf<first::Twin>());
    const auto& taken = TypeRegistry::TakenNames();
    EXPECT_NE(std::find(taken.begin(), taken.end(), "Twin"), taken.end());

    // Each C++ type keeps its own factory and its own identity on an object.
    TestWorld w;
    SceneObject* o = w.world.CreateObject("O");
    auto* two = o->AddComponent<second::Twin>();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->secondsField, "two");
    EXPECT_EQ(o->GetComponent<first::Twin>(), nullptr);
    EXPECT_EQ(o->GetComponent<second::Twin>(), two);
    EXPECT_TRUE(w.world.FindObjectsOfType<first::Twin>().empty());
    // The scene files' "Twin" is the first one.
    ASSERT_TRUE(w.Load(R"({"scene": "S", "objects": [{"name": "A", "components": [{"type": "Twin", "firstsField": 7}]}]})"));
    auto* loaded = w.world.Find("A")->GetComponent<first::Twin>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->firstsField, 7);
    EXPECT_EQ(w.world.Find("A")->GetComponent<second::Twin>(), nullptr);
}
