// The player's keys: the "bindings" member of options.json read with a fallback per bad value,
// rebinding with a swap on conflict, and the remap SdlInput applies.
#include "platform/input/PlayerBindings.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/services/Options.h"

using namespace engine;

namespace {

// Checks the player's rebinding table on its own, without SDL or a world. An action's name is
// turned into its index, and that index is what the table's queries and rebinds take. The cases
// cover the defaults, JSON read through the options parser and written back, rebinds that swap
// inputs between two actions, and the remap list derived from the result. Expected keys are
// spelled out against the defaults, such as J for Attack, K for Special and Space for Jump, so
// changing a default means changing these cases too.
std::size_t Action(std::string_view name) {
    const int i = FindRebindableAction(name);
    EXPECT_GE(i, 0) << name;
    return static_cast<std::size_t>(i);
}

// Wraps the text as the "bindings" member of an options object, so the cases pass through the same
// parser as the stored options. The text must itself be a JSON value.
PlayerBindings Parse(const std::string& bindings, std::vector<std::string>* warnings) {
    return ParseOptions("{\"bindings\": " + bindings + "}", warnings).bindings;
}

} // namespace

TEST(PlayerBindings, TheDefaultsNeverShareAnInputAndNameWhatTheGameReads) {
    std::set<std::string> keys;
    std::set<GamepadButton> pads;
    const PlayerBindings none;
    for (std::size_t i = 0; i < RebindableActions().size(); ++i) {
        const RebindableAction& a = RebindableActions()[i];
        // An action may have no key of its own: the cell is fixed or follows another action. Such
        // cells are left out of the uniqueness check.
        if (a.key) {
            // insert().second is false when the key is already in the set, which means an earlier
            // action has it by default.
            EXPECT_TRUE(keys.insert(a.key).second) << a.name << " shares " << a.key;
        }
        if (a.pad) {
            EXPECT_TRUE(pads.insert(*a.pad).second) << a.name;
        }
        if (a.sameKeyAs) {
            // A link to another action is held by name, so a renamed action would break it without
            // a compile error; this catches that.
            EXPECT_GE(FindRebindableAction(a.sameKeyAs), 0) << a.name;
        }
        if (a.samePadAs) {
            EXPECT_GE(FindRebindableAction(a.samePadAs), 0) << a.name;
        }
        // Checked even where the action has no key or button of its own, as there must still be
        // something to show for it.
        EXPECT_FALSE(none.KeyText(i).empty()) << a.name;
        EXPECT_FALSE(none.PadText(i).empty()) << a.name;
    }
    EXPECT_EQ(none.KeyText(Action("Pause")), "Esc");
    EXPECT_EQ(none.KeyText(Action("Handbrake")), "Space") << "a shared cell shows its owner's key";
    // Forward has no pad button of its own; it shows Fire's, the right trigger. The rebind test
    // below moves Fire and sees this text follow.
    EXPECT_EQ(none.PadText(Action("Forward")), "RT");
    EXPECT_EQ(none.KeyText(Action("Run")), "Left Shift");
    // A remap lists just what differs from the defaults, so an untouched table needs none.
    EXPECT_TRUE(none.KeyRemaps().empty());
    EXPECT_TRUE(none.PadRemaps().empty());
}

