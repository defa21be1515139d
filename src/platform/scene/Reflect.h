/*
 * Turns C++ members into tables that generic code can walk: a type's Describe hands member
 * pointers to a TypeBuilder, which stores a codec and an address function per field and a
 * type-erased call per method. Register does this for components, parents first, and RecordOf does
 * it for plain records on first use. The codec is chosen at compile time from the field's type
 * through CodecOf; enum, reference, list and record codecs are templates built on the simple ones.
 * Reading reports through ReadContext, which also postpones references to objects that may not
 * exist yet.
 */
#pragma once
// Describing component and record types:
//
//   void VLK_MainMenu::Describe(engine::TypeBuilder<VLK_MainMenu>& t) {
//       t.Field("NextScene", &VLK_MainMenu::NextScene)
//        .Field("coins", &VLK_MainMenu::coins)
//        .Method("PlayBtn", &VLK_MainMenu::PlayBtn);
//   }
//
// Each module registers its types in one place (engine::TypeRegistry::Register<T>()).
#include <concepts>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/SceneObject.h"

namespace engine {

class ReadContext {
public:
    // "@path" or "#id": resolved once every object of the load exists. assign returns false with
    // a reason when the target does not fit (for example it lacks the component).
    std::function<void(std::string ref, std::function<bool(SceneObject*, std::string&)> assign)> deferRef;
    std::string error;

