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
constexpr double kPi = kTau / 2;
constexpr double kRate = kGeneratedRate;

// Peaks after Finish: the loud effects at about -2.5 dBFS, so that with the sources' volumes
// they peak near -3 dBFS in the mix and two landing together with the music still do not clip;
// music well under them.
constexpr float kEffectPeak = 0.75f;
constexpr float kMusicPeak = 0.5f;   // -6 dBFS, before the music source's own volume

enum class Wave { Sine, Square, Triangle, Saw };

// sin(2 pi x) from a table: a music loop is millions of samples, and the table is exact to 1e-6.
constexpr int kSineSteps = 4096;
const std::array<float, kSineSteps + 1>& SineTable() {
    static const auto table = [] {
        std::array<float, kSineSteps + 1> t{};
        for (int i = 0; i <= kSineSteps; ++i) t[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(kTau * i / kSineSteps));
        return t;
    }();
    return table;
}
double SinCycles(double phase) {
    const double x = (phase - std::floor(phase)) * kSineSteps;
    const auto i = static_cast<std::size_t>(x);
    const auto& t = SineTable();
    return t[i] + (t[i + 1] - t[i]) * (x - static_cast<double>(i));
}

// Phase in cycles. The square and saw are a few harmonics only, so nothing aliases or buzzes.
double WaveAt(Wave w, double phase) {
    switch (w) {
    case Wave::Sine: return SinCycles(phase);
    case Wave::Square: return (SinCycles(phase) + SinCycles(3 * phase) / 3 + SinCycles(5 * phase) / 5) * 0.9;
    case Wave::Triangle: // its first four odd harmonics: the rest would alias into a hiss
        return 0.81 * (SinCycles(phase) - SinCycles(3 * phase) / 9 + SinCycles(5 * phase) / 25 - SinCycles(7 * phase) / 49);
    case Wave::Saw:
        return (SinCycles(phase) - SinCycles(2 * phase) / 2 + SinCycles(3 * phase) / 3 - SinCycles(4 * phase) / 4) * 0.6;
    }
    return 0;
}

// A note's loudness over its life, a sample at a time: linear attack, exponential decay with time
// constant `decay` (0: held), linear release over the last `release` seconds.
class Envelope {
public:
    Envelope(double length, double attack, double decay, double release)
        : attack_(attack * kGeneratedRate), releaseFrom_((length - release) * kGeneratedRate),
          release_(release * kGeneratedRate), fall_(decay > 0 ? std::exp(-1.0 / (decay * kGeneratedRate)) : 1.0) {}
    double Next() {
        const double i = n_++;
        double e = attack_ > 0 && i < attack_ ? i / attack_ : 1;
        if (i >= attack_) level_ *= fall_;
        e *= level_;
        if (release_ > 0 && i > releaseFrom_) e *= std::max(0.0, 1 - (i - releaseFrom_) / release_);
        return e;
    }

private:
    double attack_, releaseFrom_, release_, fall_;
    double level_ = 1;
    double n_ = 0;
};

// Notes by semitones from A4 (440 Hz).
double Note(int semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// Noise that is the same on every platform: xorshift32, in -1..1.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : x_(seed ? seed : 1) {}
    double Next() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return static_cast<double>(x_) / 2147483648.0 - 1.0;
    }
    double Unit() { return (Next() + 1) / 2; }

private:
    std::uint32_t x_;
};

// A state-variable filter (the trapezoidal form: stable at any cutoff, cheap to sweep).
class Filter {
public:
    enum Kind { LowPass, BandPass, HighPass };
    Filter(Kind kind, double cutoff, double q) : kind_(kind), k_(1 / q) { Tune(cutoff); }
    void Tune(double cutoff) {
        const double g = std::tan(kPi * std::clamp(cutoff, 20.0, kRate * 0.45) / kRate);
        a1_ = 1 / (1 + g * (g + k_));
        a2_ = g * a1_;
        a3_ = g * a2_;
    }
    double Run(double v0) {
        const double v3 = v0 - ic2_;
        const double v1 = a1_ * ic1_ + a2_ * v3;
        const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
        ic1_ = 2 * v1 - ic1_;
        ic2_ = 2 * v2 - ic2_;
        switch (kind_) {
        case LowPass: return v2;
        case BandPass: return v1 * k_; // unity gain at the centre
        case HighPass: return v0 - k_ * v1 - v2;
        }
        return v2;
    }

private:
    Kind kind_;
    double k_, a1_ = 0, a2_ = 0, a3_ = 0, ic1_ = 0, ic2_ = 0;
};

// A burst of filtered noise: the cutoff glides from `from` to `to` over the burst.
struct NoiseShape {
    Filter::Kind kind = Filter::LowPass;
    double from = 1000, to = 1000;
    double q = 0.7;
};

class Synth {
public:
    // `loop`: what rings past the end comes back in at the start, so a loop has no seam.
    explicit Synth(double seconds, bool loop = false)
        : s_(static_cast<std::size_t>(std::lround(seconds * kRate)), 0.0f), loop_(loop) {}

