/*
 * Turns controller and override documents into controller objects whose names are resolved to
 * indices, and caches them and their clips by path. Requests enter at AnimAssets::Controller,
 * which reads the file, picks the parser by the document's shape and stores only a successful
 * result. The parsers fetch clips, and an override its base, through the same cached entry points,
 * so loading can recurse. Order matters while parsing: parameters come before layers, and a
 * layer's states before its transitions, because later parts look up earlier ones. Finish then
 * derives the lookup tables and has to run again after the clips, states or parameters change. A
 * failure returns false or null, with the reason in an error string.
 */
#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "platform/anim/AssetReader.h"
#include "platform/services/Files.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"

namespace engine {
namespace {

using animasset::Index;
using animasset::Key;
using animasset::Quoted;
using animasset::Reader;

// As a transition's "from" this stands for the whole layer instead of one state. State() refuses
// it as a state name, so the two meanings cannot collide.
constexpr std::string_view kAnyState = "Any State";

// Parses one controller document; clip slots are shared when two states name the same file.
class ControllerParser {
public:
    // The controller is created empty and filled in place, which lets the lookups below search
    // what has been read so far. Because everything is appended to this one object, a parser is
    // good for a single document.
    ControllerParser(std::string file, std::string* error) : r_(error), out_(std::make_shared<AnimatorController>()) {
        out_->file = std::move(file);
    }

    // Stops at the first failure and returns null; the half-filled controller is then never handed
    // out.
    std::shared_ptr<AnimatorController> Parse(const Json& doc) {
        if (!r_.Object(doc, "", {"parameters", "layers"})) return nullptr;
        // Parameters may be absent but must be read before the layers: blend trees, speed
        // parameters and conditions store an index into this list, and a name not yet in it counts
        // as unknown.
        if (auto p = doc.find("parameters"); p != doc.end() && !Parameters(*p)) return nullptr;
        const Json* layers = r_.Required(doc, "", "layers");
        if (!layers || !r_.Array(*layers, "layers")) return nullptr;
        // Fail yields a bool, which does not fit this return type, hence the comma that makes the
        // result null.
        if (layers->empty()) return r_.Fail("layers", "needs at least the base layer"), nullptr;
        out_->layers.resize(layers->size());
        for (std::size_t i = 0; i < layers->size(); ++i)
            if (!Layer((*layers)[i], Index("layers", i), out_->layers[i])) return nullptr;
        // Has to come last, since it numbers the states and walks the clip slots that the layers
        // have just filled.
        out_->Finish();
        return out_;
    }

private:
    // Keeps the document's order, because a parameter's position in the list is the index that
    // states, trees and conditions refer to.
    bool Parameters(const Json& list) {
        if (!r_.Array(list, "parameters")) return false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string place = Index("parameters", i);
            const Json& j = list[i];
            if (!r_.Object(j, place, {"name", "type", "default"})) return false;
            AnimParam p;
            const Json* name = r_.Required(j, place, "name");
            if (!name || !r_.String(*name, Key(place, "name"), p.name)) return false;
            p.id = InternName(p.name);
            // Two parameters with one name would be resolved differently: FindParameter stops at
            // the first, while the table built in Finish keeps the last.
            for (const AnimParam& other : out_->parameters)
                if (other.id == p.id) return r_.Fail(Key(place, "name"), "duplicate parameter \"" + p.name + "\"");
            const Json* type = r_.Required(j, place, "type");
            std::string t;
            if (!type || !r_.String(*type, Key(place, "type"), t)) return false;
            if (t == "float") p.type = AnimParamType::Float;
            else if (t == "int") p.type = AnimParamType::Int;
            else if (t == "bool") p.type = AnimParamType::Bool;
            else if (t == "trigger") p.type = AnimParamType::Trigger;
            else return r_.Fail(Key(place, "type"), "expected float, int, bool or trigger, got \"" + t + "\"");
            // The default is read according to the declared type, so the type has to be known by
            // now. Without a default the value AnimParam starts with stays.
            if (auto d = j.find("default"); d != j.end()) {
                const std::string at = Key(place, "default");
                switch (p.type) {
                case AnimParamType::Float:
                    if (!r_.Number(*d, at, p.defaultFloat)) return false;
                    break;
                case AnimParamType::Int:
                    if (!r_.Integer(*d, at, p.defaultInt)) return false;
                    break;
                case AnimParamType::Bool:
                    if (!r_.Bool(*d, at, p.defaultBool)) return false;
                    break;
                case AnimParamType::Trigger:
                    return r_.Fail(at, "a trigger starts unset; it has no default");
                }
            }
            out_->parameters.push_back(std::move(p));
        }
        return true;
    }

