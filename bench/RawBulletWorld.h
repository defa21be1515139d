#pragma once
// Bullet used directly, with the engine's own world settings (multipoint contacts, split
// impulse, no forced box updates), for benches that set the engine beside a plain loop.
#include <btBulletDynamicsCommon.h>

struct RawBulletWorld {
    struct Config : btDefaultCollisionConfiguration {
        Config() {
            setPlaneConvexMultipointIterations();
            setConvexConvexMultipointIterations();
        }
    };
    Config config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    explicit RawBulletWorld(float gravityY) {
        world.setForceUpdateAllAabbs(false);
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
        world.getSolverInfo().m_erp2 = 0.8f;
        world.setGravity({0, gravityY, 0});
    }
};