    // Every frequency this synth makes is multiplied by `pitch` (the takes of an effect).
    void SetPitch(double pitch) { pitch_ = pitch; }
    double length() const { return static_cast<double>(s_.size()) / kRate; }

    // A tone from `start` for `length` seconds: linear attack, then exponential decay with time
    // constant `decay` (0: held), and a linear release over the last `release` seconds.
    void Tone(double start, double length, double freq, double amp, Wave w, double attack = 0.005,
              double decay = 0, double release = 0.01, double vibratoHz = 0, double vibratoDepth = 0) {
        const std::size_t from = Index(start), n = Frames(length);
        double phase = 0;
        Envelope env(length, attack, decay, release);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // Vibrato comes in after the note has sounded a moment, as a player's would.
            const double vib = vibratoDepth > 0 ? vibratoDepth * std::min(1.0, t / 0.2) * SinCycles(vibratoHz * t) : 0;
            Add(from + i, amp * env.Next() * WaveAt(w, phase));
            phase += freq * pitch_ * (1 + vib) / kRate;
        }
    }

    // A sine whose pitch falls exponentially from f0 to f1 with time constant `glide`: a thump.
    void Thump(double start, double length, double f0, double f1, double amp, double decay, double glide = 0.03) {
        const std::size_t from = Index(start), n = Frames(length);
        double phase = 0;
        Envelope env(length, 0.001, decay, 0.01);
        double sweep = 1;
        const double glideFall = std::exp(-1.0 / (glide * kRate));
        for (std::size_t i = 0; i < n; ++i) {
            const double f = f1 + (f0 - f1) * sweep;
            sweep *= glideFall;
            Add(from + i, amp * env.Next() * SinCycles(phase));
            phase += f * pitch_ / kRate;
        }
    }

    // A sine whose pitch moves linearly from f0 to f1 (a whistle, a servo).
    void Slide(double start, double length, double f0, double f1, double amp, double decay, double attack = 0.002) {
        const std::size_t from = Index(start), n = Frames(length);
        double phase = 0;
        Envelope env(length, attack, decay, 0.01);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double f = f0 + (f1 - f0) * (t / length);
            Add(from + i, amp * env.Next() * SinCycles(phase));
            phase += f * pitch_ / kRate;
        }
    }

    void Noise(double start, double length, double amp, double attack, double decay, NoiseShape shape, std::uint32_t seed) {
        const std::size_t from = Index(start), n = Frames(length);
        engine::Noise rng(seed);
        Filter filter(shape.kind, shape.from * pitch_, shape.q);
        Envelope env(length, attack, decay, 0.01);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            if (shape.from != shape.to && i % 32 == 0) {
                const double u = t / length;
                // Glide on a log scale, as the ear hears pitch.
                filter.Tune(shape.from * std::pow(shape.to / shape.from, u) * pitch_);
            }
            Add(from + i, amp * env.Next() * filter.Run(rng.Next()));
        }
    }

    // A plucked string (Karplus-Strong): a burst of noise in a delay line one period long,
    // averaged every pass, so it rings warm and dies away like a string. `bright` 0..1.
    void Pluck(double start, double length, double freq, double amp, double bright, std::uint32_t seed) {
        const std::size_t from = Index(start), n = Frames(length);
        const std::size_t period = std::max<std::size_t>(2, static_cast<std::size_t>(std::lround(kRate / (freq * pitch_))));
        std::vector<double> line(period);
        engine::Noise rng(seed);
        Filter soften(Filter::LowPass, 400 + 6000 * bright, 0.7);
        for (double& v : line) v = soften.Run(rng.Next());
        const double keep = 0.5 * (0.993 + 0.006 * bright); // how long it rings
        std::size_t at = 0;
        Envelope env(length, 0.002, 0, 0.03);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t next = at + 1 == period ? 0 : at + 1;
            const double v = line[at];
            line[at] = keep * (v + line[next]);
            at = next;
            Add(from + i, amp * env.Next() * v);
        }
    }

    // A bell or chime: frequency modulation with a decaying index, so the strike is bright and the
    // ring pure. `ratio` sets the partials (3.5: a bell, 2: a warm chime, 1.4: metal).
    void Bell(double start, double length, double freq, double amp, double decay, double ratio = 3.5, double index = 2.5) {
        const std::size_t from = Index(start), n = Frames(length);
        double carrier = 0, modulator = 0, depth = index;
        const double fade = std::exp(-1.0 / (decay * 0.4 * kRate)); // the strike's brightness dies first
        Envelope env(length, 0.001, decay, 0.02);
        for (std::size_t i = 0; i < n; ++i) {
            depth *= fade;
            const double v = SinCycles(carrier + depth / kTau * SinCycles(modulator));
            Add(from + i, amp * env.Next() * v);
            carrier += freq * pitch_ / kRate;
            modulator += freq * ratio * pitch_ / kRate;
        }
    }

    // Drums.
    void Kick(double at, double amp) {
        Thump(at, 0.35, 150, 48, amp, 0.16, 0.025);
        Noise(at, 0.012, amp * 0.25, 0.0005, 0.003, {Filter::HighPass, 2500, 2500, 0.7}, 5);
    }
    void Snare(double at, double amp, std::uint32_t seed) {
        Thump(at, 0.12, 260, 180, amp * 0.5, 0.045, 0.02);
        Noise(at, 0.22, amp * 0.75, 0.001, 0.065, {Filter::BandPass, 3200, 2200, 0.8}, seed);
    }
    void Hat(double at, double amp, bool open, std::uint32_t seed) {
        Noise(at, open ? 0.25 : 0.06, amp, 0.0005, open ? 0.09 : 0.018, {Filter::BandPass, 9000, 9000, 0.9}, seed);
    }

    AudioClip Finish(std::string name, float peakTarget = kEffectPeak, AudioBus bus = AudioBus::Effects) const {
        AudioClip clip;
        clip.name = std::move(name);
        clip.sampleRate = kGeneratedRate;
        clip.channels = 1;
        clip.bus = bus;
        clip.samples.reserve(s_.size());
        // Every clip is brought to its peak, whatever its layers add up to: the balance of the
        // game is set by the sources' volumes and the buses, not by how a clip happened to sum.
        float peak = 0;
        for (float v : s_) peak = std::max(peak, std::abs(v));
        const float gain = peak > 0 ? peakTarget / peak : 1.0f;
        for (float v : s_) clip.samples.push_back(static_cast<std::int16_t>(std::lround(std::clamp(v * gain, -1.0f, 1.0f) * 32767)));
        clip.declaredFrames = clip.samples.size();
        return clip;
    }

