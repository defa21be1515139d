#pragma once
#include <string_view>

#include "platform/scene/Reflect.h"

namespace engine {
class RectTransform;
class Text;
} // namespace engine

// The plate under a key's name (the HUD's transform and stance badges): as wide as the name its
// Text child shows needs, never narrower than the scene drew it, and at most `maxEms` of the
// label's font size, past which the name's font shrinks to fit. Follows the text (KeyHint tells
// it) and the on-screen controls' size (which rescales plate and font).
class KeyBadge : public engine::Component {
    TRIFORM_COMPONENT(KeyBadge, engine::Component)
public:
    float padding = 0.3f; // each side of the name, in ems of the label's font
    float maxEms = 0;     // widest plate in ems of the label's font; 0: no limit

    void Awake() override;
    void LateUpdate() override;
    void TextChanged() { dirty_ = true; }
    void Fit();

    // Width of one line of `text` in the HUD's bold face at `fontSize`, in the same units.
    static float BoldWidth(std::string_view text, float fontSize);

    static void Describe(engine::TypeBuilder<KeyBadge>& t);

private:
    engine::RectTransform* rect_ = nullptr;
    engine::Text* label_ = nullptr;
    float sourceWidth_ = 0; // the plate's width and the font as the scene (or the size option) set them
    int sourceFont_ = 0;
    float widthSet_ = -1; // as this last set them
    int fontSet_ = -1;
    bool dirty_ = true;
};
