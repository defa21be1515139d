/*
 * Builds staged objects from scene or template JSON in separate steps. BeginScene checks the
 * document and lists its root nodes, and BuildSome creates them a batch at a time; BuildTree does
 * the same for a single tree. Both go through BuildObject, which expands templates and sets keys
 * and components, while overrides and references are only queued. Finish then applies the
 * overrides and resolves the references, or discards all the roots on the first error.
 * PrepareLoaded runs the hooks gathered for the loaded components. The first error is kept and
 * makes the later steps fail.
 */
#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <charconv>

#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace engine {
namespace {

constexpr int kMaxDepth = 64; // guards against runaway nesting and template cycles
// Nested templates multiply: a few KB can ask for millions of objects. Real scenes stay far below.
constexpr int kMaxObjectsPerFile = 200000;

bool IsObjectKey(std::string_view k) {
    static constexpr std::string_view keys[] = {"name", "id", "tag", "layer", "active", "position", "rotation",
                                                "scale", "template", "overrides", "components", "children"};
    for (auto key : keys)
        if (k == key) return true;
    return false;
}

// Function-local, so the list exists by the first registration even if that happens during static
// initialisation.
std::vector<std::pair<const TypeInfo*, void (*)(World&)>>& StagedHooks() {
    static std::vector<std::pair<const TypeInfo*, void (*)(World&)>> hooks;
    return hooks;
}

std::vector<std::pair<const TypeInfo*, void (*)(Component&)>>& LoadedHooks() {
    static std::vector<std::pair<const TypeInfo*, void (*)(Component&)>> hooks;
    return hooks;
}

// Counts the BuildObject calls now on the stack. An instance uses two levels, one for its node and
// one for the template's tree, so it reaches the limit sooner than plain nesting.
int gDepth = 0;
struct DepthGuard {
    DepthGuard() { ++gDepth; }
    ~DepthGuard() { --gDepth; }
};

} // namespace

// The same type and function are kept once, so registering twice does no harm. The hook is called
// for each matching component entry of a file, so it must tolerate repeated calls.
void SceneLoader::OnStaged(const TypeInfo& type, void (*prepare)(World&)) {
    for (const auto& [t, fn] : StagedHooks())
        if (t == &type && fn == prepare) return;
    StagedHooks().emplace_back(&type, prepare);
}

void SceneLoader::OnLoaded(const TypeInfo& type, void (*prepare)(Component&)) {
    for (const auto& [t, fn] : LoadedHooks())
        if (t == &type && fn == prepare) return;
    LoadedHooks().emplace_back(&type, prepare);
}

void SceneLoader::PrepareLoaded() {
    // The list is moved out first, so a hook that leads back into this loader cannot disturb the
    // loop, and a second call finds nothing to do.
    const auto due = std::move(loaded_);
    loaded_.clear();
    // An earlier hook may have destroyed this component.
    for (const auto& [c, prepare] : due)
        if (!c->IsDestroyed()) prepare(*c);
}

SceneLoader::SceneLoader(World& world, std::string file, Scene* scene)
    : world_(world), file_(std::move(file)), scene_(scene) {
    // This entry must come first and stays without a root: BuildObject recognises it by address,
    // and Resolve takes a missing root to mean that "@" paths begin with the name of a scene root.
    // Queued work keeps pointers to scopes, so adding more must not move them.
    scopes_.emplace_back(); // the scene scope
}

SceneLoader::~SceneLoader() = default;

// Only the first error is recorded, since later ones tend to follow from it. For file "a.json", an
// object with path "Hall/Door", component "Mover" and field "speed" it reads "a.json: Hall/Door:
// Mover.speed: " and the message. It always returns false; callers that return a pointer add ",
// nullptr".
bool SceneLoader::Fail(const SceneObject* o, std::string_view component, std::string_view field,
                       std::string_view message) {
    if (!error_.empty()) return false;
    error_ = file_;
    error_ += ": ";
    error_ += o ? o->Path() : std::string("(scene)");
    if (!component.empty()) {
        error_ += ": ";
        error_ += component;
        if (!field.empty()) {
            error_ += ".";
            error_ += field;
        }
    } else if (!field.empty()) {
        error_ += ": ";
        error_ += field;
    }
    error_ += ": ";
    error_ += message;
    return false;
}

