// Frame dispatch, messages and finds, each beside the plain code it must stay close to.
#include <benchmark/benchmark.h>

#include "platform/scene/Reflect.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

using namespace engine;

namespace {

// Times three engine services through small components made for the purpose: the per-frame Update,
// a message sent by name and a search by tag. The first two have a partner benchmark that does the
// same work with direct calls, so each pair shows the engine's overhead. Worlds and objects are
// built before the timed loops, which leaves only the operation itself in the measurement.
class Ticker : public Component {
    TRIFORM_COMPONENT(Ticker, Component)
public:
    void Update() override { ++ticks; }
    int ticks = 0;
};

class Damageable : public Component {
    TRIFORM_COMPONENT(Damageable, Component)
public:
    // Kept out of line so the direct-call benchmark pays for a real call.
    [[gnu::noinline]] void ReceiveDamage(float amount) { health -= amount; }
    // Floats near 1e9 are 64 apart, so subtracting 1 rounds back to 1e9 and the value holds over
    // any number of iterations.
    float health = 1e9f;
    // The string must match the one in kDamage, since the message finds the method by it.
    static void Describe(TypeBuilder<Damageable>& t) { t.Method("ReceiveDamage", &Damageable::ReceiveDamage); }
};

class Bystander : public Component {
    TRIFORM_COMPONENT(Bystander, Component)
};

struct Registered {
    Registered() {
        TypeRegistry::Register<Ticker>();
        TypeRegistry::Register<Damageable>();
        TypeRegistry::Register<Bystander>();
    }
} registered;

void UpdateDispatch(benchmark::State& state) {
    World world;
    for (int i = 0; i < 10000; ++i) world.CreateObject("S")->AddComponent<Ticker>();
    world.Step(0); // Start runs once
    for (auto _ : state) world.Step(0); // dt 0: no fixed steps, only the frame's own work
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(UpdateDispatch);

void UpdatePlainLoop(benchmark::State& state) {
    World world;
    std::vector<Component*> all;
    // Kept as Component pointers so the loop below makes its calls through the base class.
    for (int i = 0; i < 10000; ++i) all.push_back(world.CreateObject("S")->AddComponent<Ticker>());
    for (auto _ : state) {
        for (Component* c : all) c->Update();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(UpdatePlainLoop);

void MessageByName(benchmark::State& state) {
    World world;
    SceneObject* o = world.CreateObject("Enemy");
    // Bystanders on both sides of the receiver give the send components that have no such method.
    o->AddComponent<Bystander>();
    o->AddComponent<Damageable>();
    o->AddComponent<Bystander>();
    static const Message kDamage{"ReceiveDamage"};
    for (auto _ : state) o->SendMessage(kDamage, Arg::Float(1.0f));
}
BENCHMARK(MessageByName);

void MessageDirectCall(benchmark::State& state) {
    World world;
    SceneObject* o = world.CreateObject("Enemy");
    auto* d = o->AddComponent<Damageable>();
    for (auto _ : state) {
        d->ReceiveDamage(1.0f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MessageDirectCall);

void FindWithTag(benchmark::State& state) {
    World world;
    const int n = static_cast<int>(state.range(0));
    // With n = 1000 this makes 100 Enemy and 900 Untagged objects; the only match for the search
    // is created after them.
    for (int i = 0; i < n; ++i) world.CreateObject("Prop")->SetTag(i % 10 == 0 ? "Enemy" : "Untagged");
    world.CreateObject("Controller")->SetTag("GameController");
    for (auto _ : state) benchmark::DoNotOptimize(world.FindWithTag("GameController"));
}
BENCHMARK(FindWithTag)->Arg(1000)->Arg(100000);

} // namespace

BENCHMARK_MAIN();