    // Searches by text because the table indexed by name id does not exist until Finish. Returns
    // -1 for an unknown name.
    int FindParameter(std::string_view name) const {
        for (std::size_t i = 0; i < out_->parameters.size(); ++i)
            if (out_->parameters[i].name == name) return static_cast<int>(i);
        return -1;
    }

    // Resolves a name to a parameter index and insists on the float type. `out` is written before
    // the checks, so after a false return it may hold -1 or the index of a parameter of another
    // type and must not be used.
    bool FloatParameter(const Json& j, const std::string& place, int& out) {
        std::string name;
        if (!r_.String(j, place, name)) return false;
        out = FindParameter(name);
        if (out < 0) return r_.Fail(place, "unknown parameter \"" + name + "\"");
        if (out_->parameters[static_cast<std::size_t>(out)].type != AnimParamType::Float)
            return r_.Fail(place, "parameter \"" + name + "\" is not a float");
        return true;
    }

    // The clip cache returns the same pointer for the same path, so comparing pointers is enough
    // to spot a repeat. States naming walk, run and walk again get slots 0, 1 and 0. Slots are
    // only appended, so an index given out earlier stays valid.
    bool ClipSlot(const Json& j, const std::string& place, int& out) {
        std::string path;
        if (!r_.String(j, place, path)) return false;
        std::string why;
        auto clip = AnimAssets::Clip(path, &why);
        if (!clip) return r_.Fail(place, why);
        auto& clips = out_->clips;
        auto it = std::find(clips.begin(), clips.end(), clip);
        // For a new clip the distance to end() is the old size, which is exactly the slot
        // push_back fills next. It has to be taken before the push, which may invalidate the
        // iterator.
        out = static_cast<int>(it - clips.begin());
        if (it == clips.end()) clips.push_back(std::move(clip));
        return true;
    }

