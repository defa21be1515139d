#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/UiKeys.h"

namespace engine {

// An on-screen button that holds a virtual button ("Jump", "FireBullets") for as long as a
// pointer that went down on it stays down, or one of its keys is held. It needs an Image (or a
// raycast-target Text) on it or below it to catch pointers. Acts only while active and not locked
// by a CanvasGroup.
class HoldButton : public Component {
    TRIFORM_COMPONENT(HoldButton, Component)
public:
    std::string button;            // read in Awake
    std::vector<std::string> keys; // as on Button; read in Awake

    // Whether it holds its button this frame (for the drawer).
    bool held() const { return held_; }
    NameId buttonId() const { return buttonId_; }
    const std::vector<UiKey>& keyIds() const { return keyIds_; }

    void Awake() override;
    void OnDisable() override { held_ = false; }

    static void Describe(TypeBuilder<HoldButton>& t);

private:
    friend class UiSystem;
    NameId buttonId_ = 0; // 0: no name, feeds nothing
    std::vector<UiKey> keyIds_;
    bool held_ = false;
};

} // namespace engine
