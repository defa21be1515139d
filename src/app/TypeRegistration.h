#pragma once
namespace app {
// Registers every component and record type of the game, so scene files can name them
// (idempotent). The executable and the tests call this before loading any scene. False when two
// types share a name (error lines name it): a scene file could not tell them apart.
bool RegisterAllTypes();
} // namespace app