private:
    std::size_t Frames(double seconds) const { return static_cast<std::size_t>(std::max(0.0, seconds) * kRate + 0.5); }
    std::size_t Index(double t) const { return Frames(t); }
    void Add(std::size_t i, double v) {
        if (i >= s_.size()) {
            if (!loop_ || s_.empty()) return;
            i %= s_.size();
        }
        s_[i] += static_cast<float>(v);
    }

    std::vector<float> s_;
    bool loop_;
    double pitch_ = 1;
};

// ---- effects -------------------------------------------------------------------------------

// The takes of an effect: a little pitch jitter each, and each its own grain of noise.
constexpr std::array<double, 6> kTakePitch{1.0, 0.94, 1.06, 0.97, 1.03, 0.91};
std::uint32_t TakeSeed(std::uint32_t base, int take) { return base + 7919u * static_cast<std::uint32_t>(take); }

AudioClip Click(int) {
    Synth s(0.06);
    s.Tone(0, 0.06, 1800, 0.5, Wave::Sine, 0.001, 0.008);
    s.Noise(0, 0.02, 0.2, 0.0005, 0.004, {Filter::BandPass, 4000, 4000, 1.2}, 7);
    return s.Finish("gen:click", 0.5f);
}

// A fist or blade landing: a short bright crack of filtered noise over a pitched thump, and a
// dull body between them.
AudioClip Hit(int take) {
    Synth s(0.3);
    s.SetPitch(kTakePitch[static_cast<std::size_t>(take)]);
    const std::uint32_t seed = TakeSeed(11, take);
    s.Thump(0, 0.3, 190, 58, 0.9, 0.075, 0.022);
    s.Thump(0, 0.1, 380, 120, 0.25, 0.02, 0.015);
    s.Noise(0, 0.05, 0.55, 0.0008, 0.009, {Filter::BandPass, 2600, 1400, 0.9}, seed);
    s.Noise(0, 0.14, 0.45, 0.002, 0.03, {Filter::LowPass, 1400, 500, 0.8}, seed + 1);
    return s.Finish("gen:hit");
}

AudioClip Explosion(int take) {
    Synth s(2.0);
    s.SetPitch(kTakePitch[static_cast<std::size_t>(take)]);
    const std::uint32_t seed = TakeSeed(23, take);
    s.Thump(0, 1.2, 95, 32, 1.0, 0.32, 0.06);                                          // the boom
    s.Noise(0, 0.5, 0.7, 0.001, 0.06, {Filter::LowPass, 5000, 700, 0.7}, seed);          // the blast
    s.Noise(0, 2.0, 0.55, 0.03, 0.55, {Filter::LowPass, 600, 90, 0.9}, seed + 1);        // the rumble tail
    Noise debris(seed + 2);
    for (int k = 0; k < 14; ++k) { // crackle as debris falls
        const double at = 0.12 + 1.3 * debris.Unit() * debris.Unit();
        s.Noise(at, 0.03, 0.18 * (1.2 - at / 1.5), 0.0005, 0.006, {Filter::BandPass, 1800 + 2500 * debris.Unit(), 1500, 1.5}, seed + 10 + static_cast<std::uint32_t>(k));
    }
    return s.Finish("gen:explosion", 0.68f); // the loudest thing in a fight, at full volume
}

