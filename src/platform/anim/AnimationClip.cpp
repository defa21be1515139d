/*
 * Turns a clip's JSON into an AnimationClip and samples it at a given time. ParseClip checks every
 * key while reading, and the samplers rely on that: key times strictly increase, rotations are
 * unit length with neighbours on one side, and each rotation segment has its precomputed arc.
 * Sampling finds the key at or before the time, then blends toward the next one. Root motion is
 * the difference between two sampled root poses, and Compose chains such movements.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "platform/anim/AssetReader.h"

namespace engine {
namespace {

using animasset::Index;
using animasset::Key;
using animasset::Quoted;
using animasset::Reader;

// Index of the last key at or before `time`; keys are sorted and non-empty.
template <class K>
std::size_t KeyBefore(const std::vector<K>& keys, float time) {
    // upper_bound gives the first key later than `time`, so the wanted one is just before it. With
    // keys at 0, 1 and 2, time 1 gives index 1; a time before the first key gives 0.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const K& k) { return t < k.time; });
    return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

// The last key at or before `time` (0 before the first), trying the cursor's key and the next
// one before searching.
template <class K>
std::size_t KeyBefore(const std::vector<K>& keys, float time, std::uint32_t& cursor) {
    // The cursor is only a hint. If it is out of range, or playback jumped or wrapped back, the
    // tests below fail and the full search sets it afresh.
    const std::size_t i = cursor;
    if (i < keys.size() && keys[i].time <= time) {
        if (i + 1 >= keys.size() || time < keys[i + 1].time) return i;
        if (i + 2 >= keys.size() || time < keys[i + 2].time) {
            cursor = static_cast<std::uint32_t>(i + 1);
            return i + 1;
        }
    }
    const std::size_t found = KeyBefore(keys, time);
    cursor = static_cast<std::uint32_t>(found);
    return found;
}

// How far `time` lies from a to b: keys at 0.5 and 1.5 give 0.75 at time 1.25. The clamp makes a
// time before the first key hold that key's value instead of extrapolating backwards.
template <class K>
float Fraction(const K& a, const K& b, float time) {
    const float span = b.time - a.time;
    return span > 0 ? std::clamp((time - a.time) / span, 0.0f, 1.0f) : 0.0f;
}

// [time, v0, v1, ...]: times inside the clip and increasing.
template <std::size_t N>
bool ReadKey(Reader& r, const Json& j, const std::string& place, float length, float prevTime, bool first, float& time,
             float (&values)[N], std::size_t& count, std::size_t minCount) {
    // Besides the time, an entry may hold minCount to N numbers; `count` tells the caller which
    // form it got. Rotations use this to accept either 3 or 4.
    if (!j.is_array() || j.size() < minCount + 1 || j.size() > N + 1)
        return r.Fail(place, minCount == N ? "expected [time, " + std::to_string(N) + " numbers]"
                                           : "expected [time, " + std::to_string(minCount) + " or " + std::to_string(N) +
                                                 " numbers]");
    if (!r.Number(j[0], Index(place, 0), time)) return false;
    if (time < 0 || time > length) return r.Fail(place, "key time outside the clip's length");
    // Equal times are refused too, so no segment has zero length. prevTime means nothing for the
    // first key, which may therefore stand at 0.
    if (!first && time <= prevTime) return r.Fail(place, "key times must increase");
    count = j.size() - 1;
    for (std::size_t i = 0; i < count; ++i)
        if (!r.Number(j[i + 1], Index(place, i + 1), values[i])) return false;
    return true;
}

bool ReadVec3Keys(Reader& r, const Json& j, const std::string& place, float length, std::vector<AnimKey<Vec3>>& out) {
    if (!r.Array(j, place)) return false;
    if (j.empty()) return r.Fail(place, "needs at least one key");
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        float t = 0, v[3];
        std::size_t n = 0;
        if (!ReadKey(r, j[i], Index(place, i), length, out.empty() ? 0 : out.back().time, out.empty(), t, v, n, 3))
            return false;
        out.push_back({t, Vec3(v[0], v[1], v[2])});
    }
    return true;
}

bool ReadRotationKeys(Reader& r, const Json& j, const std::string& place, float length, std::vector<AnimKey<Quat>>& out) {
    if (!r.Array(j, place)) return false;
    if (j.empty()) return r.Fail(place, "needs at least one key");
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        float t = 0, v[4];
        std::size_t n = 0;
        const std::string at = Index(place, i);
        if (!ReadKey(r, j[i], at, length, out.empty() ? 0 : out.back().time, out.empty(), t, v, n, 3)) return false;
        Quat q;
        // Three numbers are Euler angles, four a quaternion.
        if (n == 3) {
            q = QuatFromEuler({v[0], v[1], v[2]});
        } else {
            // The file stores x, y, z, w, while the constructor takes w first.
            q = Quat(v[3], v[0], v[1], v[2]);
            const float len = glm::length(q);
            // Written as a negated test so that a NaN length is refused as well.
            if (!(len > 1e-6f)) return r.Fail(at, "a zero quaternion is no rotation");
            q /= len;
        }
        // q and -q are the same turn: keep neighbours on one side so the path is the short one.
        if (!out.empty() && glm::dot(out.back().value, q) < 0) q = -q;
        out.push_back({t, q});
    }
    return true;
}

// Fills arcs[i] for the segment from key i to i + 1, so there is one arc fewer than keys. The
// angle is between the quaternions, half the turn they describe: keys 90 degrees apart give an
// angle of 0.785, cot 1 and 1/sin 1.414. Because neighbours share a side, a tiny sine means nearly
// equal keys, not opposite ones.
void ComputeArcs(AnimCurve& c) {
    c.arcs.clear();
    for (std::size_t i = 0; i + 1 < c.rotation.size(); ++i) {
        const float cosine = std::clamp(glm::dot(c.rotation[i].value, c.rotation[i + 1].value), -1.0f, 1.0f);
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        c.arcs.push_back(sine > 1e-4f ? Vec3(angle, cosine / sine, 1.0f / sine) : Vec3(0));
    }
}

bool ReadEvent(Reader& r, const Json& j, const std::string& place, float length, AnimEvent& e) {
    if (!r.Object(j, place, {"time", "message", "float", "int", "string"})) return false;
    const Json* time = r.Required(j, place, "time");
    if (!time || !r.Number(*time, Key(place, "time"), e.time)) return false;
    if (e.time < 0 || e.time > length) return r.Fail(Key(place, "time"), "outside the clip's length");
    const Json* message = r.Required(j, place, "message");
    std::string name;
    if (!message || !r.String(*message, Key(place, "message"), name)) return false;
    e.message = InternName(name);
    int args = 0;
    if (auto it = j.find("float"); it != j.end()) {
        ++args;
        if (!r.Number(*it, Key(place, "float"), e.arg.f)) return false;
        e.arg.kind = Arg::Kind::Float;
        // Numeric arguments fill both the float and the integer field, whichever way they were
        // written; `kind` records which form the file used.
        e.arg.i = Arg::Float(e.arg.f).i;
    }
    if (auto it = j.find("int"); it != j.end()) {
        ++args;
        if (!r.Integer(*it, Key(place, "int"), e.arg.i)) return false;
        e.arg.kind = Arg::Kind::Int;
        e.arg.f = static_cast<float>(e.arg.i);
    }
    if (auto it = j.find("string"); it != j.end()) {
        ++args;
        if (!r.String(*it, Key(place, "string"), e.arg.s, true)) return false;
        e.arg.kind = Arg::Kind::String;
    }
    // Checked after reading, when e may already hold a mix of arguments; the failure makes
    // ParseClip drop the whole clip.
    if (args > 1) return r.Fail(place, "an event carries one argument: float, int or string");
    return true;
}

} // namespace

// Turning b's position by a's yaw brings it into a's starting frame. If a moves 2 along z and
// turns 90 degrees, and b moves 1 along z, the result is 1 along x and 2 along z.
RootDelta Compose(const RootDelta& a, const RootDelta& b) {
    return {a.position + AngleAxis(a.yaw, kUp) * b.position, a.yaw + b.yaw};
}

Vec3 AnimationClip::Sample(const std::vector<AnimKey<Vec3>>& keys, float time) {
    std::uint32_t cursor = 0;
    return Sample(keys, time, cursor);
}

Quat AnimationClip::SampleRotation(const AnimCurve& curve, float time) {
    std::uint32_t cursor = 0;
    return SampleRotation(curve, time, cursor);
}

// `keys` must not be empty, as keys[i] is read unconditionally. A curve may leave out any of its
// channels, so callers have to check first. Past the last key its value is held.
Vec3 AnimationClip::Sample(const std::vector<AnimKey<Vec3>>& keys, float time, std::uint32_t& cursor) {
    const std::size_t i = KeyBefore(keys, time, cursor);
    if (i + 1 >= keys.size()) return keys[i].value;
    return glm::mix(keys[i].value, keys[i + 1].value, Fraction(keys[i], keys[i + 1], time));
}

Quat AnimationClip::SampleRotation(const AnimCurve& curve, float time, std::uint32_t& cursor) {
    const auto& keys = curve.rotation;
    const std::size_t i = KeyBefore(keys, time, cursor);
    if (i + 1 >= keys.size()) return keys[i].value;
    const float f = Fraction(keys[i], keys[i + 1], time);
    const Vec3 arc = curve.arcs[i];
    // The keys nearly coincide here, so a straight blend, normalised again, stands in for the
    // slerp.
    if (arc.z == 0) return glm::normalize(keys[i].value + (keys[i + 1].value - keys[i].value) * f);
    // slerp = (sin((1-f)a) q0 + sin(f a) q1) / sin(a), with sin((1-f)a) = sin a cos fa - cos a sin fa.
    const float s = std::sin(arc.x * f), c = std::cos(arc.x * f);
    // For quaternions 60 degrees apart and f = 0.5, s is 0.5 and c 0.866, so both weights come out
    // at 0.577.
    return keys[i].value * (c - arc.y * s) + keys[i + 1].value * (s * arc.z);
}

RootDelta AnimationClip::RootPose(float time) const {
    if (root.empty()) return {};
    const std::size_t i = KeyBefore(root, time);
    if (i + 1 >= root.size()) return {root[i].position, root[i].yaw};
    const float f = Fraction(root[i], root[i + 1], time);
    // Yaw is blended as a plain number, not as a rotation: keys at 0 and 360 degrees give 180
    // halfway, so full turns survive.
    return {glm::mix(root[i].position, root[i + 1].position, f), root[i].yaw + (root[i + 1].yaw - root[i].yaw) * f};
}

RootDelta AnimationClip::RootMotion(float from, float to) const {
    // A step that wraps yields no movement here. With a 2 second clip going from 1.8 to 0.3, the
    // caller takes 1.8 to 2 and 0 to 0.3 separately and joins them with Compose.
    if (root.empty() || to <= from) return {};
    const RootDelta a = RootPose(from);
    const RootDelta b = RootPose(to);
    // The movement as seen from where the root stands at `from`.
    return {AngleAxis(-a.yaw, kUp) * (b.position - a.position), b.yaw - a.yaw};
}

// Reads the length before any keys or events, since their times are checked against it. Any
// failure returns null, so a partly read clip never leaves this function.
std::shared_ptr<const AnimationClip> ParseClip(const Json& doc, std::string file, std::string* error) {
    Reader r(error);
    if (!r.Object(doc, "", {"name", "length", "loop", "curves", "rootMotion", "events"})) return nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->file = std::move(file);
    const Json* name = r.Required(doc, "", "name");
    if (!name || !r.String(*name, "name", clip->name)) return nullptr;
    clip->nameId = InternName(clip->name);
    const Json* length = r.Required(doc, "", "length");
    if (!length || !r.Number(*length, "length", clip->length)) return nullptr;
    // Normalised time divides by the length; a shorter clip than a millisecond is a typo.
    if (!(clip->length >= 1e-3f)) return r.Fail("length", "must be at least 0.001 seconds"), nullptr;
    if (!r.Optional(doc, "", "loop", clip->loop, &Reader::Bool)) return nullptr;

    if (auto curves = doc.find("curves"); curves != doc.end()) {
        // The comma operator reports the failure, discards Fail's result and returns null.
        if (!curves->is_object()) return r.Fail("curves", "expected an object of transform paths"), nullptr;
        clip->curves.reserve(curves->size());
        for (auto it = curves->begin(); it != curves->end(); ++it) {
            const std::string place = Quoted("curves", it.key());
            if (it.key().empty()) return r.Fail(place, "the animator's own object moves through rootMotion, not a curve"), nullptr;
            if (!r.Object(it.value(), place, {"position", "rotation", "scale"})) return nullptr;
            AnimCurve& c = clip->curves.emplace_back();
            c.path = it.key();
            const Json& v = it.value();
            if (auto p = v.find("position"); p != v.end() && !ReadVec3Keys(r, *p, Key(place, "position"), clip->length, c.position))
                return nullptr;
            if (auto q = v.find("rotation"); q != v.end() && !ReadRotationKeys(r, *q, Key(place, "rotation"), clip->length, c.rotation))
                return nullptr;
            if (auto s = v.find("scale"); s != v.end() && !ReadVec3Keys(r, *s, Key(place, "scale"), clip->length, c.scale))
                return nullptr;
            // Must follow the rotation keys, whose signs are settled while they are read.
            ComputeArcs(c);
        }
    }

    if (auto root = doc.find("rootMotion"); root != doc.end()) {
        if (!r.Array(*root, "rootMotion")) return nullptr;
        if (root->empty()) return r.Fail("rootMotion", "needs at least one key"), nullptr;
        clip->root.reserve(root->size());
        for (std::size_t i = 0; i < root->size(); ++i) {
            float t = 0, v[4];
            std::size_t n = 0;
            const bool first = clip->root.empty();
            // Minimum and maximum are both 4 here, so a root key is exactly time, x, y, z and yaw.
            if (!ReadKey(r, (*root)[i], Index("rootMotion", i), clip->length, first ? 0 : clip->root.back().time, first, t, v,
                         n, 4))
                return nullptr;
            clip->root.push_back({t, Vec3(v[0], v[1], v[2]), v[3]});
        }
    }

    if (auto events = doc.find("events"); events != doc.end()) {
        if (!r.Array(*events, "events")) return nullptr;
        clip->events.resize(events->size());
        for (std::size_t i = 0; i < events->size(); ++i)
            if (!ReadEvent(r, (*events)[i], Index("events", i), clip->length, clip->events[i])) return nullptr;
        // Events may come in any order in the file; the stable sort keeps the written order for
        // those sharing a time.
        std::stable_sort(clip->events.begin(), clip->events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
    return clip;
}

} // namespace engine
