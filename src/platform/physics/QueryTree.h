#pragma once
// One walk of the broadphase's two trees (moving and resting objects) along a ray, nearest boxes
// first, handing each leaf's proxy to a visitor that may shorten the ray; or over a box, for
// overlap tests. The traversal stack is
// the caller's, so walks on several threads at once share nothing (Bullet's own ray walk keeps one
// stack in the broadphase). Private to the physics folder.
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/physics/ShapeRaycast.h"

namespace engine::bt {

struct TreeRay {
    alignas(16) float o[4];
    alignas(16) float inv[4];
    explicit TreeRay(const Ray& r) {
        for (int i = 0; i < 3; ++i) {
            o[i] = r.from[i];
            inv[i] = Inverse(r.dir[i]);
        }
        o[3] = 0;
        inv[3] = 0;
    }
    // An axis the ray does not move along: a huge factor keeps the slab test free of NaN.
    static float Inverse(float d) { return std::fabs(d) > 1e-20f ? 1.0f / d : 1e30f; }
#if defined(__SSE2__)
    // The slabs' entry and exit times per axis (t0, t1): whether they overlap within [0, tMax],
    // and where the first one begins. Lane 3 is 0 * 0: it never narrows the range below 0 or
    // above tMax.
    static bool Overlap(__m128 t0, __m128 t1, float tMax, float& tEntry) {
        const __m128 lo4 = _mm_min_ps(t0, t1), hi4 = _mm_max_ps(t0, t1);
        __m128 lo = _mm_max_ps(lo4, _mm_shuffle_ps(lo4, lo4, _MM_SHUFFLE(3, 3, 3, 1)));
        lo = _mm_max_ss(_mm_max_ss(lo, _mm_movehl_ps(lo4, lo4)), _mm_setzero_ps());
        __m128 hi = _mm_min_ps(hi4, _mm_shuffle_ps(hi4, hi4, _MM_SHUFFLE(3, 3, 3, 1)));
        hi = _mm_min_ss(_mm_min_ss(hi, _mm_movehl_ps(hi4, hi4)), _mm_set_ss(tMax));
        tEntry = _mm_cvtss_f32(lo);
        return _mm_comile_ss(lo, hi);
    }
#endif
    // Where the ray enters the box, if it does before tMax (branch-free slab test).
    bool Enters(const btDbvtVolume& v, float tMax, float& tEntry) const {
        const btScalar* mi = v.Mins().m_floats;
        const btScalar* mx = v.Maxs().m_floats;
#if defined(__SSE2__)
        const __m128 vo = _mm_load_ps(o), vi = _mm_load_ps(inv);
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(mi), vo), vi);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(mx), vo), vi);
        return Overlap(t0, t1, tMax, tEntry);
#else
        const float x0 = (mi[0] - o[0]) * inv[0], x1 = (mx[0] - o[0]) * inv[0];
        const float y0 = (mi[1] - o[1]) * inv[1], y1 = (mx[1] - o[1]) * inv[1];
        const float z0 = (mi[2] - o[2]) * inv[2], z1 = (mx[2] - o[2]) * inv[2];
        const float lo = std::max(std::max(std::min(x0, x1), std::min(y0, y1)), std::max(std::min(z0, z1), 0.0f));
        const float hi = std::min(std::min(std::max(x0, x1), std::max(y0, y1)), std::min(std::max(z0, z1), tMax));
        tEntry = lo;
        return lo <= hi;
#endif
    }
};

// The same for a sphere swept along the ray: the boxes grown by its radius.
struct TreeSweep {
    TreeRay ray;
    alignas(16) float pad[4];
    TreeSweep(const Ray& r, float radius) : ray(r), pad{radius, radius, radius, 0} {}
    bool Enters(const btDbvtVolume& v, float tMax, float& tEntry) const {
        const btScalar* mi = v.Mins().m_floats;
        const btScalar* mx = v.Maxs().m_floats;
#if defined(__SSE2__)
        const __m128 vo = _mm_load_ps(ray.o), vi = _mm_load_ps(ray.inv), vp = _mm_load_ps(pad);
        const __m128 t0 = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(_mm_loadu_ps(mi), vp), vo), vi);
        const __m128 t1 = _mm_mul_ps(_mm_sub_ps(_mm_add_ps(_mm_loadu_ps(mx), vp), vo), vi);
        return TreeRay::Overlap(t0, t1, tMax, tEntry);
