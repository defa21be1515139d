#pragma once
// Registers the level module's component types (idempotent).
void RegisterLevelTypes();
