// Scene-file and state-dump encodings of field values.
#include <cmath>
#include <limits>

#include "platform/scene/Reflect.h"

namespace engine::codecs {
namespace {

std::string TypeNameOf(const Json& j) { return j.type_name(); }

// Needs exactly n numbers, neither more nor fewer. Elements are stored as they pass, so after a
// failure the leading part of out may already be written; callers that must keep the old value
// read into a local array first.
bool ReadFloats(const Json& j, float* out, std::size_t n, ReadContext& ctx) {
    if (!j.is_array() || j.size() != n)
        return ctx.Fail("expected an array of " + std::to_string(n) + " numbers, got " + TypeNameOf(j));
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return ctx.Fail("expected numbers in the array");
        const double d = j[i].get<double>();
        // The range is tested as a double, before the cast: 1e39 is a valid double but has no
        // finite float value.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return ctx.Fail("number out of range");
        out[i] = static_cast<float>(d);
    }
    return true;
}

// Floats are written with up to 6 decimals so dumps stay readable and stable.
Json Number(float v) {
    // Rounding is done in double, because a float cannot hold the scaled value exactly. The float
    // nearest 0.1 is about 0.100000001 and comes out as 0.1.
    const double r = std::round(static_cast<double>(v) * 1e6) / 1e6;
    // Negative zero compares equal to 0 and is replaced by plain 0.0. Without this, -0.0000002
    // would round to -0.0 and be dumped with a sign.
    return r == 0 ? 0.0 : r;
}

// The codecs receive an untyped address and cast it to their own type, so a field must be paired
// with the codec of its exact type; nothing here can check that.
struct BoolCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        if (!j.is_boolean()) return ctx.Fail("expected true or false, got " + TypeNameOf(j));
        *static_cast<bool*>(v) = j.get<bool>();
        return true;
    }
    Json Write(const void* v, const WriteContext&) const override { return *static_cast<const bool*>(v); }
};

struct IntCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        if (!j.is_number_integer()) return ctx.Fail("expected an integer, got " + TypeNameOf(j));
        // Unsigned values are capped at 2^40 before the conversion to signed. Otherwise
        // 18446744073709551615 could turn into -1 and pass as a valid int; capped, it is still far
        // above the int range and the next test refuses it.
        const auto wide = j.is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                       j.get<unsigned long long>(), 1ull << 40))
                                                 : j.get<long long>();
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max())
            return ctx.Fail("integer out of 32-bit range");
        *static_cast<int*>(v) = static_cast<int>(wide);
        return true;
    }
    Json Write(const void* v, const WriteContext&) const override { return *static_cast<const int*>(v); }
};

struct FloatCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        // The value is wrapped in a one-element array so that a single number goes through the
        // same finite and range checks as a vector.
        return ReadFloats(Json::array({j}), static_cast<float*>(v), 1, ctx) || ctx.Fail("expected a number");
    }
    Json Write(const void* v, const WriteContext&) const override { return Number(*static_cast<const float*>(v)); }
};

struct StringCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        // Null is accepted as empty text, so after reading the two can no longer be told apart;
        // OptionalStringCodec keeps them apart.
        if (j.is_null()) {
            static_cast<std::string*>(v)->clear();
            return true;
        }
        if (!j.is_string()) return ctx.Fail("expected a string, got " + TypeNameOf(j));
        *static_cast<std::string*>(v) = j.get<std::string>();
        return true;
    }
    Json Write(const void* v, const WriteContext&) const override { return *static_cast<const std::string*>(v); }
};

// Treats the value as N floats lying one after another from its address, so it suits only vector
// types with that layout.
template <int N>
struct VecCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        return ReadFloats(j, reinterpret_cast<float*>(v), N, ctx);
    }
    Json Write(const void* v, const WriteContext&) const override {
        const float* f = reinterpret_cast<const float*>(v);
        Json out = Json::array();
        for (int i = 0; i < N; ++i) out.push_back(Number(f[i]));
        return out;
    }
};