    // Fills a motion from a tree whose children are clips; a child cannot be another tree. The
    // kind is settled first because it decides which parameter key and which child key are
    // expected. On failure `m` may be partly filled.
    bool BlendTree(const Json& j, const std::string& place, AnimMotion& m) {
        if (!r_.Object(j, place, {"type", "parameter", "parameters", "children"})) return false;
        const Json* type = r_.Required(j, place, "type");
        std::string t;
        if (!type || !r_.String(*type, Key(place, "type"), t)) return false;
        if (t == "1D") {
            m.kind = AnimMotion::Kind::Blend1D;
            const Json* p = r_.Required(j, place, "parameter");
            if (!p || !FloatParameter(*p, Key(place, "parameter"), m.parameterX)) return false;
            // Both spellings are in the key list above, so the one that does not belong to this
            // kind has to be turned down separately.
            if (j.contains("parameters")) return r_.Fail(Key(place, "parameters"), "a 1D tree has one \"parameter\"");
        } else if (t == "2D") {
            m.kind = AnimMotion::Kind::Blend2D;
            const Json* p = r_.Required(j, place, "parameters");
            if (!p) return false;
            if (!p->is_array() || p->size() != 2) return r_.Fail(Key(place, "parameters"), "expected [x parameter, y parameter]");
            if (!FloatParameter((*p)[0], Index(Key(place, "parameters"), 0), m.parameterX) ||
                !FloatParameter((*p)[1], Index(Key(place, "parameters"), 1), m.parameterY))
                return false;
            if (j.contains("parameter")) return r_.Fail(Key(place, "parameter"), "a 2D tree has two \"parameters\"");
        } else {
            return r_.Fail(Key(place, "type"), "expected \"1D\" or \"2D\", got \"" + t + "\"");
        }
        const Json* children = r_.Required(j, place, "children");
        const std::string cplace = Key(place, "children");
        if (!children || !r_.Array(*children, cplace)) return false;
        if (children->empty()) return r_.Fail(cplace, "needs at least one clip");
        for (std::size_t i = 0; i < children->size(); ++i) {
            const std::string at = Index(cplace, i);
            const Json& c = (*children)[i];
            const bool is1D = m.kind == AnimMotion::Kind::Blend1D;
            if (!r_.Object(c, at, {"clip", is1D ? "threshold" : "position"})) return false;
            AnimBlendChild child;
            const Json* clip = r_.Required(c, at, "clip");
            if (!clip || !ClipSlot(*clip, Key(at, "clip"), child.clip)) return false;
            if (is1D) {
                const Json* th = r_.Required(c, at, "threshold");
                if (!th || !r_.Number(*th, Key(at, "threshold"), child.threshold)) return false;
                // Equal thresholds would become neighbours with no distance between them once
                // sorted. The comparison is exact, so 0.5 and 0.501 can stand side by side.
                for (const AnimBlendChild& o : m.children)
                    if (o.threshold == child.threshold) return r_.Fail(Key(at, "threshold"), "two children share this threshold");
            } else {
                const Json* pos = r_.Required(c, at, "position");
                if (!pos) return false;
                if (!pos->is_array() || pos->size() != 2) return r_.Fail(Key(at, "position"), "expected [x, y]");
                if (!r_.Number((*pos)[0], Index(Key(at, "position"), 0), child.position.x) ||
                    !r_.Number((*pos)[1], Index(Key(at, "position"), 1), child.position.y))
                    return false;
                for (const AnimBlendChild& o : m.children)
                    if (o.position == child.position) return r_.Fail(Key(at, "position"), "two children share this position");
            }
            m.children.push_back(child);
        }
        // Authors may list 1D children in any order: thresholds 1, 0, 0.5 end up as 0, 0.5, 1. No
        // two are equal here, so the result is fully determined. Only the children move; the clip
        // slots they name keep their numbers. 2D children stay in document order.
        if (m.kind == AnimMotion::Kind::Blend1D)
            std::sort(m.children.begin(), m.children.end(),
                      [](const AnimBlendChild& a, const AnimBlendChild& b) { return a.threshold < b.threshold; });
        return true;
    }

    // The keys are not checked against a fixed list here, because everything besides "type"
    // belongs to the behaviour itself and is judged when CreateBehaviour applies it.
    bool Behaviours(const Json& list, const std::string& place, std::vector<AnimBehaviourSpec>& out) {
        if (!r_.Array(list, place)) return false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = Index(place, i);
            const Json& j = list[i];
            if (!j.is_object()) return r_.Fail(at, "expected an object");
            const Json* type = r_.Required(j, at, "type");
            std::string name;
            if (!type || !r_.String(*type, Key(at, "type"), name)) return false;
            AnimBehaviourSpec spec;
            spec.type = BehaviourRegistry::Find(name);
            if (!spec.type) return r_.Fail(Key(at, "type"), "unknown behaviour \"" + name + "\"");
            // The whole object is copied and "type" taken out again, which leaves just the
            // behaviour's own fields for CreateBehaviour, now and later.
            spec.fields = j;
            spec.fields.erase("type");
            // Made once here so a field that does not fit fails the load, not a later Awake.
            std::string why;
            if (!CreateBehaviour(*spec.type, spec.fields, &why)) return r_.Fail(at, why);
            out.push_back(std::move(spec));
        }
        return true;
    }

