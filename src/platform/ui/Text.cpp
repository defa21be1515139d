/*
 * Registers the text component's content, style and pointer-catching fields, and its SetText
 * method, with the type builder under their string names.
 */
#include "platform/ui/Text.h"

namespace engine {

void Text::Describe(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text)
        .Field("fontSize", &Text::fontSize)
        .Field("color", &Text::color)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("bold", &Text::bold)
        .Field("raycastTarget", &Text::raycastTarget)
        .Method("SetText", &Text::SetText);
}

} // namespace engine
