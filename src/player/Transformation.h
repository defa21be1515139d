#pragma once
#include <string>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

// Which of the player's three forms is active, and everything a form change touches: bodies,
// cameras, on-screen controls, the transform buttons and their icons, the transition models.
// Exactly one of the three flags is true; the scene starts as the robot.
class Transformation : public engine::Component {
    TRIFORM_COMPONENT(Transformation, engine::Component)
public:
    bool RobotPlayer = true;
    bool ZebraPlayer = false;
    bool CarPlayer = false;
    engine::Ref<engine::SceneObject> PlayerCamera;
    engine::Ref<engine::SceneObject> CarCamera;
    engine::Ref<engine::SceneObject> ZebraCamera;
    engine::Ref<engine::SceneObject> Player;
    engine::Ref<engine::SceneObject> Car;
    engine::Ref<engine::SceneObject> Zebra;
    engine::Ref<engine::SceneObject> FormulaCar;
    engine::Ref<engine::SceneObject> PlayerControl;
    engine::Ref<engine::SceneObject> CarControl;
    engine::Ref<engine::SceneObject> ZebraControl;
    engine::Ref<engine::CanvasGroup> Joystick;
    engine::Ref<engine::Image> TransformBtn1;
    engine::Ref<engine::Image> TransformBtn2;
    engine::Ref<engine::SceneObject> RobotToCar;
    engine::Ref<engine::SceneObject> CarToZebra;
    engine::Ref<engine::SceneObject> RobotToZebra;
    engine::Ref<engine::SceneObject> RobotToFormulaCar;
    engine::Ref<engine::SceneObject> ZebraToFormulaCar;
    std::string CarTrnsfrm; // button icons (sprite paths)
    std::string RobotTrnsfrm;
    std::string ZebraTrnsfrm;
    engine::Ref<engine::SceneObject> map;
    std::vector<std::string> Sound; // audio clips, one picked per change
    engine::Vec3 temp{0, 0, 0};

    // The form changes themselves (TransformOptionOne / TransformOptionTwo and their finishing
    // sequences) are not here yet; until then the player stays the robot.

    static void Describe(engine::TypeBuilder<Transformation>& t);
};