    // Reads one state without its transitions, which Layer adds once every state of the layer is
    // known. A state with neither a clip nor a tree is accepted and keeps the default motion.
    bool State(const Json& j, const std::string& place, AnimState& s) {
        if (!r_.Object(j, place, {"name", "clip", "blendTree", "speed", "speedParameter", "behaviours"})) return false;
        const Json* name = r_.Required(j, place, "name");
        if (!name || !r_.String(*name, Key(place, "name"), s.name)) return false;
        if (s.name == kAnyState) return r_.Fail(Key(place, "name"), "\"Any State\" is reserved");
        s.id = InternName(s.name);
        if (!r_.Optional(j, place, "speed", s.speed, &Reader::Number)) return false;
        if (s.speed < 0) return r_.Fail(Key(place, "speed"), "must be 0 or more (playing backwards is not supported)");
        if (auto sp = j.find("speedParameter"); sp != j.end() && !FloatParameter(*sp, Key(place, "speedParameter"), s.speedParameter))
            return false;
        const auto clip = j.find("clip");
        const auto tree = j.find("blendTree");
        if (clip != j.end() && tree != j.end()) return r_.Fail(place, "a state plays a \"clip\" or a \"blendTree\", not both");
        if (clip != j.end()) {
            s.motion.kind = AnimMotion::Kind::Clip;
            if (!ClipSlot(*clip, Key(place, "clip"), s.motion.clip)) return false;
        } else if (tree != j.end() && !BlendTree(*tree, Key(place, "blendTree"), s.motion)) {
            return false;
        }
        if (auto b = j.find("behaviours"); b != j.end() && !Behaviours(*b, Key(place, "behaviours"), s.behaviours)) return false;
        return true;
    }

    // Resolves the parameter first, because its type decides which modes are allowed and how the
    // threshold is read.
    bool Condition(const Json& j, const std::string& place, AnimCondition& c) {
        if (!r_.Object(j, place, {"parameter", "mode", "threshold"})) return false;
        const Json* p = r_.Required(j, place, "parameter");
        std::string name;
        if (!p || !r_.String(*p, Key(place, "parameter"), name)) return false;
        c.parameter = FindParameter(name);
        if (c.parameter < 0) return r_.Fail(Key(place, "parameter"), "unknown parameter \"" + name + "\"");
        const AnimParamType type = out_->parameters[static_cast<std::size_t>(c.parameter)].type;
        const Json* m = r_.Required(j, place, "mode");
        std::string mode;
        if (!m || !r_.String(*m, Key(place, "mode"), mode)) return false;
        static constexpr std::pair<std::string_view, AnimConditionMode> kModes[] = {
            {"If", AnimConditionMode::If},           {"IfNot", AnimConditionMode::IfNot},
            {"Greater", AnimConditionMode::Greater}, {"Less", AnimConditionMode::Less},
            {"Equals", AnimConditionMode::Equals},   {"NotEqual", AnimConditionMode::NotEqual}};
        bool known = false;
        for (const auto& [n, v] : kModes)
            if (n == mode) {
                c.mode = v;
                known = true;
            }
        if (!known) return r_.Fail(Key(place, "mode"), "unknown mode \"" + mode + "\"");
        const bool flag = type == AnimParamType::Bool || type == AnimParamType::Trigger;
        const bool byValue = c.mode != AnimConditionMode::If && c.mode != AnimConditionMode::IfNot;
        const bool equality = c.mode == AnimConditionMode::Equals || c.mode == AnimConditionMode::NotEqual;
        // If and IfNot go with bools and triggers, the comparing modes with numbers, so the two
        // flags must differ. A bool with Greater gives true and true and is refused; a float with
        // If gives false and false and is refused too. A float with Equals passes that half but
        // fails the second, as equality is kept for ints.
        if (flag == byValue || (equality && type != AnimParamType::Int))
            return r_.Fail(Key(place, "mode"), "mode " + mode + " does not apply to parameter \"" + name + "\"");
        // A trigger counts as a flag and so gets past the check above with either mode; this
        // narrows it to If.
        if (type == AnimParamType::Trigger && c.mode == AnimConditionMode::IfNot)
            return r_.Fail(Key(place, "mode"), "a trigger is tested with If");
        if (byValue) {
            const Json* th = r_.Required(j, place, "threshold");
            if (!th) return false;
            // Equality on an int needs an integer threshold kept as an int: a float cannot tell
            // 16777217 from 16777216. The float copy is filled as well. An int compared with
            // Greater or Less takes the other branch, reads a plain number and leaves intThreshold
            // at its initial value.
            if (type == AnimParamType::Int && equality) {
                if (!r_.Integer(*th, Key(place, "threshold"), c.intThreshold)) return false;
                c.threshold = static_cast<float>(c.intThreshold);
            } else if (!r_.Number(*th, Key(place, "threshold"), c.threshold)) {
                return false;
            }
        } else if (j.contains("threshold")) {
            return r_.Fail(Key(place, "threshold"), "If and IfNot take no threshold");
        }
        return true;
    }

