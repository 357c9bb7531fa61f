/*
 * Pins the exact output and the failure behaviour of the two value codecs and of the crypto
 * primitives. The fixed strings stand for values already stored, so a change of key derivation,
 * settings or padding that would make them unreadable fails here, even if encrypting and
 * decrypting still agreed with each other. AccountCodec and Cipher differ in how they treat null,
 * padding and wrong input, and the tests keep those differences apart.
 */
#include <gtest/gtest.h>

#include "platform/crypto/Crypto.h"
#include "shared/ValueCodecs.h"

using zintu::AccountCodec;
using zintu::Cipher;
using zintu::CodecSettings;
using zintu::crypto::CryptoError;

namespace {

struct Vector {
    std::string plain;
    std::string encoded;
};

TEST(AccountCodecTest, MatchesStoredValuesWithShippedSettings) {
    // The lengths probe block handling. Sixteen characters give 24 Base64 characters, which is one
    // 16-byte block, so a full block gains no extra one; seventeen give 44, which is two blocks.
    // Empty text stays empty.
    const std::vector<Vector> cases = {
        {"0", "Mc/H3P7YzTEoWleEEXhErA=="},
        {"12345", "ZLqrst7CWxAtlh2jFkL0BA=="},
        {std::string(16, 'a'), "QWHy1kd0zXJQ/iun/gg+8A=="},
        {std::string(17, 'a'), "QWHy1kd0zXJQ/iun/gg+8GZKrvfpxw0lo3HooIXZ1Y8="},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(AccountCodec::Encrypt(c.plain), c.encoded);
        EXPECT_EQ(AccountCodec::Decrypt(c.encoded), c.plain);
    }
}

TEST(AccountCodecTest, RoundTripsTextsButDropsTrailingNuls) {
    for (std::string text : {"İKİLİ çip 1.500", "2026-12-27T13:00:00Z", "x\ty\nz", "abc"}) {
        EXPECT_EQ(AccountCodec::Decrypt(AccountCodec::Encrypt(text)), text);
    }
    // The explicit length keeps the two NULs in the string. Decrypting strips them along with the
    // fill of the last block, so "7" comes back.
    const std::string withNuls("7\0\0", 3);
    EXPECT_EQ(AccountCodec::Decrypt(AccountCodec::Encrypt(withNuls)), "7");
}

TEST(AccountCodecTest, RejectsNullAndMalformedInput) {
    EXPECT_THROW(AccountCodec::Encrypt(std::nullopt), CryptoError);
    EXPECT_THROW(AccountCodec::Decrypt(std::nullopt), CryptoError);
    // Not Base64, Base64 of a partial block, misplaced padding.
    for (const char* bad :
         {"not base64!", "AAAA", "Mc/H3P7YzTEoWleEEXhE=A==", "Mc/H3P7Y zTEoWle"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AccountCodec::Decrypt(bad), CryptoError);
    }
}

TEST(AccountCodecTest, BadSettingsFailEveryCall) {
    // Each variant starts from the shipped settings and shortens one field, so the failure can be
    // traced to it: an 8-character VIKey, or a 7-character SaltKey.
    CodecSettings s = CodecSettings::FromSettings();
    CodecSettings shortIv = s;
    shortIv.VIKey = "tooshort";
    CodecSettings shortSalt = s;
    shortSalt.SaltKey = "1234567";
    for (const auto& bad : {shortIv, shortSalt}) {
        EXPECT_THROW(AccountCodec::Encrypt("0", bad), CryptoError);
        EXPECT_THROW(AccountCodec::Decrypt("Mc/H3P7YzTEoWleEEXhErA==", bad), CryptoError);
    }
}

TEST(AccountCodecTest, InvalidUtf8BecomesReplacementCharacter) {
    const std::string stored =
        AccountCodec::Encrypt(std::string("a\xFF"
                                          "b"));
    EXPECT_EQ(AccountCodec::Decrypt(stored),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(CipherTest, MatchesStoredGoldWithShippedSalt) {
    const std::vector<Vector> kerb = {
        {"0", "bsjPiFO1f8CBS29KI+6Hxw=="},
        {"1500", "XeFXD0s21ys9dugAYh8MAg=="},
        {"", "bQODxsnoweyRMLu07Tc9+w=="},
    };
    for (const auto& c : kerb) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(Cipher::Encrypt(c.plain, "kerb47"), c.encoded);
        EXPECT_EQ(Cipher::Decrypt(c.encoded, "kerb47"), c.plain);
    }
    // A null password gives the same result as an empty one.
    EXPECT_EQ(Cipher::Encrypt("0", std::nullopt), "NgDDhvdBUg3CoITK6PdtfA==");
    EXPECT_EQ(Cipher::Encrypt("0", ""), "NgDDhvdBUg3CoITK6PdtfA==");
    EXPECT_EQ(Cipher::Decrypt("NgDDhvdBUg3CoITK6PdtfA==", std::nullopt), "0");
}

// Null passes through as null here, where AccountCodec throws.
TEST(CipherTest, NullTextGivesNull) {
    EXPECT_EQ(Cipher::Encrypt(std::nullopt, "kerb47"), std::nullopt);
    EXPECT_EQ(Cipher::Decrypt(std::nullopt, "kerb47"), std::nullopt);
}

TEST(CipherTest, RejectsMalformedInputAndWrongPassword) {
    // In turn: 12 characters that decode to 9 bytes, not a whole block; characters outside the
    // Base64 alphabet; and a value lacking its last padding sign.
    for (const char* bad : {"bsjPiFO1f8CB", "%%%%", "bsjPiFO1f8CBS29KI+6Hxw="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Cipher::Decrypt(bad, "kerb47"), CryptoError);
    }
    // This wrong password leaves the padding invalid.
    EXPECT_THROW(Cipher::Decrypt("bsjPiFO1f8CBS29KI+6Hxw==", "kerb48"), CryptoError);
    CodecSettings s = CodecSettings::FromSettings();
    s.CipherSaltHex = "3a915ce7086db2";  // 7 bytes
    EXPECT_THROW(Cipher::Encrypt("0", "kerb47", s), CryptoError);
}

TEST(CodecsTest, ValuesOfOneCodecDoNotReadWithTheOther) {
    const std::string gold = *Cipher::Encrypt("1500", "kerb47");
    // AccountCodec does not report a foreign value, it returns some other text; Cipher notices
    // through its padding check and throws.
    EXPECT_NE(AccountCodec::Decrypt(gold), "1500");
    EXPECT_THROW(Cipher::Decrypt(AccountCodec::Encrypt("1500"), "kerb47"), CryptoError);
}

TEST(CryptoTest, PrimitivesMatchPublishedVectors) {
    using namespace zintu::crypto;
    EXPECT_EQ(toHex(sha256(std::string_view("abc"))),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // RFC 6070 PBKDF2-HMAC-SHA1 vector.
    EXPECT_EQ(toHex(pbkdf2HmacSha1(toBytes("password"), toBytes("salt"), 4096, 20)),
              "4b007901b765489abead49d926f721d065a429c1");
    // RFC 4231 test case 2.
    EXPECT_EQ(toHex(hmacSha256(toBytes("Jefe"), toBytes("what do ya want for nothing?"))),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    // The inputs cover each remainder of the length modulo 3, and so two, one and no padding
    // signs.
    const std::vector<std::pair<std::string, std::string>> b64 = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}};
    for (const auto& [plain, text] : b64) {
        EXPECT_EQ(base64Encode(toBytes(plain)), text);
        EXPECT_EQ(toString(base64Decode(text)), plain);
    }
    EXPECT_THROW(base64Decode("Zg="), CryptoError);
    EXPECT_THROW(base64Decode("Z=g="), CryptoError);
    // An odd number of digits cannot form whole bytes; the next case has an even length but no hex
    // digits.
    EXPECT_THROW(fromHex("abc"), CryptoError);
    EXPECT_THROW(fromHex("zz"), CryptoError);
}

}  // namespace