#else
        btDbvtVolume grown = v;
        grown.Expand(btVector3(pad[0], pad[1], pad[2]));
        return ray.Enters(grown, tMax, tEntry);
#endif
    }
};

// Grows only when a tree is deeper than it has ever been on this thread.
class TreeStack {
public:
    struct Entry {
        const btDbvtNode* node;
        float t;
    };
    // Room for a tree of the usual depth before the first walk.
    TreeStack() { entries_.resize(64); }
    void Clear() { top_ = 0; }
    bool Empty() const { return top_ == 0; }
    void Push(const btDbvtNode* node, float t) {
        if (top_ == entries_.size()) entries_.resize(std::max<std::size_t>(64, entries_.size() * 2));
        entries_[top_++] = {node, t};
    }
    Entry Pop() { return entries_[--top_]; }

private:
    std::vector<Entry> entries_;
    std::size_t top_ = 0;
};

// visit(const btBroadphaseProxy&, float& tMax) for every leaf whose box the ray (a TreeRay or a
// TreeSweep) enters before tMax; the visitor may lower tMax (a closest-hit query) and the walk
// then skips what lies beyond.
template <class RayKind, class Visit>
void WalkTree(const btDbvtNode* root, const RayKind& ray, float& tMax, TreeStack& s, Visit&& visit) {
    float t;
    if (!root || !ray.Enters(root->volume, tMax, t)) return;
    const btDbvtNode* node = root; // the stack is empty: a walk ends only when it is
    for (;;) {
        if (node->isleaf()) {
            visit(*static_cast<const btBroadphaseProxy*>(node->data), tMax);
        } else {
            const btDbvtNode* a = node->childs[0];
            const btDbvtNode* b = node->childs[1];
            float ta, tb;
            const bool ha = ray.Enters(a->volume, tMax, ta), hb = ray.Enters(b->volume, tMax, tb);
            if (ha && hb) {
                // Into the nearer child at once, the other kept: a closest-hit walk then shortens
                // the ray early and skips most of what it kept.
                if (ta <= tb) {
                    s.Push(b, tb);
                    node = a;
                } else {
                    s.Push(a, ta);
                    node = b;
                }
                continue;
            }
            if (ha || hb) {
                node = ha ? a : b;
                continue;
            }
        }
        // The next kept node that still lies before the (perhaps shortened) ray's end.
        for (;;) {
            if (s.Empty()) return;
            const TreeStack::Entry e = s.Pop();
            if (e.t <= tMax) {
                node = e.node;
                break;
            }
        }
    }
}

// visit(const btBroadphaseProxy&) for every leaf whose box overlaps `box`, in the order of
// Bullet's own box query.
template <class Visit>
void WalkTreeBox(const btDbvtNode* root, const btDbvtVolume& box, TreeStack& s, Visit&& visit) {
    if (!root) return;
    s.Push(root, 0);
    while (!s.Empty()) {
        const btDbvtNode* n = s.Pop().node;
        if (!Intersect(n->volume, box)) continue;
        if (n->isinternal()) {
            s.Push(n->childs[0], 0);
            s.Push(n->childs[1], 0);
        } else {
            visit(*static_cast<const btBroadphaseProxy*>(n->data));
        }
    }
}

template <class Visit>
void WalkBroadphaseBox(const btDbvtBroadphase& bp, const btVector3& mins, const btVector3& maxs, TreeStack& s,
                       Visit&& visit) {
    const btDbvtVolume box = btDbvtVolume::FromMM(mins, maxs);
    WalkTreeBox(bp.m_sets[0].m_root, box, s, visit);
    WalkTreeBox(bp.m_sets[1].m_root, box, s, visit);
}

template <class Visit>
void WalkBroadphase(const btDbvtBroadphase& bp, const Ray& r, float& tMax, TreeStack& stack, Visit&& visit) {
    const TreeRay ray(r);
    WalkTree(bp.m_sets[0].m_root, ray, tMax, stack, visit); // moving
    WalkTree(bp.m_sets[1].m_root, ray, tMax, stack, visit); // resting and static
}

// The same walk for a sphere of `radius` swept along the ray.
template <class Visit>
void WalkBroadphaseSweep(const btDbvtBroadphase& bp, const Ray& r, float radius, float& tMax, TreeStack& stack,
                         Visit&& visit) {
    const TreeSweep sweep(r, radius);
    WalkTree(bp.m_sets[0].m_root, sweep, tMax, stack, visit);
    WalkTree(bp.m_sets[1].m_root, sweep, tMax, stack, visit);
}

} // namespace engine::bt
