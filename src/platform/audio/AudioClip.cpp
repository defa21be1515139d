/*
 * Turns WAV bytes into samples and back, and keeps one cached entry per take of each clip asked
 * for. Get looks a name up, then either decodes a file at once or makes entries for a generated
 * clip that carry only its length. Rendered later moves the samples into such an entry from the
 * shared list of renders, generating them if the worker has not. The worker touches only that
 * list, where a once_flag guards each render. The cache itself has no lock and belongs to the main
 * thread.
 */
#include "platform/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <deque>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "platform/audio/ClipGen.h"
#include "platform/scene/Message.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {
namespace {

// Reads least significant byte first whatever the host's byte order or alignment: 44 AC 00 00
// gives 44100. The caller must have checked that four bytes remain. The top byte is widened to
// unsigned first, because shifting a value of 0x80 or more by 24 would not fit an int.
std::uint32_t U32(std::string_view b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(std::string_view b, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
std::string At(std::size_t byte, std::string_view what) { return "byte " + std::to_string(byte) + ": " + std::string(what); }

} // namespace

// Walks the chunks until the first data chunk, whose samples end the reading. Only name and id
// carry over from out on success; its other fields are replaced.
std::optional<std::string> DecodeWav(std::string_view b, AudioClip& out) {
    if (b.size() > kMaxWavBytes) return At(0, "larger than " + std::to_string(kMaxWavBytes) + " bytes");
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") return At(0, "not a RIFF WAVE file");
    int channels = 0, rate = 0, bits = 0;
    // Zero can stand for no fmt chunk yet, because the first chunk starts at byte 12.
    std::size_t fmtAt = 0;
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        const std::string_view id = b.substr(at, 4);
        const std::uint32_t size = U32(b, at + 4);
        const std::size_t body = at + 8;
        // The loop condition ensures body is within the file, so this subtraction cannot wrap,
        // while body + size could where size_t has 32 bits.
        if (size > b.size() - body) return At(at, "chunk '" + std::string(id) + "' runs past the end of the file");
        if (id == "fmt ") {
            if (size < 16) return At(at, "fmt chunk shorter than 16 bytes");
            std::uint16_t format = U16(b, body);
            channels = U16(b, body + 2);
            // A rate too large for int turns negative here and is refused by the range check
            // below.
            rate = static_cast<int>(U32(b, body + 4));
            const std::uint16_t blockAlign = U16(b, body + 12);
            bits = U16(b, body + 14);
            if (format == 0xFFFE) { // extensible: the real format is the subformat's first two bytes
                if (size < 40) return At(at, "extensible fmt chunk shorter than 40 bytes");
                format = U16(b, body + 24);
            }
            if (format != 1) return At(body, "format " + std::to_string(format) + " is not PCM");
            if (channels < 1 || channels > 2) return At(body + 2, std::to_string(channels) + " channels (1 or 2 read)");
            if (rate < 8000 || rate > 192000) return At(body + 4, "sample rate " + std::to_string(rate) + " out of 8000..192000");
            if (bits != 8 && bits != 16) return At(body + 14, std::to_string(bits) + "-bit samples (8 or 16 read)");
            // One frame holds a sample for each channel, so 16-bit stereo needs 2 * 16 / 8 = 4
            // bytes.
            if (blockAlign != channels * bits / 8) return At(body + 12, "block align " + std::to_string(blockAlign) + " does not match");
            // Set only after every check has passed, so the data branch can divide by the frame
            // size without meeting zero.
            fmtAt = at;
        } else if (id == "data") {
            if (!fmtAt) return At(at, "data chunk before the fmt chunk");
            const std::size_t bytesPerSample = static_cast<std::size_t>(bits / 8);
            const std::size_t frameBytes = bytesPerSample * static_cast<std::size_t>(channels);
            // With 4-byte frames, 10 bytes of data give 2 frames.
            const std::size_t frames = size / frameBytes; // a trailing partial frame is dropped
            if (frames == 0) return At(at, "no samples");
            AudioClip clip;
            clip.name = out.name;
            clip.id = out.id;
            clip.sampleRate = rate;
            clip.channels = channels;
            clip.samples.resize(frames * static_cast<std::size_t>(channels));
            // The index counts single samples, with the channels interleaved as in the file. An
            // 8-bit 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
            for (std::size_t i = 0; i < clip.samples.size(); ++i) {
                if (bits == 16)
                    clip.samples[i] = static_cast<std::int16_t>(U16(b, body + 2 * i));
                else // 8-bit WAV is unsigned
                    clip.samples[i] = static_cast<std::int16_t>((static_cast<int>(static_cast<unsigned char>(b[body + i])) - 128) << 8);
            }
            out = std::move(clip);
            return std::nullopt;
        }
        // A 16-byte fmt chunk at 12 has its body at 20 and the next chunk at 36. A body of 5 bytes
        // is skipped as 6.
        at = body + size + (size & 1); // chunks are padded to an even size
    }
    return At(at, fmtAt ? "no data chunk" : "no fmt chunk");
}

// The header takes 44 bytes: 12 for RIFF and WAVE, 24 for fmt and 8 for the data chunk's own
// header. The RIFF size leaves out its first 8 bytes, hence 36 plus the data.
std::string EncodeWav(const AudioClip& clip) {
    const auto dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    std::string s;
    s.reserve(44 + dataBytes);
    s += "RIFF";
    Put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, 1);
    Put16(s, static_cast<std::uint16_t>(clip.channels));
    Put32(s, static_cast<std::uint32_t>(clip.sampleRate));
    // Bytes per second: 22050 Hz mono at 2 bytes a sample gives 44100.
    Put32(s, static_cast<std::uint32_t>(clip.sampleRate * clip.channels * 2));
    Put16(s, static_cast<std::uint16_t>(clip.channels * 2));
    Put16(s, 16);
    s += "data";
    Put32(s, dataBytes);
    for (std::int16_t v : clip.samples) Put16(s, static_cast<std::uint16_t>(v));
    return s;
}