// A gun's report: a sharp crack, the body of the blast, a thump and a short room tail.
AudioClip Shot(int take) {
    Synth s(0.4);
    s.SetPitch(kTakePitch[static_cast<std::size_t>(take)]);
    const std::uint32_t seed = TakeSeed(37, take);
    s.Noise(0, 0.03, 0.8, 0.0003, 0.006, {Filter::HighPass, 1800, 1800, 0.7}, seed);
    s.Noise(0, 0.12, 0.6, 0.001, 0.03, {Filter::LowPass, 2500, 600, 0.8}, seed + 1);
    s.Thump(0, 0.15, 200, 55, 0.6, 0.04, 0.015);
    s.Noise(0.02, 0.38, 0.18, 0.01, 0.12, {Filter::LowPass, 700, 300, 0.7}, seed + 2);
    return s.Finish("gen:shot", 0.55f);
}

// A missile leaving its rail: a launch thump, then a roaring hiss with a rising whistle.
AudioClip Missile(int take) {
    Synth s(1.0);
    s.SetPitch(kTakePitch[static_cast<std::size_t>(take)]);
    const std::uint32_t seed = TakeSeed(59, take);
    s.Thump(0, 0.25, 140, 45, 0.7, 0.07, 0.03);
    s.Noise(0, 0.06, 0.5, 0.0005, 0.015, {Filter::BandPass, 2000, 1200, 0.8}, seed);
    s.Noise(0.02, 0.98, 0.55, 0.06, 0.35, {Filter::BandPass, 500, 1600, 0.9}, seed + 1);
    s.Slide(0.05, 0.9, 700, 1150, 0.08, 0.3, 0.08);
    return s.Finish("gen:missile", 0.55f);
}

// A magazine going in: two metallic clicks.
AudioClip Reload(int) {
    Synth s(0.3);
    s.Bell(0, 0.06, 2400, 0.35, 0.012, 1.41, 3);
    s.Noise(0, 0.04, 0.25, 0.0005, 0.006, {Filter::BandPass, 5000, 5000, 1.5}, 41);
    s.Bell(0.18, 0.08, 1500, 0.4, 0.018, 1.41, 3);
    s.Noise(0.18, 0.05, 0.3, 0.0005, 0.008, {Filter::BandPass, 3500, 3500, 1.5}, 43);
    return s.Finish("gen:reload", 0.5f);
}

// Air cut by a fist or a blade: a band of noise that sweeps up and back as the limb passes.
AudioClip Swing(int take) {
    Synth s(0.28);
    s.SetPitch(kTakePitch[static_cast<std::size_t>(take)]);
    const std::uint32_t seed = TakeSeed(41, take);
    s.Noise(0, 0.16, 0.8, 0.09, 0.05, {Filter::BandPass, 450, 2400, 1.6}, seed);
    s.Noise(0.14, 0.14, 0.6, 0.0, 0.04, {Filter::BandPass, 2400, 700, 1.6}, seed + 1);
    return s.Finish("gen:swing", 0.7f);
}

// A foot coming down: a soft low thud and a short scuff of grit.
AudioClip Step(int take) {
    Synth s(0.16);
    s.SetPitch(kTakePitch[static_cast<std::size_t>(take)]);
    const std::uint32_t seed = TakeSeed(67, take);
    s.Thump(0, 0.12, 120, 60, 0.6, 0.03, 0.015);
    s.Noise(0, 0.08, 0.5, 0.001, 0.02, {Filter::LowPass, 900, 400, 0.7}, seed);
    s.Noise(0.008, 0.08, 0.22, 0.002, 0.015, {Filter::BandPass, 3000, 2000, 1.0}, seed + 1);
    return s.Finish("gen:step", 0.4f);
}

// Loops: every part repeats a whole number of times over the clip, so the seam is clean.
// An engine note at `base` Hz (a multiple of 2, for the 0.5 s loop); a car crossfades three of them
// by speed, since the mixer cannot change a playing clip's pitch.
AudioClip EngineAt(double base, std::string name) {
    const std::size_t n = static_cast<std::size_t>(0.5 * kRate);
    AudioClip clip;
    clip.name = std::move(name);
    clip.sampleRate = kGeneratedRate;
    clip.samples.resize(n);
    clip.declaredFrames = n;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double throb = 0.75 + 0.25 * std::sin(kTau * base / 5 * t); // the cylinders firing
        const double v = 0.35 * WaveAt(Wave::Saw, base * t) + 0.15 * std::sin(kTau * base / 2 * t)
                         + 0.06 * WaveAt(Wave::Square, 2 * base * t);
        clip.samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v * throb, -1.0, 1.0) * 32767));
    }
    return clip;
}

AudioClip Engine(int) { return EngineAt(100, "gen:engine"); }
AudioClip EngineMid(int) { return EngineAt(160, "gen:engine_mid"); }
AudioClip EngineHigh(int) { return EngineAt(250, "gen:engine_high"); }

// Tyres sliding: a wavering squeal over hiss, looped.
AudioClip Skid(int) {
    Synth s(1.0, true);
    s.Tone(0, 1.0, 1150, 0.22, Wave::Triangle, 0.0, 0, 0.0, 6, 0.04);
    s.Tone(0, 1.0, 1720, 0.08, Wave::Sine, 0.0, 0, 0.0, 4, 0.03);
    s.Noise(0, 1.0, 0.18, 0, 0, {Filter::BandPass, 2500, 2500, 0.8}, 41);
    return s.Finish("gen:skid", 0.7f);
}

