/*
 * When a non-trigger collider enters, the one shared emitter is moved to the entry point and fires
 * a burst there.
 */
#include "platform/render/WaterSplash.h"

#include <algorithm>

#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace engine {

void WaterSplash::OnTriggerEnter(Collider& other) {
    ParticleSystem* p = splash.Get();
    if (!p || other.isTrigger) return;
    // The body's place, not its collider's: a child collider sits off-centre.
    const Rigidbody* body = other.attachedRigidbody();
    Vec3 at = body ? body->transform().position() : other.transform().position();
    // Only the height comes from the water object; x and z stay those of the body that entered.
    at.y = transform().position().y + surface;
    p->transform().SetPosition(at);
    // The clamp turns a negative count into no drops and caps one burst at 1000.
    p->Emit(std::clamp(count, 0, 1000));
}

void WaterSplash::Describe(TypeBuilder<WaterSplash>& t) {
    t.Field("splash", &WaterSplash::splash).Field("count", &WaterSplash::count).Field("surface", &WaterSplash::surface);
}

} // namespace engine
