/*
 * Checks that coin sums stop at the int bounds instead of wrapping, first as bare arithmetic and
 * then through whole levels. The table goes through both Added, which returns the sum, and Credit,
 * which changes the balance in place, and the two must agree. The level test starts just under the
 * maximum, ends by a win or through the main menu, and expects the maximum in the live record and
 * in the saved file.
 */
#include <climits>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/CoinBalance.h"
#include "level/LevelFixture.h"

TEST(CoinBalance, AdditionsHoldAtThe32BitBounds) {
    struct Case {
        int balance;
        // Wider than the balance, since the last row adds 4294967295, which no int holds, to
        // INT_MIN and lands exactly on INT_MAX.
        std::int64_t amount;
        int expected;
    } const cases[] = {
        {0, 1300, 1300},
        {INT_MAX - 1, 1, INT_MAX},
        {INT_MAX - 1, 2, INT_MAX},
        {INT_MAX, 0, INT_MAX},
        {INT_MAX, 1, INT_MAX},
        {INT_MAX, -1, INT_MAX - 1},
        {INT_MIN + 1, -1, INT_MIN},
        {INT_MIN + 1, -2, INT_MIN},
        {500, -500, 0},
        {-7, INT64_MAX, INT_MAX},
        {7, INT64_MIN, INT_MIN},
        {INT_MIN, std::int64_t{INT_MAX} - INT_MIN, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " + " + std::to_string(c.amount));
        EXPECT_EQ(CoinBalance::Added(c.balance, c.amount), c.expected);
        int balance = c.balance;
        CoinBalance::Credit(balance, c.amount);
        EXPECT_EQ(balance, c.expected);
    }
}

// The payouts themselves, at the bound: a wrapped balance would be saved with a valid digest.
TEST(CoinBalance, LevelPayoutsStopAtTheMaximumInMemoryAndOnDisk) {
    struct Case {
        const char* name;
        int level;
        bool freeModeMenu; // leave through the main menu in free mode instead of winning
    } const cases[] = {{"first win", 1, false}, {"last level", 3, false}, {"free-mode winnings", 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelFixture l;
        GameManager& gm = GameManager::Instance();
        SaveData::Instance = std::make_shared<SaveData>();
        SaveData::Instance->Level = 3;
        // Only 10 coins of room are left, so a payout above 10 has to be cut.
        SaveData::Instance->Coins = INT_MAX - 10;
        gm.Initialized = true;
        gm.FreeMode = c.freeModeMenu;
        gm.levelPlayed = c.freeModeMenu ? 3 : 0;
        ASSERT_TRUE(l.Start(c.level));
        gm.CoinsCount = 2;
        if (c.freeModeMenu) {
            l.Controller()->MainMenu();
        } else {
            gm.TaskComplete();
            gm.TaskComplete();
            l.Seconds(3.5f);
        }
        EXPECT_EQ(SaveData::Instance->Coins, INT_MAX);
        // The default of -1 makes a file without the member fail too.
        EXPECT_EQ(l.SavedFile().value("Coins", -1), INT_MAX);
    }
}
