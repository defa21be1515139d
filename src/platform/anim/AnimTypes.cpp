/*
 * Adds Animator to the TypeRegistry, the one type registered here.
 */
#include "platform/anim/AnimTypes.h"

#include "platform/anim/Animator.h"

namespace engine {

void RegisterAnimTypes() { TypeRegistry::Register<Animator>(); }

} // namespace engine
