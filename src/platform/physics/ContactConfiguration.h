#pragma once
// Bullet's collision configuration with the game's contact algorithms: capsules against boxes
// found directly (CapsuleBoxAlgorithm), and no multi-point perturbation for bodies that cannot
// tip over (both tilt axes frozen: the characters), where the extra points change nothing.
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <memory>

class btCollisionObject;

namespace engine::bt {

class ContactConfiguration final : public btDefaultCollisionConfiguration {
public:
    ContactConfiguration();
    ~ContactConfiguration() override;

    btCollisionAlgorithmCreateFunc* getCollisionAlgorithmCreateFunc(int proxyType0, int proxyType1) override;

    // True when the object is a body whose x and z rotations are frozen.
    static bool Upright(const btCollisionObject* o);

private:
    struct Funcs;
    std::unique_ptr<Funcs> funcs_;
};

} // namespace engine::bt
