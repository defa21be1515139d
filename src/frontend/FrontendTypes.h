#pragma once
// Registers the front end's component types (idempotent).
void RegisterFrontendTypes();
