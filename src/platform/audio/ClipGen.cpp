#include "platform/audio/ClipGen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

constexpr double kTau = 6.283185307179586;

enum class Wave { Sine, Square, Triangle, Saw };

// Phase in cycles; the square and saw are softened with a few harmonics so they do not buzz.
double WaveAt(Wave w, double phase) {
    const double x = kTau * phase;
    switch (w) {
    case Wave::Sine: return std::sin(x);
    case Wave::Square: return (std::sin(x) + std::sin(3 * x) / 3 + std::sin(5 * x) / 5) * 0.9;
    case Wave::Triangle: {
        const double p = phase - std::floor(phase);
        return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    }
    case Wave::Saw: return (std::sin(x) - std::sin(2 * x) / 2 + std::sin(3 * x) / 3 - std::sin(4 * x) / 4) * 0.6;
    }
    return 0;
}

// Notes by semitones from A4 (440 Hz).
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

class Synth {
public:
    static constexpr float kPeak = 0.9f;

    explicit Synth(double seconds) : s_(static_cast<std::size_t>(seconds * kGeneratedRate), 0.0f) {}

    // A tone from `start` for `length` seconds: linear attack, then exponential decay with time
    // constant `decay` (0: held), and a linear release over the last `release` seconds.
    void Tone(double start, double length, double freq, double amp, Wave w, double attack = 0.005,
              double decay = 0, double release = 0.01, double vibratoHz = 0, double vibratoDepth = 0) {
        const std::size_t from = Index(start), to = Index(start + length);
        double phase = 0;
        for (std::size_t i = from; i < to; ++i) {
            const double t = static_cast<double>(i - from) / kGeneratedRate;
            const double f = freq * (1 + vibratoDepth * std::sin(kTau * vibratoHz * t));
            s_[i] += static_cast<float>(amp * Envelope(t, length, attack, decay, release) * WaveAt(w, phase));
            phase += f / kGeneratedRate;
        }
    }

    // A sine whose pitch slides from f0 to f1 (a thump, a drop).
    void Slide(double start, double length, double f0, double f1, double amp, double decay) {
        const std::size_t from = Index(start), to = Index(start + length);
        double phase = 0;
        for (std::size_t i = from; i < to; ++i) {
            const double t = static_cast<double>(i - from) / kGeneratedRate;
            const double f = f0 + (f1 - f0) * (t / length);
            s_[i] += static_cast<float>(amp * Envelope(t, length, 0.002, decay, 0.01) * std::sin(kTau * phase));
            phase += f / kGeneratedRate;
        }
    }

    // Noise from a fixed seed through a one-pole low-pass (`smooth` 0: white, near 1: rumble).
    void Noise(double start, double length, double amp, double decay, double smooth, std::uint32_t seed) {
        const std::size_t from = Index(start), to = Index(start + length);
        std::uint32_t x = seed ? seed : 1;
        double y = 0;
        for (std::size_t i = from; i < to; ++i) {
            x ^= x << 13; x ^= x >> 17; x ^= x << 5; // xorshift32: same bits on every platform
            const double white = static_cast<double>(x) / 2147483648.0 - 1.0;
            y = smooth * y + (1 - smooth) * white;
            const double t = static_cast<double>(i - from) / kGeneratedRate;
            // The low-pass loses level; give some back so `amp` stays roughly the peak.
            s_[i] += static_cast<float>(amp * Envelope(t, length, 0.002, decay, 0.01) * y * (1 + 3 * smooth));
        }
    }

    AudioClip Finish(std::string name) const {
        AudioClip clip;
        clip.name = std::move(name);
        clip.sampleRate = kGeneratedRate;
        clip.channels = 1;
        clip.samples.reserve(s_.size());
        // Layers add up; bring a loud mix down under full scale rather than clip it.
        float peak = 0;
        for (float v : s_) peak = std::max(peak, std::abs(v));
        const float gain = peak > kPeak ? kPeak / peak : 1.0f;
        for (float v : s_) clip.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v * gain, -1.0f, 1.0f) * 32767)));
        return clip;
    }