// Stores pointers into the document, and queued overrides point into it later as well, so the
// caller must keep it alive and unchanged until Finish has run.
bool SceneLoader::BeginScene(const Json& document) {
    document_ = &document;
    if (!document.is_object()) return Fail(nullptr, "", "", "a scene file holds one JSON object");
    auto name = document.find("scene");
    if (name == document.end() || !name->is_string()) return Fail(nullptr, "", "scene", "missing scene name");
    sceneName_ = name->get<std::string>();
    auto objects = document.find("objects");
    if (objects == document.end() || !objects->is_array()) return Fail(nullptr, "", "objects", "missing object list");
    for (auto it = document.begin(); it != document.end(); ++it)
        if (it.key() != "scene" && it.key() != "objects") return Fail(nullptr, "", it.key(), "unknown key");
    for (const Json& node : *objects) rootNodes_.push_back(&node);
    return true;
}

// Measured in root nodes, not objects: 3 of 4 roots begun gives 0.75, however large each one is. A
// scene without roots counts as complete.
float SceneLoader::BuildFraction() const {
    return rootNodes_.empty() ? 1.0f : static_cast<float>(nextRoot_) / static_cast<float>(rootNodes_.size());
}

// The budget is checked between roots only. With a budget of 100, a root that expands to 500
// objects is still built whole, and the next one waits for another call. True means no error so
// far, not that all roots are built.
bool SceneLoader::BuildSome(int budget) {
    const int start = built_;
    while (nextRoot_ < rootNodes_.size() && built_ - start < budget) {
        if (!BuildObject(*rootNodes_[nextRoot_++], nullptr, scopes_.front())) return false;
    }
    return error_.empty();
}

// Remembers the parent so that BuildObject can tell the top of this tree from its descendants and
// list it in roots_.
SceneObject* SceneLoader::BuildTree(const Json& node, Transform* parent) {
    buildParent_ = parent;
    // A tree on its own (template, copy): "@" paths start at its root.
    return BuildObject(node, parent, scopes_.emplace_back());
}

SceneObject* SceneLoader::BuildObject(const Json& node, Transform* parent, Scope& scope) {
    DepthGuard guard;
    if (gDepth > kMaxDepth) return Fail(parent ? &parent->gameObject() : nullptr, "", "", "objects nested too deep"), nullptr;
    if (!node.is_object()) return Fail(parent ? &parent->gameObject() : nullptr, "", "", "an object must be a JSON object"), nullptr;
    SceneObject* o = nullptr;

    if (auto tmpl = node.find("template"); tmpl != node.end()) {
        if (!tmpl->is_string()) return Fail(parent ? &parent->gameObject() : nullptr, "", "template", "expected a template name"), nullptr;
        std::string why;
        auto tree = TemplateLibrary::Get(tmpl->get<std::string>(), &why);
        if (!tree) return Fail(parent ? &parent->gameObject() : nullptr, "", "template", why), nullptr;
        // Overrides queued while this tree is built point at values inside its JSON, so it has to
        // stay alive until Finish.
        heldTemplates_.push_back(tree);
        // Ids inside a template instance are its own; "@" paths start at its root.
        Scope& inner = scopes_.emplace_back();
        o = BuildObject(*tree, parent, inner);
        if (!o) return nullptr;
        // When the template's own top node is an instance too, creation sets the root of the
        // innermost scope only, and a child added by that node could have claimed this one. The
        // assignment settles it.
        inner.root = o;
        // The instance's own keys use the outer scope: an id written here belongs to the
        // surrounding file, not to the template.
        if (!ApplyObjectKeys(*o, node, scope, true)) return nullptr;
        // Queued rather than applied, as the whole tree must exist first. A nested template queues
        // its overrides during the recursive call above, before this one, so the outer file's
        // value is applied later and wins.
        if (auto ov = node.find("overrides"); ov != node.end()) {
            if (!ov->is_object()) return Fail(o, "", "overrides", "expected an object"), nullptr;
            for (auto it = ov->begin(); it != ov->end(); ++it)
                overrides_.push_back({o, &scope, it.key(), &it.value(), o->Path()});
        }
        return o;
    }

    auto name = node.find("name");
    if (name == node.end() || !name->is_string()) return Fail(parent ? &parent->gameObject() : nullptr, "", "name", "an object needs a name"), nullptr;
    // built_ runs over the whole loader, templates included, and is tested before creation, so the
    // object over the limit is never made.
    if (built_ >= kMaxObjectsPerFile)
        return Fail(parent ? &parent->gameObject() : nullptr, "", "",
                    "more than " + std::to_string(kMaxObjectsPerFile) + " objects (templates expanding without end?)"),
               nullptr;
    o = world_.CreateStaged(name->get<std::string>(), scene_, parent);
    if (parent == buildParent_) roots_.push_back(o); // tracked at once, so a failed load frees it
    ++built_;
    if (!scope.root && &scope != &scopes_.front()) scope.root = o; // first object of a template
    if (node.contains("overrides")) return Fail(o, "", "overrides", "overrides belong to template instances"), nullptr;
    if (!ApplyObjectKeys(*o, node, scope, false)) return nullptr;
    return o;
}

