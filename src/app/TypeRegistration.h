#pragma once
namespace app {
// Registers every component and record type of the game, so scene files can name them
// (idempotent). The executable and the tests call this before loading any scene.
void RegisterAllTypes();
} // namespace app
