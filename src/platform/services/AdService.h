#pragma once
#include <memory>
#include <string>
#include <vector>

namespace engine {

// The ad mediation service. This implementation only logs and records what it is
// asked; a platform build installs a subclass. Game code must cope with no service.
class AdService {
public:
    virtual ~AdService() = default;

    static AdService* Instance(); // null when none is installed
    static void Install(std::unique_ptr<AdService> service);
    static void Uninstall();

    virtual void Initialize(bool userConsent);
    virtual void ShowRewardedVideo(int index);
    virtual void HideBanner();

    bool Initialized() const { return initialized_; }
    const std::vector<std::string>& Requests() const { return requests_; }

protected:
    void Record(std::string request);

private:
    bool initialized_ = false;
    std::vector<std::string> requests_;
};

} // namespace engine