private:
    std::size_t Index(double t) const {
        return std::min(s_.size(), static_cast<std::size_t>(std::max(0.0, t) * kGeneratedRate + 0.5));
    }
    static double Envelope(double t, double length, double attack, double decay, double release) {
        double e = attack > 0 && t < attack ? t / attack : 1;
        if (decay > 0) e *= std::exp(-std::max(0.0, t - attack) / decay);
        if (release > 0 && t > length - release) e *= std::max(0.0, (length - t) / release);
        return e;
    }

    std::vector<float> s_;
};

AudioClip Click() {
    Synth s(0.06);
    s.Tone(0, 0.06, 1800, 0.5, Wave::Sine, 0.001, 0.008);
    s.Noise(0, 0.02, 0.25, 0.004, 0.2, 7);
    return s.Finish("gen:click");
}

AudioClip Coin() {
    Synth s(0.35);
    s.Tone(0, 0.08, Note(14), 0.3, Wave::Square, 0.002, 0, 0.005);        // B5
    s.Tone(0.08, 0.27, Note(19), 0.3, Wave::Square, 0.002, 0.09, 0.03);   // E6
    return s.Finish("gen:coin");
}

AudioClip Hit() {
    Synth s(0.25);
    s.Noise(0, 0.25, 0.4, 0.035, 0.55, 11);
    s.Slide(0, 0.25, 170, 55, 0.45, 0.07);
    return s.Finish("gen:hit");
}

AudioClip Explosion() {
    Synth s(0.9);
    s.Noise(0, 0.9, 0.5, 0.22, 0.93, 23);
    s.Noise(0, 0.15, 0.2, 0.04, 0.4, 29); // the crack at the start
    s.Slide(0, 0.9, 70, 35, 0.3, 0.3);
    return s.Finish("gen:explosion");
}

// A gun's report: a sharp crack of noise over a fast falling thump.
AudioClip Shot() {
    Synth s(0.18);
    s.Noise(0, 0.18, 0.55, 0.03, 0.2, 37);
    s.Slide(0, 0.12, 220, 60, 0.35, 0.03);
    return s.Finish("gen:shot");
}

// A magazine going in: two metallic clicks.
AudioClip Reload() {
    Synth s(0.3);
    s.Tone(0, 0.05, 2400, 0.3, Wave::Square, 0.001, 0.01);
    s.Noise(0, 0.04, 0.2, 0.008, 0.3, 41);
    s.Tone(0.18, 0.06, 1500, 0.35, Wave::Square, 0.001, 0.015);
    s.Noise(0.18, 0.05, 0.25, 0.01, 0.3, 43);
    return s.Finish("gen:reload");
}

// Loops: every part repeats a whole number of times over the clip, so the seam is clean.
// An engine note at `base` Hz (a multiple of 2, for the 0.5 s loop); a car crossfades three of them
// by speed, since the mixer cannot change a playing clip's pitch.
AudioClip EngineAt(double base, std::string name) {
    AudioClip clip = Synth(0.5).Finish(std::move(name)); // 0.5 s of silence to fill
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const double t = static_cast<double>(i) / kGeneratedRate;
        const double throb = 0.75 + 0.25 * std::sin(kTau * base / 5 * t); // the cylinders firing
        const double v = 0.35 * WaveAt(Wave::Saw, base * t) + 0.15 * std::sin(kTau * base / 2 * t)
                         + 0.06 * WaveAt(Wave::Square, 2 * base * t);
        clip.samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v * throb, -1.0, 1.0) * 32767));
    }
    return clip;
}

AudioClip Engine() { return EngineAt(100, "gen:engine"); }
AudioClip EngineMid() { return EngineAt(160, "gen:engine_mid"); }
AudioClip EngineHigh() { return EngineAt(250, "gen:engine_high"); }

// Tyres sliding: a wavering squeal over hiss, looped.
AudioClip Skid() {
    Synth s(1.0);
    s.Tone(0, 1.0, 1150, 0.22, Wave::Triangle, 0.0, 0, 0.0, 6, 0.04);
    s.Tone(0, 1.0, 1720, 0.08, Wave::Sine, 0.0, 0, 0.0, 4, 0.03);
    s.Noise(0, 1.0, 0.18, 0, 0.35, 41);
    return s.Finish("gen:skid");
}

