#pragma once
// Registers the combat module's component types (idempotent).
void RegisterCombatTypes();