TEST(PlayerBindings, EachBadValueFallsBackAloneWithOneWarning) {
    // Each row gives the JSON, a piece of the expected warning, and what Attack and Special must
    // end up with. The second row trades J and K between the two: clashes are judged on the
    // finished table, so neither choice is refused although each names the other's default.
    const struct {
        const char* bindings;
        const char* warning; // in the one warning expected; null: none
        const char* attackKey;
        const char* specialKey;
        GamepadButton attackPad;
    } cases[] = {
        {R"({"Attack": {"key": "L", "pad": "DPadUp"}})", nullptr, "L", "K", GamepadButton::DPadUp},
        {R"({"Attack": {"key": "K"}, "Special": {"key": "J"}})", nullptr, "K", "J", GamepadButton::X},
        {R"({"Attack": {"key": "J"}})", nullptr, "J", "K", GamepadButton::X}, // the default itself
        {R"({"Attack": {"key": "l"}})", "bindings.Attack.key: expected a key name", "J", "K", GamepadButton::X},
        {R"({"Attack": {"key": 7}})", "bindings.Attack.key", "J", "K", GamepadButton::X},
        {R"({"Attack": {"key": "Escape"}})", "Escape is kept for pause", "J", "K", GamepadButton::X},
        {R"({"Attack": {"pad": "Guide"}})", "bindings.Attack.pad", "J", "K", GamepadButton::X},
        {R"({"Attack": {"pad": "Z"}, "Special": {"key": "L"}})", "bindings.Attack.pad", "J", "L", GamepadButton::X},
        {R"({"Kick": {"key": "L"}, "Attack": {"key": "M"}})", "bindings.Kick: unknown action", "M", "K", GamepadButton::X},
        {R"({"Attack": {"key": "M", "hold": true}})", "bindings.Attack.hold: unknown setting", "M", "K", GamepadButton::X},
        {R"({"Attack": "M"})", "bindings.Attack: expected", "J", "K", GamepadButton::X},
        {R"(["Attack"])", "bindings: expected an object", "J", "K", GamepadButton::X},
        {R"({"Fire": {"key": "M"}, "Attack": {"key": "N"}})", "bindings.Fire.key: this action's key cannot", "N", "K", GamepadButton::X},
        // Bound twice once read: the later action's choice goes, the earlier keeps its own.
        {R"({"Attack": {"key": "M"}, "Special": {"key": "M"}})", "bindings.Special.key: \"M\" is Attack's too", "M", "K", GamepadButton::X},
        // A choice clashing with a default the player left: the choice goes.
        {R"({"Special": {"key": "J"}})", "bindings.Special.key: \"J\" is Attack's too", "J", "K", GamepadButton::X},
        {R"({"Attack": {"pad": "Y"}})", "bindings.Attack.pad: \"Y\" is Special's too", "J", "K", GamepadButton::X},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bindings);
        std::vector<std::string> warnings;
        const PlayerBindings b = Parse(c.bindings, &warnings);
        if (c.warning) {
            // One bad value must give exactly one warning. The message guards against an empty
            // list, because zero warnings is one way to fail here.
            ASSERT_EQ(warnings.size(), 1u) << (warnings.empty() ? "" : warnings[0]);
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            EXPECT_TRUE(warnings.empty()) << warnings[0];
        }
        // Checked in the rows with a warning as well: a refused value must leave the good ones
        // beside it in force, as with the bad pad "Z" next to Special's L.
        EXPECT_EQ(b.KeyOf(Action("Attack")), c.attackKey);
        EXPECT_EQ(b.KeyOf(Action("Special")), c.specialKey);
        EXPECT_EQ(b.PadOf(Action("Attack")), c.attackPad);
        // What is read is written back the same, holding only what differs from the defaults.
        std::vector<std::string> again;
        PlayerOptions o;
        o.bindings = b;
        // The second read must also give no warning, so a value refused the first time cannot have
        // been written out again.
        EXPECT_EQ(ParseOptions(OptionsToJson(o), &again).bindings, b);
        EXPECT_TRUE(again.empty());
    }
    EXPECT_EQ(OptionsToJson(PlayerOptions{}).find("bindings"), std::string::npos) << "nothing changed, nothing stored";
}

TEST(PlayerBindings, ARebindSwapsWithTheActionThatHadTheKey) {
    PlayerBindings b;
    // -2 is neither an action index nor the -1 that means no swap, so a call that forgot to set it
    // would show.
    int swapped = -2;
    ASSERT_TRUE(b.RebindKey(Action("Attack"), "K", &swapped));
    // Attack wanted K, which Special had, so Special is given Attack's old J and its index is
    // reported.
    EXPECT_EQ(swapped, static_cast<int>(Action("Special")));
    EXPECT_EQ(b.KeyOf(Action("Attack")), "K");
    EXPECT_EQ(b.KeyOf(Action("Special")), "J");
    // Back again: both at their defaults, nothing left to store.
    ASSERT_TRUE(b.RebindKey(Action("Special"), "K", &swapped));
    EXPECT_EQ(swapped, static_cast<int>(Action("Attack")));
    // J and K are back with their default owners. A choice equal to the default is dropped rather
    // than kept, which is what makes the table empty again.
    EXPECT_TRUE(b.Empty());

    ASSERT_TRUE(b.RebindKey(Action("Jump"), "Return", &swapped));
    // Return belonged to no action, so Jump takes it and nobody has to give anything up.
    EXPECT_EQ(swapped, -1);
    EXPECT_EQ(b.KeyText(Action("Handbrake")), "Enter") << "the handbrake is Space's other meaning";
    ASSERT_TRUE(b.RebindPad(Action("Fire"), GamepadButton::A, &swapped));
    EXPECT_EQ(swapped, static_cast<int>(Action("Jump")));
    // Fire had the right trigger and took A from Jump, so Jump gets the trigger in exchange.
    EXPECT_EQ(b.PadOf(Action("Jump")), GamepadButton::RightTrigger);
    EXPECT_EQ(b.PadText(Action("Forward")), "A");

    // Refused, nothing changed: a fixed cell, a name that is no key, Escape for another action,
    // the system's pad button, and a swap that would hand Escape on.
    const PlayerBindings before = b;
    EXPECT_FALSE(b.RebindKey(Action("Fire"), "M"));
    EXPECT_FALSE(b.RebindPad(Action("Fists"), GamepadButton::B));
    EXPECT_FALSE(b.RebindKey(Action("Attack"), "Shift"));
    EXPECT_FALSE(b.RebindKey(Action("Attack"), "Escape"));
    EXPECT_FALSE(b.RebindPad(Action("Attack"), GamepadButton::Guide));
    // K is Special's at this point, so the swap would have to give Special Escape, which is kept
    // for pause. The whole rebind is refused rather than half done.
    EXPECT_FALSE(b.RebindKey(Action("Pause"), "K"));
    EXPECT_EQ(b, before);
    // Pause onto a free key keeps Escape (always pause); back onto Escape is its default.
    ASSERT_TRUE(b.RebindKey(Action("Pause"), "P"));
    EXPECT_EQ(b.KeyOf(Action("Pause")), "P");
    ASSERT_TRUE(b.RebindKey(Action("Pause"), "Escape"));
    // Choosing the default again removes the entry for Pause, so the table equals the copy taken
    // before the refusals.
    EXPECT_EQ(b, before);
}

