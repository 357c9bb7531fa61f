/*
 * Wraps OpenSSL's hashing, HMAC, key derivation and AES-256-CBC in functions over byte vectors,
 * and converts bytes to and from Base64 and hex. Both AES entry points run through one routine
 * that checks sizes before any cipher work, and both HMACs share one helper. Malformed input and
 * the OpenSSL failures checked here are thrown as CryptoError, so a caller never receives a
 * partial result. No state is kept between calls.
 */
#include "platform/crypto/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <memory>

namespace zintu::crypto {

namespace {

constexpr std::size_t kBlock = 16;

// Frees the cipher context on every way out of runCipher, including its throws.
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// The buffer starts at the largest digest size and is cut to the length OpenSSL reports: 20 bytes
// for SHA-1, 32 for SHA-256.
Bytes hmac(const EVP_MD* md, const Bytes& key, const Bytes& data) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int len = 0;
    // HMAC() wants a non-null key pointer even for an empty key.
    static const unsigned char kEmpty = 0;
    if (!HMAC(md, key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
              data.empty() ? &kEmpty : data.data(), data.size(), out.data(), &len)) {
        throw CryptoError("HMAC failed");
    }
    out.resize(len);
    return out;
}

// OpenSSL takes the key and IV as bare pointers without lengths, so a short vector would be read
// past its end if it got through here.
void checkKeyIv(const Bytes& key, const Bytes& iv) {
    if (key.size() != 32) throw CryptoError("AES-256 key must be 32 bytes");
    if (iv.size() != kBlock) throw CryptoError("AES IV must be 16 bytes");
}

Bytes runCipher(bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& in, Padding padding) {
    checkKeyIv(key, iv);
    // Decryption needs whole blocks in either padding mode; encryption needs them only when no
    // padding fills the last block.
    if ((padding == Padding::None || !encrypt) && in.size() % kBlock != 0) {
        throw CryptoError("AES-CBC input is not a whole number of blocks");
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw CryptoError("cipher context allocation failed");
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                          encrypt ? 1 : 0) != 1) {
        throw CryptoError("AES-CBC init failed");
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), padding == Padding::Pkcs7 ? 1 : 0);
    // PKCS#7 adds 1 to 16 bytes, so 16 bytes of plaintext encrypt to 32; the extra block leaves
    // room for that.
    Bytes out(in.size() + kBlock);
    int len1 = 0;
    int len2 = 0;
    if (!in.empty() && EVP_CipherUpdate(ctx.get(), out.data(), &len1, in.data(),
                                        static_cast<int>(in.size())) != 1) {
        throw CryptoError("AES-CBC update failed");
    }
    // Final writes behind the len1 bytes already produced, and len2 adds its share to the total.
    // With PKCS#7 on, decrypting empty input fails here, because there is no last block to take
    // padding from.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + len1, &len2) != 1) {
        throw CryptoError(encrypt ? "AES-CBC final failed" : "bad padding");
    }
    out.resize(static_cast<std::size_t>(len1 + len2));
    return out;
}

// Maps a character to its six-bit value, for example 'a' to 26 and '0' to 52. '=' also yields -1,
// so the decoder must handle padding itself.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

// Copies by length, so zero bytes inside the text are kept.
Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string toString(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

Bytes sha256(std::string_view data) {
    Bytes out(SHA256_DIGEST_LENGTH);
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
    return out;
}

Bytes sha256(const Bytes& data) {
    return sha256(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

Bytes hmacSha1(const Bytes& key, const Bytes& data) {
    return hmac(EVP_sha1(), key, data);
}

Bytes hmacSha256(const Bytes& key, const Bytes& data) {
    return hmac(EVP_sha256(), key, data);
}

// The output length is the caller's choice: 32 bytes take two rounds of 20-byte SHA-1 output, the
// second cut to 12.
Bytes pbkdf2HmacSha1(const Bytes& password, const Bytes& salt, int iterations, std::size_t length) {
    if (iterations < 1) throw CryptoError("PBKDF2 needs at least one iteration");
    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()),
                          static_cast<int>(password.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha1(),
                          static_cast<int>(length), out.data()) != 1) {
        throw CryptoError("PBKDF2 failed");
    }
    return out;
}

Bytes aes256CbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain, Padding padding) {
    return runCipher(true, key, iv, plain, padding);
}

Bytes aes256CbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher, Padding padding) {
    return runCipher(false, key, iv, cipher, padding);
}

std::string base64Encode(const Bytes& data) {
    if (data.empty()) return {};
    // EVP_EncodeBlock also writes a terminating zero, hence the extra byte. Four input bytes
    // reserve 9 characters, and the returned count of 8 trims the zero away.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                            static_cast<int>(data.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

Bytes base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) throw CryptoError("Base64 length is not a multiple of 4");
    std::size_t pad = 0;
    if (!text.empty() && text.back() == '=') {
        ++pad;
        if (text.size() >= 2 && text[text.size() - 2] == '=') ++pad;
    }
    // Only the one or two trailing '=' counted above are skipped, so an '=' anywhere earlier is
    // rejected as an invalid character.
    for (std::size_t i = 0; i < text.size() - pad; ++i) {
        if (base64Value(text[i]) < 0) throw CryptoError("invalid Base64 character");
    }
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        // Padding counts as zero bits, so each group yields three bytes. "TQ==" gives 4D 00 00,
        // and the final resize drops the two filler bytes, leaving 4D.
        for (int k = 0; k < 4; ++k) v[k] = text[i + k] == '=' ? 0 : base64Value(text[i + k]);
        const unsigned triple = (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) |
                                (unsigned(v[2]) << 6) | unsigned(v[3]);
        out.push_back(static_cast<unsigned char>(triple >> 16));
        out.push_back(static_cast<unsigned char>(triple >> 8));
        out.push_back(static_cast<unsigned char>(triple));
    }
    out.resize(out.size() - pad);
    return out;
}

// Accepts both letter cases, while toHex writes lower case, so "4F" comes back as "4f".
Bytes fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) throw CryptoError("hex text has an odd length");
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        throw CryptoError("invalid hex digit");
    };
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out.push_back(static_cast<unsigned char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return out;
}

std::string toHex(const Bytes& data) {
    static const char* kDigits = "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    for (unsigned char b : data) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

}  // namespace zintu::crypto