    // Keeps the first message, so the innermost cause survives if an outer codec fails too. It
    // returns false so a codec can report and leave in one statement.
    bool Fail(std::string message) {
        if (error.empty()) error = std::move(message);
        return false;
    }
};

class WriteContext {
public:
    // When copying a subtree, references into it are written relative to its root.
    const SceneObject* cloneRoot = nullptr;
};

template <class E>
struct EnumTraits; // specialise with TRIFORM_ENUM

// An enum without a TRIFORM_ENUM specialisation has no values, fails this test and so finds no
// codec.
template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires { EnumTraits<E>::values; };

// TRIFORM_ENUM(Scenes, {"SplashScreen", 0}, {"MainMenu", 1}) at namespace scope.
#define TRIFORM_ENUM(E, ...)                                                          \
    template <>                                                                       \
    struct engine::EnumTraits<E> {                                                    \
        static constexpr std::pair<std::string_view, int> values[] = {__VA_ARGS__};   \
    };

// Gives an empty view for a value that is not listed. When two names share a value, the one listed
// first is returned.
template <class E>
    requires DescribedEnum<E>
std::string_view EnumName(E value) {
    for (const auto& [name, v] : EnumTraits<E>::values)
        if (v == static_cast<int>(value)) return name;
    return {};
}

template <class T>
class TypeBuilder;

// Components are kept out although they have a Describe as well: they go through TypeRegistry, and
// their builder needs a TypeInfo rather than a bare RecordInfo.
template <class R>
concept DescribedRecord = !std::is_base_of_v<Component, R> && requires(TypeBuilder<R>& b) { R::Describe(b); };

template <class R>
    requires DescribedRecord<R>
const RecordInfo& RecordOf();

// Left undefined on purpose of the lookup: a Field whose type matches no specialisation below
// stops the build instead of failing at load.
template <class M, class = void>
struct CodecOf;

template <class M>
const Codec& CodecFor() { return CodecOf<M>::Get(); }

// ---- builder -------------------------------------------------------------------------------

namespace detail {
// The parameter's type alone decides which member of Arg is read: a float method reads f even if
// the sender filled only i. References decay first, so a method taking const std::string& gets a
// temporary that lives until the call returns.
template <class A>
std::decay_t<A> ArgAs(const Arg& a) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) return a.i != 0;
    else if constexpr (std::is_integral_v<D>) return static_cast<D>(a.i);
    else if constexpr (std::is_floating_point_v<D>) return static_cast<D>(a.f);
    else if constexpr (std::is_same_v<D, std::string>) return std::string(a.s);
    else if constexpr (std::is_same_v<D, std::string_view>) return a.s;
    else if constexpr (std::is_enum_v<D>) return static_cast<D>(a.i);
    else static_assert(sizeof(D) == 0, "unsupported method argument type");
}
} // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(RecordInfo& info) : info_(info) {}

    template <class M>
    TypeBuilder& Field(std::string_view name, M T::*member) {
        FieldInfo f;
        f.name = std::string(name);
        // Only the address is kept, so a codec must live as long as the type tables; the templates
        // below use function-local statics for that.
        f.codec = &CodecFor<M>();
        // A cast from void* adjusts nothing, so the owner passed in has to be the address of the T
        // part itself.
        f.address = [member](void* owner) -> void* { return &(static_cast<T*>(owner)->*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // Callable by message, bound action, animation event and the scenario runner. A method
    // returning Sequence starts it on the component.
    template <class R, class... A>
    TypeBuilder& Method(std::string_view name, R (T::*fn)(A...)) {
        static_assert(std::is_base_of_v<Component, T>, "methods belong to components");
        static_assert(sizeof...(A) <= 1, "a method takes at most one argument");
        MethodInfo m;
        m.name = std::string(name);
        m.id = InternName(name);
        // One signature covers every method shape: the compile-time branches drop the argument
        // when the method takes none, and hand a returned Sequence to the component instead of
        // discarding it.
        m.call = [fn](Component& c, const Arg& a) {
            T& self = static_cast<T&>(c);
            if constexpr (std::is_same_v<R, Sequence>) {
                if constexpr (sizeof...(A) == 0) c.StartSequence((self.*fn)());
                else c.StartSequence((self.*fn)(detail::ArgAs<A...>(a)));
            } else {
                if constexpr (sizeof...(A) == 0) (self.*fn)();
                else (self.*fn)(detail::ArgAs<A...>(a));
                (void)a;
            }
        };
        // This downcast holds because the assertion above admits components only, and Register
        // builds their TypeBuilder on a TypeInfo. RecordOf passes a plain RecordInfo, for which it
        // would be invalid.
        auto& type = static_cast<TypeInfo&>(info_);
        type.methods.push_back(std::move(m));
        return *this;
    }

private:
    RecordInfo& info_;
};

namespace detail {
void FinishRegistration(TypeInfo& info);
bool RefuseTakenName(const TypeInfo& info); // true, with an error line, for a refused type
} // namespace detail

// Climbs the Super chain first, stopping at Component or void, so a parent is registered before
// its child. A type already registered returns true at once, which lets several children share a
// parent. A refused name, its own or an ancestor's, gives false before this type's Describe runs.
template <class T>
bool TypeRegistry::Register() {
    TypeInfo& info = TypeOf<T>();
    if (info.registered) return true;
    if (detail::RefuseTakenName(info)) return false;
    using P = typename T::Super;
    if constexpr (!std::is_same_v<P, Component> && !std::is_void_v<P>)
        if (!Register<P>()) return false;
    // A child that only inherits an ordinary Describe fails this test, because that function takes
    // a TypeBuilder of the parent and the two builders do not convert. The parent's fields are
    // therefore not described again under the child.
    if constexpr (requires(TypeBuilder<T>& b) { T::Describe(b); }) {
        TypeBuilder<T> b(info);
        T::Describe(b);
    }
    detail::FinishRegistration(info);
    return true;
}

// Built once, on first use. Field merely fetches a codec, and the record codec calls RecordOf only
// when it reads or writes, so a record holding a list of its own kind does not re-enter this
// initialiser.
template <class R>
    requires DescribedRecord<R>
const RecordInfo& RecordOf() {
    static const RecordInfo info = [] {
        RecordInfo r;
        TypeBuilder<R> b(r);
        R::Describe(b);
        return r;
    }();
    return info;
}

// ---- codecs --------------------------------------------------------------------------------

namespace codecs {
const Codec& Bool();
const Codec& Int();
const Codec& Float();
const Codec& String();
const Codec& Vector2();
const Codec& Vector3();
const Codec& Vector4();
const Codec& Rotation();
const Codec& ColorValue();
const Codec& ObjectRef();
const Codec& OptionalString();
bool ReadEnum(int& out, const Json& j, const std::pair<std::string_view, int>* values, std::size_t count,
              ReadContext& ctx);
Json WriteEnum(int v, const std::pair<std::string_view, int>* values, std::size_t count);
bool ReadRecord(void* value, const RecordInfo& info, const Json& j, ReadContext& ctx);
Json WriteRecord(const void* value, const RecordInfo& info, const WriteContext& ctx);
bool ReadComponentRef(std::function<void(Component*)> assign, const TypeInfo& type, const Json& j, ReadContext& ctx);
Json WriteObject(const SceneObject* o, const WriteContext& ctx);
} // namespace codecs

template <> struct CodecOf<bool> { static const Codec& Get() { return codecs::Bool(); } };
template <> struct CodecOf<int> { static const Codec& Get() { return codecs::Int(); } };
template <> struct CodecOf<float> { static const Codec& Get() { return codecs::Float(); } };
template <> struct CodecOf<std::string> { static const Codec& Get() { return codecs::String(); } };
template <> struct CodecOf<Vec2> { static const Codec& Get() { return codecs::Vector2(); } };
template <> struct CodecOf<Vec3> { static const Codec& Get() { return codecs::Vector3(); } };
template <> struct CodecOf<Vec4> { static const Codec& Get() { return codecs::Vector4(); } };
template <> struct CodecOf<Quat> { static const Codec& Get() { return codecs::Rotation(); } };
template <> struct CodecOf<Color> { static const Codec& Get() { return codecs::ColorValue(); } };
template <> struct CodecOf<Ref<SceneObject>> { static const Codec& Get() { return codecs::ObjectRef(); } };
template <> struct CodecOf<std::optional<std::string>> { static const Codec& Get() { return codecs::OptionalString(); } };

template <class E>
struct CodecOf<E, std::enable_if_t<DescribedEnum<E>>> {
    struct C final : Codec {
        bool Read(void* value, const Json& j, ReadContext& ctx) const override {
            int v = 0;
            // Reads into a local int, so the enum keeps its old value when the name is not
            // accepted.
            if (!codecs::ReadEnum(v, j, EnumTraits<E>::values, std::size(EnumTraits<E>::values), ctx)) return false;
            *static_cast<E*>(value) = static_cast<E>(v);
            return true;
        }
        Json Write(const void* value, const WriteContext&) const override {
            return codecs::WriteEnum(static_cast<int>(*static_cast<const E*>(value)), EnumTraits<E>::values,
                                     std::size(EnumTraits<E>::values));
        }
    };
    static const Codec& Get() {
        static const C c;
        return c;
    }
};

template <class T>
struct CodecOf<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    struct C final : Codec {
        bool Read(void* value, const Json& j, ReadContext& ctx) const override {
            auto* ref = static_cast<Ref<T>*>(value);
            // The assignment may run long after Read returns, so the Ref must stay at this address
            // until the load is finished. The static_cast checks nothing and relies on the
            // TypeInfo passed along to have filtered the component.
            return codecs::ReadComponentRef([ref](Component* c) { *ref = Ref<T>(static_cast<T*>(c)); }, TypeOf<T>(), j, ctx);
        }
        Json Write(const void* value, const WriteContext& ctx) const override {
            const T* c = static_cast<const Ref<T>*>(value)->Get();
            // Only the owning object is written; the component's type is known from the field when
            // it is read back. A null or destroyed reference is written through the null object.
            return codecs::WriteObject(c ? &c->gameObject() : nullptr, ctx);
        }
    };
    static const Codec& Get() {
        static const C c;
        return c;
    }
};

template <class E>
struct CodecOf<std::vector<E>> {
    struct C final : Codec {
        bool Read(void* value, const Json& j, ReadContext& ctx) const override {
            if (!j.is_array()) return ctx.Fail("expected an array");
            auto& v = *static_cast<std::vector<E>*>(value);
            // Clearing before resizing makes every element start from its defaults. Resizing alone
            // would keep old elements, and a record that omits a key would then show the former
            // value.
            v.clear();
            v.resize(j.size()); // sized once: deferred references point into it
            for (std::size_t i = 0; i < j.size(); ++i) {
                // std::vector<bool> packs its elements into bits, so there is no bool to point the
                // codec at; the value goes through a local.
                if constexpr (std::is_same_v<E, bool>) {
                    bool b = false;
                    if (!CodecFor<bool>().Read(&b, j[i], ctx)) return false;
                    v[i] = b;
                } else {
                    // A failing element ends the read with the list already resized and partly
                    // filled; the old contents are not restored.
                    if (!CodecFor<E>().Read(&v[i], j[i], ctx)) return false;
                }
            }
            return true;
        }
        Json Write(const void* value, const WriteContext& ctx) const override {
            const auto& v = *static_cast<const std::vector<E>*>(value);
            Json out = Json::array();
            for (std::size_t i = 0; i < v.size(); ++i) {
                // The cast turns the bit proxy into a real bool, so it is stored as a JSON
                // boolean.
                if constexpr (std::is_same_v<E, bool>) out.push_back(static_cast<bool>(v[i]));
                else out.push_back(CodecFor<E>().Write(&v[i], ctx));
            }
            return out;
        }
    };
    static const Codec& Get() {
        static const C c;
        return c;
    }
};

template <class R>
struct CodecOf<R, std::enable_if_t<DescribedRecord<R>>> {
    struct C final : Codec {
        bool Read(void* value, const Json& j, ReadContext& ctx) const override {
            // The record's table is looked up here rather than in Get, which keeps describing a
            // type from needing the tables of the records inside it.
            return codecs::ReadRecord(value, RecordOf<R>(), j, ctx);
        }
        Json Write(const void* value, const WriteContext& ctx) const override {
            return codecs::WriteRecord(value, RecordOf<R>(), ctx);
        }
    };
    static const Codec& Get() {
        static const C c;
        return c;
    }
};

} // namespace engine
