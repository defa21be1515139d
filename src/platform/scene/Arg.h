#pragma once
// The one argument a message, a bound button action or an animation event may carry.
#include <string>
#include <string_view>

namespace engine {

class Object;

struct Arg {
    enum class Kind : unsigned char { None, Int, Float, String, Object };
    Kind kind = Kind::None;
    int i = 0;
    float f = 0;
    std::string_view s;
    engine::Object* object = nullptr;

    static Arg Int(int v) { Arg a; a.kind = Kind::Int; a.i = v; a.f = static_cast<float>(v); return a; }
    static Arg Float(float v) {
        Arg a;
        a.kind = Kind::Float;
        a.f = v;
        // Saturate: a float beyond int range (or NaN) has no int value to cast to.
        a.i = v != v ? 0 : v >= 2147483520.0f ? 2147483647 : v <= -2147483648.0f ? (-2147483647 - 1) : static_cast<int>(v);
        return a;
    }
    static Arg String(std::string_view v) { Arg a; a.kind = Kind::String; a.s = v; return a; }
    static Arg Of(engine::Object* o) { Arg a; a.kind = Kind::Object; a.object = o; return a; }

    int AsInt() const { return i; }
    float AsFloat() const { return f; }
    std::string_view AsString() const { return s; }
    bool AsBool() const { return i != 0; }
};

// An argument that owns its text, for bindings stored in scene data.
struct StoredArg {
    Arg::Kind kind = Arg::Kind::None;
    int i = 0;
    float f = 0;
    std::string s;

    Arg View() const {
        Arg a;
        a.kind = kind;
        a.i = i;
        a.f = f;
        a.s = s;
        return a;
    }
};

} // namespace engine
