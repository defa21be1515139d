/*
 * Checks the JSON wrapper and the SHA-256 functions on inputs with known outcomes. Parsing reports
 * failure through an empty result plus a reason, while dumping has to produce text whatever bytes
 * a string holds. The hash is checked both as hex and as raw bytes.
 */
#include <gtest/gtest.h>

#include "platform/services/Json.h"
#include "platform/services/Sha256.h"

using namespace engine;

namespace {
// Gives arrays nested exactly depth levels deep: 2 gives [[]].
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
} // namespace

TEST(Json, BadTextIsRefusedWithAReason) {
    const std::string cases[] = {
        "", "{", "[1,]", "{\"a\":1} trailing", "{'a':1}", "\"\xff\"", "1e999", "nul",
        Nested(kMaxJsonDepth + 1),
    };
    for (const std::string& text : cases) {
        // Shortened because the nested case is a very long run of brackets.
        SCOPED_TRACE(text.substr(0, 40));
        std::string error;
        EXPECT_FALSE(ParseJson(text, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
    std::string error;
    // The deepest allowed nesting still parses; one level more is refused above.
    EXPECT_TRUE(ParseJson(Nested(kMaxJsonDepth), &error).has_value()) << error;
}

TEST(Json, KeepsMemberOrderAndTakesTheLastDuplicate) {
    std::string error;
    auto doc = ParseJson(R"({"b":1,"a":{"y":[1,2,{"z":null}],"x":2.5},"b":3})", &error);
    ASSERT_TRUE(doc) << error;
    // The repeated b takes the last value, 3, but stays in first place. The indent of -1 gives
    // compact text on one line.
    EXPECT_EQ(DumpJson(*doc, -1), R"({"b":3,"a":{"y":[1,2,{"z":null}],"x":2.5}})");
}

TEST(Json, DumpNeverThrowsOnInvalidUtf8) {
    Json doc = Json::object();
    // A string takes these bytes without a check, so the bad UTF-8 is first met when dumping.
    doc["name"] = std::string("bad \xff byte");
    std::string text;
    EXPECT_NO_THROW(text = DumpJson(doc));
    EXPECT_NE(text.find("bad"), std::string::npos);
}

TEST(Sha256, MatchesKnownVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const auto& [input, hex] : cases) EXPECT_EQ(Sha256Hex(input), hex);
    // Bytes after a NUL count too.
    EXPECT_NE(Sha256Hex(std::string("abc\0d", 5)), Sha256Hex("abc"));
    // The raw digest has 32 bytes, so 0 and 31 are its ends, matching the "ba" and "ad" around the
    // first hex string.
    auto raw = Sha256("abc");
    EXPECT_EQ(raw[0], 0xba);
    EXPECT_EQ(raw[31], 0xad);
}
