#include "platform/services/Json.h"

#include <unordered_map>
#include <vector>

namespace engine {
namespace {

// Builds the document from parser events. ordered_json's own builder looks up every
// key by a linear scan, which turns a 1 MiB object into minutes of work; here each
// open object keeps a hash index of its keys instead. Duplicate keys: the last wins.
class Builder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    Json root;
    std::string error;

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(number_integer_t v) { return Put(v); }
    bool number_unsigned(number_unsigned_t v) { return Put(v); }
    bool number_float(number_float_t v, const string_t&) { return Put(v); }
    bool string(string_t& v) { return Put(std::move(v)); }
    bool binary(binary_t& v) { return Put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(Json::object()); }
    bool start_array(std::size_t) { return Open(Json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(string_t& k) {
        pendingKey_ = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
        error = ex.what();
        return false;
    }

private:
    struct Frame {
        Json* value;
        std::unordered_map<std::string, std::size_t> index; // objects only
    };

    // Places a value where the parser is and returns where it now lives.
    Json* Place(Json&& v) {
        if (stack_.empty()) {
            root = std::move(v);
            return &root;
        }
        Frame& top = stack_.back();
        if (top.value->is_array()) {
            top.value->push_back(std::move(v));
            return &top.value->back();
        }
        auto& members = top.value->get_ref<Json::object_t&>();
        auto [it, fresh] = top.index.try_emplace(pendingKey_, members.size());
        if (fresh) {
            members.emplace_back(std::move(pendingKey_), std::move(v));
        } else {
            (members.begin() + it->second)->second = std::move(v);
        }
        return &(members.begin() + it->second)->second;
    }

    bool Put(Json&& v) {
        Place(std::move(v));
        return true;
    }

    bool Open(Json&& container) {
        if (stack_.size() >= kMaxJsonDepth) {
            error = "nesting deeper than " + std::to_string(kMaxJsonDepth) + " levels";
            return false;
        }
        Json* placed = Place(std::move(container));
        stack_.push_back({placed, {}});
        return true;
    }

    bool Close() {
        stack_.pop_back();
        return true;
    }

    // Pointers into parents stay valid: a parent only grows while its last child is
    // closed, and then the child's frame is already gone.
    std::vector<Frame> stack_;
    std::string pendingKey_;
};

} // namespace

std::optional<Json> ParseJson(std::string_view text, std::string* error) {
    Builder builder;
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& ex) {
        builder.error = ex.what();
    }
    if (!ok) {
        if (error) *error = builder.error.empty() ? "invalid JSON" : builder.error;
        return std::nullopt;
    }
    return std::move(builder.root);
}

std::string DumpJson(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace engine