// A car striking something: a dull crunch with a metal ring.
AudioClip Impact() {
    Synth s(0.6);
    s.Noise(0, 0.6, 0.55, 0.09, 0.8, 53);
    s.Slide(0, 0.35, 120, 45, 0.5, 0.12);
    s.Tone(0.01, 0.5, 640, 0.08, Wave::Square, 0.002, 0.15);
    return s.Finish("gen:impact");
}

AudioClip MenuLoop() {
    // C - Am - F - G, a bar of a second each, with a bass root and a soft arpeggio.
    struct Chord { int root; std::array<int, 3> notes; };
    static constexpr std::array<Chord, 4> kChords{{
        {-21, {-9, -5, -2}},   // C: C4 E4 G4
        {-24, {-12, -9, -5}},  // Am: A3 C4 E4
        {-28, {-16, -12, -9}}, // F: F3 A3 C4
        {-26, {-14, -10, -7}}, // G: G3 B3 D4
    }};
    constexpr double kBar = 1.0;
    Synth s(kBar * kChords.size());
    for (std::size_t b = 0; b < kChords.size(); ++b) {
        const double at = b * kBar;
        for (int n : kChords[b].notes) s.Tone(at, kBar, Note(n), 0.09, Wave::Triangle, 0.04, 0, 0.2);
        s.Tone(at, kBar, Note(kChords[b].root), 0.16, Wave::Sine, 0.02, 0, 0.15);
        for (int k = 0; k < 4; ++k) {
            const int n = kChords[b].notes[static_cast<std::size_t>(k % 3)] + 12;
            s.Tone(at + k * 0.25, 0.25, Note(n), 0.1, Wave::Sine, 0.004, 0.08, 0.02);
        }
    }
    return s.Finish("gen:menu_loop");
}

AudioClip Heal() {
    Synth s(0.5);
    const int notes[] = {-5, 2, 7}; // E4 B4 E5, rising
    for (int k = 0; k < 3; ++k)
        s.Tone(k * 0.09, 0.5 - k * 0.09, Note(notes[k]), 0.22, Wave::Sine, 0.004, 0.16, 0.04, 5, 0.004);
    return s.Finish("gen:heal");
}

AudioClip Swing() {
    // Air cut by a fist or a blade: smoothed noise that swells and fades, over a falling sigh.
    Synth s(0.2);
    s.Noise(0, 0.2, 0.35, 0.06, 0.75, 41);
    s.Slide(0, 0.2, 520, 260, 0.06, 0.05);
    return s.Finish("gen:swing");
}

AudioClip BattleLoop() {
    // Am - F - C - G, a bar of a second each: eighth-note bass, a thump on every beat and a
    // short stab on the off-beats, driving where the menu loop floats.
    struct Chord { int root; std::array<int, 3> notes; };
    static constexpr std::array<Chord, 4> kChords{{
        {-36, {-12, -9, -5}},  // Am: A3 C4 E4
        {-40, {-16, -12, -9}}, // F: F3 A3 C4
        {-33, {-9, -5, -2}},   // C: C4 E4 G4
        {-38, {-14, -10, -7}}, // G: G3 B3 D4
    }};
    constexpr double kBar = 1.0, kEighth = kBar / 8;
    Synth s(kBar * kChords.size());
    for (std::size_t b = 0; b < kChords.size(); ++b) {
        const double at = b * kBar;
        for (int k = 0; k < 8; ++k) {
            const int octave = k % 2 == 0 ? 0 : 12;
            s.Tone(at + k * kEighth, kEighth, Note(kChords[b].root + octave), 0.2, Wave::Saw, 0.003, 0.06, 0.01);
        }
        for (int beat = 0; beat < 4; ++beat) s.Slide(at + beat * 0.25, 0.18, 120, 45, 0.45, 0.05);
        for (int beat = 0; beat < 4; ++beat)
            for (int n : kChords[b].notes)
                s.Tone(at + beat * 0.25 + 0.125, 0.1, Note(n), 0.05, Wave::Square, 0.002, 0.04, 0.01);
    }
    return s.Finish("gen:battle_loop");
}

AudioClip Win() {
    Synth s(0.8);
    const int notes[] = {3, 7, 10, 15}; // C5 E5 G5 C6
    for (int k = 0; k < 4; ++k) {
        const double at = k * 0.12;
        const double length = k == 3 ? 0.8 - at : 0.12;
        s.Tone(at, length, Note(notes[k]), 0.22, Wave::Square, 0.003, k == 3 ? 0.2 : 0.06, 0.02);
        s.Tone(at, length, Note(notes[k] + 12), 0.08, Wave::Sine, 0.003, k == 3 ? 0.2 : 0.06, 0.02);
    }
    return s.Finish("gen:win");
}