// A car striking something: a dull crunch with a metal ring.
AudioClip Impact(int) {
    Synth s(0.6);
    s.Noise(0, 0.6, 0.6, 0.001, 0.09, {Filter::LowPass, 1800, 400, 0.8}, 53);
    s.Thump(0, 0.35, 130, 45, 0.7, 0.12, 0.04);
    s.Bell(0.01, 0.5, 640, 0.12, 0.15, 1.41, 2);
    return s.Finish("gen:impact");
}

// Pickups chime: bells, bright on the strike and pure as they ring.
AudioClip Coin(int) {
    Synth s(0.35);
    s.Bell(0, 0.1, Note(14), 0.5, 0.06, 2, 1.5);     // B5
    s.Bell(0.07, 0.28, Note(19), 0.6, 0.1, 2, 1.5);  // E6
    s.Bell(0.07, 0.28, Note(31), 0.1, 0.05, 2, 0.8); // a soft octave: no sidebands up at 20 kHz
    return s.Finish("gen:coin", 0.45f);
}

AudioClip Heal(int) {
    Synth s(0.7);
    const int notes[] = {-5, 2, 7}; // E4 B4 E5, rising
    for (int k = 0; k < 3; ++k) {
        s.Bell(k * 0.08, 0.7 - k * 0.08, Note(notes[k]), 0.4, 0.22, 2, 1.2);
        s.Tone(k * 0.08, 0.7 - k * 0.08, Note(notes[k] + 12), 0.08, Wave::Sine, 0.02, 0.2, 0.1, 5, 0.004);
    }
    return s.Finish("gen:heal", 0.45f);
}

// The level won: a short brass-like fanfare over a bass and a cymbal swell, ending on a ringing chord.
AudioClip Win(int) {
    Synth s(1.8);
    const int melody[] = {3, 7, 10, 15}; // C5 E5 G5 C6
    for (int k = 0; k < 4; ++k) {
        const double at = k * 0.13;
        const double length = k == 3 ? 1.8 - at : 0.13;
        const double decay = k == 3 ? 0.45 : 0.1;
        s.Tone(at, length, Note(melody[k]), 0.3, Wave::Saw, 0.01, decay, 0.05, 5.5, 0.004);
        s.Tone(at, length, Note(melody[k] - 12), 0.15, Wave::Triangle, 0.01, decay, 0.05);
    }
    for (int n : {3, 7, 10, 15}) s.Bell(0.39, 1.4, Note(n + 12), 0.1, 0.4, 2, 1);
    s.Pluck(0, 0.4, Note(-21), 0.5, 0.4, 3);   // C3
    s.Pluck(0.39, 1.4, Note(-21), 0.6, 0.4, 4);
    s.Noise(0.2, 1.5, 0.05, 0.2, 0.3, {Filter::BandPass, 7000, 5000, 1.2}, 97); // a brushed cymbal
    return s.Finish("gen:win", 0.55f); // it often lands on the last blow
}

AudioClip Fail(int) {
    Synth s(1.2);
    const int notes[] = {-2, -5, -9}; // G4 E4 C4, falling
    for (int k = 0; k < 3; ++k) {
        const double at = k * 0.25, length = k == 2 ? 1.2 - at : 0.25;
        s.Tone(at, length, Note(notes[k]), 0.3, Wave::Triangle, 0.01, k == 2 ? 0.35 : 0, 0.05, 5, k == 2 ? 0.02 : 0.006);
    }
    s.Pluck(0.5, 0.7, Note(-33), 0.5, 0.2, 9); // C2 under the last note
    return s.Finish("gen:fail", 0.7f);
}

// The countdown beep, 0.2 s long, at the start of a clip of `seconds`.
AudioClip Beep(double seconds, std::string name) {
    Synth s(seconds);
    s.Tone(0, 0.2, 880, 0.45, Wave::Sine, 0.004, 0.12, 0.03);
    s.Tone(0, 0.2, 1760, 0.08, Wave::Sine, 0.004, 0.06, 0.03);
    return s.Finish(std::move(name), 0.6f);
}

AudioClip Countdown(int) { return Beep(0.2, "gen:countdown"); }
AudioClip Tick(int) { return Beep(1.0, "gen:tick"); } // once a second, for a looping source

// A form change, 1.3 s: servo whine climbing over a rush of air, clanks as the parts lock, and a
// closing chord; the two variants differ in the climb and the lock rhythm.
AudioClip Morph(double fromHz, double toHz, const std::array<double, 4>& clanks, std::uint32_t seed, std::string name) {
    Synth s(1.3);
    s.Noise(0, 1.1, 0.25, 0.2, 0.5, {Filter::LowPass, 500, 2000, 0.8}, seed);
    s.Slide(0.05, 0.9, fromHz, toHz, 0.12, 0.6);
    s.Slide(0.05, 0.9, fromHz * 1.5, toHz * 1.5, 0.05, 0.6);
    for (double at : clanks) {
        s.Thump(at, 0.08, 900, 300, 0.3, 0.02, 0.02);
        s.Bell(at, 0.12, 1300, 0.12, 0.03, 1.41, 2);
    }
    s.Tone(1.0, 0.3, Note(3), 0.12, Wave::Square, 0.003, 0.1, 0.05);  // C5
    s.Tone(1.0, 0.3, Note(10), 0.08, Wave::Sine, 0.003, 0.1, 0.05);   // G5
    return s.Finish(std::move(name));
}

