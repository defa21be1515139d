#pragma once
// Registers the cross-promotion module's component types (idempotent).
void RegisterPromoTypes();