AudioClip Fail() {
    Synth s(0.7);
    s.Tone(0, 0.3, Note(-2), 0.3, Wave::Triangle, 0.005, 0, 0.03, 6, 0.01);  // G4
    s.Tone(0.3, 0.4, Note(-7), 0.3, Wave::Triangle, 0.005, 0.2, 0.05, 6, 0.02); // D4, wobbling down
    s.Slide(0.3, 0.4, 300, 220, 0.12, 0.2);
    return s.Finish("gen:fail");
}

// The countdown beep, 0.2 s long, at the start of a clip of `seconds`.
AudioClip Beep(double seconds, std::string name) {
    Synth s(seconds);
    s.Tone(0, 0.2, 880, 0.45, Wave::Sine, 0.004, 0.12, 0.03);
    s.Tone(0, 0.2, 1760, 0.08, Wave::Sine, 0.004, 0.06, 0.03);
    return s.Finish(std::move(name));
}

AudioClip Countdown() { return Beep(0.2, "gen:countdown"); }
AudioClip Tick() { return Beep(1.0, "gen:tick"); } // once a second, for a looping source

// A form change, 1.3 s: servo whine climbing over a rush of air, clanks as the parts lock, and a
// closing chord; the two variants differ in the climb and the lock rhythm.
AudioClip Morph(double fromHz, double toHz, const std::array<double, 4>& clanks, std::uint32_t seed, std::string name) {
    Synth s(1.3);
    s.Noise(0, 1.1, 0.22, 0.5, 0.85, seed);
    s.Slide(0.05, 0.9, fromHz, toHz, 0.12, 0.6);
    s.Slide(0.05, 0.9, fromHz * 1.5, toHz * 1.5, 0.05, 0.6);
    for (double at : clanks) {
        s.Slide(at, 0.08, 900, 300, 0.3, 0.02);
        s.Noise(at, 0.05, 0.25, 0.015, 0.3, seed + 7);
    }
    s.Tone(1.0, 0.3, Note(3), 0.12, Wave::Square, 0.003, 0.1, 0.05);  // C5
    s.Tone(1.0, 0.3, Note(10), 0.08, Wave::Sine, 0.003, 0.1, 0.05);   // G5
    return s.Finish(std::move(name));
}

AudioClip MorphA() { return Morph(180, 620, {0.25, 0.5, 0.72, 0.92}, 77, "gen:morph"); }
AudioClip MorphB() { return Morph(240, 520, {0.2, 0.38, 0.56, 0.95}, 91, "gen:morph_alt"); }

// One entry a clip: its name after "gen:" and its maker.
struct Maker {
    std::string_view name;
    AudioClip (*make)();
};
constexpr std::array kClips{
    Maker{"click", Click},         Maker{"coin", Coin},           Maker{"hit", Hit},
    Maker{"explosion", Explosion}, Maker{"engine", Engine},       Maker{"menu_loop", MenuLoop},
    Maker{"win", Win},             Maker{"fail", Fail},           Maker{"countdown", Countdown},
    Maker{"heal", Heal},           Maker{"swing", Swing},         Maker{"battle_loop", BattleLoop},
    Maker{"tick", Tick},           Maker{"morph", MorphA},        Maker{"morph_alt", MorphB},
    Maker{"engine_mid", EngineMid}, Maker{"engine_high", EngineHigh}, Maker{"skid", Skid},
    Maker{"impact", Impact},       Maker{"shot", Shot},           Maker{"reload", Reload},
};
constexpr auto kNames = [] {
    std::array<std::string_view, kClips.size()> names{};
    for (std::size_t i = 0; i < kClips.size(); ++i) names[i] = kClips[i].name;
    return names;
}();

} // namespace

std::span<const std::string_view> GeneratedClipNames() { return kNames; }

std::optional<AudioClip> GenerateClip(std::string_view name) {
    for (const Maker& m : kClips)
        if (m.name == name) return m.make();
    return std::nullopt;
}

} // namespace engine
