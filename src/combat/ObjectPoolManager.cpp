#include "combat/ObjectPoolManager.h"

#include <algorithm>
#include <cmath>

#include "combat/Damage.h"
#include "combat/KitCopy.h"
#include "combat/RayShoot.h"
#include "combat/WeaponLauncher.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/TypeInfo.h"
#include "platform/scene/World.h"
#include "platform/time/Clock.h"

using namespace engine;

namespace {
// The last pool found and its world: every shot asks, and a scene-wide search per shot made a
// frame with thousands of rounds in the air grow with their square.
ObjectPoolManager* gPool = nullptr;
World* gPoolWorld = nullptr;
} // namespace

ObjectPoolManager* ObjectPoolManager::Pool() {
    World* world = World::CurrentOrNull();
    if (!world) return nullptr;
    if (gPool && gPoolWorld == world) return gPool;
    gPool = world->FindObjectOfType<ObjectPoolManager>();
    gPoolWorld = gPool ? world : nullptr;
    return gPool;
}

namespace {

// The templates named by TemplateRef fields of the components in a template's tree.
void SpawnedTemplates(const Json& node, std::vector<TemplateRef>& out) {
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array())
        for (const Json& c : *comps) {
            auto type = c.find("type");
            const TypeInfo* info = type != c.end() && type->is_string() ? TypeRegistry::Find(type->get<std::string>()) : nullptr;
            if (!info) continue;
            for (auto it = c.begin(); it != c.end(); ++it) {
                const FieldInfo* f = it->is_string() ? info->FindField(it.key()) : nullptr;
                if (!f || f->codec != &CodecOf<TemplateRef>::Get()) continue;
                TemplateRef ref{it->get<std::string>(), TemplateLibrary::Get(it->get<std::string>())};
                if (ref) out.push_back(std::move(ref));
            }
        }
    if (auto kids = node.find("children"); kids != node.end() && kids->is_array())
        for (const Json& k : *kids) SpawnedTemplates(k, out);
}

} // namespace

void ObjectPoolManager::Start() {
    // After every Start of the first frame, when the level has switched its part of the scene on
    // and dropped the rest: the launchers left are the ones that will fire.
    Invoke([this] { PrepareForLaunchers(); }, 0);
}

void ObjectPoolManager::PrepareForLaunchers() {
    static constexpr int kMostCopies = 8;  // of one round; more in flight at once are made when fired
    static constexpr int kMostEffects = 16; // of one impact effect, shared by every launcher
    static constexpr float kEffectSeconds = std::max(Damage::kEffectLifeTime, RayShoot::kEffectLifeTime);
    std::vector<std::pair<TemplateRef, int>> wanted, effects;
    const auto want = [](std::vector<std::pair<TemplateRef, int>>& list, const TemplateRef& t, int n, int most) {
        if (!t) return;
        for (auto& [ref, count] : list)
            if (ref.tree == t.tree) {
                count = std::min(most, count + n);
                return;
            }
        list.push_back({t, std::min(most, n)});
    };
    std::vector<TemplateRef> spawned;
    // Inactive ones too: the player's other forms carry their own launchers.
    for (WeaponLauncher* launcher : gameObject().world().FindObjectsOfType<WeaponLauncher>(true)) {
        const int rounds = std::max(1, launcher->NumBullet);
        want(wanted, launcher->Missile, 2 * rounds, kMostCopies);
        want(wanted, launcher->Muzzle, 1, kMostCopies);
        want(wanted, launcher->Shell, 1, kMostCopies);
        // Each round's hit places an effect that stays for seconds, far longer than a round
        // flies: as many as one launcher's shots over that time.
        if (!launcher->Missile) continue;
        const float interval = std::max(launcher->FireRate, 0.05f);
        const int shots = static_cast<int>(std::ceil(kEffectSeconds / interval));
        spawned.clear();
        SpawnedTemplates(*launcher->Missile.tree, spawned);
        for (const TemplateRef& s : spawned) want(effects, s, shots * rounds, kMostEffects);
    }
    for (const auto& [ref, count] : wanted) Prepare(ref, count);
    for (const auto& [ref, count] : effects) Prepare(ref, count);
}

void ObjectPoolManager::OnEnable() {
    // A new pool in the scene is found on the next ask.
    gPool = nullptr;
    gPoolWorld = nullptr;
}

void ObjectPoolManager::OnDisable() {
    if (gPool == this) {
        gPool = nullptr;
        gPoolWorld = nullptr;
    }
}

