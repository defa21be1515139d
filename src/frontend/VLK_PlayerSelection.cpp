/*
 * Lets the player page through the roster, buy entries with coins and go on to the next scene. The
 * field current is the shared state: Previous() and Next() move it, and GetPlayerInfo() redraws
 * the screen from it and passes the viewed entry to GameManager. Buy() changes the save record,
 * stores it and redraws in the same way. PlayLevel() swaps the roster for the loading panel and
 * runs LevelStart(), whose progress Update() draws from async.
 */
#include "frontend/VLK_PlayerSelection.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "ads/VLK_AdsManager.h"
#include "core/CoinBalance.h"
#include "core/GameManager.h"
#include "frontend/BackgroundLoad.h"
#include "core/Progress.h"
#include "core/SaveData.h"
#include "core/VLK_SaveLoad.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Analytics.h"
#include "platform/services/Log.h"

namespace {

// Attributes are on a scale of 0 to 100, the bar on 0 to 1: 75 fills 0.75. The division is done in
// float, as whole numbers would drop the fraction.
void SetFill(const engine::Ref<engine::Image>& bar, int attribute) {
    if (bar) bar->SetFillAmount(static_cast<float>(attribute) / 100.0f);
}

void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

} // namespace

void VLK_PlayerSelection::Start() {
    ResumeTimeAndAudio();
    if (Selection_UI.FillBar) Selection_UI.FillBar->SetValue(0);
    SetShown(Selection_UI.LoadingScreen, false);
    // Has to come before GetPlayerInfo() and CheckCoins(), which read ownership and coins from the
    // save record.
    InitializeGame();
    // Each visit begins at the first entry, whatever value the described field was given.
    current = 0;
    GetPlayerInfo();
    CheckCoins();
    engine::Analytics::ScreenVisit("PlayerSelection");
    VLK_AdsManager::HideBanner();
}

void VLK_PlayerSelection::Update() {
    if (async && Selection_UI.FillBar) Selection_UI.FillBar->SetValue(async->progress >= 0.9f ? 1.0f : async->progress);
}

void VLK_PlayerSelection::InitializeGame() { InitializeProgressOnce(); }

// Ownership goes by place in Players, not by the entry's index field, so reordering the roster
// changes which entry a saved purchase belongs to. Without a record nothing is owned.
bool VLK_PlayerSelection::Owned(int position) const {
    // A record shorter than the roster owns nothing past its end.
    const SaveData* record = SaveData::Instance.get();
    return record && position >= 0 && static_cast<std::size_t>(position) < record->Robots.size() &&
           record->Robots[static_cast<std::size_t>(position)];
}

// Redraws everything that depends on current and must be called after each change to it or to
// ownership. An empty roster leaves the screen as it is.
void VLK_PlayerSelection::GetPlayerInfo() {
    if (Players.empty()) return;
    const int last = static_cast<int>(Players.size()) - 1;
    // Guards the element access below, since current is also a described field: with three
    // entries, 7 becomes 2.
    current = std::clamp(current, 0, last);
    const PlayerAttributes& e = Players[static_cast<std::size_t>(current)];
    for (std::size_t i = 0; i < Players.size(); ++i) SetShown(Players[i].PlayerObject, static_cast<int>(i) == current);

    SetFill(Selection_UI.Strength_Bar, e.Strength);
    SetFill(Selection_UI.Speed_Bar, e.Speed);
    SetFill(Selection_UI.Combo_Bar, e.Combo);
    SetFill(Selection_UI.Stamina_Bar, e.Stamina);

    // The price label is the buy button's first child; a button without children, or whose first
    // child has no Text, goes without a price.
    if (BuyBtn && BuyBtn->transform().childCount() > 0)
        if (auto* label = BuyBtn->transform().GetChild(0)->gameObject().GetComponent<engine::Text>())
            label->SetText(std::to_string(e.Price));

    GameManager& gm = GameManager::Instance();
    // The viewed entry becomes the current player right away, owned or not. PlayLevel() does not
    // set it again, so this has to be up to date before Play is pressed.
    gm.formulaPlayer = e.formulaPlayer;
    gm.CurrentPlayerFormula = e.formulaIndex;
    gm.CurrentPlayer = e.index;

    if (!Owned(current)) {
        if (Selection_UI.PlayBtn) Selection_UI.PlayBtn->interactable = false;
        // A missing record counts as no coins. The buy button is shown even when the entry is too
        // dear, but cannot be pressed: a price of 500 needs a balance of at least 500.
        const int balance = SaveData::Instance ? SaveData::Instance->Coins : 0;
        SetShown(BuyBtn, true);
        if (BuyBtn)
            if (auto* buy = BuyBtn->GetComponent<engine::Button>()) buy->interactable = balance >= e.Price;
    } else {
        if (Selection_UI.PlayBtn) Selection_UI.PlayBtn->interactable = true;
        SetShown(BuyBtn, false);
    }

    // With three entries, place 0 shows Next alone, place 1 both buttons and place 2 Previous
    // alone. With a single entry both are hidden.
    if (current == 0) {
        SetShown(Selection_UI.PrevBtn, false);
        SetShown(Selection_UI.NextBtn, Players.size() > 1);
    } else {
        SetShown(Selection_UI.PrevBtn, true);
        SetShown(Selection_UI.NextBtn, current != last);
    }
}

void VLK_PlayerSelection::CheckCoins() {
    if (coins && SaveData::Instance) coins->SetText(std::to_string(SaveData::Instance->Coins));
}

void VLK_PlayerSelection::Previous() {
    if (current <= 0) return; // a key or script may press it past the first entry
    --current;
    GetPlayerInfo();
}

