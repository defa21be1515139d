#pragma once
#include <string>

#include "platform/scene/Reflect.h"

namespace engine {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// A run of text drawn inside the object's RectTransform.
class Text : public Component {
    TRIFORM_COMPONENT(Text, Component)
public:
    std::string text;
    int fontSize = 14;
    Color color{0.196f, 0.196f, 0.196f, 1};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    bool bold = false;
    bool raycastTarget = false; // catches pointers (UiSystem); labels let them through to their button

    void SetText(std::string value) { text = std::move(value); }

    static void Describe(TypeBuilder<Text>& t);
};

} // namespace engine

TRIFORM_ENUM(engine::TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
             {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8})
