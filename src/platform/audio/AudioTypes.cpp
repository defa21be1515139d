/*
 * Adds AudioSource to the TypeRegistry by explicit call, not during static initialisation.
 */
#include "platform/audio/AudioTypes.h"

#include "platform/audio/AudioSource.h"

namespace engine {

void RegisterAudioTypes() { TypeRegistry::Register<AudioSource>(); }

} // namespace engine