void VLK_PlayerSelection::Next() {
    if (current + 1 >= static_cast<int>(Players.size())) return;
    ++current;
    GetPlayerInfo();
}

void VLK_PlayerSelection::Buy() {
    if (Players.empty() || !SaveData::Instance) return;
    SaveData& record = *SaveData::Instance;
    // GetPlayerInfo() has clamped current to the roster, and Previous() and Next() stop at its
    // ends.
    const PlayerAttributes& e = Players[static_cast<std::size_t>(current)];
    // The buy button guards these; a direct call must not own twice or push the balance below 0.
    if (Owned(current)) {
        engine::Log::Warning("Buy refused: player " + std::to_string(current) + " is already owned");
        return;
    }
    if (record.Coins < e.Price) {
        engine::Log::Warning("Buy refused: player " + std::to_string(current) + " costs " + std::to_string(e.Price) +
                             " coins, the balance is " + std::to_string(record.Coins));
        return;
    }
    // A record from a shorter roster grows just far enough: with 2 slots and current at 4 it
    // becomes 5 long, and slots 2 and 3 are filled in as not owned.
    if (record.Robots.size() <= static_cast<std::size_t>(current))
        record.Robots.resize(static_cast<std::size_t>(current) + 1, false);
    record.Robots[static_cast<std::size_t>(current)] = true;
    // The price is paid as a negative credit, so 500 becomes -500. Widening to 64 bits before the
    // minus keeps the negation itself from overflowing.
    CoinBalance::Credit(record.Coins, -std::int64_t{e.Price});
    // Saved after both changes, so the purchase and its payment are stored together.
    VLK_SaveLoad::SaveProgress();
    // Swaps the buy button for an enabled Play button; CheckCoins() then shows the lower balance.
    GetPlayerInfo();
    CheckCoins();
}

// Hides the roster before the load starts; LevelStart() shows it again if the load fails.
void VLK_PlayerSelection::PlayLevel() {
    if (loading_) return;
    SetShown(players, false);
    SetShown(Selection_UI.LoadingScreen, true);
    StartSequence(LevelStart());
}

void VLK_PlayerSelection::BackBtn() { engine::LoadScene(SceneName(PreviousScene)); }

engine::Sequence VLK_PlayerSelection::LevelStart() {
    loading_ = true;
    // Named, not a temporary inside co_await (see BackgroundLoad.cpp).
    auto load = frontend::LoadInBackground(async, std::string(SceneName(NextScene)), LoadingSequence, LoadingSequenceID);
    co_await load;
    // With no operation there is nothing to wait for, so loading_ is cleared and Play works again.
    // After a load that did start, the flag stays set.
    if (!async) {
        // The scene manager said why; give the roster back rather than a bar that never fills.
        loading_ = false;
        if (Selection_UI.FillBar) Selection_UI.FillBar->SetValue(0);
        SetShown(Selection_UI.LoadingScreen, false);
        SetShown(players, true);
    }
}

// Describes one element of the Players list that VLK_PlayerSelection::Describe() registers; a new
// attribute needs a line here as well as a member.
void PlayerAttributes::Describe(engine::TypeBuilder<PlayerAttributes>& t) {
    t.Field("PlayerObject", &PlayerAttributes::PlayerObject)
        .Field("Strength", &PlayerAttributes::Strength)
        .Field("Speed", &PlayerAttributes::Speed)
        .Field("Combo", &PlayerAttributes::Combo)
        .Field("Stamina", &PlayerAttributes::Stamina)
        .Field("Price", &PlayerAttributes::Price)
        .Field("formulaPlayer", &PlayerAttributes::formulaPlayer)
        .Field("formulaIndex", &PlayerAttributes::formulaIndex)
        .Field("index", &PlayerAttributes::index);
}

void Selection_Elements::Describe(engine::TypeBuilder<Selection_Elements>& t) {
    t.Field("LoadingScreen", &Selection_Elements::LoadingScreen)
        .Field("FillBar", &Selection_Elements::FillBar)
        .Field("Strength_Bar", &Selection_Elements::Strength_Bar)
        .Field("Speed_Bar", &Selection_Elements::Speed_Bar)
        .Field("Combo_Bar", &Selection_Elements::Combo_Bar)
        .Field("Stamina_Bar", &Selection_Elements::Stamina_Bar)
        .Field("PlayBtn", &Selection_Elements::PlayBtn)
        .Field("NextBtn", &Selection_Elements::NextBtn)
        .Field("PrevBtn", &Selection_Elements::PrevBtn);
}

void VLK_PlayerSelection::Describe(engine::TypeBuilder<VLK_PlayerSelection>& t) {
    t.Field("BuyBtn", &VLK_PlayerSelection::BuyBtn)
        .Field("coins", &VLK_PlayerSelection::coins)
        .Field("players", &VLK_PlayerSelection::players)
        .Field("PreviousScene", &VLK_PlayerSelection::PreviousScene)
        .Field("NextScene", &VLK_PlayerSelection::NextScene)
        .Field("Selection_UI", &VLK_PlayerSelection::Selection_UI)
        .Field("Players", &VLK_PlayerSelection::Players)
        .Field("LoadingSequence", &VLK_PlayerSelection::LoadingSequence)
        .Field("LoadingSequenceID", &VLK_PlayerSelection::LoadingSequenceID)
        .Field("current", &VLK_PlayerSelection::current)
        .Method("Previous", &VLK_PlayerSelection::Previous)
        .Method("Next", &VLK_PlayerSelection::Next)
        .Method("Buy", &VLK_PlayerSelection::Buy)
        .Method("PlayLevel", &VLK_PlayerSelection::PlayLevel)
        .Method("BackBtn", &VLK_PlayerSelection::BackBtn);
}
