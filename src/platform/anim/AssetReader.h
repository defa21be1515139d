/*
 * Checks parsed JSON value by value and copies it into plain C++ variables. Callers pass each
 * value with a place string, built up by the free functions as they descend, and each check
 * returns false on a fault, so a parser can stop at the first failing call. The fault text goes to
 * one string owned by the caller, which has to outlive the Reader.
 */
#pragma once
// Strict reading of animation asset JSON: every fault names its place ("layers[0].states[2].clip")
// and the first one wins. Used by the clip, controller and override parsers only.
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "platform/services/Json.h"

namespace engine::animasset {

// At the document root the place is empty, so the key stands alone with no leading dot.
inline std::string Key(std::string_view place, std::string_view key) {
    std::string s(place);
    if (!s.empty()) s += '.';
    s += key;
    return s;
}

inline std::string Index(std::string_view place, std::size_t i) {
    return std::string(place) + "[" + std::to_string(i) + "]";
}

// Map keys that are free text (transform paths, clip names) are quoted.
inline std::string Quoted(std::string_view place, std::string_view key) {
    // Quotes keep a path's own dots and slashes apart from the place syntax: curves["Hips/Spine"].
    return std::string(place) + "[\"" + std::string(key) + "\"]";
}

class Reader {
public:
    explicit Reader(std::string* error) : error_(error) {}

    bool Fail(std::string_view place, std::string_view message) {
        // Only an empty string is written to, so text left from an earlier parse would hide the
        // new fault. A null pointer drops the message, but the result is still false.
        if (error_ && error_->empty()) {
            *error_ = place.empty() ? std::string(message) : std::string(place) + ": " + std::string(message);
        }
        return false;
    }

    bool Object(const Json& j, std::string_view place, std::initializer_list<std::string_view> allowed) {
        if (!j.is_object()) return Fail(place, "expected an object");
        // Rejects unlisted keys only; a listed key that is absent passes here and is left to
        // Optional or Required.
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = false;
            for (std::string_view a : allowed) known = known || it.key() == a;
            if (!known) return Fail(Key(place, it.key()), "unknown key");
        }
        return true;
    }

    bool Array(const Json& j, std::string_view place) { return j.is_array() || Fail(place, "expected an array"); }

    bool Number(const Json& j, std::string_view place, float& out) {
        if (!j.is_number()) return Fail(place, "expected a number");
        const double d = j.get<double>();
        // Tested while still a double, because casting a value beyond float range is undefined:
        // 1e39 stops here.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return Fail(place, "number out of range");
        out = static_cast<float>(d);
        return true;
    }

    bool Integer(const Json& j, std::string_view place, int& out) {
        if (!j.is_number_integer()) return Fail(place, "expected an integer");
        // Unsigned values are compared as unsigned, since 18446744073709551615 read as long long
        // could wrap to -1 and pass.
        if (j.is_number_unsigned() ? j.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max())
                                   : (j.get<long long>() < std::numeric_limits<int>::min() ||
                                      j.get<long long>() > std::numeric_limits<int>::max()))
            return Fail(place, "integer out of 32-bit range");
        out = j.get<int>();
        return true;
    }

    bool Bool(const Json& j, std::string_view place, bool& out) {
        if (!j.is_boolean()) return Fail(place, "expected true or false");
        out = j.get<bool>();
        return true;
    }

    bool String(const Json& j, std::string_view place, std::string& out, bool allowEmpty = false) {
        if (!j.is_string()) return Fail(place, "expected a string");
        // Assigned before the empty check, so a rejected empty string has already replaced the old
        // value.
        out = j.get<std::string>();
        if (!allowEmpty && out.empty()) return Fail(place, "must not be empty");
        return true;
    }

    // Optional member of an object; absent leaves `out` as it is.
    template <class T, class Fn>
    bool Optional(const Json& obj, std::string_view place, std::string_view key, T& out, Fn read) {
        // Only a missing key keeps the default; an explicit null reaches `read` and fails its type
        // check.
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        return (this->*read)(*it, Key(place, key), out);
    }

    const Json* Required(const Json& obj, std::string_view place, std::string_view key) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            Fail(Key(place, key), "missing");
            return nullptr;
        }
        // Points into `obj`, so it is valid only while that object lives unchanged.
        return &*it;
    }

private:
    std::string* error_;
};

} // namespace engine::animasset
