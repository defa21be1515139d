// Audio costs on the null backend: a frame with every channel busy, a burst of one-shots fighting
// for full channels, and making every generated clip (paid once, when the first world wakes audio).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/ClipGen.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

using namespace engine;

namespace {

struct Busy {
    LogCapture log;
    World world;
    std::vector<AudioSource*> sources;

    explicit Busy(int count) {
        AudioSystem::UseBackend(AudioBackendKind::Null);
        for (int i = 0; i < count; ++i) {
            auto* s = world.CreateObject("S" + std::to_string(i))->AddComponent<AudioSource>();
            s->clip = "gen:engine";
            s->loop = true;
            s->priority = 100 + i % 50;
            sources.push_back(s);
        }
    }
};

void BM_FrameWithEveryChannelBusy(benchmark::State& state) {
    Busy b(AudioSystem::kChannels);
    for (AudioSource* s : b.sources) s->Play();
    for (auto _ : state) {
        b.sources[0]->volume = b.sources[0]->volume > 0.5f ? 0.4f : 0.6f; // one volume change a frame
        b.world.Step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_FrameWithEveryChannelBusy);

void BM_OneShotsIntoFullChannels(benchmark::State& state) {
    Busy b(AudioSystem::kChannels + 1);
    for (AudioSource* s : b.sources) s->Play();
    AudioSource& shooter = *b.sources.back();
    const std::string clip = "gen:hit";
    int i = 0;
    for (auto _ : state) {
        shooter.priority = i++ % 2 ? 0 : 255; // steals, then is dropped
        shooter.PlayOneShot(clip);
    }
}
BENCHMARK(BM_OneShotsIntoFullChannels);

void BM_GenerateEveryClip(benchmark::State& state) {
    for (auto _ : state)
        for (std::string_view n : GeneratedClipNames()) benchmark::DoNotOptimize(GenerateClip(n));
}
BENCHMARK(BM_GenerateEveryClip)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    RegisterAudioTypes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
