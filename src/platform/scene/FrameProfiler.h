#pragma once
// Where a World's frames spend their time, for benchmarks: each system's callbacks on their own,
// and the game components' lists, sequences and scheduled calls together. Off unless a profiler
// is handed to World::SetProfiler; then every phase is timed with the steady clock.
#include <array>
#include <cstddef>
#include <vector>

namespace engine {

class WorldSystem;

struct FrameProfiler {
    enum class Work : std::size_t { Starts, FixedUpdate, Update, SequencesAndCalls, LateUpdate, EndOfFrame, Count };
    struct SystemTime {
        const WorldSystem* system;
        double seconds;
    };

    std::array<double, static_cast<std::size_t>(Work::Count)> components{}; // seconds
    std::vector<SystemTime> systems; // one entry per system seen, in the order first seen
    long long frames = 0;
    // What happened, counted while on: a frame that costs many times the median usually made,
    // switched on or removed objects, or started a sequence.
    long long fixedSteps = 0;
    long long objectsMade = 0;       // built from a template, a scene file or in code
    long long objectsDestroyed = 0;
    long long componentsEnabled = 0; // OnEnable reached: objects made or switched on
    long long sequencesStarted = 0;

    void Add(Work work, double seconds) { components[static_cast<std::size_t>(work)] += seconds; }
    void Add(const WorldSystem* system, double seconds) {
        for (SystemTime& s : systems)
            if (s.system == system) {
                s.seconds += seconds;
                return;
            }
        systems.push_back({system, seconds});
    }
    double Seconds(Work work) const { return components[static_cast<std::size_t>(work)]; }
    double ComponentSeconds() const {
        return Seconds(Work::FixedUpdate) + Seconds(Work::Update) + Seconds(Work::SequencesAndCalls) +
               Seconds(Work::LateUpdate) + Seconds(Work::Starts);
    }
    void Reset() { *this = FrameProfiler{}; }
};

} // namespace engine
