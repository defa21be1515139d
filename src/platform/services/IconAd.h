#pragma once
#include "platform/scene/Reflect.h"

namespace engine {

// The ad service's small icon ad placed in a menu. Closing hides its object for the rest of the
// scene.
class IconAd : public Component {
    TRIFORM_COMPONENT(IconAd, Component)
public:
    void CloseAd();
    bool closed() const { return closed_; }
    static void Describe(TypeBuilder<IconAd>& t);

private:
    bool closed_ = false;
};

} // namespace engine
