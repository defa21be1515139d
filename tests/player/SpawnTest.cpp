/*
 * Loads a small GamePlay scene holding a GamePlayManager and checks what the first step leaves
 * behind: textures and colours on materials picked by name, the robot's place and the instruction
 * text. The player's choices travel through the GameManager singleton, so they are written first,
 * then the scene is loaded and stepped once. Results are read through drawMaterial and, where it
 * matters, set against sharedMaterial to see that the scene's own material was left alone. Texture
 * names carry their list and index, so a value such as "z2.png" shows which entry was used.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "player/GamePlayManager.h"

using namespace engine;

namespace {

// Every body with named materials: the robot's second slot, a skinned zebra part with both zebra
// tags, a zebra part whose tag is in lower case, a skinned part on the car that the car's plain
// step must leave alone, and an inactive part the pass must reach too (shown later, it wears the skin).
constexpr const char* kSpawnScene = R"({"scene": "GamePlay", "objects": [
  {"name": "Hud", "children": [{"name": "Ins", "components": [{"type": "Text"}]}]},
  {"name": "Spawns", "children": [{"name": "S1", "position": [1, 0, 0]}, {"name": "S2", "position": [2, 0, 0]},
                                  {"name": "S3", "position": [3, 0.5, 7], "rotation": [0, 45, 0]}]},
  {"name": "Player", "children": [
    {"name": "Body", "components": [{"type": "MeshRenderer", "materials": [{"name": "Joint"}, {"name": "Hull_robot"}]}]},
    {"name": "Spare", "active": false, "components": [{"type": "MeshRenderer", "materials": [{"name": "Spare_robot"}]}]}]},
  {"name": "Zebra", "children": [
    {"name": "Body", "components": [{"type": "SkinnedMeshRenderer", "materials": [{"name": "Skin_Zebra_armour"}]}]},
    {"name": "Mane", "components": [{"type": "MeshRenderer", "materials": [{"name": "mane_zebra", "_MainTex": "keep.png"}]}]}]},
  {"name": "Car", "components": [{"type": "MeshRenderer", "materials": [{"name": "Paint_car", "_MainTex": "car.png"}]}],
   "children": [{"name": "Driver", "components": [{"type": "SkinnedMeshRenderer", "materials": [{"name": "Driver_car"}]}]}]},
  {"name": "FormulaCar", "components": [{"type": "MeshRenderer", "materials": [{"name": "Formula_car"}]}]},
  {"name": "RobotToCar", "components": [{"type": "MeshRenderer", "materials": [{"name": "M_robot"}, {"name": "M_car"}]}]},
  {"name": "RobotToZebra", "components": [{"type": "MeshRenderer", "materials": [{"name": "M_robot"}, {"name": "M_Zebra"}]}]},
  {"name": "CarToZebra", "components": [{"type": "MeshRenderer", "materials": [{"name": "M_Zebra"}, {"name": "M_car"}]}]},
  {"name": "FormulaToRobot", "components": [{"type": "MeshRenderer", "materials": [{"name": "F_robot"}, {"name": "F_car"}]}]},
  {"name": "FormulaToZebra", "components": [{"type": "MeshRenderer", "materials": [{"name": "F_Zebra"}, {"name": "F_armour"}]}]},
  {"name": "GameController", "tag": "GameController", "components": [{"type": "GamePlayManager",
    "SpawnPoints": ["@Spawns/S1", "@Spawns/S2", "@Spawns/S3"], "LevelIns": ["one", "two", "three"], "ins": "@Hud/Ins",
    "Player": "@Player", "Zebra": "@Zebra", "Car": "@Car", "FormulaCar": "@FormulaCar", "RobotToCar": "@RobotToCar",
    "RobotToZebra": "@RobotToZebra", "CarToZebra": "@CarToZebra", "FormulaToRobot": "@FormulaToRobot",
    "FormulaToZebra": "@FormulaToZebra",
    "RobotText": ["r0.png", "r1.png", "r2.png"], "ZebraText1": ["z0.png", "z1.png", "z2.png"],
    "ZebraText2": ["a0.png", "a1.png", "a2.png"], "FormulaTexture": ["f0.png", "f1.png"],
    "CarClr": [[1, 0, 0], [0, 1, 0], [0, 0, 1]]}]}]})";

struct SpawnFixture {
    GameFixture f;
    // Levels count from one while the scene's lists count from zero: level 3 takes the third spawn
    // point, and level 7 is reported as entry 6. A false result means the scene did not load, so
    // callers assert on it before they read anything.
    bool Start(int player, int formulaIndex, bool formula, int level = 1) {
        // The choices must be in the singleton before Load and Step, because the painting and
        // placing happen inside those calls and are not repeated by the fixture.
        GameManager& gm = GameManager::Instance();
        gm.CurrentPlayer = player;
        gm.CurrentPlayerFormula = formulaIndex;
        gm.formulaPlayer = formula;
        gm.CurrentLevel = level;
        if (!f.w.Load(kSpawnScene)) return false;
        // One step is enough for the start-up work; every expectation in these tests is read
        // straight after it.
        f.w.Step();
        return true;
    }
    // Asking for BaseRenderer lets one lookup serve both plain and skinned renderers. A path that
    // finds no object, or an object without a renderer, gives null.
    const Material* Slot(std::string_view path, std::size_t slot = 0) const {
        SceneObject* o = f.w.world.Find(path);
        auto* r = o ? o->GetComponent<BaseRenderer>() : nullptr;
        return r ? r->drawMaterial(slot) : nullptr;
    }
    std::string Texture(std::string_view path, std::size_t slot = 0) const {
        const Material* m = Slot(path, slot);
        return m ? m->mainTexture : "<none>";
    }
};

} // namespace

TEST(PlayerSpawn, RegularCharacterIsPaintedWithItsIndexAndTheCarTinted) {
    SpawnFixture s;
    // The two indexes differ on purpose: a body painted with the formula index would show "r1.png"
    // where "r2.png" is expected.
    ASSERT_TRUE(s.Start(2, 1, false));
    EXPECT_EQ(s.Texture("Player/Body", 1), "r2.png");
    EXPECT_EQ(s.Texture("Player/Body", 0), "");   // no tag, untouched
    EXPECT_EQ(s.Texture("Zebra/Body"), "a2.png"); // both tags: the armour comes last and stays
    // The material is called mane_zebra, and the tag match respects case, so the texture from the
    // scene survives.
    EXPECT_EQ(s.Texture("Zebra/Mane"), "keep.png");
    // CarClr entry 2 is listed as three numbers, [0, 0, 1]; the alpha comes out as 1.
    EXPECT_EQ(s.Slot("Car")->color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(s.Texture("Car"), "car.png"); // tinted, never textured
    // Driver_car carries the car's tag too, but it sits on a child with a skinned renderer, so it
    // keeps the white it started with.
    EXPECT_EQ(s.Slot("Car/Driver")->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(s.Texture("RobotToZebra", 0), "r2.png");
    // On the change models each slot is judged by its own material name, not by its position: the
    // zebra skin is in slot 1 here and in slot 0 of CarToZebra.
    EXPECT_EQ(s.Texture("RobotToZebra", 1), "z2.png");
    EXPECT_EQ(s.Texture("RobotToCar", 0), "r2.png");
    EXPECT_EQ(s.Slot("RobotToCar", 1)->color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(s.Texture("CarToZebra", 0), "z2.png");
    EXPECT_EQ(s.Slot("CarToZebra", 1)->color, (Color{0, 0, 1, 1}));
    // The formula bodies are not this character's.
    EXPECT_EQ(s.Texture("FormulaCar"), "");
    // F_robot has the robot's tag, yet its model belongs to the formula character, so the tag
    // alone is not enough to get it painted.
    EXPECT_EQ(s.Texture("FormulaToRobot", 0), "");

    // Painted on the renderer's own material, hidden parts too.
    auto* body = s.f.w.world.Find("Car")->GetComponent<MeshRenderer>();
    EXPECT_TRUE(body->HasOwnMaterial());
    // The shared material is still white, so another renderer using it would not turn blue along
    // with this car.
    EXPECT_EQ(body->sharedMaterial()->color, (Color{1, 1, 1, 1}));
    // The inactive part is reached through its parent's transform, and the assertion below
    // confirms that it really is hidden while its skin is checked.
    Transform* spare = s.f.w.world.Find("Player")->transform().Find("Spare");
    ASSERT_NE(spare, nullptr);
    ASSERT_FALSE(spare->gameObject().activeInHierarchy());
    auto* spareRenderer = spare->gameObject().GetComponent<MeshRenderer>();
    EXPECT_EQ(spareRenderer->drawMaterial(0)->mainTexture, "r2.png");
    EXPECT_EQ(spareRenderer->sharedMaterial()->mainTexture, "");
}

TEST(PlayerSpawn, FormulaCharacterUsesTheFormulaIndexOnItsCarModels) {
    SpawnFixture s;
    // Regular index 2 and formula index 1 are both in play here, which lets the file names tell
    // which of them each body used.
    ASSERT_TRUE(s.Start(2, 1, true));
    EXPECT_EQ(s.Texture("FormulaCar"), "f1.png");
    // The robot skin on this model follows the formula index, giving r1, while the robot's own
    // body below still takes r2 from the regular index.
    EXPECT_EQ(s.Texture("FormulaToRobot", 0), "r1.png");
    EXPECT_EQ(s.Texture("FormulaToRobot", 1), "f1.png");
    EXPECT_EQ(s.Texture("FormulaToZebra", 0), "z1.png");
    // F_armour draws from ZebraText2, so index 1 gives a1 and not z1.
    EXPECT_EQ(s.Texture("FormulaToZebra", 1), "a1.png");
    EXPECT_EQ(s.Texture("Player/Body", 1), "r2.png");
    EXPECT_EQ(s.Texture("RobotToZebra", 0), "r2.png");
    // The regular car and its models keep their scene materials.
    EXPECT_EQ(s.Slot("Car")->color, (Color{1, 1, 1, 1}));
    // Equal colours alone could hide a repaint with the same value; having no material of its own
    // shows that the renderer was never touched.
    EXPECT_FALSE(s.f.w.world.Find("Car")->GetComponent<MeshRenderer>()->HasOwnMaterial());
    EXPECT_FALSE(s.f.w.world.Find("RobotToCar")->GetComponent<MeshRenderer>()->HasOwnMaterial());
    EXPECT_FALSE(s.f.w.world.Find("CarToZebra")->GetComponent<MeshRenderer>()->HasOwnMaterial());
}

TEST(PlayerSpawn, TheRobotStandsAtTheLevelsSpawnPointWithItsInstruction) {
    SpawnFixture s;
    // Level 3 leads to list entry 2: spawn point S3 at (3, 0.5, 7) turned by 45 degrees, and the
    // text "three".
    ASSERT_TRUE(s.Start(0, 0, false, 3));
    const Transform& robot = s.f.w.world.Find("Player")->transform();
    EXPECT_FLOAT_EQ(robot.position().x, 3.0f);
    EXPECT_FLOAT_EQ(robot.position().y, 0.5f);
    EXPECT_FLOAT_EQ(robot.position().z, 7.0f);
    // The angle comes back from a rotation, so it is compared with a tolerance and not exactly.
    EXPECT_NEAR(robot.eulerAngles().y, 45.0f, 1e-3f);
    EXPECT_EQ(s.f.w.world.Find("Hud/Ins")->GetComponent<Text>()->text, "three");
    // The zebra stays where the scene put it.
    EXPECT_FLOAT_EQ(s.f.w.world.Find("Zebra")->transform().position().x, 0.0f);

    // Free mode places the robot its own way: not at a career spawn point.
    SpawnFixture free;
    // FreeMode is set after the second fixture is built and before Start loads its scene, so the
    // new world starts up with it on.
    GameManager::Instance().FreeMode = true;
    ASSERT_TRUE(free.Start(0, 0, false, 3));
    EXPECT_FLOAT_EQ(free.f.w.world.Find("Player")->transform().position().x, 0.0f);
    EXPECT_EQ(free.f.w.world.Find("Hud/Ins")->GetComponent<Text>()->text, "");
    // Only the placing and the instruction are skipped in free mode; the skin is still painted,
    // here with index 0.
    EXPECT_EQ(free.Texture("Player/Body", 1), "r0.png");
}

TEST(PlayerSpawn, MissingSkinEntriesAreReportedAndNothingBreaks) {
    SpawnFixture s;
    // Each choice lies past the end of its list: 5 of three robot skins, 4 of two formula
    // textures, and level 7, entry 6, of three spawn points.
    ASSERT_TRUE(s.Start(5, 4, true, 7));
    // The message names the component, the field and the zero-based index, so a changed wording
    // breaks these checks.
    EXPECT_TRUE(s.f.w.log.Contains(LogLevel::Error, "GamePlayManager.RobotText has no entry 5"));
    EXPECT_TRUE(s.f.w.log.Contains(LogLevel::Error, "GamePlayManager.FormulaTexture has no entry 4"));
    EXPECT_TRUE(s.f.w.log.Contains(LogLevel::Error, "GamePlayManager.SpawnPoints has no entry 6"));
    // A missing entry leaves things as the scene had them: the material without a texture and the
    // robot at x 0.
    EXPECT_EQ(s.Texture("Player/Body", 1), "");
    EXPECT_FLOAT_EQ(s.f.w.world.Find("Player")->transform().position().x, 0.0f);
}