// Shared by plain objects, instances and single-key overrides. The instance flag lets "name"
// rename the object, which a plain one received at creation, and lets components merge with
// existing ones. "template" and "overrides" pass the key check but have no branch here, as
// BuildObject handles them.
bool SceneLoader::ApplyObjectKeys(SceneObject& o, const Json& node, Scope& scope, bool instance) {
    for (auto it = node.begin(); it != node.end(); ++it) {
        const std::string& key = it.key();
        const Json& v = it.value();
        if (!IsObjectKey(key)) return Fail(&o, "", key, "unknown key");
        if (key == "name") {
            if (!v.is_string()) return Fail(&o, "", key, "expected a string");
            if (instance) o.SetName(v.get<std::string>());
        } else if (key == "id") {
            if (!v.is_string()) return Fail(&o, "", key, "expected a string");
            if (!scope.ids.emplace(v.get<std::string>(), &o).second) return Fail(&o, "", key, "duplicate id");
        } else if (key == "tag") {
            if (!v.is_string()) return Fail(&o, "", key, "expected a string");
            o.SetTag(v.get<std::string>());
        } else if (key == "layer") {
            // The range is tested as long long before narrowing; 4294967296 cast straight to int
            // would typically come out as layer 0.
            if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 31)
                return Fail(&o, "", key, "expected a layer 0 to 31");
            o.SetLayer(v.get<int>());
        } else if (key == "active") {
            if (!v.is_boolean()) return Fail(&o, "", key, "expected true or false");
            o.activeSelf_ = v.get<bool>(); // staged: no callbacks yet
        } else if (key == "position" || key == "scale") {
            Vec3 p;
            ReadContext ctx;
            if (!CodecFor<Vec3>().Read(&p, v, ctx)) return Fail(&o, "", key, ctx.error);
            if (key == "position") o.transform().SetLocalPosition(p);
            else o.transform().SetLocalScale(p);
        } else if (key == "rotation") {
            Quat q;
            ReadContext ctx;
            if (!CodecFor<Quat>().Read(&q, v, ctx)) return Fail(&o, "", key, ctx.error);
            o.transform().SetLocalRotation(q);
        } else if (key == "components") {
            if (!ApplyComponents(o, v, scope, instance)) return false;
        } else if (key == "children") {
            if (!v.is_array()) return Fail(&o, "", key, "expected an array");
            // Children share the scope they are written in, so their ids must be unique across the
            // whole file or template.
            for (const Json& child : v)
                if (!BuildObject(child, &o.transform(), scope)) return false;
        }
    }
    return true;
}