AudioClip MorphA(int) { return Morph(180, 620, {0.25, 0.5, 0.72, 0.92}, 77, "gen:morph"); }
AudioClip MorphB(int) { return Morph(240, 520, {0.2, 0.38, 0.56, 0.95}, 91, "gen:morph_alt"); }

// ---- music ---------------------------------------------------------------------------------

// A loop of eight bars in 4/4: chords (scale degrees), a melody made from them, a bass, drums.
struct Song {
    const char* name;
    double bpm;
    int key;                 // tonic, semitones from A4
    std::array<int, 7> scale; // semitones of the seven degrees
    std::array<int, 8> chords; // the degree each bar's chord stands on
    // Sixteenth-note patterns of a bar: 'x' hit, 'o' soft hit, '.' rest.
    const char* kick;
    const char* snare;
    const char* hat;
    const char* bass;        // 'x' root, 'o' the octave, '5' the fifth
    Wave lead;
    double leadAmp;
    double padAmp;
    int leadOctave;          // semitones the melody sits above the key
    std::uint32_t seed;      // the melody's choices
    bool arpeggio;           // a bell arpeggio on sixteenths over the pad
};

constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};
constexpr std::array<int, 7> kDorian{0, 2, 3, 5, 7, 9, 10};
constexpr std::array<int, 7> kPhrygian{0, 1, 3, 5, 7, 8, 10};

// Semitones above the key of scale degree `d` (any integer: octaves wrap).
int Degree(const Song& song, int d) {
    const int octave = (d >= 0 ? d : d - 6) / 7;
    return song.scale[static_cast<std::size_t>(d - 7 * octave)] + 12 * octave;
}

// The melody: a rhythm per bar from a few shapes, chord tones on the strong beats and steps in
// between; bars 5-8 answer bars 1-4 with the same rhythm, and the last note comes home.
struct MelodyNote { double beat; double beats; int degree; };

std::vector<MelodyNote> Melody(const Song& song) {
    static constexpr std::array<std::array<double, 8>, 4> kRhythms{{
        {0, 1, 1.5, 2, 3, -1, -1, -1},     // quarter, eighths, quarter, quarter
        {0, 0.5, 1, 2, 2.5, 3, -1, -1},
        {0, 1.5, 2, 3, 3.5, -1, -1, -1},   // syncopated
        {0, 2, 3, -1, -1, -1, -1, -1},     // long notes
    }};
    Noise rng(song.seed);
    std::vector<MelodyNote> notes;
    std::array<int, 4> rhythmOf{};
    int degree = song.chords[0] + 2;
    for (int bar = 0; bar < 8; ++bar) {
        if (bar < 4) rhythmOf[static_cast<std::size_t>(bar)] = bar == 3 ? 3 : static_cast<int>(rng.Unit() * 2.999);
        const auto& rhythm = kRhythms[static_cast<std::size_t>(rhythmOf[static_cast<std::size_t>(bar % 4)])];
        const int chord = song.chords[static_cast<std::size_t>(bar)];
        for (std::size_t k = 0; k < rhythm.size() && rhythm[k] >= 0; ++k) {
            const double beat = rhythm[k];
            const double next = k + 1 < rhythm.size() && rhythm[k + 1] >= 0 ? rhythm[k + 1] : 4.0;
            const bool strong = beat == 0 || beat == 2;
            if (strong) {
                // The chord tone nearest where the tune is.
                int best = chord, bestGap = 99;
                for (int octave = -7; octave <= 7; octave += 7)
                    for (int tone : {0, 2, 4}) {
                        const int d = chord + tone + octave;
                        const int gap = std::abs(d - degree) + (rng.Unit() < 0.3 ? 1 : 0);
                        if (gap < bestGap) { bestGap = gap; best = d; }
                    }
                degree = best;
            } else {
                degree += rng.Unit() < 0.5 ? -1 : 1;
            }
            degree = std::clamp(degree, -2, 9);
            if (bar == 7 && next == 4.0) degree = 7; // home, an octave up
            notes.push_back({bar * 4 + beat, next - beat, degree});
        }
    }
    return notes;
}