    // Gives the index within this layer, or -1. It finds only states that are already parsed,
    // which is why Layer reads all of them before the default state and the transitions.
    int FindState(const AnimLayer& layer, std::string_view name) const {
        for (std::size_t i = 0; i < layer.states.size(); ++i)
            if (layer.states[i].name == name) return static_cast<int>(i);
        return -1;
    }

    // Checks one transition and files it under the state it leaves, or in the layer's anyState
    // list. Each list keeps the document's order. Both ends are looked up in the given layer, so a
    // transition cannot cross layers.
    bool Transition(const Json& j, const std::string& place, AnimLayer& layer) {
        if (!r_.Object(j, place, {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "interrupts"}))
            return false;
        AnimTransition t;
        const Json* from = r_.Required(j, place, "from");
        std::string fromName, toName;
        if (!from || !r_.String(*from, Key(place, "from"), fromName)) return false;
        // -1 stands for both "Any State" and a name that was not found, so the next check compares
        // the name again to tell them apart.
        const int fromState = fromName == kAnyState ? -1 : FindState(layer, fromName);
        if (fromName != kAnyState && fromState < 0) return r_.Fail(Key(place, "from"), "unknown state \"" + fromName + "\"");
        const Json* to = r_.Required(j, place, "to");
        if (!to || !r_.String(*to, Key(place, "to"), toName)) return false;
        t.to = FindState(layer, toName);
        if (t.to < 0) return r_.Fail(Key(place, "to"), "unknown state \"" + toName + "\"");
        if (auto c = j.find("conditions"); c != j.end()) {
            if (!r_.Array(*c, Key(place, "conditions"))) return false;
            t.conditions.resize(c->size());
            for (std::size_t i = 0; i < c->size(); ++i)
                if (!Condition((*c)[i], Index(Key(place, "conditions"), i), t.conditions[i])) return false;
        }
        if (!r_.Optional(j, place, "hasExitTime", t.hasExitTime, &Reader::Bool)) return false;
        if (auto e = j.find("exitTime"); e != j.end()) {
            // An exit time without the flag is refused, not silently ignored, so the flag has to
            // be read first. There is no upper limit: 2.5 is accepted.
            if (!t.hasExitTime) return r_.Fail(Key(place, "exitTime"), "set \"hasExitTime\": true to use it");
            if (!r_.Number(*e, Key(place, "exitTime"), t.exitTime)) return false;
            if (t.exitTime < 0) return r_.Fail(Key(place, "exitTime"), "must be 0 or more");
        }
        if (!r_.Optional(j, place, "duration", t.duration, &Reader::Number)) return false;
        if (t.duration < 0) return r_.Fail(Key(place, "duration"), "must be 0 or more");
        // The value is not stored. The key exists so that a document may spell out false, while
        // true fails the load.
        bool interrupts = false;
        if (!r_.Optional(j, place, "interrupts", interrupts, &Reader::Bool)) return false;
        if (interrupts) return r_.Fail(Key(place, "interrupts"), "interrupting a transition is not supported");
        // Nothing to wait for: it would fire again every frame.
        if (!t.hasExitTime && t.conditions.empty()) return r_.Fail(place, "needs conditions or an exit time");
        if (fromState < 0 && t.hasExitTime) return r_.Fail(Key(place, "hasExitTime"), "\"Any State\" has no time to exit at");
        // Unknown names were refused earlier, so a negative index can only mean "Any State" here.
        if (fromState < 0) layer.anyState.push_back(std::move(t));
        else layer.states[static_cast<std::size_t>(fromState)].transitions.push_back(std::move(t));
        return true;
    }

