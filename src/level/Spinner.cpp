#include "level/Spinner.h"

#include <cstring>

#include "platform/math/Math.h"
#include "platform/time/Clock.h"

void Spinner::Update() {
    const engine::Vec3 step = speed * engine::Time::DeltaTime();
    // Compared bit for bit: a -0 step turns by other bits than a +0 one.
    if (!haveTurn_ || std::memcmp(&step, &lastStep_, sizeof step) != 0) {
        lastTurn_ = engine::QuatFromEuler(step);
        lastStep_ = step;
        haveTurn_ = true;
    }
    // As Transform::Rotate about the world axes does it.
    engine::Transform& t = transform();
    t.SetRotation(lastTurn_ * t.rotation());
}

void Spinner::Describe(engine::TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::speed); }
