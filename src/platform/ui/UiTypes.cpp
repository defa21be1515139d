/*
 * Hands the UI's component types to the TypeRegistry, one Register call for each, in a single
 * function that holds no state and returns nothing.
 */
#include "platform/ui/UiTypes.h"

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/HoldButton.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/TileGrid.h"
#include "platform/ui/OnScreenControls.h"
#include "platform/ui/VirtualJoystick.h"

namespace engine {

// A new UI component needs its header included above and a line here, or this function leaves it
// unregistered. A repeated call runs the same Register calls again.
void RegisterUiTypes() {
    TypeRegistry::Register<RectTransform>();
    TypeRegistry::Register<Canvas>();
    TypeRegistry::Register<CanvasScaler>();
    TypeRegistry::Register<CanvasGroup>();
    TypeRegistry::Register<Text>();
    TypeRegistry::Register<Image>();
    TypeRegistry::Register<Button>();
    TypeRegistry::Register<Slider>();
    TypeRegistry::Register<Dropdown>();
    TypeRegistry::Register<HoldButton>();
    TypeRegistry::Register<VirtualJoystick>();
    TypeRegistry::Register<OnScreenControls>();
    TypeRegistry::Register<TileGrid>();
}

} // namespace engine