namespace AudioClips {
namespace {

// Each take of each generated clip, rendered once, by whoever asks first: the worker thread or
// the main thread wanting it now. std::call_once makes the two safe together.
struct Prerender {
    // A view, so the text behind the generator's names must outlive this list.
    std::string_view name;
    int take = 0;
    std::once_flag once;
    // Empty before rendering, and again once Rendered has taken the samples.
    std::optional<AudioClip> clip;
};

// A deque builds each entry in place, which a once_flag needs as it cannot move, and keeps
// addresses stable for the cache. Takes of one name lie side by side in take order, and
// KeepGenerated counts on that.
std::deque<Prerender>& Prerenders() {
    static std::deque<Prerender> all = [] {
        std::deque<Prerender> d;
        for (std::string_view n : GeneratedClipNames())
            for (int k = 0; k < GeneratedVariantCount(n); ++k) {
                Prerender& p = d.emplace_back();
                p.name = n;
                p.take = k;
            }
        return d;
    }();
    return all;
}

// If the other thread is already rendering this take, the call waits for it to finish. Later calls
// do nothing, even after the result has been moved out.
void RenderOnce(Prerender& p) {
    std::call_once(p.once, [&p] { p.clip = GenerateClip(p.name, p.take); });
}

// The first two members grow together in Keep, so one clip id indexes both.
struct Cache {
    std::deque<AudioClip> clips;                      // stable addresses
    std::vector<Prerender*> prerenderOf;              // by clip id: where a generated clip's samples come from
    std::unordered_map<NameId, const AudioClip*> byName; // null: failed, already reported
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// The id is the index the clip is about to get. A clip without a family becomes its own, and the
// returned reference stays valid as more are added.
AudioClip& Keep(Cache& cache, AudioClip clip, Prerender* source) {
    clip.id = static_cast<int>(cache.clips.size());
    if (clip.family < 0) clip.family = clip.id;
    cache.clips.push_back(std::move(clip));
    cache.prerenderOf.push_back(source);
    return cache.clips.back();
}

// A generated clip's entry with all its takes, each known by its length only until played.
const AudioClip* KeepGenerated(Cache& cache, std::string_view name) {
    const std::string_view bare = name.substr(kGeneratedPrefix.size());
    const std::optional<double> seconds = GeneratedClipSeconds(bare);
    if (!seconds) return nullptr;
    const int takes = GeneratedVariantCount(bare);
    std::deque<Prerender>& renders = Prerenders();
    // Finds take 0, from which take k is k entries on. A name with a known length must therefore
    // be in the list with all its takes.
    auto first = std::find_if(renders.begin(), renders.end(), [&](const Prerender& p) { return p.name == bare; });
    AudioClip* head = nullptr;
    for (int k = 0; k < takes; ++k) {
        AudioClip c;
        c.name = std::string(name);
        c.sampleRate = kGeneratedRate;
        c.channels = 1;
        c.bus = GeneratedClipBus(bare);
        c.declaredFrames = static_cast<std::size_t>(std::lround(*seconds * kGeneratedRate));
        // The first take has no family yet, so Keep gives it its own id. Three takes stored from
        // id 5 get ids 5, 6 and 7, all with family 5.
        if (head) c.family = head->id;
        AudioClip& kept = Keep(cache, std::move(c), &*(first + k));
        if (!head) head = &kept;
        head->takes.push_back(&kept);
    }
    return head;
}

// A WAV file under the assets folder; a missing one is a warning: the game goes on without it.
std::optional<AudioClip> LoadFile(std::string_view name) {
    std::string why;
    bool unavailable = false;
    std::optional<std::string> bytes = Resources::Read(name, kMaxWavBytes, &why, &unavailable);
    if (!bytes) {
        // Refused or missing: the game goes on without the sound; a file that is there but bad is an error.
        if (unavailable) Log::Warning("audio: clip '" + std::string(name) + "' " + why + "; playing nothing");
        else Log::Error("audio: " + std::string(name) + ": " + why + "; playing nothing");
        return std::nullopt;
    }
    AudioClip clip;
    // Set before decoding because DecodeWav carries the name over.
    clip.name = std::string(name);
    if (auto error = DecodeWav(*bytes, clip)) {
        Log::Error("audio: " + std::string(name) + ": " + *error + "; playing nothing");
        return std::nullopt;
    }
    return clip;
}

} // namespace

const AudioClip* Get(std::string_view name) {
    if (name.empty()) return nullptr;
    Cache& cache = TheCache();
    const NameId key = InternName(name);
    // A stored null counts as found, so a failed name is neither loaded nor logged again.
    if (auto it = cache.byName.find(key); it != cache.byName.end()) return it->second;
    const AudioClip* kept = nullptr;
    if (name.starts_with(kGeneratedPrefix)) {
        kept = KeepGenerated(cache, name);
        if (!kept) Log::Warning("audio: no generated clip '" + std::string(name) + "'; playing nothing");
    } else if (std::optional<AudioClip> clip = LoadFile(name)) {
        AudioClip& c = Keep(cache, std::move(*clip), nullptr);
        c.declaredFrames = c.frames();
        // A file is its own single take, so AudioSystem::PickTake returns it unchanged.
        c.takes.push_back(&c);
        kept = &c;
    }
    cache.byName[key] = kept;
    return kept;
}

const AudioClip& Rendered(const AudioClip& clip) {
    Cache& cache = TheCache();
    // Clips that have samples, or that never entered the cache and still have id -1, go back as
    // they came.
    if (!clip.samples.empty() || clip.id < 0 || clip.id >= static_cast<int>(cache.clips.size())) return clip;
    Prerender* source = cache.prerenderOf[static_cast<std::size_t>(clip.id)];
    if (!source) return clip;
    RenderOnce(*source);
    // The argument is const, so the samples go into the cache's own entry, found by id. Pointers
    // handed out by Get see them too.
    AudioClip& mine = cache.clips[static_cast<std::size_t>(clip.id)];
    // Moving leaves one copy in memory. If generation gave nothing, the samples stay empty and the
    // clip keeps its declared length.
    if (source->clip) mine.samples = std::move(source->clip->samples);
    source->clip.reset();
    return mine;
}

void RenderAllInBackground() {
    // Building the list before the static worker matters: statics are destroyed in reverse order,
    // so the thread is joined while the list still exists.
    std::deque<Prerender>& renders = Prerenders();
    // Joined at exit (it stops between clips), before the renders it fills are destroyed. The
    // menus' loop first (the game is on its way there), then every effect; a level's loop is left
    // to its level's load: each is a megabyte or two, and only one plays.
    static std::jthread worker([&renders](std::stop_token stop) {
        for (Prerender& p : renders)
            if (p.name == "menu_loop") RenderOnce(p);
        // A take already rendered on demand costs nothing here, since RenderOnce skips it.
        for (Prerender& p : renders) {
            if (stop.stop_requested()) return;
            if (GeneratedClipBus(p.name) == AudioBus::Effects) RenderOnce(p);
        }
    });
}

} // namespace AudioClips

} // namespace engine
