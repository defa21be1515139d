// The minimap's ground: what the world holds under each cell, drawn as tiles inside the circle.
#include "platform/addons/MinimapTerrain.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "AddonFixture.h"
#include "platform/addons/Minimap.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/TileGrid.h"
#include "platform/ui/UiSystem.h"

using namespace engine;

namespace {

// A 200 x 200 map (100 units to its circle, 20 m away), north up, over a yard: ground, a block,
// a pond, a painted road, a crate that physics moves and a pickup's trigger.
constexpr const char* kYard = R"(
    {"name": "Player", "position": [0, 0, 0], "components": [{"type": "Rigidbody", "useGravity": false},
                                                             {"type": "CapsuleCollider"}]},
    {"name": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [80, 1, 80]}]},
    {"name": "Block", "position": [5, 1, 1], "components": [{"type": "BoxCollider", "size": [2, 2, 2]}]},
    {"name": "Pond", "tag": "Water", "position": [-6, 0, 0], "components": [
        {"type": "BoxCollider", "isTrigger": true, "size": [4, 1, 4]}]},
    {"name": "Road", "position": [0, 0.01, 10], "rotation": [0, 90, 0], "scale": [3, 0.02, 20], "components": [
        {"type": "MeshFilter", "mesh": "Cube"}, {"type": "MeshRenderer", "materials": [{"name": "Asphalt"}]}]},
    {"name": "Crate", "position": [0, 0.5, -6], "components": [{"type": "Rigidbody", "useGravity": false},
                                                              {"type": "BoxCollider"}]},
    {"name": "Coin", "position": [3, 0.5, -3], "components": [{"type": "SphereCollider", "isTrigger": true}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "CanvasScaler", "referenceResolution": [1920, 1080]}],
     "children": [{"name": "Map", "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
        {"type": "Minimap", "target": "@Player", "range": 20, "rotateWithTarget": false, "round": true}],
        "children": [{"name": "Terrain", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "MinimapTerrain", "cell": 2}]}]}]})";

class MinimapTerrainTest : public addontest::AddonFixture {
protected:
    MinimapTerrain* terrain() { return Get<MinimapTerrain>("Canvas/Map/Terrain"); }
};

struct Drawn {
    Vec2 place; // the tile's centre from the map's centre, in canvas units
    Vec2 size;
    Color color;
};

// The tiles a map draws, in the order it draws them.
std::vector<Drawn> DrawnTiles(const MinimapTerrain& terrain) {
    std::vector<Drawn> out;
    const TileGrid* grid = terrain.Tiles();
    if (!grid || !grid->enabled()) return out;
    const Rect r = terrain.gameObject().GetComponent<RectTransform>()->WorldRect();
    const float half = std::min(r.width, r.height) * 0.5f;
    grid->ForEachTile([&](Vec2 at, const Color& c) { out.push_back({at * half, Vec2(grid->tileSize * half), c}); });
    return out;
}

} // namespace

TEST_F(MinimapTerrainTest, ProbesTellGroundWallsWaterAndRoadsAndSkipWhatMoves) {
    ASSERT_TRUE(Load(kYard));
    w.Step(4);
    using K = MinimapTerrain::Kind;
    const struct {
        const char* what;
        Vec3 at;
        K kind;
    } cases[] = {
        {"open ground", {0, 0, -3}, K::Ground},     {"the block", {5, 0, 1}, K::Wall},
        {"the pond", {-6, 0, 0}, K::Water},         {"the road", {7, 0, 10}, K::Road},
        {"beside the road", {0, 0, 13}, K::Ground}, {"under the crate", {0, 0, -6}, K::Ground},
        {"under the coin", {3, 0, -3}, K::Ground},  {"off the yard", {60, 0, 0}, K::Nothing},
    };
    for (const auto& c : cases) EXPECT_EQ(terrain()->KindAt(c.at), c.kind) << c.what;
}