// Rotations: [x, y, z] Euler degrees, or [x, y, z, w] quaternion.
struct RotationCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        float f[4];
        // The array's length picks the form: three numbers are Euler angles, and anything else
        // must pass as four quaternion numbers.
        if (j.is_array() && j.size() == 3) {
            if (!ReadFloats(j, f, 3, ctx)) return false;
            *static_cast<Quat*>(v) = QuatFromEuler({f[0], f[1], f[2]});
            return true;
        }
        if (!ReadFloats(j, f, 4, ctx)) return false;
        // The file puts w last while the constructor takes it first, hence f[3] in front.
        const Quat q(f[3], f[0], f[1], f[2]);
        const float len = glm::length(q);
        // The quaternion is divided by its length to make it a unit rotation, which a length near
        // zero would turn into huge or undefined numbers.
        if (len < 1e-6f) return ctx.Fail("a zero quaternion is no rotation");
        *static_cast<Quat*>(v) = q / len;
        return true;
    }
    // Writes the Euler form whichever form was read, so a rotation given as a quaternion comes
    // back as three angles.
    Json Write(const void* v, const WriteContext&) const override {
        const Vec3 e = EulerFromQuat(*static_cast<const Quat*>(v));
        return Json::array({Number(e.x), Number(e.y), Number(e.z)});
    }
};

// Gives 0 to 15, or -1 for any other character, which callers must test before combining digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
struct ColorCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        Color& c = *static_cast<Color*>(v);
        if (j.is_string()) {
            const std::string s = j.get<std::string>();
            if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return ctx.Fail("expected a colour \"#rrggbb\"");
            float ch[4] = {1, 1, 1, 1};
            // Each step reads the digit pair after position i, skipping the '#'. For "#ff8000", i
            // runs 0, 2, 4 and gives 255, 128 and 0, or about 1, 0.502 and 0 after the division.
            // Alpha keeps its 1 unless a fourth pair exists.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return ctx.Fail("bad hexadecimal digit in colour");
                ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            c = {ch[0], ch[1], ch[2], ch[3]};
            return true;
        }
        // Reading into a local array leaves the colour untouched on failure and supplies alpha 1
        // when only three numbers are given.
        float f[4] = {1, 1, 1, 1};
        if (j.is_array() && j.size() == 3) {
            if (!ReadFloats(j, f, 3, ctx)) return false;
        } else if (!ReadFloats(j, f, 4, ctx)) {
            return false;
        }
        c = {f[0], f[1], f[2], f[3]};
        return true;
    }
    Json Write(const void* v, const WriteContext&) const override {
        const Color& c = *static_cast<const Color*>(v);
        return Json::array({Number(c.r), Number(c.g), Number(c.b), Number(c.a)});
    }
};

// Text that may be absent: null in files and dumps.
struct OptionalStringCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        auto& o = *static_cast<std::optional<std::string>*>(v);
        // Null clears the value, while an empty string is stored as present text.
        if (j.is_null()) o.reset();
        else if (j.is_string()) o = j.get<std::string>();
        else return ctx.Fail("expected a string or null");
        return true;
    }
    Json Write(const void* v, const WriteContext&) const override {
        const auto& o = *static_cast<const std::optional<std::string>*>(v);
        return o ? Json(*o) : Json(nullptr);
    }
};

// Looks only at the first character; whether the target exists is settled later, when the
// reference is resolved. The '&' form is the handle text that WriteObject makes for objects
// outside a copy.
bool IsReference(const Json& j) {
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    return !s.empty() && (s[0] == '@' || s[0] == '#' || s[0] == '&');
}

struct ObjectRefCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        auto* ref = static_cast<Ref<SceneObject>*>(v);
        if (j.is_null()) {
            *ref = nullptr;
            return true;
        }
        if (!IsReference(j)) return ctx.Fail("expected a reference \"@path\" or \"#id\"");
        if (!ctx.deferRef) return ctx.Fail("references cannot be set here");
        // The target may not exist yet while fields are being read, so the assignment is handed
        // over as a callback. True here means only that the reference was accepted. The callback
        // keeps the field's raw address, so the field must not move or be freed before it runs.
        ctx.deferRef(j.get<std::string>(), [ref](SceneObject* o, std::string&) {
            *ref = Ref<SceneObject>(o);
            return true;
        });
        return true;
    }
    Json Write(const void* v, const WriteContext& ctx) const override {
        return WriteObject(static_cast<const Ref<SceneObject>*>(v)->Get(), ctx);
    }
};

} // namespace

// These accessors each hold one codec, built on the first call and shared from then on. The codecs
// have no state, and the returned references stay valid until the program's statics are destroyed.
const Codec& Bool() { static const BoolCodec c; return c; }
const Codec& Int() { static const IntCodec c; return c; }
const Codec& Float() { static const FloatCodec c; return c; }
const Codec& String() { static const StringCodec c; return c; }
const Codec& Vector2() { static const VecCodec<2> c; return c; }
const Codec& Vector3() { static const VecCodec<3> c; return c; }
const Codec& Vector4() { static const VecCodec<4> c; return c; }
const Codec& Rotation() { static const RotationCodec c; return c; }
const Codec& ColorValue() { static const ColorCodec c; return c; }
const Codec& ObjectRef() { static const ObjectRefCodec c; return c; }
const Codec& OptionalString() { static const OptionalStringCodec c; return c; }

