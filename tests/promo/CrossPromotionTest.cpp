/*
 * Runs the promotion panel in small scenes and checks what it shows, which link it opens and what
 * it logs. Most tests write a list file into a temporary assets folder, load a scene whose panel
 * names that publisher, then step frames so the panel starts, reads the list and moves on through
 * its games. The list is static and outlives a scene, so it has to be forgotten between tests, or
 * one test would see another's games. Files must be written before the first step, and objects
 * that a style hides must be fetched before it too.
 */
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "platform/scene/SceneObject.h"
#include "platform/services/Resources.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "promo/VLK_CrossPromotion.h"

using namespace engine;

namespace {

// A panel scene in both styles; a second panel can be added with another publisher.
std::string PanelScene(const char* developer, const char* style, bool enabled = true, float rate = 5) {
    // The text values are spliced in inside quotes, while the flag and the rate go in bare as a
    // JSON boolean and number. PromotionPanel points at the object that carries the component, so
    // hiding the panel also makes "Promo" itself unfindable.
    return std::string(R"({"scene": "Promo", "objects": [
      {"name": "Promo", "components": [{"type": "VLK_CrossPromotion", "EnabePromotion": )") +
           (enabled ? "true" : "false") + R"(, "Developr": ")" + developer + R"(", "PromoType": ")" + style +
           R"(", "RepeatRate": )" + std::to_string(rate) + R"(,
        "PromotionPanel": "@Promo", "BannerPanel": "@Promo/Banner", "FramePanel": "@Promo/Frame",
        "Icon_banner": "@Promo/Banner/Icon", "Icon_frame": "@Promo/Frame/Icon", "Name_banner": "@Promo/Banner/Name"}],
       "children": [
         {"name": "Banner", "children": [{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                                         {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
         {"name": "Frame", "children": [{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]})";
}

// An assets folder of its own holding the list files, so each test controls them.
struct PromoFixture : GameFixture {
    // Members are destroyed after the destructor's body, so the folder still exists while the root
    // is moved back.
    TempDir assets;
    explicit PromoFixture() {
        Settings::Get(); // read from the real assets before the root moves
        VLK_CrossPromotion::ForgetGames();
        Resources::SetRoot(assets.Path());
    }
    ~PromoFixture() {
        // The root is global: a later test that reads the shipped assets would otherwise look in
        // this deleted folder.
        Resources::SetRoot({});
        VLK_CrossPromotion::ForgetGames();
    }
    void WriteList(const std::string& developer, const std::string& xml) {
        std::filesystem::create_directories(assets / "CrossPromotion/Developers");
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // panel can read it.
        std::ofstream(assets / ("CrossPromotion/Developers/" + developer + ".xml")) << xml;
    }
    void WriteIcon(const std::string& developer, const std::string& bundle) {
        std::filesystem::create_directories(assets / ("CrossPromotion/Icons/" + developer));
        // The content is not a real image; the tests compare the sprite's path and never its
        // pixels.
        std::ofstream(assets / ("CrossPromotion/Icons/" + developer + "/" + bundle + ".png")) << "png";
    }
    // Loads a panel scene and keeps its parts, which hidden styles make unreachable by path.
    bool LoadPanel(const std::string& scene) {
        if (!w.Load(scene)) return false;
        // Call this before stepping: world.Find returns null for hidden objects, and the panel
        // hides parts once it starts.
        panel = w.world.FindObjectOfType<VLK_CrossPromotion>();
        bannerName = w.world.Find("Promo/Banner/Name")->GetComponent<Text>();
        return true;
    }
    VLK_CrossPromotion& Panel() { return *panel; }
    std::string BannerName() { return bannerName->text; }
    Ref<VLK_CrossPromotion> panel;
    Ref<Text> bannerName;
};

// Each name n becomes a game with bundle id com.test.n and app id 7. The comment and the extra
// element check that the parser passes over what it does not use. Names go in unescaped, so they
// must be plain text.
std::string GameList(const std::vector<std::string>& names) {
    std::string xml = "<?xml version=\"1.0\"?>\n<!-- list -->\n<games>";
    for (const std::string& n : names)
        xml += "<game><name>" + n + "</name><bundleid>com.test." + n + "</bundleid><appid>7</appid><extra/></game>";
    return xml + "</games>";
}

} // namespace

TEST(CrossPromotion, BannerCyclesThroughTheListAtTheRepeatRate) {
    PromoFixture f;
    f.WriteList("PebbleCove", GameList({"alpha", "beta", "gamma"}));
    for (const char* n : {"alpha", "beta", "gamma"}) f.WriteIcon("PebbleCove", std::string("com.test.") + n);
    ASSERT_TRUE(f.LoadPanel(PanelScene("PebbleCove", "Banner")));
    // The default rate of 5 s is 300 frames at 60 a second, so the name changes exactly at 300 and
    // 600, and at 900 the three-game list wraps to its start.
    f.w.Step(); // the panel starts
    // (frames after the start at 60 a second, the name shown then): the first game shows at once,
    // so the panel never draws an empty icon.
    const std::vector<std::pair<int, std::string>> expected = {{0, "alpha"},   {299, "alpha"}, {300, "beta"},
                                                               {599, "beta"},  {600, "gamma"}, {900, "alpha"}};
    int frame = 0;
    for (const auto& [at, name] : expected) {
        // The table holds absolute frames, so only the difference is stepped: 0, 299, 1, 299, 1,
        // 300.
        f.w.Step(at - frame);
        frame = at;
        EXPECT_EQ(f.BannerName(), name) << "at " << at / 60.0 << " s";
    }
    VLK_CrossPromotion& p = f.Panel();
    // The last checkpoint was frame 900, so the link and icon belong to alpha again.
    EXPECT_EQ(p.promoLink, Settings::Get().crossPromotionPrefix + "com.test.alpha");
    EXPECT_EQ(f.w.world.Find("Promo/Banner/Icon")->GetComponent<Image>()->sprite,
              "CrossPromotion/Icons/PebbleCove/com.test.alpha.png");
    EXPECT_NE(f.w.world.Find("Promo/Banner"), nullptr);
    EXPECT_EQ(f.w.world.Find("Promo/Frame"), nullptr);
    ASSERT_EQ(VLK_CrossPromotion::PromoGames.size(), 3u);
    EXPECT_EQ(VLK_CrossPromotion::PromoGames[1].AppID, "7");
}

TEST(CrossPromotion, FrameStyleLeavesTheNameAndTouchOpensTheStorePage) {
    PromoFixture f;
    std::vector<std::string> opened;
    // Collects the addresses in a local vector, which the lambda holds by reference; it is removed
    // again once both calls are made.
    Browser::SetLauncherForTests([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    f.WriteList("SaltMarsh", GameList({"one", "two"}));
    ASSERT_TRUE(f.LoadPanel(PanelScene("SaltMarsh", "Frame", true, 2)));
    f.Panel().OpenPromoGame(); // nothing shown yet: nothing to open
    // One frame to start plus one second, well inside the 2 s rate, so the first game is still
    // showing.
    f.w.Step(61);
    f.Panel().OpenPromoGame();
    Browser::SetLauncherForTests({});
    // The game's name is kept in promoName, but this style does not write it to the banner's
    // label.
    EXPECT_EQ(f.BannerName(), "");
    EXPECT_EQ(f.Panel().promoName, "one");
    EXPECT_EQ(f.w.world.Find("Promo/Frame/Icon")->GetComponent<Image>()->sprite, ""); // icon file missing
    EXPECT_TRUE(f.w.log.Contains(LogLevel::Warning, "com.test.one.png is missing"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Settings::Get().crossPromotionPrefix + "com.test.one");
    EXPECT_NE(f.w.world.Find("Promo/Frame"), nullptr);
    EXPECT_EQ(f.w.world.Find("Promo/Banner"), nullptr);
}

TEST(CrossPromotion, TheListIsReadOnceAndAPanelOfAnotherPublisherShowsIt) {
    PromoFixture f;
    f.WriteList("AmberHollow", GameList({"first"}));
    f.WriteList("MossyGate", GameList({"other"}));
    ASSERT_TRUE(f.LoadPanel(PanelScene("AmberHollow", "Banner")));
    f.w.Step(70);
    // ForgetGames is not called between the two loads, so the second panel finds the list already
    // filled and MossyGate's file adds nothing.
    ASSERT_TRUE(f.LoadPanel(PanelScene("MossyGate", "Banner")));
    f.w.Step(70);
    EXPECT_EQ(f.BannerName(), "first");
    EXPECT_EQ(VLK_CrossPromotion::PromoGames.size(), 1u);
}

// The list is valid here, so the hiding comes from the flag alone; Initialized is set all the
// same.
TEST(CrossPromotion, DisabledPanelHides) {
    PromoFixture f;
    f.WriteList("AmberHollow", GameList({"first"}));
    ASSERT_TRUE(f.LoadPanel(PanelScene("AmberHollow", "Banner", false)));
    f.w.Step(70);
    EXPECT_EQ(f.w.world.Find("Promo"), nullptr);
    EXPECT_TRUE(VLK_CrossPromotion::Initialized);
}

TEST(CrossPromotion, AnEmptyOrUnreadableListHidesThePanelWithOneWarning) {
    struct Case {
        const char* what;
        const char* xml; // null: no file at all
    };
    // The last case is well-formed XML, but one bundle id would lead out of the icons folder when
    // used in a path and the other game has none. Both are dropped, which leaves an empty list.
    const Case cases[] = {
        {"missing", nullptr},
        {"empty file", ""},
        {"not XML", "<games><game><name>x</name>"},
        {"no games", "<games/>"},
        {"unsafe bundle ids", "<games><game><name>x</name><bundleid>../../etc</bundleid></game>"
                              "<game><name>y</name></game></games>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PromoFixture f;
        if (c.xml) f.WriteList("CloudLantern", c.xml);
        ASSERT_TRUE(f.LoadPanel(PanelScene("CloudLantern", "Banner")));
        VLK_CrossPromotion& panel = f.Panel();
        // Goes past the 300 frames of one repeat, so a warning given on each repeat would be
        // counted twice.
        f.w.Step(400);
        EXPECT_EQ(f.w.world.Find("Promo"), nullptr);
        EXPECT_TRUE(VLK_CrossPromotion::PromoGames.empty());
        EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "the promotion panel stays hidden"), 1);
        panel.RepeatPromo(); // a stray call on the empty list
        EXPECT_EQ(panel.promoLink, "");
    }
}

TEST(CrossPromotion, EveryShippedPublisherHasThreeGamesWithIcons) {
    GameFixture f;
    for (int d = 0; d < 5; ++d) {
        // Without this, the list read for the first publisher would be checked five times over.
        VLK_CrossPromotion::ForgetGames();
        const auto developer = static_cast<Developers>(d);
        SCOPED_TRACE(std::string(EnumName(developer)));
        ASSERT_TRUE(f.w.Load(PanelScene(std::string(EnumName(developer)).c_str(), "Banner")));
        f.w.Step();
        ASSERT_EQ(VLK_CrossPromotion::PromoGames.size(), 3u);
        for (const Games& g : VLK_CrossPromotion::PromoGames) {
            EXPECT_FALSE(g.Name.empty());
            // An empty icon means that no file was found for the bundle id.
            EXPECT_FALSE(g.Icon.empty()) << g.BundleID;
            EXPECT_FALSE(g.AppID.empty());
        }
    }
    // The first letter is left off so that both "Promotion" and "promotion" match.
    EXPECT_EQ(f.w.log.Count(LogLevel::Warning, "romotion"), 0);
    VLK_CrossPromotion::ForgetGames();
}

TEST(CrossPromotion, ListTextParsesWithoutIconsAndOversizedTextIsRefused) {
    // No file is written: the text is passed in directly and the path serves for the warning.
    const std::string path = "CrossPromotion/Developers/Test.xml";
    LogCapture log;
    std::vector<Games> games;
    ASSERT_TRUE(VLK_CrossPromotion::ParseGameList(GameList({"a", "b"}), path, games));
    ASSERT_EQ(games.size(), 2u);
    EXPECT_EQ(games[1].BundleID, "com.test.b");
    EXPECT_EQ(games[1].Icon, ""); // GetGames looks icons up on disk
    EXPECT_TRUE(log.Lines().empty());

    // Whitespace after the root element is valid XML: only the size can be wrong with it.
    std::string padded = GameList({"c"});
    // Fills the text to exactly kMaxListBytes, which is still accepted; the one space added later
    // tips it over.
    padded += std::string(VLK_CrossPromotion::kMaxListBytes - padded.size(), ' ');
    EXPECT_TRUE(VLK_CrossPromotion::ParseGameList(padded, path, games));
    // Parsing appends to the vector, so 2 games become 3. The refused text below leaves those 3
    // untouched.
    EXPECT_EQ(games.size(), 3u);
    padded += ' ';
    EXPECT_FALSE(VLK_CrossPromotion::ParseGameList(padded, path, games));
    EXPECT_EQ(games.size(), 3u);
    EXPECT_EQ(log.Count(LogLevel::Warning, path + " could not be read (larger than " +
                                               std::to_string(VLK_CrossPromotion::kMaxListBytes) + " bytes)"),
              1);
}
