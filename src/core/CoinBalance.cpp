#include "core/CoinBalance.h"

#include <limits>

namespace CoinBalance {

int Added(int balance, std::int64_t amount) {
    constexpr std::int64_t kMax = std::numeric_limits<int>::max();
    constexpr std::int64_t kMin = std::numeric_limits<int>::min();
    // Clamping the amount first keeps the sum itself inside 64 bits.
    if (amount > kMax - kMin) amount = kMax - kMin;
    if (amount < kMin - kMax) amount = kMin - kMax;
    const std::int64_t sum = static_cast<std::int64_t>(balance) + amount;
    return static_cast<int>(sum > kMax ? kMax : sum < kMin ? kMin : sum);
}

} // namespace CoinBalance