// Without a clone root an object is written as its path. With one, an object inside the copied
// tree is written relative to the root, so the reference can lead to the matching object in the
// copy, and an outside object is written by handle.
Json WriteObject(const SceneObject* o, const WriteContext& ctx) {
    if (!o) return nullptr;
    if (const SceneObject* root = ctx.cloneRoot) {
        if (o == root) return "@";
        if (o->transform().IsChildOf(root->transform())) {
            std::string rel = o->name();
            // Walks up the parents and puts each name in front, stopping before the root so that
            // its name is left out. For a root Car holding Axle, which holds Wheel, the Wheel
            // becomes "@Axle/Wheel".
            for (const Transform* t = o->transform().parent(); t && &t->gameObject() != root; t = t->parent())
                rel = t->gameObject().name() + "/" + rel;
            return "@" + rel;
        }
        // Outside the copy: the very same object, by handle.
        return "&" + std::to_string(o->HandleIndex()) + ":" + std::to_string(o->HandleGeneration());
    }
    return o->Path();
}

// Accepts a listed name or a listed number. A number missing from the table is refused even if it
// fits an int, and out changes only on success.
bool ReadEnum(int& out, const Json& j, const std::pair<std::string_view, int>* values, std::size_t count,
              ReadContext& ctx) {
    if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        for (std::size_t i = 0; i < count; ++i)
            if (values[i].first == s) {
                out = values[i].second;
                return true;
            }
        return ctx.Fail("unknown enum value \"" + s + "\"");
    }
    if (j.is_number_integer()) {
        const long long v = j.get<long long>();
        for (std::size_t i = 0; i < count; ++i)
            if (values[i].second == v) {
                out = values[i].second;
                return true;
            }
        return ctx.Fail("enum value " + std::to_string(v) + " out of range");
    }
    return ctx.Fail("expected an enum name or value");
}

// If several names share a value, the first in the table is written. A value with no name is
// written as its number.
Json WriteEnum(int v, const std::pair<std::string_view, int>* values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        if (values[i].second == v) return std::string(values[i].first);
    return v;
}

// Goes through the keys of the JSON, not the record's fields, so a field left out keeps its
// present value. An unknown key is an error, which catches misspelt names. Fields read before a
// failure stay changed.
bool ReadRecord(void* value, const RecordInfo& info, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected an object for " + (info.name.empty() ? std::string("a record") : info.name));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = info.FindField(it.key());
        if (!f) return ctx.Fail("unknown field \"" + it.key() + "\"");
        if (!f->codec->Read(f->address(value), it.value(), ctx)) {
            // Each nesting level adds its key in front, so a bad colour inside a record reads like
            // "trail: color: bad hexadecimal digit in colour".
            ctx.error = it.key() + ": " + ctx.error;
            return false;
        }
    }
    return true;
}

Json WriteRecord(const void* value, const RecordInfo& info, const WriteContext& ctx) {
    Json out = Json::object();
    for (const auto& f : info.fields) out[f.name] = f.codec->Write(f.Address(value), ctx);
    return out;
}

// The field is reached only through assign, which lets one function serve references to every
// component type. Null is assigned at once; a reference waits until its object can be looked up.
bool ReadComponentRef(std::function<void(Component*)> assign, const TypeInfo& type, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        assign(nullptr);
        return true;
    }
    if (!IsReference(j)) return ctx.Fail("expected a reference \"@path\" or \"#id\"");
    if (!ctx.deferRef) return ctx.Fail("references cannot be set here");
    // assign is copied into the callback but type is held by reference, so the type description
    // must outlive the deferred call.
    ctx.deferRef(j.get<std::string>(), [assign, &type](SceneObject* o, std::string& why) {
        Component* c = o ? o->GetComponent(type) : nullptr;
        // Only an object that was found but lacks the component is an error here; a null object
        // assigns null.
        if (o && !c) {
            why = "\"" + o->Path() + "\" has no " + type.name;
            return false;
        }
        assign(c);
        return true;
    });
    return true;
}

} // namespace engine::codecs
