#include "player/GamePlayManager.h"

#include "combat/HealthManager.h"
#include "combat/WeaponController.h"
#include "core/CharacterLooks.h"
#include "core/GameManager.h"
#include "level/VLK_GameController.h"
#include "platform/scene/World.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/services/Log.h"

namespace {

constexpr float kFreeModeMaxHealth = 1000;
// Levels and checkpoints are drawn from 1 to 14; checkpoint child 0 is never drawn.
constexpr int kFreeModeDrawFirst = 1;
constexpr int kFreeModeDrawEnd = 15; // excluded
constexpr float kHandOverSeconds = 1.0f; // scaled time: a paused game holds the hand-over

void SetActive(const engine::Ref<engine::SceneObject>& o, bool active) {
    if (o) o->SetActive(active);
}

HealthManager* HealthOf(const engine::Ref<engine::SceneObject>& body) {
    return body ? body->GetComponent<HealthManager>() : nullptr;
}

engine::Transform* ChildOf(engine::SceneObject* parent, int index) {
    if (!parent || index < 0 || index >= parent->transform().childCount()) return nullptr;
    return parent->transform().GetChild(index);
}

template <class T> const T* Entry(const std::vector<T>& list, int index, const char* field) {
    if (index >= 0 && index < static_cast<int>(list.size())) return &list[static_cast<std::size_t>(index)];
    engine::Log::Error(std::string("GamePlayManager.") + field + " has no entry " + std::to_string(index) + " (" +
                       std::to_string(list.size()) + " set)");
    return nullptr;
}

} // namespace

void GamePlayManager::Start() { SpawnPlayer(); }

void GamePlayManager::CarShoot() {
    engine::SceneObject* car = GameManager::Instance().formulaPlayer ? FormulaCar.Get() : Car.Get();
    if (!car) return;
    if (auto* weapons = car->GetComponent<WeaponController>()) weapons->LaunchWeapon();
}

void GamePlayManager::SpawnPlayer() {
    Skin();
    if (GameManager::Instance().FreeMode)
        PlaceFreeMode();
    else
        PlaceRobot();
}

void GamePlayManager::PlaceFreeMode() {
    GameManager& gm = GameManager::Instance();
    if (ins) ins->SetText(freeModeText);
    if (exitText && !freeModeExitText.empty()) exitText->SetText(freeModeExitText);
    // The objective bar has no objective while roaming: it tells what the roaming is worth so far
    // (the line above already says where to go).
    if (auto* controller = gameObject().GetComponent<VLK_GameController>())
        if (controller->Game_Elements.InstructionText) {
            constexpr int kValue = VLK_GameController::kFreeModeLevelValue;
            controller->Game_Elements.InstructionText->SetText(
                gm.levelPlayed <= 0 ? "Each level won here pays " + std::to_string(kValue) + " coins"
                                    : "Levels won: " + std::to_string(gm.levelPlayed) + " (" +
                                          std::to_string(gm.levelPlayed * kValue) + " coins at the menu)");
        }
    SetActive(FreeModeMap, true);
    SetActive(FreeModeSpawner, true);
    HealthManager* robot = HealthOf(Player);
    HealthManager* zebra = HealthOf(Zebra);
    HealthManager* car = HealthOf(gm.formulaPlayer ? FormulaCar : Car);
    for (HealthManager* form : {robot, zebra, car})
        if (form) form->MaxHealth = kFreeModeMaxHealth;
    if (!gm.SpawnNow) {
        // First entry: fresh forms at the map's own spawn.
        if (FreeModeSpawn && Player)
            Player->transform().SetPositionAndRotation(FreeModeSpawn->transform().position(),
                                                       FreeModeSpawn->transform().rotation());
        for (HealthManager* form : {robot, zebra, car})
            if (form) form->playerHealth = kFreeModeMaxHealth;
    } else {
        // Back from a won level: the robot resumes where the winning form stood, with its health.
        // SpawnNow stays set until the player leaves for the main menu.
        if (Player) {
            const engine::Vec4& r = gm.currentRot;
            engine::Quat rotation(r.w, r.x, r.y, r.z);
            // A rotation never captured (all zero) would collapse the robot; keep it upright instead.
            if (glm::dot(rotation, rotation) <= 0) rotation = engine::QuatIdentity();
            Player->transform().SetPositionAndRotation(gm.currenPos, glm::normalize(rotation));
        }
        if (robot) robot->playerHealth = gm.playerHealth;
        if (zebra) zebra->playerHealth = gm.zebraHealth;
        if (car) car->playerHealth = gm.carHealth;
        if (robot) robot->UpdateSlider();
    }
    OpenCheckpoint();
}

