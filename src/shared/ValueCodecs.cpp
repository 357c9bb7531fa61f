/*
 * Turns short texts into Base64 ciphertext and back with two AES-256-CBC codecs. Each call derives
 * its key from CodecSettings, then pads, encrypts and encodes, or runs those steps in reverse. The
 * overloads without settings load them first. Decrypted bytes pass through `sanitizeUtf8`, so
 * callers receive valid UTF-8.
 */
#include "shared/ValueCodecs.h"

namespace zintu {

namespace {

using crypto::Bytes;
using crypto::CryptoError;

constexpr int kIterations = 1000;

Bytes asciiBytes(std::string_view text, const char* what) {
    // `unsigned char` matters: where plain `char` is signed, bytes from 0x80 up would be negative
    // and pass the test.
    for (unsigned char c : text) {
        if (c >= 0x80) throw CryptoError(std::string(what) + " must be ASCII");
    }
    return crypto::toBytes(text);
}

struct AccountKey {
    Bytes key;
    Bytes iv;
};

AccountKey accountKey(const CodecSettings& s) {
    Bytes salt = asciiBytes(s.SaltKey, "account codec salt");
    if (salt.size() < 8) throw CryptoError("account codec salt must be at least 8 bytes");
    Bytes iv = asciiBytes(s.VIKey, "account codec IV");
    if (iv.size() != 16) throw CryptoError("account codec IV must be 16 bytes");
    // 32 bytes make the 256-bit key. The IV comes straight from the settings and must fill one
    // 16-byte AES block.
    return {crypto::pbkdf2HmacSha1(crypto::toBytes(s.PasswordHash), salt, kIterations, 32), iv};
}

AccountKey cipherKey(std::string_view password, const CodecSettings& s) {
    Bytes salt = crypto::fromHex(s.CipherSaltHex);
    if (salt.size() < 8) throw CryptoError("cipher salt must be at least 8 bytes");
    // One derivation of 48 bytes yields both parts: bytes 0 to 31 are the key and 32 to 47 the IV.
    // Changing the length or the split changes the result for stored values.
    Bytes derived = crypto::pbkdf2HmacSha1(crypto::sha256(password), salt, kIterations, 48);
    return {Bytes(derived.begin(), derived.begin() + 32),
            Bytes(derived.begin() + 32, derived.end())};
}

}  // namespace

// Walks the input one sequence at a time: the lead byte gives the length and the range of the
// second byte, and the inner loop counts in `k` how many bytes fit. Valid text comes out
// unchanged. For E2 82 41 the loop stops at 41 with k = 2, so one U+FFFD replaces the first two
// bytes and "A" is kept.
std::string sanitizeUtf8(std::string_view in) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const auto c = static_cast<unsigned char>(in[i]);
        std::size_t len = 0;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // The narrowed ranges reject overlong forms after E0 and F0, and code points above
            // U+10FFFF after F4.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        // A stray continuation byte or an impossible lead byte is replaced alone: C0 80 gives two
        // replacements.
        if (len == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        std::size_t k = 1;
        for (; k < len && i + k < in.size(); ++k) {
            const auto b = static_cast<unsigned char>(in[i + k]);
            const unsigned l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
            if (b < l || b > h) break;
        }
        if (k == len) {
            out.append(in.substr(i, len));
            i += len;
        } else {
            // A broken sequence is replaced once, as far as it was valid.
            out += kReplacement;
            // `k` is at least 1, so the loop moves forward even when the second byte is already
            // wrong.
            i += k;
        }
    }
    return out;
}

std::string AccountCodec::Encrypt(std::optional<std::string_view> plainText) {
    return Encrypt(plainText, CodecSettings::FromSettings());
}

std::string AccountCodec::Encrypt(std::optional<std::string_view> plainText,
                                  const CodecSettings& settings) {
    if (!plainText) throw CryptoError("account codec: null text");
    const AccountKey k = accountKey(settings);
    Bytes data = crypto::toBytes(*plainText);
    // Rounds up to whole blocks with zeros: 5 bytes become 16, 16 stay 16, 17 become 32 and an
    // empty text stays empty.
    data.resize((data.size() + 15) / 16 * 16, 0);
    return crypto::base64Encode(crypto::aes256CbcEncrypt(k.key, k.iv, data, crypto::Padding::None));
}

std::string AccountCodec::Decrypt(std::optional<std::string_view> encryptedText) {
    return Decrypt(encryptedText, CodecSettings::FromSettings());
}

std::string AccountCodec::Decrypt(std::optional<std::string_view> encryptedText,
                                  const CodecSettings& settings) {
    if (!encryptedText) throw CryptoError("account codec: null text");
    const Bytes cipher = crypto::base64Decode(*encryptedText);
    const AccountKey k = accountKey(settings);
    std::string text = sanitizeUtf8(
        crypto::toString(crypto::aes256CbcDecrypt(k.key, k.iv, cipher, crypto::Padding::None)));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

std::optional<std::string> Cipher::Encrypt(std::optional<std::string_view> plainText,
                                           std::optional<std::string_view> password) {
    // Tested before the settings are loaded, so a null text returns null without needing them.
    if (!plainText) return std::nullopt;
    return Encrypt(plainText, password, CodecSettings::FromSettings());
}

std::optional<std::string> Cipher::Encrypt(std::optional<std::string_view> plainText,
                                           std::optional<std::string_view> password,
                                           const CodecSettings& settings) {
    if (!plainText) return std::nullopt;
    const AccountKey k = cipherKey(password.value_or(std::string_view{}), settings);
    // PKCS#7 adds 1 to 16 bytes, so a 16-byte text encrypts to 32 bytes and an empty one to 16.
    // The original length is recovered exactly, trailing NULs included.
    return crypto::base64Encode(
        crypto::aes256CbcEncrypt(k.key, k.iv, crypto::toBytes(*plainText), crypto::Padding::Pkcs7));
}

std::optional<std::string> Cipher::Decrypt(std::optional<std::string_view> encryptedText,
                                           std::optional<std::string_view> password) {
    if (!encryptedText) return std::nullopt;
    return Decrypt(encryptedText, password, CodecSettings::FromSettings());
}

std::optional<std::string> Cipher::Decrypt(std::optional<std::string_view> encryptedText,
                                           std::optional<std::string_view> password,
                                           const CodecSettings& settings) {
    if (!encryptedText) return std::nullopt;
    const Bytes cipher = crypto::base64Decode(*encryptedText);
    const AccountKey k = cipherKey(password.value_or(std::string_view{}), settings);
    return sanitizeUtf8(
        crypto::toString(crypto::aes256CbcDecrypt(k.key, k.iv, cipher, crypto::Padding::Pkcs7)));
}

}  // namespace zintu
