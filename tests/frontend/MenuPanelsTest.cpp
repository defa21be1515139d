/*
 * Walks the main menu's promotion banner and its offer panel, from hidden through opened and the
 * video request to closed again.
 */
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "promo/VLK_CrossPromotion.h"

using namespace engine;

TEST(MenuPanels, PromotionShowsAGameAndTheOfferPanelRequestsTheVideo) {
    // The list of games is static and outlives the fixture, so it is emptied here and again at the
    // end to keep tests apart.
    VLK_CrossPromotion::ForgetGames();
    GameFixture f;
    ASSERT_TRUE(f.StartAt("MainMenu"));
    f.w.Step();
    EXPECT_EQ(f.w.world.Find("Canvas/OfferPanel"), nullptr); // hidden at start
    ASSERT_NE(f.w.world.Find("Canvas/CrossPromotion/Banner"), nullptr);
    f.w.Step(61);
    EXPECT_EQ(f.w.world.Find("Canvas/CrossPromotion/Banner/Name")->GetComponent<Text>()->text,
              VLK_CrossPromotion::PromoGames.at(0).Name);

    auto click = [&](const char* path) { return f.w.world.Find(path)->GetComponent<Button>()->Click(); };
    ASSERT_TRUE(click("Canvas/Support"));
    ASSERT_NE(f.w.world.Find("Canvas/OfferPanel"), nullptr);
    // Find skips inactive objects, so the card's buttons can be reached only after Support has
    // opened the panel.
    ASSERT_TRUE(click("Canvas/OfferPanel/Card/Watch"));
    EXPECT_TRUE(
        f.w.log.Contains(LogLevel::Info, "Show Ad Called ----------> Sequence ID : 3 | Scene : Rewarded Video"));
    ASSERT_FALSE(AdService::Instance()->Requests().empty());
    ASSERT_TRUE(click("Canvas/OfferPanel/Card/Close"));
    EXPECT_EQ(f.w.world.Find("Canvas/OfferPanel"), nullptr);
    VLK_CrossPromotion::ForgetGames();
}
