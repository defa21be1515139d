/*
 * Cycles a panel through a publisher's games. The first panel to start loads the XML list into
 * static storage, where entries are filtered and matched with icon files; each panel then keeps
 * its own index into that shared list. A repeating call fills in the icon, name and store link of
 * the current game and moves the index on, and a touch opens the link last set. With promotion off
 * or no games, the panel hides and its timer is cancelled.
 */
#include "promo/VLK_CrossPromotion.h"

#include <filesystem>
#include <pugixml.hpp>

#include "platform/scene/SceneObject.h"
#include "platform/services/Browser.h"
#include "platform/services/Log.h"
#include "platform/services/Resources.h"
#include "platform/services/Settings.h"

bool VLK_CrossPromotion::Initialized = false;
std::vector<Games> VLK_CrossPromotion::PromoGames;

namespace {

// Bundle ids become file names and store addresses: letters, digits, '.', '_' and '-' only.
bool IsSafeBundleId(const std::string& id) {
    // An id may not start with a dot, and the loop below admits no slash, so the icon path built
    // from it stays inside the publisher's folder.
    if (id.empty() || id.size() > 128 || id.front() == '.') return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A missing child gives an empty string, because pugixml's null nodes return empty text.
std::string ChildText(const pugi::xml_node& game, const char* name) { return game.child(name).text().get(); }

} // namespace

void VLK_CrossPromotion::Start() {
    // The flag is shared, so the Developr of the first panel to start decides the list; later
    // panels use what is already loaded.
    if (!Initialized) GetGames();
    if (!EnabePromotion) {
        Hide();
        return;
    }
    if (PromoGames.empty()) {
        // Nothing to show: an empty frame would look broken. GetGames said why, once.
        Hide();
        return;
    }
    // The first game shows at once: an empty icon frame for a second looks broken.
    RepeatPromo();
    // The first delay is a full RepeatRate as well, since the call above has just shown a game.
    InvokeRepeating([this] { RepeatPromo(); }, RepeatRate, RepeatRate);
    if (PromotionPanel) PromotionPanel->SetActive(true);
    const bool banner = PromoType == Promo::Banner;
    if (BannerPanel) BannerPanel->SetActive(banner);
    if (FramePanel) FramePanel->SetActive(!banner);
}

void VLK_CrossPromotion::GetGames() {
    const std::string developer(engine::EnumName(Developr));
    const std::string listPath = "CrossPromotion/Developers/" + developer + ".xml";
    std::string why;
    // A failed read and an empty file both end up as an empty string; the reason text tells them
    // apart in the warning.
    DeveloperFile = engine::Resources::Read(listPath, kMaxListBytes, &why).value_or(std::string());
    // Set before the result is checked, so a failed read is not repeated by every panel that
    // starts later.
    Initialized = true;
    if (DeveloperFile.empty()) {
        engine::Log::Warning("Cross promotion list " + listPath + " could not be read (" +
                             (why.empty() ? std::string("empty") : why) + "); the promotion panel stays hidden");
        return;
    }
    // Parsing appends, so only entries from here on are new and still need their icons looked up.
    const std::size_t first = PromoGames.size();
    if (!ParseGameList(DeveloperFile, listPath, PromoGames)) return;
    for (std::size_t i = first; i < PromoGames.size(); ++i) {
        std::string icon = "CrossPromotion/Icons/" + developer + "/" + PromoGames[i].BundleID + ".png";
        // The file is looked up under the resource root, but the path stored in the entry stays
        // relative to it.
        if (!std::filesystem::is_regular_file(engine::Resources::Root() / icon)) {
            engine::Log::Warning("Cross promotion icon " + icon + " is missing; the game shows without one");
            icon.clear();
        }
        PromoGames[i].Icon = std::move(icon);
    }
    if (PromoGames.empty())
        engine::Log::Warning("Cross promotion list " + listPath + " holds no games; the promotion panel stays hidden");
}

bool VLK_CrossPromotion::ParseGameList(std::string_view text, const std::string& listPath, std::vector<Games>& games) {
    auto refuse = [&](const std::string& reason) {
        engine::Log::Warning("Cross promotion list " + listPath + " could not be read (" + reason +
                             "); the promotion panel stays hidden");
        return false;
    };
    if (text.empty()) return refuse("empty");
    // GetGames already limits its read; this covers text passed in directly, before any parsing.
    if (text.size() > kMaxListBytes) return refuse("larger than " + std::to_string(kMaxListBytes) + " bytes");
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    if (!parsed) return refuse(parsed.description());
    // The last top-level node is taken as the list whatever its name, and so is each element below
    // it as a game.
    const pugi::xml_node list = doc.last_child();
    for (const pugi::xml_node game : list.children()) {
        if (game.type() != pugi::node_element) continue;
        // Tested only when a further element turns up, so a list of exactly 64 gives no warning
        // and the 65th element does. Games already in the vector count too; entries left out do
        // not.
        if (games.size() >= kMaxGames) {
            engine::Log::Warning("Cross promotion list " + listPath + " holds more than " + std::to_string(kMaxGames) +
                                 " games; the rest are left out");
            break;
        }
        std::string bundle = ChildText(game, "bundleid");
        if (!IsSafeBundleId(bundle)) {
            engine::Log::Warning("Cross promotion list " + listPath + ": game \"" + ChildText(game, "name") +
                                 "\" has no usable bundle id; left out");
            continue;
        }
        games.emplace_back(ChildText(game, "name"), std::string(), std::move(bundle), ChildText(game, "appid"));
    }
    return true;
}

void VLK_CrossPromotion::RepeatPromo() {
    if (PromoGames.empty()) {
        Hide();
        return;
    }
    // The index is a described field and may hold any number, so one outside the list starts again
    // at the first game.
    if (index < 0 || static_cast<std::size_t>(index) >= PromoGames.size()) index = 0;
    const Games& g = PromoGames[static_cast<std::size_t>(index)];
    switch (PromoType) {
    case Promo::Banner:
        if (Icon_banner) Icon_banner->sprite = g.Icon;
        promoName = g.Name;
        if (Name_banner) Name_banner->SetText(promoName);
        break;
    case Promo::Frame:
        if (Icon_frame) Icon_frame->sprite = g.Icon;
        promoName = g.Name;
        break;
    }
    promoLink = engine::Settings::Get().crossPromotionPrefix + g.BundleID;
    // The index now names the next game while promoLink keeps the one on show. With three games it
    // runs 0, 1, 2, 0.
    index = static_cast<std::size_t>(index) + 1 >= PromoGames.size() ? 0 : index + 1;
}

void VLK_CrossPromotion::OpenPromoGame() {
    if (promoLink.empty()) return; // touched before the first game showed
    engine::Browser::Open(promoLink);
}

void VLK_CrossPromotion::ForgetGames() {
    // Both go together: with the flag alone cleared, the next read would append its games after
    // the old ones.
    Initialized = false;
    PromoGames.clear();
}

void VLK_CrossPromotion::Hide() {
    // Stops the repeating call, so a hidden panel no longer cycles.
    CancelInvoke();
    if (PromotionPanel) PromotionPanel->SetActive(false);
}

void VLK_CrossPromotion::Describe(engine::TypeBuilder<VLK_CrossPromotion>& t) {
    t.Field("EnabePromotion", &VLK_CrossPromotion::EnabePromotion)
        .Field("Developr", &VLK_CrossPromotion::Developr)
        .Field("PromoType", &VLK_CrossPromotion::PromoType)
        .Field("RepeatRate", &VLK_CrossPromotion::RepeatRate)
        .Field("PromotionPanel", &VLK_CrossPromotion::PromotionPanel)
        .Field("BannerPanel", &VLK_CrossPromotion::BannerPanel)
        .Field("FramePanel", &VLK_CrossPromotion::FramePanel)
        .Field("Icon_banner", &VLK_CrossPromotion::Icon_banner)
        .Field("Icon_frame", &VLK_CrossPromotion::Icon_frame)
        .Field("Name_banner", &VLK_CrossPromotion::Name_banner)
        .Field("promoLink", &VLK_CrossPromotion::promoLink)
        .Field("promoName", &VLK_CrossPromotion::promoName)
        .Field("index", &VLK_CrossPromotion::index)
        .Method("GetGames", &VLK_CrossPromotion::GetGames)
        .Method("RepeatPromo", &VLK_CrossPromotion::RepeatPromo)
        .Method("OpenPromoGame", &VLK_CrossPromotion::OpenPromoGame);
}