bool SceneLoader::ApplyComponents(SceneObject& o, const Json& list, Scope& scope, bool mergeWithTemplate) {
    if (!list.is_array()) return Fail(&o, "", "components", "expected an array");
    for (const Json& entry : list) {
        if (!entry.is_object()) return Fail(&o, "", "components", "a component must be a JSON object");
        auto typeIt = entry.find("type");
        if (typeIt == entry.end() || !typeIt->is_string()) return Fail(&o, "", "components", "a component needs a \"type\"");
        const std::string typeName = typeIt->get<std::string>();
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type || !type->create) return Fail(&o, typeName, "", "unknown component");
        // A template instance may name a component its template already has: fields override it.
        Component* c = nullptr;
        // Matches the exact type, not a base, and takes the last match. Components added by
        // earlier entries of this list count as well, so two entries of one type on an instance
        // end up in one component.
        if (mergeWithTemplate)
            for (auto& existing : o.components_)
                if (&existing->Type() == type) c = existing.get();
        if (!c) c = o.AddComponent(*type);
        if (!c) return Fail(&o, typeName, "", "an abstract type, name one of its concrete kinds");
        // Runs before the entry's fields are read, so the hook sees the world but not yet this
        // component's values.
        for (const auto& [hookType, prepare] : StagedHooks())
            if (type->IsA(*hookType)) prepare(world_);
        // A template and its instance can both name the same component; the search keeps it from
        // being prepared twice by one hook.
        for (const auto& [hookType, prepare] : LoadedHooks())
            if (type->IsA(*hookType) && std::find(loaded_.begin(), loaded_.end(), std::make_pair(c, prepare)) == loaded_.end())
                loaded_.emplace_back(c, prepare);
        for (auto it = entry.begin(); it != entry.end(); ++it) {
            if (it.key() == "type") continue;
            const FieldInfo* f = type->FindField(it.key());
            // A type that declares its own "enabled" field gets the value there; the component's
            // switch is set only when no such field exists.
            if (!f && it.key() == "enabled") {
                if (!it->is_boolean()) return Fail(&o, typeName, "enabled", "expected true or false");
                c->enabled_ = it->get<bool>();
                continue;
            }
            if (!f) return Fail(&o, typeName, it.key(), "unknown field");
            if (!ReadField(o, c, *f, typeName, it.value(), scope)) return false;
        }
    }
    return true;
}

// Reads plain values at once and queues references for Finish. The same field may be read again by
// a merge or an override. Queued references are keyed by the field's address, so those of a list
// are all dropped together. The deferRef callback borrows its arguments and must not be kept
// beyond Read; what it queues holds its own strings.
bool SceneLoader::ReadField(SceneObject& o, void* owner, const FieldInfo& f, const std::string& typeName,
                            const Json& value, Scope& scope) {
    ReadContext ctx;
    void* address = f.address(owner);
    // An override or merged instance replaces the template's value whole; references the old
    // value was waiting for would point into memory the new read may have freed.
    std::erase_if(refs_, [address](const PendingRef& r) { return r.field == address; });
    // The place a reference names in its error line, spelt out only for fields holding one:
    // most fields are not references, and the path is a string built a level up at a time.
    ctx.deferRef = [this, &scope, &o, &typeName, &f, address](std::string ref,
                                                             std::function<bool(SceneObject*, std::string&)> assign) {
        refs_.push_back({address, &scope, std::move(ref), std::move(assign), file_ + ": " + o.Path() + ": " + typeName + "." + f.name});
    };
    if (!f.codec->Read(address, value, ctx)) return Fail(&o, typeName, f.name, ctx.error);
    return true;
}

// Returns null for whatever it cannot match, which Finish reports as a dangling reference. "#id"
// looks only in the scope where the reference was written, so a template and the file around it do
// not see each other's ids.
SceneObject* SceneLoader::Resolve(const Scope& scope, const std::string& ref) const {
    if (ref.size() > 1 && ref[0] == '#') {
        auto it = scope.ids.find(ref.substr(1));
        return it != scope.ids.end() ? it->second : nullptr;
    }
    if (!ref.empty() && ref[0] == '&') {
        // "&index:generation": a live object, written by a copy of a subtree.
        std::uint32_t index = 0, gen = 0;
        const char* b = ref.data() + 1;
        const char* e = ref.data() + ref.size();
        auto r1 = std::from_chars(b, e, index);
        // For "&12:3" this stops at the colon with index 12, and the second parse gives generation
        // 3. "&12" ends too early, and "&12:3x" fails below because text is left over. The end is
        // tested before the character is read.
        if (r1.ec != std::errc() || r1.ptr == e || *r1.ptr != ':') return nullptr;
        auto r2 = std::from_chars(r1.ptr + 1, e, gen);
        if (r2.ec != std::errc() || r2.ptr != e) return nullptr;
        // The handle table holds any Object, so the cast weeds out other kinds; a stale generation
        // already resolves to null.
        return dynamic_cast<SceneObject*>(handles::Resolve(index, gen));
    }
    if (ref.empty() || ref[0] != '@') return nullptr;
    std::string_view path(ref);
    path.remove_prefix(1);
    if (scope.root) {
        if (path.empty()) return scope.root;
        Transform* t = scope.root->transform().Find(path);
        return t ? &t->gameObject() : nullptr;
    }
    // For "@Hall/Door" the root name is "Hall" and "Door" is searched below it. Without a slash,
    // the whole path is the root name.
    const auto slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    for (SceneObject* r : roots_) {
        if (r->name() != rootName) continue;
        if (slash == std::string_view::npos) return r;
        // If this root lacks the path, the loop goes on, as another root may have the same name.
        if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->gameObject();
    }
    return nullptr;
}

