#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);
// 64 lowercase hex digits.
std::string Sha256Hex(std::string_view bytes);
// The same into `out`, its buffer reused: no heap call once it has room and the thread's digest
// context exists.
void Sha256HexInto(std::string_view bytes, std::string& out);
// Pays OpenSSL's one-time set-up (its providers and the digest's tables) now, at start-up.
void PrepareSha256();

} // namespace engine
