#pragma once
// Registers the player module's component types (idempotent).
void RegisterPlayerTypes();
