/*
 * Builds the level grid from the buttons below LevelsPanel and starts the next scene's load.
 * Start() makes sure progress is loaded, then CacheButtons() sorts the buttons and LevelsInit()
 * opens them by their place in that order. A press reaches PlayLevel(), which leaves the choice in
 * GameManager and runs LevelStart(); FreeMode() takes the same path without choosing a level.
 * While the load runs, Update() draws its progress from async, and loading_ turns further requests
 * away.
 */
#include "frontend/VLK_LevelSelection.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "ads/VLK_AdsManager.h"
#include "core/GameManager.h"
#include "frontend/BackgroundLoad.h"
#include "core/Progress.h"
#include "core/SaveData.h"
#include "platform/input/VirtualInput.h"
#include "platform/scene/SceneObject.h"
#include "platform/scene/Transform.h"
#include "platform/services/Analytics.h"
#include "platform/services/Application.h"
#include "platform/services/Log.h"

namespace {

// The level number a button's name gives, when the whole name is a decimal integer.
std::optional<int> LevelNumberOf(const std::string& name) {
    // The whole name has to be used up: "12" gives 12, while "12a", " 7" and a number too large
    // for an int give nothing.
    int value = 0;
    const char* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data(), end, value);
    if (name.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// The badge is the button's first child, whatever its name, so the order of a button's children
// matters. A button without children has none.
engine::SceneObject* BadgeOf(engine::Button& button) {
    const engine::Transform& t = button.transform();
    return t.childCount() > 0 ? &t.GetChild(0)->gameObject() : nullptr;
}

} // namespace

void VLK_LevelSelection::Start() {
    if (FillBar) FillBar->SetFillAmount(0);
    ResumeTimeAndAudio();
    if (LoadingScreen) LoadingScreen->SetActive(false);
    // Progress comes first because LevelsInit() reads SaveData, and CacheButtons() has to fill
    // LevelButtons before LevelsInit() goes through them.
    InitializeGame();
    CacheButtons();
    LevelsInit();
    engine::Analytics::ScreenVisit("LevelSelection");
    GameManager& gm = GameManager::Instance();
    // The main menu's Start() clears inLevel, which makes the next visit count as a new one.
    if (!gm.inLevel) {
        // Once per visit from the main menu, not when coming back from a later scene.
        VLK_AdsManager::ShowInterstitial(SequenceID, "Level Selection");
        gm.inLevel = true;
    }
}

void VLK_LevelSelection::Update() {
    if (engine::Application::GetPlatform() == engine::Application::Platform::Android && back_.Held())
        engine::LoadScene(SceneName(PreviousScene));
    // Progress of 0.9 or more is drawn as a full bar; below that the bar shows the figure itself,
    // so 0.45 fills 45 percent.
    if (async && FillBar) FillBar->SetFillAmount(async->progress >= 0.9f ? 1.0f : async->progress);
}

void VLK_LevelSelection::InitializeGame() { InitializeProgressOnce(); }

void VLK_LevelSelection::CacheButtons() {
    if (!LevelsPanel) return;
    struct Entry {
        engine::Button* button;
        std::optional<int> number;
    };
    std::vector<Entry> found;
    for (engine::Button* b : LevelsPanel->GetComponentsInChildren<engine::Button>()) {
        Entry e{b, LevelNumberOf(b->gameObject().name())};
        if (!e.number)
            engine::Log::Warning("Level button \"" + b->gameObject().Path() +
                                 "\" is not named by a level number; it goes after the numbered buttons");
        found.push_back(e);
    }
    // Unnumbered buttons go last, in hierarchy order, instead of stopping the grid.
    std::stable_sort(found.begin(), found.end(), [](const Entry& a, const Entry& b) {
        // Numbers are compared as integers, so "2" comes before "10". Two unnumbered buttons
        // compare as equal, and the stable sort then keeps their order.
        if (a.number && b.number) return *a.number < *b.number;
        return a.number.has_value() && !b.number.has_value();
    });
    const engine::Ref<VLK_LevelSelection> self(this);
    for (std::size_t p = 0; p < found.size(); ++p) {
        engine::Button* button = found[p].button;
        LevelButtons.emplace_back(button);
        // The level is the button's place in the sorted list plus 1, not the number in its name:
        // "2", "10" and "Bonus" play levels 1, 2 and 3. LevelsInit() counts by the same places.
        const int level = static_cast<int>(p) + 1;
        // The listener holds a Ref and tests it on each press instead of relying on a bare this
        // pointer.
        button->AddListener([self, level] {
            if (self) self->PlayLevel(level);
        });
        button->AddListener([self] {
            if (self && self->ButtonClick) self->ButtonClick->Play();
        });
    }
}

void VLK_LevelSelection::LevelsInit() {
    // Without a save record just the first level counts as unlocked.
    const int unlocked = SaveData::Instance ? SaveData::Instance->Level : 1;
    for (std::size_t i = 0; i < LevelButtons.size(); ++i) {
        engine::Button* button = LevelButtons[i].Get();
        if (!button) continue;
        const int p = static_cast<int>(i);
        engine::SceneObject* badge = BadgeOf(*button);
        bool open = false;
        bool badgeShown = false;
        // With Locked set, both limits apply: Level 3 and PlayableLevels 6 open places 0 to 2, and
        // Level 9 still opens no more than six. With it clear, progress is ignored and
        // PlayableLevels alone decides. The badge changes sides too: it marks the open buttons in
        // the first case and the closed ones in the second.
        if (Locked) {
            open = p < unlocked && p < PlayableLevels;
            badgeShown = open;
        } else {
            open = p < PlayableLevels;
            badgeShown = !open;
        }
        button->interactable = open;
        if (badge) badge->SetActive(badgeShown);
    }
}

// The level counts from 1, as CacheButtons() hands it out. GameManager's FreeMode flag is not
// touched here; CareerMode() clears it.
void VLK_LevelSelection::PlayLevel(int level) {
    if (loading_) return; // one load per visit: a second would replace the first half-built scene
    GameManager::Instance().CurrentLevel = level;
    if (LoadingScreen) LoadingScreen->SetActive(true);
    StartSequence(LevelStart());
}

void VLK_LevelSelection::BackBtn() { engine::LoadScene(SceneName(PreviousScene)); }

// CurrentLevel keeps its earlier value, so a reader has to look at the FreeMode flag first.
void VLK_LevelSelection::FreeMode() {
    if (loading_) return;
    GameManager::Instance().FreeMode = true;
    if (LoadingScreen) LoadingScreen->SetActive(true);
    StartSequence(LevelStart());
}

void VLK_LevelSelection::CareerMode() { GameManager::Instance().FreeMode = false; }

engine::Sequence VLK_LevelSelection::LevelStart() {
    // Stays true after a load has begun, so this component starts no second one; only the failure
    // branch below clears it.
    loading_ = true;
    // Named, not a temporary inside co_await (see BackgroundLoad.cpp).
    auto load = frontend::LoadInBackground(async, std::string(SceneName(NextScene)), LoadingSequence, LoadingSequenceID);
    co_await load;
    // An empty async after the wait means that no load came about. The flag, the bar and the panel
    // go back to their state before the press, and the player can choose again.
    if (!async) {
        // The scene manager said why; give the grid back rather than a bar that never fills.
        loading_ = false;
        if (FillBar) FillBar->SetFillAmount(0);
        if (LoadingScreen) LoadingScreen->SetActive(false);
    }
}

void VLK_LevelSelection::Describe(engine::TypeBuilder<VLK_LevelSelection>& t) {
    t.Field("PreviousScene", &VLK_LevelSelection::PreviousScene)
        .Field("NextScene", &VLK_LevelSelection::NextScene)
        .Field("Locked", &VLK_LevelSelection::Locked)
        .Field("PlayableLevels", &VLK_LevelSelection::PlayableLevels)
        .Field("LoadingScreen", &VLK_LevelSelection::LoadingScreen)
        .Field("LevelsPanel", &VLK_LevelSelection::LevelsPanel)
        .Field("FillBar", &VLK_LevelSelection::FillBar)
        .Field("ButtonClick", &VLK_LevelSelection::ButtonClick)
        .Field("SequenceID", &VLK_LevelSelection::SequenceID)
        .Field("LoadingSequence", &VLK_LevelSelection::LoadingSequence)
        .Field("LoadingSequenceID", &VLK_LevelSelection::LoadingSequenceID)
        .Method("PlayLevel", &VLK_LevelSelection::PlayLevel)
        .Method("BackBtn", &VLK_LevelSelection::BackBtn)
        .Method("FreeMode", &VLK_LevelSelection::FreeMode)
        .Method("CareerMode", &VLK_LevelSelection::CareerMode);
}