TEST_F(MinimapTerrainTest, TilesStayInsideTheCircleAndTakeTheColourOfWhatIsThere) {
    ASSERT_TRUE(Load(kYard));
    w.Step(4);
    MinimapTerrain& t = *terrain();
    EXPECT_GT(t.VisibleTileCount(), 200); // about pi * 10^2 cells of 2 m within 20 m, less the rim
    ASSERT_NE(t.Tiles(), nullptr);
    int shown = 0, walls = 0;
    for (const Drawn& d : DrawnTiles(t)) {
        ++shown;
        EXPECT_LE(glm::length(d.place) + d.size.x * 0.7071f, 100.01f) << "a corner past the circle";
        // The block covers 4..6 m east, 0..2 m north: 5 units a metre puts it at 20..30, 0..10.
        if (d.place.x > 20 && d.place.x < 30 && d.place.y > 0 && d.place.y < 10) {
            EXPECT_EQ(d.color, t.wallColor);
            ++walls;
        }
    }
    EXPECT_EQ(shown, t.VisibleTileCount());
    EXPECT_GE(walls, 1);

    // Half a metre east, the whole ground slides 2.5 units west with it: the block's tiles, well
    // inside the circle, all the same.
    auto blockAt = [&] {
        Vec2 sum{0.0f};
        int n = 0;
        for (const Drawn& d : DrawnTiles(t))
            if (d.color == t.wallColor) {
                sum += d.place;
                ++n;
            }
        return std::make_pair(n, sum / static_cast<float>(std::max(n, 1)));
    };
    const auto before = blockAt();
    Obj("Player")->transform().SetPosition({0.5f, 0, 0});
    w.Step();
    const auto after = blockAt();
    EXPECT_EQ(after.first, before.first);
    EXPECT_NEAR(after.second.x - before.second.x, -2.5f, 1e-3f);
    EXPECT_NEAR(after.second.y, before.second.y, 1e-3f);
    Obj("Player")->transform().SetPosition({0, 0, 0});
    w.Step();

    // Moving on a little keeps the probes; a jump to another site probes afresh there.
    Obj("Player")->transform().SetPosition({400, 0, 400});
    w.Step(2);
    EXPECT_EQ(t.VisibleTileCount(), 0) << "nothing under the map out there";
    Obj("Player")->transform().SetPosition({0, 0, 0});
    w.Step(2);
    EXPECT_EQ(t.VisibleTileCount(), shown);
}

// A map kept up to date as the player walks and turns shows what one laid out from nothing at
// the player's last place shows: the same tiles in the same places, colours and draw order.
TEST_F(MinimapTerrainTest, AfterAWalkTheMapShowsWhatAFreshOneShows) {
    const struct {
        const char* what;
        bool turning;
        std::vector<std::pair<Vec3, float>> walk; // places and headings, one a frame
        float resizeTo = 0;                       // the maps' new side, halfway along
        bool loseTheTiles = false;                // the tile layer destroyed halfway along
    } cases[] = {
        {"north up, across cells and back", false,
         {{{0.3f, 0, 0.2f}, 0}, {{2.2f, 0, 0.4f}, 0}, {{5.1f, 0, 3.9f}, 0}, {{9.7f, 0, 4.4f}, 0}, {{6.3f, 0, -3.1f}, 0},
          {{-4.9f, 0, -6.2f}, 0}, {{-5.3f, 0, -6.1f}, 0}, {{-1.0f, 0, 7.7f}, 0}}},
        {"turning with the player", true,
         {{{0.3f, 0, 0.2f}, 10}, {{0.3f, 0, 0.2f}, 37}, {{3.4f, 0, -2.5f}, 95}, {{7.9f, 0, 1.1f}, 180},
          {{8.05f, 0, 1.2f}, 181}, {{2.0f, 0, 9.5f}, -60}, {{-6.6f, 0, 4.4f}, -61}}},
        {"back in the first cell, the fresh map's first layout there", false,
         {{{3.3f, 0, 2.2f}, 0}, {{6.1f, 0, 5.2f}, 0}, {{0.9f, 0, 0.7f}, 0}}},
        {"the maps made bigger", true, {{{1.3f, 0, 0.2f}, 20}, {{4.1f, 0, 0.4f}, 25}, {{4.2f, 0, 0.5f}, 25}}, 260},
        {"the tiles lost", false, {{{1.3f, 0, 0.2f}, 0}, {{4.1f, 0, 0.4f}, 0}, {{4.3f, 0, 0.6f}, 0}}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(std::string(kYard) + R"(, {"name": "Canvas2", "components": [{"type": "Canvas"},
            {"type": "CanvasScaler", "referenceResolution": [1920, 1080]}],
            "children": [{"name": "Map", "active": false, "components": [{"type": "RectTransform", "sizeDelta": [200, 200]},
              {"type": "Minimap", "target": "@Player", "range": 20, "rotateWithTarget": )" +
                         std::string(c.turning ? "true" : "false") + R"(, "round": true}],
              "children": [{"name": "Terrain", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "MinimapTerrain", "cell": 2}]}]}]})"));
        SceneObject& freshMap = Obj("Canvas2")->transform().children().front()->gameObject(); // inactive: not found by path
        Get<Minimap>("Canvas/Map")->rotateWithTarget = c.turning;
        w.Step(4);
        for (std::size_t i = 0; i < c.walk.size(); ++i) {
            if (i == c.walk.size() / 2 && c.resizeTo > 0) {
                Get<RectTransform>("Canvas/Map")->sizeDelta = Vec2(c.resizeTo);
                freshMap.GetComponent<RectTransform>()->sizeDelta = Vec2(c.resizeTo);
            }
            if (i == c.walk.size() / 2 && c.loseTheTiles) w.world.Destroy(const_cast<TileGrid*>(terrain()->Tiles()));
            Obj("Player")->transform().SetPosition(c.walk[i].first);
            Obj("Player")->transform().SetEulerAngles({0, c.walk[i].second, 0});
            w.Step();
        }
        freshMap.SetActive(true);
        w.Step();
        const std::vector<Drawn> walked = DrawnTiles(*terrain()),
                                 fresh = DrawnTiles(*Get<MinimapTerrain>("Canvas2/Map/Terrain"));
        EXPECT_GT(fresh.size(), 200u);
        ASSERT_EQ(walked.size(), fresh.size());
        EXPECT_EQ(terrain()->VisibleTileCount(), static_cast<int>(walked.size()));
        for (std::size_t i = 0; i < fresh.size(); ++i) {
            EXPECT_NEAR(walked[i].place.x, fresh[i].place.x, 1e-3f) << "tile " << i;
            EXPECT_NEAR(walked[i].place.y, fresh[i].place.y, 1e-3f) << "tile " << i;
            EXPECT_EQ(walked[i].size, fresh[i].size) << "tile " << i;
            EXPECT_EQ(walked[i].color, fresh[i].color) << "tile " << i;
        }
    }
}