void GamePlayManager::OpenCheckpoint() {
    RandChkPoint = gameObject().world().random().Range(kFreeModeDrawFirst, kFreeModeDrawEnd);
    engine::Transform* checkpoint = ChildOf(FreeModeSpawner.Get(), RandChkPoint);
    if (!checkpoint) {
        engine::Log::Error("GamePlayManager.FreeModeSpawner has no checkpoint " + std::to_string(RandChkPoint));
        return;
    }
    checkpoint->gameObject().SetActive(true);
}

void GamePlayManager::RandSelect() {
    RandLevel = gameObject().world().random().Range(kFreeModeDrawFirst, kFreeModeDrawEnd);
    StartLevel();
}

void GamePlayManager::StartLevel() {
    SetActive(Fader, true);
    StartSequence(CloseFade());
}

engine::Sequence GamePlayManager::CloseFade() {
    co_await engine::WaitSeconds(kHandOverSeconds);
    // The level drawn last: a second checkpoint entered during the wait has the final say.
    GameManager::Instance().CurrentLevel = RandLevel;
    const std::string* line = Entry(LevelIns, RandLevel - 1, "LevelIns");
    if (auto* controller = gameObject().GetComponent<VLK_GameController>()) {
        if (controller->dialogBox) {
            controller->dialogBox->SetActive(true);
            engine::Transform* box = ChildOf(controller->dialogBox.Get(), 0);
            engine::Transform* label = box ? ChildOf(&box->gameObject(), 1) : nullptr;
            auto* text = label ? label->gameObject().GetComponent<engine::Text>() : nullptr;
            if (text && line) text->SetText(*line);
        }
        // The roaming line gives way to the level's own.
        if (ins && line) ins->SetText(*line);
        controller->SpecifyCurrentLevel();
        controller->ActivateLevel();
        // The first objective starts as in the career (its marker and its line on the objective
        // bar); started only by the first report, every objective line would lag one behind.
        controller->ActivateFinishPoint();
        // A timed run is timed in free mode too: its clock starts with the level.
        controller->StartTimer();
    } else {
        engine::Log::Error("GamePlayManager: no VLK_GameController beside it, level " + std::to_string(RandLevel) +
                           " cannot start");
    }
    SetActive(FreeModeSpawner, false);
    SetActive(Fader, false);
}

void GamePlayManager::PaintObject(engine::SceneObject* object, RendererKind kind, std::initializer_list<Paint> paints) {
    if (!object) return;
    std::vector<engine::BaseRenderer*> renderers;
    // Hidden parts and hidden forms too: they wear the skin the moment they are shown.
    if (kind == RendererKind::Skinned)
        for (auto* r : object->GetComponentsInChildren<engine::SkinnedMeshRenderer>(true)) renderers.push_back(r);
    // Bodies built of rigid parts on the bones draw with plain renderers: the skinned steps reach
    // those too, the plain steps never reach a skinned renderer.
    for (auto* r : object->GetComponentsInChildren<engine::MeshRenderer>(true)) renderers.push_back(r);
    for (engine::BaseRenderer* renderer : renderers) {
        for (std::size_t slot = 0; slot < renderer->materialCount(); ++slot) {
            const engine::Material* drawn = renderer->drawMaterial(slot);
            if (!drawn) continue;
            // Later matches win for the same property, so the tests run in the order given.
            for (const Paint& paint : paints) {
                if ((!paint.texture && !paint.color) || drawn->name.find(paint.tag) == std::string::npos) continue;
                // The renderer's own copy, so that painting one body leaves the shared material alone.
                engine::Material& own = renderer->material(slot);
                if (paint.texture) own.mainTexture = *paint.texture;
                if (paint.color) own.color = *paint.color;
                drawn = &own;
            }
        }
    }
}