// Each remap entry goes from the physical input the player presses to the default input the game
// reads. After these rebinds, pressing L reads as J, so code that asks for Attack's default never
// has to know about the choice.
TEST(PlayerBindings, TheRemapSendsTheChosenKeyToTheDefaultAndSilencesTheOldOne) {
    PlayerBindings b;
    ASSERT_TRUE(b.RebindKey(Action("Attack"), "L"));
    ASSERT_TRUE(b.RebindKey(Action("Pause"), "P"));
    ASSERT_TRUE(b.RebindKey(Action("Jump"), "K")); // swaps with Special
    ASSERT_TRUE(b.RebindPad(Action("Jump"), GamepadButton::RightShoulder)); // swaps with Transform2
    ASSERT_TRUE(b.RebindPad(Action("Attack"), GamepadButton::DPadUp));
    // Three outcomes: a name is what the key reads as, an empty string means the key is silenced,
    // and nullopt means there is no entry and the key stays itself.
    auto keyTo = [&](std::string_view physical) -> std::optional<std::string> {
        for (const auto& r : b.KeyRemaps())
            if (r.physical == physical) return r.game;
        return std::nullopt; // itself
    };
    // The outer optional says whether there is an entry, the inner one which game button it gives.
    // Building in place keeps an entry with no game button apart from no entry at all.
    auto padTo = [&](GamepadButton physical) -> std::optional<std::optional<GamepadButton>> {
        for (const auto& r : b.PadRemaps())
            if (r.physical == physical) return std::optional<std::optional<GamepadButton>>(std::in_place, r.game);
        return std::nullopt;
    };
    EXPECT_EQ(keyTo("L"), "J");
    // Attack moved from J to L without a swap, so nobody took J over. Without this entry both J
    // and L would attack.
    EXPECT_EQ(keyTo("J"), "") << "attack's old key does nothing";
    // Together with the next check, P and Escape both pause: Escape is the one key that is not
    // silenced when its action moves away.
    EXPECT_EQ(keyTo("P"), "Escape");
    EXPECT_EQ(keyTo("Escape"), std::nullopt) << "Escape stays itself";
    // Jump and Special swapped, so the two entries cross: physical K gives Jump's default Space,
    // and physical Space gives Special's default K.
    EXPECT_EQ(keyTo("K"), "Space");
    EXPECT_EQ(keyTo("Space"), "K");
    EXPECT_EQ(keyTo("W"), std::nullopt);
    EXPECT_EQ(padTo(GamepadButton::RightShoulder), std::optional<GamepadButton>(GamepadButton::A));
    EXPECT_EQ(padTo(GamepadButton::A), std::optional<GamepadButton>(GamepadButton::RightShoulder));
    EXPECT_EQ(padTo(GamepadButton::DPadUp), std::optional<GamepadButton>(GamepadButton::X));
    // make_optional wraps the empty inner value, so the check asks for an entry that gives
    // nothing. A bare nullopt would ask for no entry.
    EXPECT_EQ(padTo(GamepadButton::X), std::make_optional(std::optional<GamepadButton>())) << "a pad button left by its action does nothing";
    EXPECT_EQ(padTo(GamepadButton::Start), std::nullopt);
}
