/*
 * Defines the slot for the live record, empty at start, and builds records whose digest is left
 * empty for hashing.
 */
#include "core/SaveData.h"

std::shared_ptr<SaveData> SaveData::Instance;

SaveData::SaveData(int levels, int coins, int gems, std::vector<bool> robots, std::vector<bool> levelreward,
                   bool linktrue)
    : Level(levels), Coins(coins), Gems(gems), Robots(std::move(robots)), LevelReward(std::move(levelreward)),
      LinkTrue(linktrue) {}

std::vector<bool> SaveData::DefaultRobots() {
    std::vector<bool> robots(RobotCount, false);
    robots[0] = true;
    return robots;
}
