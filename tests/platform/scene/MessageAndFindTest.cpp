/*
 * Checks message delivery, object look-ups and random draws against a running world. Each test
 * builds its own TestWorld, fills it with objects and components, and compares what the world
 * returns with the pointers kept from creation. The component types form a small family, so that a
 * match by exact type, by base type and by no relation can be told apart. Step() runs a frame
 * where a test needs pending destruction to finish.
 */
#include <gtest/gtest.h>

#include "TestWorld.h"

using namespace engine;

namespace {

class Target : public Component {
    TRIFORM_COMPONENT(Target, Component)
public:
    // The sum shows that the argument arrived with its value; the call count would reveal even a
    // delivery of zero.
    float damage = 0;
    int hits = 0;
    void ReceiveDamage(float amount) {
        damage += amount;
        ++hits;
    }
    // Messages find the handler by the name given here. ToughTarget adds no entry of its own and
    // is still reached through this one.
    static void Describe(TypeBuilder<Target>& t) { t.Method("ReceiveDamage", &Target::ReceiveDamage); }
};

class Bystander : public Component {
    TRIFORM_COMPONENT(Bystander, Component)
};

// A derived type answers to its base's messages and shows up in finds by the base type.
class ToughTarget : public Target {
    TRIFORM_COMPONENT(ToughTarget, Target)
};

struct Registered {
    // Runs while the program's static objects are set up, so the types are known before a test
    // adds them.
    Registered() {
        TypeRegistry::Register<Target>();
        TypeRegistry::Register<Bystander>();
        TypeRegistry::Register<ToughTarget>();
    }
} registered;

} // namespace

TEST(Messages, ReachEveryHandlerOfOneObjectOnly) {
    TestWorld w;
    SceneObject* a = w.world.CreateObject("A");
    SceneObject* b = w.world.CreateObject("B");
    auto* t1 = a->AddComponent<Target>();
    auto* t2 = a->AddComponent<ToughTarget>();
    a->AddComponent<Bystander>();
    auto* other = b->AddComponent<Target>();
    static const Message kDamage{"ReceiveDamage"};
    // One send reaches both handlers on the object: each takes 12.5 and then 2, which makes 14.5.
    // The Bystander beside them has no handler and is passed over without a log line.
    a->SendMessage(kDamage, Arg::Float(12.5f));
    a->SendMessage("ReceiveDamage", Arg::Int(2)); // ints widen to the float parameter
    EXPECT_FLOAT_EQ(t1->damage, 14.5f);
    EXPECT_FLOAT_EQ(t2->damage, 14.5f);
    EXPECT_EQ(other->hits, 0);
    // No handler, no effect, no log.
    b->AddComponent<Bystander>()->gameObject().SendMessage("NoSuchMessage");
    EXPECT_TRUE(w.log.Lines().empty());
}

TEST(Find, ByNameTagTypeSeeOnlyActiveLiveObjects) {
    TestWorld w;
    SceneObject* root = w.world.CreateObject("Root");
    SceneObject* child = w.world.CreateObject("Child", &root->transform());
    child->SetTag("GameController");
    auto* target = child->AddComponent<ToughTarget>();
    EXPECT_EQ(w.world.Find("Child"), child);
    EXPECT_EQ(w.world.Find("Root/Child"), child);
    EXPECT_EQ(w.world.FindWithTag("GameController"), child);
    EXPECT_EQ(w.world.FindObjectOfType<Target>(), target);
    EXPECT_EQ(w.world.FindObjectOfType<ToughTarget>(), target);

    // Only the root is switched off, yet the child drops out of the plain look-ups, since it
    // counts as active only while its parent does. Passing true lets the type search see it again.
    root->SetActive(false);
    EXPECT_EQ(w.world.Find("Root/Child"), nullptr);
    EXPECT_EQ(w.world.FindWithTag("GameController"), nullptr);
    EXPECT_EQ(w.world.FindObjectOfType<Target>(), nullptr);
    EXPECT_EQ(w.world.FindObjectOfType<Target>(true), target);
    root->SetActive(true);

    child->SetTag("Player"); // retagging moves it between buckets
    EXPECT_EQ(w.world.FindWithTag("GameController"), nullptr);
    EXPECT_EQ(w.world.FindGameObjectsWithTag("Player").size(), 1u);

    // Many objects of a type; destroying some keeps the index consistent.
    std::vector<SceneObject*> many;
    for (int i = 0; i < 50; ++i) {
        many.push_back(w.world.CreateObject("E" + std::to_string(i)));
        many.back()->AddComponent<Target>();
    }
    // The even indices go, 0 to 48, so 25 of the 50 are left, with the gaps spread through the
    // index rather than at one end.
    for (int i = 0; i < 50; i += 2) w.world.Destroy(many[static_cast<std::size_t>(i)]);
    w.Step();
    EXPECT_EQ(w.world.FindObjectsOfType<Target>().size(), 26u); // 25 left + ToughTarget
    for (Target* t : w.world.FindObjectsOfType<Target>()) EXPECT_FALSE(t->IsDestroyed());
}

TEST(Find, GetComponentTakesTheFirstLiveOneOfTheTypeOrDerivedFromIt) {
    TestWorld w;
    SceneObject* o = w.world.CreateObject("O");
    EXPECT_EQ(o->GetComponent<Target>(), nullptr);
    o->AddComponent<Bystander>();
    auto* tough = o->AddComponent<ToughTarget>();
    auto* plain = o->AddComponent<Target>();
    EXPECT_EQ(o->GetComponent<Target>(), tough); // a derived one counts, and the first wins
    EXPECT_EQ(o->GetComponent<ToughTarget>(), tough);
    EXPECT_NE(o->GetComponent<Bystander>(), nullptr);
    w.world.Destroy(tough); // gone at once for look-ups, though freed at the frame's end
    EXPECT_EQ(o->GetComponent<Target>(), plain);
    EXPECT_EQ(o->GetComponent<ToughTarget>(), nullptr);
    w.world.Destroy(plain);
    EXPECT_EQ(o->GetComponent<Target>(), nullptr);
}

TEST(Random, IntExcludesMaxFloatIncludesBounds) {
    TestWorld w;
    w.world.random().Seed(7);
    bool seen[16] = {};
    // With 15 left out there are 14 possible values, so 2000 draws give each about 143 turns. The
    // fixed seed makes the result the same on every run.
    for (int i = 0; i < 2000; ++i) {
        const int v = w.world.random().Range(1, 15);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 15);
        seen[v] = true;
    }
    for (int v = 1; v < 15; ++v) EXPECT_TRUE(seen[v]) << v;
    // An empty range gives back its lower bound.
    EXPECT_EQ(w.world.random().Range(3, 3), 3);
    for (int i = 0; i < 1000; ++i) {
        const float f = w.world.random().Range(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 1.5f);
    }
    // Same seed, same draws.
    w.world.random().Seed(99);
    const int a = w.world.random().Range(0, 1000);
    w.world.random().Seed(99);
    EXPECT_EQ(w.world.random().Range(0, 1000), a);
}