ObjectPoolManager::~ObjectPoolManager() { OnDisable(); }

SceneObject* ObjectPoolManager::Spawn(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                                      Transform* parent, float lifeTime) {
    if (!tmpl) return nullptr;
    SceneObject* copy = nullptr;
    if (ObjectPoolManager* pool = Pool()) copy = pool->Take(tmpl, position, rotation, parent);
    else copy = Instantiate(tmpl, position, rotation, parent);
    if (!copy) return nullptr;
    auto* mark = copy->GetComponent<KitCopy>();
    if (!mark) mark = copy->AddComponent<KitCopy>();
    mark->source = tmpl.tree.get();
    mark->idle = false;
    mark->endAt = lifeTime > 0 ? Time::Now() + lifeTime : -1;
    return copy;
}

void ObjectPoolManager::End(SceneObject& copy) {
    if (copy.IsDestroyed()) return;
    auto* mark = copy.GetComponent<KitCopy>();
    if (mark && mark->idle) return; // already back
    ObjectPoolManager* pool = mark && mark->source ? Pool() : nullptr;
    if (pool) pool->Give(copy);
    else Destroy(&copy);
}


int ObjectPoolManager::Waiting(const TemplateRef& tmpl) {
    int n = PreparedCopies(tmpl);
    if (auto it = idle_.find(tmpl.tree.get()); it != idle_.end()) n += static_cast<int>(it->second.size());
    return n;
}

void ObjectPoolManager::Prepare(const TemplateRef& tmpl, int atLeast) {
    ObjectPoolManager* pool = Pool();
    if (!pool || !tmpl) return;
    // Each copy carries its pool marker from the start: adding it when the copy is taken allocated.
    const auto mark = [](SceneObject& copy) {
        if (!copy.GetComponent<KitCopy>()) copy.AddComponent<KitCopy>();
    };
    const auto top_up = [pool, mark](const TemplateRef& t, int n) {
        const int missing = n - pool->Waiting(t);
        if (missing <= 0 || !PrepareCopies(t, missing, mark)) return;
        pool->made_ += missing;
        // Room for every copy to come home without growing the list.
        auto& list = pool->idle_[t.tree.get()];
        list.reserve(std::max(list.capacity(), list.size()) + static_cast<std::size_t>(missing));
    };
    top_up(tmpl, atLeast);
    // One level down, as many as the rounds (each hit places one): what a projectile spawns
    // does not spawn copies of its own here.
    std::vector<TemplateRef> spawned;
    SpawnedTemplates(*tmpl.tree, spawned);
    for (const TemplateRef& s : spawned) top_up(s, atLeast);
}

int ObjectPoolManager::IdleCount() const {
    int n = 0;
    for (const auto& [key, list] : idle_) n += static_cast<int>(list.size());
    return n;
}

SceneObject* ObjectPoolManager::Take(const TemplateRef& tmpl, const Vec3& position, const Quat& rotation,
                                     Transform* parent) {
    // Found, not made: a template's list and its room are made when its copies are prepared.
    auto found = idle_.find(tmpl.tree.get());
    while (found != idle_.end() && !found->second.empty()) {
        auto& list = found->second;
        SceneObject* copy = list.back().Get();
        list.pop_back();
        if (!copy || copy->IsDestroyed()) continue; // died with a parent it was lent to
        copy->transform().SetParent(parent, true);
        copy->transform().SetPositionAndRotation(position, rotation);
        copy->SetActive(true);
        // A body handed out again starts at rest, as a fresh copy does.
        if (auto* body = copy->GetComponent<Rigidbody>()) {
            body->SetVelocity(Vec3(0.0f));
            body->SetAngularVelocity(Vec3(0.0f));
        }
        return copy;
    }
    if (PreparedCopies(tmpl) == 0) ++made_; // a prepared one was counted when it was built
    return Instantiate(tmpl, position, rotation, parent);
}

void ObjectPoolManager::Give(SceneObject& copy) {
    auto* mark = copy.GetComponent<KitCopy>();
    mark->idle = true;
    mark->endAt = -1;
    copy.SetActive(false);
    // A copy lent to a parent (a muzzle flash on its muzzle) comes home, so it does not die with
    // that parent; a free one (every round) stays where it is, switched off: moving it between
    // the scene's roots and the pool's children searched both lists, a cost per shot that grew
    // with the rounds in the air.
    if (copy.transform().parent()) copy.transform().SetParent(&transform(), true);
    idle_[mark->source].push_back(Ref<SceneObject>(&copy));
}
