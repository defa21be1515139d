#include "platform/services/Sha256.h"

// The plain SHA-256 calls are deprecated in OpenSSL 3 in favour of EVP, which allocates.
#define OPENSSL_SUPPRESS_DEPRECATED

#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace engine {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes) {
    std::array<std::uint8_t, 32> digest{};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned int length = 0;
    // A digest that silently came out as zeros would pass for a real one; fail loudly.
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) != 1 || length != digest.size())
        throw std::runtime_error("SHA-256 computation failed");
    return digest;
}

void Sha256HexInto(std::string_view bytes, std::string& out) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // OpenSSL's plain SHA-256 on a state on the stack: the EVP path of this OpenSSL makes a new
    // digest context on every init, a heap call for each save in play.
    SHA256_CTX state;
    std::array<std::uint8_t, 32> digest{};
    if (SHA256_Init(&state) != 1 || SHA256_Update(&state, bytes.data(), bytes.size()) != 1 ||
        SHA256_Final(digest.data(), &state) != 1)
        throw std::runtime_error("SHA-256 computation failed");
    out.resize(64);
    for (std::size_t i = 0; i < digest.size(); ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
}

void PrepareSha256() {
    (void)Sha256({});
}

std::string Sha256Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (std::uint8_t b : Sha256(bytes)) {
        hex.push_back(kDigits[b >> 4]);
        hex.push_back(kDigits[b & 0xF]);
    }
    return hex;
}

} // namespace engine
