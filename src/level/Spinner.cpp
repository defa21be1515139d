#include "level/Spinner.h"

#include "platform/time/Clock.h"

void Spinner::Update() { transform().Rotate(speed * engine::Time::DeltaTime(), engine::Space::World); }

void Spinner::Describe(engine::TypeBuilder<Spinner>& t) { t.Field("speed", &Spinner::speed); }