    // Reads the states first, then the default state and the transitions, since both of these
    // refer to states by name.
    bool Layer(const Json& j, const std::string& place, AnimLayer& layer) {
        if (!r_.Object(j, place, {"name", "weight", "defaultState", "states", "transitions"})) return false;
        const Json* name = r_.Required(j, place, "name");
        if (!name || !r_.String(*name, Key(place, "name"), layer.name)) return false;
        if (!r_.Optional(j, place, "weight", layer.weight, &Reader::Number)) return false;
        if (layer.weight < 0 || layer.weight > 1) return r_.Fail(Key(place, "weight"), "must be between 0 and 1");
        const Json* states = r_.Required(j, place, "states");
        const std::string splace = Key(place, "states");
        if (!states || !r_.Array(*states, splace)) return false;
        if (states->empty()) return r_.Fail(splace, "needs at least one state");
        // Sized once up front, so each state is filled in place and none moves while the others
        // are read.
        layer.states.resize(states->size());
        for (std::size_t i = 0; i < states->size(); ++i) {
            if (!State((*states)[i], Index(splace, i), layer.states[i])) return false;
            // Compares only with the states before this one; the later slots are still empty.
            // Names have to be unique within a layer, so two layers may each have an "Idle".
            for (std::size_t k = 0; k < i; ++k)
                if (layer.states[k].id == layer.states[i].id)
                    return r_.Fail(Key(Index(splace, i), "name"), "duplicate state \"" + layer.states[i].name + "\"");
        }
        // Optional: without it the layer keeps the initial index from AnimLayer.
        if (auto d = j.find("defaultState"); d != j.end()) {
            std::string def;
            if (!r_.String(*d, Key(place, "defaultState"), def)) return false;
            layer.defaultState = FindState(layer, def);
            if (layer.defaultState < 0) return r_.Fail(Key(place, "defaultState"), "unknown state \"" + def + "\"");
        }
        if (auto t = j.find("transitions"); t != j.end()) {
            if (!r_.Array(*t, Key(place, "transitions"))) return false;
            for (std::size_t i = 0; i < t->size(); ++i)
                if (!Transition((*t)[i], Index(Key(place, "transitions"), i), layer)) return false;
        }
        return true;
    }

    Reader r_;
    std::shared_ptr<AnimatorController> out_;
};

// ---- loading -------------------------------------------------------------------------------

template <class T>
using Cache = std::map<std::string, std::shared_ptr<const T>, std::less<>>;

// Built on first use. The cache holds owning pointers, so a clip stays loaded until Clear even
// when no controller uses it. The transparent comparison lets a string_view be looked up without
// making a string.
Cache<AnimationClip>& Clips() {
    static Cache<AnimationClip> c;
    return c;
}

Cache<AnimatorController>& Controllers() {
    static Cache<AnimatorController> c;
    return c;
}

// The document at `path` under the assets folder; the reason in *error when there is none.
std::optional<Json> ReadAsset(std::string_view path, std::size_t limit, std::string* error) {
    // The reason is written through `error` without a null test, so callers pass the address of a
    // string of their own. The messages already start with the path.
    std::string why;
    auto text = Resources::Read(path, limit, &why);
    if (!text) {
        *error = std::string(path) + ": " + why;
        return std::nullopt;
    }
    auto json = ParseJson(*text, &why);
    if (!json) {
        *error = std::string(path) + ": " + why;
        return std::nullopt;
    }
    return json;
}

// Stores a controller reference as its path and loads the asset while reading. Path and asset are
// replaced together, after the load succeeded, so a failed read leaves the old reference as it
// was.
struct RefCodec final : Codec {
    bool Read(void* v, const Json& j, ReadContext& ctx) const override {
        auto& ref = *static_cast<AnimatorControllerRef*>(v);
        if (j.is_null()) {
            ref = {};
            return true;
        }
        if (!j.is_string()) return ctx.Fail("expected a controller or override file");
        std::string why;
        auto asset = AnimAssets::Controller(j.get_ref<const std::string&>(), &why);
        if (!asset) return ctx.Fail(why);
        ref.path = j.get<std::string>();
        ref.asset = std::move(asset);
        return true;
    }
    Json Write(const void* v, const WriteContext&) const override {
        const auto& ref = *static_cast<const AnimatorControllerRef*>(v);
        // A reference that has a path but no asset, as LoadController returns after a failure, is
        // written as null and loses its path.
        return ref.asset ? Json(ref.path) : Json(nullptr);
    }
};

} // namespace

// ---- controller ----------------------------------------------------------------------------

int AnimatorController::State(int layer, NameId id) const {
    // The sign is tested before the cast, which would turn -1 into a huge number. The result
    // counts within the layer, unlike AnimState::index, which runs through all layers; -1 covers
    // both a bad layer and an unknown state.
    if (layer < 0 || static_cast<std::size_t>(layer) >= layers.size()) return -1;
    const auto& states = layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].id == id) return static_cast<int>(i);
    return -1;
}

