#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Reflect.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

// Publisher brands with a game list under CrossPromotion/Developers/<name>.xml and icons under
// CrossPromotion/Icons/<name>/.
enum class Developers : int { AmberHollow = 0, PebbleCove = 1, CloudLantern = 2, MossyGate = 3, SaltMarsh = 4 };
TRIFORM_ENUM(Developers, {"AmberHollow", 0}, {"PebbleCove", 1}, {"CloudLantern", 2}, {"MossyGate", 3}, {"SaltMarsh", 4})

enum class Promo : int { Banner = 0, Frame = 1 };
TRIFORM_ENUM(Promo, {"Banner", 0}, {"Frame", 1})

// One promoted game.
struct Games {
    std::string Name;
    std::string Icon; // image resource path; empty when the game has no usable icon
    std::string BundleID;
    std::string AppID;

    Games() = default;
    Games(std::string name, std::string icon, std::string bundleId, std::string appId)
        : Name(std::move(name)), Icon(std::move(icon)), BundleID(std::move(bundleId)), AppID(std::move(appId)) {}
};

// A panel that shows a game of one publisher at once, another every RepeatRate seconds, and opens
// its store page when touched. The list is read once per run and shared by every panel.
class VLK_CrossPromotion : public engine::Component {
    TRIFORM_COMPONENT(VLK_CrossPromotion, engine::Component)
public:
    static constexpr std::size_t kMaxListBytes = 256u << 10;
    static constexpr std::size_t kMaxGames = 64;

    bool EnabePromotion = true;
    Developers Developr = Developers::AmberHollow;
    Promo PromoType = Promo::Banner;
    float RepeatRate = 5;
    engine::Ref<engine::SceneObject> PromotionPanel;
    engine::Ref<engine::SceneObject> BannerPanel;
    engine::Ref<engine::SceneObject> FramePanel;
    engine::Ref<engine::Image> Icon_banner;
    engine::Ref<engine::Image> Icon_frame;
    engine::Ref<engine::Text> Name_banner;
    std::string DeveloperFile;

    static bool Initialized;
    static std::vector<Games> PromoGames;

    std::string promoLink;
    std::string promoName;
    int index = 0;

    void Start() override;
    void GetGames();
    void RepeatPromo();
    void OpenPromoGame();

    // The next panel reads its list again (tests; a new run starts this way anyway).
    static void ForgetGames();
    // Appends the games of a list file's text to `games` (at most kMaxGames in all), icons left
    // empty: GetGames looks those up on disk. Entries left out and a list that cannot be read are
    // logged as warnings naming `listPath`; false when the text is not a readable list.
    static bool ParseGameList(std::string_view text, const std::string& listPath, std::vector<Games>& games);

    static void Describe(engine::TypeBuilder<VLK_CrossPromotion>& t);

private:
    void Hide();
};