AudioClip Compose(const Song& song) {
    const double beat = 60.0 / song.bpm, sixteenth = beat / 4;
    Synth s(32 * beat, true);
    std::uint32_t seed = song.seed * 31u;
    for (int bar = 0; bar < 8; ++bar) {
        const double at = bar * 4 * beat;
        const int chord = song.chords[static_cast<std::size_t>(bar)];
        const int root = song.key + Degree(song, chord);
        // Pad: the triad, two detuned voices a note, swelling in and out over the bar.
        for (int tone : {0, 2, 4}) {
            const int n = song.key + Degree(song, chord + tone) - 12;
            s.Tone(at, 4 * beat + 0.1, Note(n) * 1.003, song.padAmp, Wave::Triangle, 0.25, 0, 0.4);
            s.Tone(at, 4 * beat + 0.1, Note(n) * 0.997, song.padAmp, Wave::Sine, 0.25, 0, 0.4);
        }
        for (int k = 0; k < 16; ++k) {
            const double t = at + k * sixteenth;
            const char kick = song.kick[k], snare = song.snare[k], hat = song.hat[k], bass = song.bass[k];
            if (kick != '.') s.Kick(t, kick == 'x' ? 0.9 : 0.55);
            if (snare != '.') s.Snare(t, snare == 'x' ? 0.6 : 0.25, ++seed);
            if (hat != '.') s.Hat(t, hat == 'x' ? 0.18 : 0.1, hat == 'O', ++seed);
            if (bass != '.') {
                const int n = root - 36 + (bass == 'o' ? 12 : bass == '5' ? 7 : 0);
                s.Pluck(t, 2 * sixteenth + 0.05, Note(n), 0.55, 0.35, ++seed);
                s.Tone(t, 2 * sixteenth, Note(n), 0.22, Wave::Sine, 0.004, 0.12, 0.03);
            }
            if (song.arpeggio) {
                const int n = song.key + Degree(song, chord + std::array{0, 2, 4, 7}[static_cast<std::size_t>(k % 4)]);
                s.Bell(t, 0.3, Note(n), 0.06, 0.09, 2, 1.2);
            }
        }
        // A fill into the next round: snare on the last four sixteenths of bar 8.
        if (bar == 7)
            for (int k = 12; k < 16; ++k) s.Snare(at + k * sixteenth, 0.3 + 0.08 * (k - 12), ++seed);
    }
    for (const MelodyNote& m : Melody(song)) {
        const double at = m.beat * beat, length = m.beats * beat * 0.92;
        const double f = Note(song.key + song.leadOctave + Degree(song, m.degree));
        s.Tone(at, length, f, song.leadAmp, song.lead, 0.012, length * 1.5, 0.05, 5.5, 0.006);
        s.Tone(at, length, f * 2, song.leadAmp * 0.15, Wave::Sine, 0.012, length, 0.05); // sparkle
    }
    return s.Finish(std::string("gen:") + song.name, kMusicPeak, AudioBus::Music);
}

// Sixteenths:              "1...2...3...4..."
constexpr const char* kFour = "x...o...x...o...";
constexpr const char* kDrive = "x..x..x.x..x..x.";
constexpr const char* kBackbeat = "....x.......x...";

// C major, bright and light: the menus.
constexpr Song kMenu{"menu_loop", 104, -9, kMajor, {0, 4, 5, 3, 0, 4, 3, 4},
                     kFour, kBackbeat, "..x...x...x...x.", "x.....x.x.....o.", Wave::Triangle, 0.32, 0.05, 12, 3, false};
// A minor, driving: the generic level theme (scenes name it battle_loop).
constexpr Song kBattle{"battle_loop", 128, 0, kMinor, {0, 5, 2, 6, 0, 5, 3, 4},
                       kDrive, kBackbeat, "x.x.x.x.x.x.x.x.", "x.o.x.o.x.o.x.o.", Wave::Square, 0.22, 0.035, 12, 5, false};
// D major, bouncy: the training yard.
constexpr Song kYard{"theme_yard", 116, -7, kMajor, {0, 3, 4, 0, 5, 3, 4, 4},
                     kFour, kBackbeat, "x.x.x.x.x.x.x.x.", "x...o.x.x...o.5.", Wave::Square, 0.22, 0.04, 12, 11, false};
// E minor, airy, bells over a soft beat: ice.
constexpr Song kIce{"theme_ice", 96, -5, kMinor, {0, 5, 3, 4, 0, 5, 2, 6},
                    "x.......x.......", "........x.......", "..o...o...o...o.", "x.......x.......", Wave::Sine, 0.3, 0.05, 12, 17, true};
// G minor, heavy and stomping: junk, docks, forts.
constexpr Song kIndustrial{"theme_industrial", 120, -14, kMinor, {0, 0, 5, 6, 0, 0, 3, 4},
                           "x..x..x...x.x...", kBackbeat, "x.xxx.xxx.xxx.xx", "x..x..o.x..x..5.", Wave::Saw, 0.16, 0.03, 24, 23, false};
// D dorian, pentatonic-leaning, hand-drum feel: the temple.
constexpr Song kTemple{"theme_temple", 100, -7, kDorian, {0, 3, 0, 6, 0, 3, 4, 0},
                       "x.....x...x.....", "....o.......o..o", "o.o.o.o.o.o.o.o.", "x.....5...x.....", Wave::Triangle, 0.32, 0.045, 12, 29, true};
// F major, swinging: harbours and markets.
constexpr Song kHarbour{"theme_harbour", 112, -4, kMajor, {0, 5, 1, 4, 0, 5, 3, 4},
                        kFour, kBackbeat, "x.ox.ox.x.ox.ox.", "x..5o...x..5o...", Wave::Triangle, 0.3, 0.04, 12, 31, false};
