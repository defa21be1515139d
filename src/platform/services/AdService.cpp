/*
 * Keeps one process-wide ad service in a function-local slot and supplies the base behaviour,
 * which logs each request and appends it to a list. Instance gives out a non-owning pointer, so
 * one held across Install or Uninstall is left dangling.
 */
#include "platform/services/AdService.h"

#include "platform/services/Log.h"

namespace engine {
namespace {

std::unique_ptr<AdService>& Slot() {
    static std::unique_ptr<AdService> slot;
    return slot;
}

} // namespace

AdService* AdService::Instance() { return Slot().get(); }
void AdService::Install(std::unique_ptr<AdService> service) { Slot() = std::move(service); }
void AdService::Uninstall() { Slot().reset(); }

void AdService::Record(std::string request) {
    Log::Info("AdService: " + request);
    requests_.push_back(std::move(request));
}

void AdService::Initialize(bool userConsent) {
    initialized_ = true;
    Record(std::string("initialise (consent ") + (userConsent ? "true" : "false") + ")");
}

void AdService::ShowRewardedVideo(int index) { Record("show rewarded video " + std::to_string(index)); }

void AdService::HideBanner() { Record("hide banner"); }

} // namespace engine
