#pragma once
// The loading step the selection screens share: the interstitial with its three-second pause when
// the screen asks for one, then the next scene loaded in the background.
#include <memory>
#include <string>

#include "platform/scene/SceneManager.h"
#include "platform/time/Sequence.h"

namespace frontend {

// Runs to the end of the load. `async` holds the operation the progress bar reads; after a failed
// load (the scene manager has logged why) it is reset, so the caller can give its screen back.
engine::Sequence LoadInBackground(std::shared_ptr<engine::AsyncOperation>& async, std::string scene,
                                  bool interstitial, int sequenceId);

} // namespace frontend