// E phrygian, dusty: canyons and deserts.
constexpr Song kDesert{"theme_desert", 108, -5, kPhrygian, {0, 1, 0, 6, 0, 1, 5, 6},
                       "x.....x.x.......", "....x.......x..o", "..x...x...x...x.", "x.....o.x...5...", Wave::Square, 0.2, 0.04, 12, 37, false};
// C minor, fast and synthetic: highway and the night market.
constexpr Song kNight{"theme_night", 136, -9, kMinor, {0, 5, 6, 4, 0, 5, 3, 4},
                      "x...x...x...x...", kBackbeat, "xoxoxoxoxoxoxoxo", "xoxoxoxoxoxoxoxo", Wave::Saw, 0.15, 0.035, 12, 41, true};
// B minor, relentless: the boss.
constexpr Song kBoss{"boss_loop", 144, 2, kMinor, {0, 0, 5, 4, 0, 0, 1, 4},
                     "x.xx..x.x.xx..x.", "....x.......x.xx", "x.x.x.x.x.x.x.x.", "xxoxxxoxxxoxxxox", Wave::Saw, 0.16, 0.03, 12, 43, false};

template <const Song& S>
AudioClip Music(int) { return Compose(S); }

double SongSeconds(const Song& song) { return 32 * 60.0 / song.bpm; }

// One entry a clip: its name after "gen:", its length, its maker and how many takes it has.
struct Maker {
    std::string_view name;
    double seconds;
    AudioClip (*make)(int take);
    int takes = 1;
    AudioBus bus = AudioBus::Effects;
};
const std::array kClips{
    Maker{"click", 0.06, Click},           Maker{"coin", 0.35, Coin},
    Maker{"hit", 0.3, Hit, 6},             Maker{"explosion", 2.0, Explosion, 3},
    Maker{"engine", 0.5, Engine},          Maker{"engine_mid", 0.5, EngineMid},
    Maker{"engine_high", 0.5, EngineHigh}, Maker{"skid", 1.0, Skid},
    Maker{"impact", 0.6, Impact},          Maker{"win", 1.8, Win},
    Maker{"fail", 1.2, Fail},              Maker{"countdown", 0.2, Countdown},
    Maker{"tick", 1.0, Tick},              Maker{"heal", 0.7, Heal},
    Maker{"swing", 0.28, Swing, 4},        Maker{"step", 0.16, Step, 4},
    Maker{"morph", 1.3, MorphA},           Maker{"morph_alt", 1.3, MorphB},
    Maker{"shot", 0.4, Shot, 4},           Maker{"missile", 1.0, Missile, 3},
    Maker{"reload", 0.3, Reload},
    Maker{"menu_loop", SongSeconds(kMenu), Music<kMenu>, 1, AudioBus::Music},
    Maker{"battle_loop", SongSeconds(kBattle), Music<kBattle>, 1, AudioBus::Music},
    Maker{"theme_yard", SongSeconds(kYard), Music<kYard>, 1, AudioBus::Music},
    Maker{"theme_ice", SongSeconds(kIce), Music<kIce>, 1, AudioBus::Music},
    Maker{"theme_industrial", SongSeconds(kIndustrial), Music<kIndustrial>, 1, AudioBus::Music},
    Maker{"theme_temple", SongSeconds(kTemple), Music<kTemple>, 1, AudioBus::Music},
    Maker{"theme_harbour", SongSeconds(kHarbour), Music<kHarbour>, 1, AudioBus::Music},
    Maker{"theme_desert", SongSeconds(kDesert), Music<kDesert>, 1, AudioBus::Music},
    Maker{"theme_night", SongSeconds(kNight), Music<kNight>, 1, AudioBus::Music},
    Maker{"boss_loop", SongSeconds(kBoss), Music<kBoss>, 1, AudioBus::Music},
};
const auto kNames = [] {
    std::array<std::string_view, kClips.size()> names{};
    for (std::size_t i = 0; i < kClips.size(); ++i) names[i] = kClips[i].name;
    return names;
}();

const Maker* Find(std::string_view name) {
    for (const Maker& m : kClips)
        if (m.name == name) return &m;
    return nullptr;
}

} // namespace

std::span<const std::string_view> GeneratedClipNames() { return kNames; }

int GeneratedVariantCount(std::string_view name) {
    const Maker* m = Find(name);
    return m ? m->takes : 0;
}

std::optional<double> GeneratedClipSeconds(std::string_view name) {
    const Maker* m = Find(name);
    if (!m) return std::nullopt;
    return static_cast<double>(static_cast<std::size_t>(std::lround(m->seconds * kRate))) / kRate;
}

AudioBus GeneratedClipBus(std::string_view name) {
    const Maker* m = Find(name);
    return m ? m->bus : AudioBus::Effects;
}

std::optional<AudioClip> GenerateClip(std::string_view name, int variant) {
    const Maker* m = Find(name);
    if (!m || variant < 0 || variant >= m->takes) return std::nullopt;
    AudioClip clip = m->make(variant);
    clip.bus = m->bus;
    return clip;
}

} // namespace engine
