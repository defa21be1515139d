#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The player's progress. Members are listed in save-file order.
class SaveData {
public:
    static constexpr std::size_t RobotCount = 6;
    static constexpr std::size_t LevelCount = 25;

    int Level = 1;
    int Coins = 0;
    int Gems = 0;
    std::vector<bool> Robots = DefaultRobots();
    std::vector<bool> LevelReward = std::vector<bool>(LevelCount, false);
    bool LinkTrue = false;
    std::string hashOfSaveData;

    SaveData() = default;
    // The given values and no digest: the form the digest is computed over.
    SaveData(int levels, int coins, int gems, std::vector<bool> robots, std::vector<bool> levelreward,
             bool linktrue);

    // The live record, read and written by the whole game. It may be empty (before
    // loading); hold no copies of the pointer, since a reset swaps in a new record.
    static std::shared_ptr<SaveData> Instance;

private:
    static std::vector<bool> DefaultRobots(); // the first robot is owned from the start
};