bool SceneLoader::ApplyOverride(const PendingOverride& ov) {
    // "Child/Path/Type.field", "Type.field", or "Child/Path.active" (also name/tag/layer/position/rotation/scale).
    const auto dot = ov.key.rfind('.');
    if (dot == std::string::npos) return Fail(ov.instance, "", ov.key, "an override key is \"path/Type.field\"");
    const std::string target = ov.key.substr(0, dot);
    const std::string field = ov.key.substr(dot + 1);
    const auto slash = target.rfind('/');
    const std::string lastPart = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string objectPath = slash == std::string::npos ? std::string() : target.substr(0, slash);

    // Type names are tried first, so a last part that is both a registered type and a child's name
    // is taken as the component.
    if (const TypeInfo* type = TypeRegistry::Find(lastPart)) {
        Transform* t = objectPath.empty() ? &ov.instance->transform() : ov.instance->transform().Find(objectPath);
        if (!t) return Fail(ov.instance, "", ov.key, "no object \"" + objectPath + "\" in the template");
        SceneObject& o = t->gameObject();
        Component* c = o.GetComponent(*type);
        if (!c) return Fail(&o, lastPart, field, "the object has no such component");
        if (field == "enabled" && !type->FindField(field)) {
            if (!ov.value->is_boolean()) return Fail(&o, lastPart, field, "expected true or false");
            c->enabled_ = ov.value->get<bool>();
            return true;
        }
        const FieldInfo* f = type->FindField(field);
        if (!f) return Fail(&o, lastPart, field, "unknown field");
        return ReadField(o, c, *f, lastPart, *ov.value, *ov.scope);
    }
    Transform* t = target.empty() ? &ov.instance->transform() : ov.instance->transform().Find(target);
    if (!t) return Fail(ov.instance, "", ov.key, "no object \"" + target + "\" in the template");
    if (field == "id" || field == "components" || field == "children" || field == "template" || !IsObjectKey(field))
        return Fail(&t->gameObject(), "", ov.key, "cannot override \"" + field + "\"");
    // Wrapping the value as a one-key object reuses the checks made for keys in a file. The copy
    // ends with this call, which works because "children", whose nested overrides would keep
    // pointers into it, was refused above.
    Json one = Json::object();
    one[field] = *ov.value;
    return ApplyObjectKeys(t->gameObject(), one, *ov.scope, true);
}

bool SceneLoader::Finish() {
    if (!error_.empty()) {
        Discard();
        return false;
    }
    // Overrides go first because they can replace a field whose reference is queued, or queue a
    // new one; resolving earlier would use the template's targets.
    for (const auto& ov : overrides_)
        if (!ApplyOverride(ov)) {
            Discard();
            return false;
        }
    for (const auto& r : refs_) {
        SceneObject* target = Resolve(*r.scope, r.ref);
        if (!target) {
            // Written directly instead of through Fail, as the place was already spelt out when
            // the reference was queued.
            if (error_.empty()) error_ = r.where + ": dangling reference \"" + r.ref + "\"";
            Discard();
            return false;
        }
        std::string why;
        if (!r.assign(target, why)) {
            if (error_.empty()) error_ = r.where + ": " + why;
            Discard();
            return false;
        }
    }
    refs_.clear();
    overrides_.clear();
    return true;
}

// Drops the raw component pointers along with the staged roots they belong to. error_ is left
// alone so the cause can still be read.
void SceneLoader::Discard() {
    loaded_.clear();
    for (SceneObject* r : roots_) world_.DiscardStaged(*r);
    roots_.clear();
    refs_.clear();
    overrides_.clear();
}

} // namespace engine
