#pragma once
// Registers the component and record types of game state and progress (idempotent).
void RegisterCoreTypes();