// Rebuilds each derived table from scratch, so it can run again on a copy whose clips were
// exchanged.
void AnimatorController::Finish() {
    paramByName_.clear();
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        const NameId id = parameters[i].id;
        // The table is indexed directly by name id, with -1 in the gaps. Parameters with ids 4 and
        // 9 give ten entries, eight of them -1, so its size follows the largest id and not the
        // number of parameters.
        if (id >= paramByName_.size()) paramByName_.resize(id + 1, -1);
        paramByName_[id] = static_cast<int>(i);
    }
    stateCount = 0;
    behaviourCount = 0;
    for (AnimLayer& l : layers)
        for (AnimState& s : l.states) {
            // Numbers the states across all layers: layers with 3 and 2 states get 0 to 2 and 3 to
            // 4, and stateCount ends at 5. Tables kept per state can then be flat arrays.
            s.index = stateCount++;
            behaviourCount += static_cast<int>(s.behaviours.size());
        }
    paths.clear();
    // For each clip, curvePaths lists the path index of each of its curves in curve order. Curves
    // on hip and knee in one clip and on knee and foot in the next give paths hip, knee, foot and
    // the lists 0, 1 and 1, 2. A bone shared by several clips thus has one index.
    curvePaths.assign(clips.size(), {});
    distinctPaths.assign(clips.size(), 1);
    for (std::size_t c = 0; c < clips.size(); ++c) {
        for (const AnimCurve& curve : clips[c]->curves) {
            auto it = std::find(paths.begin(), paths.end(), curve.path);
            const int index = static_cast<int>(it - paths.begin());
            // The flag starts at 1 and drops to 0 once a path appears twice in the same clip. The
            // search must come before the push below, or every curve would find itself.
            if (std::find(curvePaths[c].begin(), curvePaths[c].end(), index) != curvePaths[c].end()) distinctPaths[c] = 0;
            curvePaths[c].push_back(index);
            if (it == paths.end()) paths.push_back(curve.path);
        }
    }
}

// Works on a copy, because the original is shared through the cache. Slots keep their positions,
// so the clip indices in states and blend children remain right; a slot no replacement names keeps
// its clip.
std::shared_ptr<AnimatorController> AnimatorController::WithClips(
    const std::vector<std::pair<NameId, std::shared_ptr<const AnimationClip>>>& replace) const {
    auto copy = std::make_shared<AnimatorController>(*this);
    for (auto& slot : copy->clips)
        for (const auto& [name, clip] : replace)
            if (slot->nameId == name) {
                slot = clip;
                // Leaving at the first match keeps replacements from chaining. With walk replaced
                // by run and run by walk, a walk slot would otherwise become run and then match
                // the second pair and turn back.
                break;
            }
    // The new clips bring their own curves, so the paths and the per-clip lists copied from the
    // base no longer fit.
    copy->Finish();
    return copy;
}

std::shared_ptr<const AnimatorController> ParseController(const Json& document, std::string file, std::string* error) {
    return ControllerParser(std::move(file), error).Parse(document);
}

