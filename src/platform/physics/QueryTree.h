#pragma once
// One walk of the broadphase's two trees (moving and resting objects) along a ray, nearest boxes
// first, handing each leaf's proxy to a visitor that may shorten the ray. The traversal stack is
// the caller's, so walks on several threads at once share nothing (Bullet's own ray walk keeps one
// stack in the broadphase). Private to the physics folder.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <cmath>
#include <vector>

#include "platform/physics/ShapeRaycast.h"

namespace engine::bt {

struct TreeRay {
    float o[3], inv[3];
    explicit TreeRay(const Ray& r) {
        for (int i = 0; i < 3; ++i) {
            o[i] = r.from[i];
            // An axis the ray does not move along: a huge factor keeps the slab test free of NaN.
            const float d = r.dir[i];
            inv[i] = std::fabs(d) > 1e-20f ? 1.0f / d : 1e30f;
        }
    }
    // Where the ray enters the box, if it does before tMax.
    bool Enters(const btDbvtVolume& v, float tMax, float& tEntry) const {
        const btVector3& mi = v.Mins();
        const btVector3& mx = v.Maxs();
        float lo = 0, hi = tMax;
        for (int i = 0; i < 3; ++i) {
            float t0 = (mi[i] - o[i]) * inv[i], t1 = (mx[i] - o[i]) * inv[i];
            if (t0 > t1) std::swap(t0, t1);
            lo = t0 > lo ? t0 : lo;
            hi = t1 < hi ? t1 : hi;
        }
        tEntry = lo;
        return lo <= hi;
    }
};

struct TreeStack {
    struct Entry {
        const btDbvtNode* node;
        float t;
    };
    std::vector<Entry> entries;
};

// visit(const btBroadphaseProxy&, float& tMax) for every leaf whose box the ray enters before
// tMax; the visitor may lower tMax (a closest-hit query) and the walk then skips what lies beyond.
template <class Visit>
void WalkTree(const btDbvtNode* root, const TreeRay& ray, float& tMax, TreeStack& stack, Visit&& visit) {
    float t;
    if (!root || !ray.Enters(root->volume, tMax, t)) return;
    auto& s = stack.entries;
    s.clear();
    s.push_back({root, t});
    while (!s.empty()) {
        const TreeStack::Entry e = s.back();
        s.pop_back();
        if (e.t > tMax) continue;
        if (e.node->isleaf()) {
            visit(*static_cast<const btBroadphaseProxy*>(e.node->data), tMax);
            continue;
        }
        const btDbvtNode* a = e.node->childs[0];
        const btDbvtNode* b = e.node->childs[1];
        float ta, tb;
        const bool ha = ray.Enters(a->volume, tMax, ta), hb = ray.Enters(b->volume, tMax, tb);
        if (ha && hb) {
            // The nearer child on top, so a closest-hit walk shortens the ray early.
            if (ta <= tb) {
                s.push_back({b, tb});
                s.push_back({a, ta});
            } else {
                s.push_back({a, ta});
                s.push_back({b, tb});
            }
        } else if (ha) {
            s.push_back({a, ta});
        } else if (hb) {
            s.push_back({b, tb});
        }
    }
}

template <class Visit>
void WalkBroadphase(const btDbvtBroadphase& bp, const Ray& r, float& tMax, TreeStack& stack, Visit&& visit) {
    const TreeRay ray(r);
    WalkTree(bp.m_sets[0].m_root, ray, tMax, stack, visit); // moving
    WalkTree(bp.m_sets[1].m_root, ray, tMax, stack, visit); // resting and static
}

} // namespace engine::bt
