#pragma once
#include <string>

#include "platform/scene/Reflect.h"

namespace engine {

// A sprite (or a flat colour when there is none) filling the object's RectTransform.
class Image : public Component {
    TRIFORM_COMPONENT(Image, Component)
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };

    std::string sprite; // resource path; empty draws the colour alone
    Color color;
    FillMethod fillMethod = FillMethod::None;
    // Where the fill starts. Horizontal: 0 left, 1 right; vertical: 0 bottom, 1 top; radial:
    // 0 bottom, 1 right, 2 top, 3 left. Radial fills sweep clockwise unless told otherwise.
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool raycastTarget = true; // catches pointers (UiSystem)

    // How much of the image shows under a fill method, 0..1 (loaded values are clamped too).
    float fillAmount() const;
    void SetFillAmount(float amount);

    static void Describe(TypeBuilder<Image>& t);

private:
    float fillAmount_ = 1;
};

} // namespace engine

TRIFORM_ENUM(engine::Image::FillMethod, {"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3})
