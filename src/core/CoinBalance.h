#pragma once
#include <cstdint>

// Every change of the coin balance goes through here: a payout or a price cannot carry the
// 32-bit balance past its bounds (a wrapped balance would be saved with a valid digest).
namespace CoinBalance {

// `balance` + `amount`, held at the largest (or smallest) 32-bit value instead of wrapping.
int Added(int balance, std::int64_t amount);
inline void Credit(int& balance, std::int64_t amount) { balance = Added(balance, amount); }

} // namespace CoinBalance
