#include "player/GamePlayManager.h"

#include "combat/WeaponController.h"
#include "core/GameManager.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/services/Log.h"

namespace {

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
    // The free-mode placement comes with the free-mode loop.
    if (!GameManager::Instance().FreeMode) PlaceRobot();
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
    PaintObject(Player.Get(), RendererKind::Skinned, {{"_robot", robot}});
    PaintObject(Zebra.Get(), RendererKind::Skinned, {{"_Zebra", zebra}, {"_armour", armour}});
    PaintObject(formula ? FormulaCar.Get() : Car.Get(), RendererKind::Plain, {car});
    PaintObject(RobotToZebra.Get(), RendererKind::Skinned, {{"_robot", robot}, {"_Zebra", zebra}, {"_armour", armour}});
    engine::SceneObject* robotCarModel = formula ? FormulaToRobot.Get() : RobotToCar.Get();
    PaintObject(robotCarModel, RendererKind::Skinned, {{"_robot", modelRobot}});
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
        .Method("CarShoot", &GamePlayManager::CarShoot);
}