// A map that scrolls as the player walks lays its tiles out anew but leaves the UI's hierarchy as
// it was: the pointer routing does not walk the canvases again for it.
TEST_F(MinimapTerrainTest, ScrollingTheMapLeavesTheUiWalkAlone) {
    ASSERT_TRUE(Load(kYard));
    w.Step(4);
    UiSystem* ui = UiSystem::Find(w.world);
    if (!ui) GTEST_SKIP() << "no UI system in this fixture";
    w.Step(2);
    const std::size_t walks = ui->WalkCount();
    for (int i = 1; i <= 30; ++i) { // 3 m east and back in 0.1 m steps: tiles come and go at the rim
        Obj("Player")->transform().SetPosition({0.1f * static_cast<float>(i <= 15 ? i : 30 - i) * 2.0f, 0, 0});
        w.Step();
    }
    EXPECT_EQ(ui->WalkCount(), walks);
}

TEST_F(MinimapTerrainTest, CellsKeepTheirOwnKindsAndRefreshForgetsThem) {
    ASSERT_TRUE(Load(kYard));
    w.Step(4);
    using K = MinimapTerrain::Kind;
    // Thousands of cells share the table: each keeps what a fresh probe finds for it, not a
    // neighbour's.
    std::vector<K> fresh;
    for (int x = -30; x < 30; ++x)
        for (int z = -30; z < 30; ++z) {
            terrain()->Refresh();
            fresh.push_back(terrain()->KindAt({x * 2.0f, 0, z * 2.0f}));
        }
    terrain()->Refresh();
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t i = 0;
        for (int x = -30; x < 30; ++x)
            for (int z = -30; z < 30; ++z, ++i)
                ASSERT_EQ(terrain()->KindAt({x * 2.0f, 0, z * 2.0f}), fresh[i]) << pass << ": " << x << ", " << z;
    }
    EXPECT_EQ(terrain()->KindAt({5, 0, 1}), K::Wall);
    w.world.Destroy(w.world.Find("Block"));
    w.Step(2);
    EXPECT_EQ(terrain()->KindAt({5, 0, 1}), K::Wall); // cached until told
    terrain()->Refresh();
    EXPECT_EQ(terrain()->KindAt({5, 0, 1}), K::Ground);
}
