#pragma once
// Registers the ad module's component types (idempotent).
void RegisterAdsTypes();
