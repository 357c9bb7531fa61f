#pragma once
// Thin wrappers over OpenSSL for the primitives the game's value codecs need.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::crypto {

using Bytes = std::vector<unsigned char>;

// Every failure (bad input, bad padding, library error) surfaces as this.
class CryptoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

Bytes toBytes(std::string_view text);
std::string toString(const Bytes& bytes);

Bytes sha256(std::string_view data);
Bytes sha256(const Bytes& data);

Bytes hmacSha1(const Bytes& key, const Bytes& data);
Bytes hmacSha256(const Bytes& key, const Bytes& data);

// PBKDF2 (RFC 8018) with HMAC-SHA1; `length` output bytes.
Bytes pbkdf2HmacSha1(const Bytes& password, const Bytes& salt, int iterations, std::size_t length);

enum class Padding {
    None,   // input must be a whole number of blocks; nothing is added or removed
    Pkcs7,  // 1..16 bytes added; checked and removed on decryption
};

// AES-256-CBC; key must be 32 bytes and iv 16 bytes.
Bytes aes256CbcEncrypt(const Bytes& key, const Bytes& iv, const Bytes& plain, Padding padding);
Bytes aes256CbcDecrypt(const Bytes& key, const Bytes& iv, const Bytes& cipher, Padding padding);

// RFC 4648 standard alphabet, "=" padding, no line breaks.
std::string base64Encode(const Bytes& data);
// Strict: rejects characters outside the alphabet, misplaced padding and bad lengths.
Bytes base64Decode(std::string_view text);

// Lower- or upper-case hex to bytes; throws on odd length or a non-hex digit.
Bytes fromHex(std::string_view hex);
std::string toHex(const Bytes& data);

}  // namespace zintu::crypto