// Builds a controller from a base file plus replacements for some of its clips. The base comes
// through the cache, so several override sets share one loaded base.
std::shared_ptr<const AnimatorController> ParseOverride(const Json& doc, std::string file, std::string* error) {
    Reader r(error);
    if (!r.Object(doc, "", {"controller", "clips"})) return nullptr;
    const Json* base = r.Required(doc, "", "controller");
    std::string basePath;
    if (!base || !r.String(*base, "controller", basePath)) return nullptr;
    std::string why;
    auto controller = AnimAssets::Controller(basePath, &why);
    if (!controller) return r.Fail("controller", why), nullptr;
    // Keeps overrides one level deep: the base has to be a plain controller.
    if (controller->isOverride) return r.Fail("controller", "an override set's base must be a controller"), nullptr;
    const Json* clips = r.Required(doc, "", "clips");
    if (!clips) return nullptr;
    if (!clips->is_object()) return r.Fail("clips", "expected an object of clip name -> clip file"), nullptr;
    std::vector<std::pair<NameId, std::shared_ptr<const AnimationClip>>> replace;
    for (auto it = clips->begin(); it != clips->end(); ++it) {
        const std::string place = Quoted("clips", it.key());
        const NameId name = InternName(it.key());
        // Keys are matched against the names of the base's clips, not their file paths. One that
        // matches nothing fails the load, so a misspelt name does not pass as an override without
        // effect.
        const bool used = std::any_of(controller->clips.begin(), controller->clips.end(),
                                      [name](const auto& c) { return c->nameId == name; });
        if (!used) return r.Fail(place, "the base controller plays no clip named \"" + it.key() + "\""), nullptr;
        std::string path;
        if (!r.String(it.value(), place, path)) return nullptr;
        auto clip = AnimAssets::Clip(path, &why);
        if (!clip) return r.Fail(place, why), nullptr;
        replace.emplace_back(name, std::move(clip));
    }
    auto out = controller->WithClips(replace);
    // The copy still carries the base's file name and flag, so both are set to describe the
    // override.
    out->file = std::move(file);
    out->isOverride = true;
    return out;
}

// ---- assets --------------------------------------------------------------------------------

std::shared_ptr<const AnimationClip> AnimAssets::Clip(std::string_view path, std::string* error) {
    // The key is the path text as given. Failures are not stored, so asking again after one reads
    // the file again.
    auto& cache = Clips();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    // Collected locally because the caller may pass no error string, while ReadAsset needs
    // somewhere to write.
    std::string why;
    auto doc = ReadAsset(path, kMaxClipBytes, &why);
    std::shared_ptr<const AnimationClip> clip;
    if (doc) {
        clip = ParseClip(*doc, std::string(path), &why);
        // Only a parse failure needs the path added; a reason from ReadAsset already begins with
        // it.
        if (!clip) why = std::string(path) + ": " + why;
    }
    if (!clip) {
        if (error) *error = why;
        return nullptr;
    }
    cache.emplace(std::string(path), clip);
    return clip;
}

// Returns the cached controller or loads it, whether the file is a plain controller or an override
// set. For an override this calls itself through ParseOverride to get the base.
std::shared_ptr<const AnimatorController> AnimAssets::Controller(std::string_view path, std::string* error) {
    auto& cache = Controllers();
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    // An override set naming itself as its base would load forever.
    static std::vector<std::string> loading;
    // Holds the files being parsed at this moment, outermost first, so a longer loop is caught as
    // well: if A names B as its base and B names A, the second request for A fails here.
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
        if (error) *error = std::string(path) + ": names itself as its base";
        return nullptr;
    }
    std::string why;
    auto doc = ReadAsset(path, kMaxControllerBytes, &why);
    std::shared_ptr<const AnimatorController> controller;
    if (doc) {
        // The entry has to cover the whole parse, since that is where the nested request for a
        // base comes from, and it is removed on success and failure alike so the path can be asked
        // for again.
        loading.emplace_back(path);
        // A "controller" key marks an override set. A document that is not an object goes to
        // ParseController, whose first check deals with it.
        controller = doc->is_object() && doc->contains("controller") ? ParseOverride(*doc, std::string(path), &why)
                                                                     : ParseController(*doc, std::string(path), &why);
        loading.pop_back();
        if (!controller) why = std::string(path) + ": " + why;
    }
    if (!controller) {
        if (error) *error = why;
        return nullptr;
    }
    cache.emplace(std::string(path), controller);
    return controller;
}

// Never reports failure by its return type: the reason is logged and the reference keeps the path
// with a null asset, so callers have to test `asset`.
AnimatorControllerRef AnimAssets::LoadController(std::string_view path) {
    std::string why;
    AnimatorControllerRef ref{std::string(path), Controller(path, &why)};
    if (!ref.asset) Log::Error(why);
    return ref;
}

// Drops only the cache's own references. Controllers and clips still held elsewhere live on, but a
// later load of the same path creates a new object, so pointers from before and after do not
// compare equal.
void AnimAssets::Clear() {
    Clips().clear();
    Controllers().clear();
}

// The codec has no state, so one instance serves all references.
const Codec& CodecOf<AnimatorControllerRef>::Get() {
    static const RefCodec c;
    return c;
}

} // namespace engine