void GamePlayManager::Skin() {
    const GameManager& gm = GameManager::Instance();
    const int i = gm.CurrentPlayer;
    const int f = gm.CurrentPlayerFormula;
    const bool formula = gm.formulaPlayer;
    const std::string* robot = Entry(RobotText, i, "RobotText");
    const std::string* zebra = Entry(ZebraText1, i, "ZebraText1");
    const std::string* armour = Entry(ZebraText2, i, "ZebraText2");
    const std::string* carTexture = formula ? Entry(FormulaTexture, f, "FormulaTexture") : nullptr;
    const engine::Color* carColor = formula ? nullptr : Entry(CarClr, i, "CarClr");
    // A formula character's transition models carry the formula index for robot and zebra too.
    const std::string* modelRobot = formula ? Entry(RobotText, f, "RobotText") : robot;
    const std::string* modelZebra = formula ? Entry(ZebraText1, f, "ZebraText1") : zebra;
    const std::string* modelArmour = formula ? Entry(ZebraText2, f, "ZebraText2") : armour;
    const Paint car{"_car", carTexture, carColor};
    // The robot wears the roster's colours, as the menu showed them: plates, accents and joints.
    const auto paintRobot = [](engine::SceneObject* object, int index, const std::string* skin) {
        if (const CharacterLook* look = CharacterLooks::At(index))
            PaintObject(object, RendererKind::Skinned,
                        {{"_robot", skin, &look->body}, {"RobotAccent", nullptr, &look->accent},
                         {"RobotJoint", nullptr, &look->joint}});
        else
            PaintObject(object, RendererKind::Skinned, {{"_robot", skin}});
    };
    paintRobot(Player.Get(), i, robot);
    PaintObject(Zebra.Get(), RendererKind::Skinned, {{"_Zebra", zebra}, {"_armour", armour}});
    PaintObject(formula ? FormulaCar.Get() : Car.Get(), RendererKind::Plain, {car});
    paintRobot(RobotToZebra.Get(), i, robot);
    PaintObject(RobotToZebra.Get(), RendererKind::Skinned, {{"_Zebra", zebra}, {"_armour", armour}});
    engine::SceneObject* robotCarModel = formula ? FormulaToRobot.Get() : RobotToCar.Get();
    paintRobot(robotCarModel, formula ? f : i, modelRobot);
    PaintObject(robotCarModel, RendererKind::Plain, {car});
    engine::SceneObject* zebraCarModel = formula ? FormulaToZebra.Get() : CarToZebra.Get();
    PaintObject(zebraCarModel, RendererKind::Skinned, {{"_Zebra", modelZebra}, {"_armour", modelArmour}});
    PaintObject(zebraCarModel, RendererKind::Plain, {car});
}

void GamePlayManager::PlaceRobot() {
    const int index = GameManager::Instance().CurrentLevel - 1;
    if (const std::string* line = Entry(LevelIns, index, "LevelIns"); line && ins) ins->SetText(*line);
    const engine::Ref<engine::SceneObject>* spawn = Entry(SpawnPoints, index, "SpawnPoints");
    if (!spawn || !*spawn || !Player) return;
    const engine::Transform& at = (*spawn)->transform();
    Player->transform().SetPositionAndRotation(at.position(), at.rotation());
}

void GamePlayManager::Describe(engine::TypeBuilder<GamePlayManager>& t) {
    t.Field("SpawnPoints", &GamePlayManager::SpawnPoints)
        .Field("Player", &GamePlayManager::Player)
        .Field("Zebra", &GamePlayManager::Zebra)
        .Field("Car", &GamePlayManager::Car)
        .Field("FormulaCar", &GamePlayManager::FormulaCar)
        .Field("RobotToCar", &GamePlayManager::RobotToCar)
        .Field("RobotToZebra", &GamePlayManager::RobotToZebra)
        .Field("CarToZebra", &GamePlayManager::CarToZebra)
        .Field("FormulaToRobot", &GamePlayManager::FormulaToRobot)
        .Field("FormulaToZebra", &GamePlayManager::FormulaToZebra)
        .Field("LevelIns", &GamePlayManager::LevelIns)
        .Field("ins", &GamePlayManager::ins)
        .Field("RobotText", &GamePlayManager::RobotText)
        .Field("ZebraText1", &GamePlayManager::ZebraText1)
        .Field("ZebraText2", &GamePlayManager::ZebraText2)
        .Field("FormulaTexture", &GamePlayManager::FormulaTexture)
        .Field("CarClr", &GamePlayManager::CarClr)
        .Field("healthPack", &GamePlayManager::healthPack)
        .Field("coinPack", &GamePlayManager::coinPack)
        .Field("FreeModeSpawner", &GamePlayManager::FreeModeSpawner)
        .Field("FreeModeMap", &GamePlayManager::FreeModeMap)
        .Field("freeModeText", &GamePlayManager::freeModeText)
        .Field("exitText", &GamePlayManager::exitText)
        .Field("freeModeExitText", &GamePlayManager::freeModeExitText)
        .Field("FreeModeSpawn", &GamePlayManager::FreeModeSpawn)
        .Field("RandLevel", &GamePlayManager::RandLevel)
        .Field("RandChkPoint", &GamePlayManager::RandChkPoint)
        .Field("Fader", &GamePlayManager::Fader)
        .Method("RandSelect", &GamePlayManager::RandSelect)
        .Method("StartLevel", &GamePlayManager::StartLevel)
        .Method("CarShoot", &GamePlayManager::CarShoot);
}
