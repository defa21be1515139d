#pragma once
// How the physics layer marks its Bullet objects, shared by the system's files.
namespace engine::bt::tags {

// userIndex of our Bullet objects; anything else (query probes) is foreign.
constexpr int kKindCollider = 1;
constexpr int kKindBody = 2;

// Broadphase groups. Pairs between our objects are decided by the pair filter; the groups let
// queries leave triggers out before any shape test.
constexpr int kGroupSolid = 1 << 0;
constexpr int kGroupTrigger = 1 << 1;
constexpr int kGroupQuery = 1 << 2;
constexpr int kMaskAll = -1;

} // namespace engine::bt::tags
