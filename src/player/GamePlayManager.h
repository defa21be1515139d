#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/MeshRenderer.h"
#include "platform/scene/Reflect.h"
#include "platform/scene/Template.h"
#include "platform/time/Sequence.h"
#include "platform/ui/Text.h"

// Makes the gameplay scene's bodies the chosen character: paints every form and transition model
// with its skins and puts the robot at the level's spawn point. Also hands out the pickup
// templates that dying enemies drop.
class GamePlayManager : public engine::Component {
    TRIFORM_COMPONENT(GamePlayManager, engine::Component)
public:
    std::vector<engine::Ref<engine::SceneObject>> SpawnPoints;
    engine::Ref<engine::SceneObject> Player;
    engine::Ref<engine::SceneObject> Zebra;
    engine::Ref<engine::SceneObject> Car;
    engine::Ref<engine::SceneObject> FormulaCar;
    engine::Ref<engine::SceneObject> RobotToCar;
    engine::Ref<engine::SceneObject> RobotToZebra;
    engine::Ref<engine::SceneObject> CarToZebra;
    engine::Ref<engine::SceneObject> FormulaToRobot;
    engine::Ref<engine::SceneObject> FormulaToZebra;
    std::vector<std::string> LevelIns;
    engine::Ref<engine::Text> ins;
    std::vector<std::string> RobotText; // texture paths, by character index
    std::vector<std::string> ZebraText1;
    std::vector<std::string> ZebraText2;
    std::vector<std::string> FormulaTexture; // by formula index
    std::vector<engine::Color> CarClr;
    engine::TemplateRef healthPack;
    engine::TemplateRef coinPack;

    // Free mode: the open map's checkpoints, the roaming instruction and the robot's first pose.
    engine::Ref<engine::SceneObject> FreeModeSpawner; // its children are the checkpoints
    engine::Ref<engine::SceneObject> FreeModeMap;     // the open map's ground, roads and landmarks; off in the career
    std::string freeModeText;
    // The leave dialog's line: a career level drops its coins, free mode pays them at the menu.
    engine::Ref<engine::Text> exitText;
    std::string freeModeExitText;
    engine::Ref<engine::SceneObject> FreeModeSpawn;
    int RandLevel = 0;    // level drawn for the hand-over, 1..14
    int RandChkPoint = 0; // child index of the open checkpoint, 1..14
    engine::Ref<engine::SceneObject> Fader;

    void Start() override;
    void SpawnPlayer();
    // Fires the weapon of the player's car: the formula car's when the character drives one,
    // else the regular car's. It does not look at which form is out; the caller does.
    void CarShoot();

    // Free-mode hand-over: a checkpoint was entered; draw a level and bring it in behind the fader.
    void RandSelect();
    void StartLevel();
    engine::Sequence CloseFade();

    static void Describe(engine::TypeBuilder<GamePlayManager>& t);

private:
    // Robot and zebra bodies are skinned, car bodies plain.
    enum class RendererKind { Skinned, Plain };
    struct Paint {
        std::string_view tag;
        const std::string* texture = nullptr; // one of the two is set
        const engine::Color* color = nullptr;
    };
    static void PaintObject(engine::SceneObject* object, RendererKind kind, std::initializer_list<Paint> paints);
    void Skin();
    void PlaceRobot();
    void PlaceFreeMode();
    void OpenCheckpoint();
};
