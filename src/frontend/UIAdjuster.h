#pragma once
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/Canvas.h"

// On tall screens (1080 pixels or more) the listed canvases lay out at the screen's own
// resolution instead of their reference one.
class UIAdjuster : public engine::Component {
    TRIFORM_COMPONENT(UIAdjuster, engine::Component)
public:
    std::vector<engine::Ref<engine::Canvas>> canvases;

    void Start() override;

    static void Describe(engine::TypeBuilder<UIAdjuster>& t);
};
