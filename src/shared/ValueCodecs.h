#pragma once
// The two local value codecs. Both are deterministic (fixed salt and IV) and derive their key on
// every call; a change of any setting makes every stored value unreadable.
#include <optional>
#include <string>
#include <string_view>

#include "platform/crypto/Crypto.h"

namespace zintu {

// Keys of both codecs. The shipped values live in the settings file, never in source.
struct CodecSettings {
    std::string PasswordHash;   // account codec: PBKDF2 password, used as is
    std::string SaltKey;        // account codec: PBKDF2 salt (ASCII, at least 8 bytes)
    std::string VIKey;          // account codec: AES IV (ASCII, exactly 16 bytes)
    std::string CipherSaltHex;  // text cipher: PBKDF2 salt as hex (at least 8 bytes)

    // Values from the settings (embedded defaults, overridden per user).
    static CodecSettings FromSettings();
};

// Stored counters, update time and owed coins of the Online account.
// AES-256-CBC, zero padding, key by PBKDF2-HMAC-SHA1 (1000 rounds), IV from the settings.
class AccountCodec {
  public:
    // Throws crypto::CryptoError on a null text or bad settings.
    static std::string Encrypt(std::optional<std::string_view> plainText);
    static std::string Encrypt(std::optional<std::string_view> plainText,
                               const CodecSettings& settings);
    // Throws on a null text, invalid Base64 or a length that is not whole blocks. Trailing NULs
    // are dropped (they are indistinguishable from the zero padding).
    static std::string Decrypt(std::optional<std::string_view> encryptedText);
    static std::string Decrypt(std::optional<std::string_view> encryptedText,
                               const CodecSettings& settings);
};

// The offline gold cipher: AES-256-CBC with PKCS#7, key and IV by PBKDF2-HMAC-SHA1 (1000 rounds)
// over the SHA-256 of the caller's password. A null password counts as empty.
class Cipher {
  public:
    static std::optional<std::string> Encrypt(std::optional<std::string_view> plainText,
                                              std::optional<std::string_view> password);
    static std::optional<std::string> Encrypt(std::optional<std::string_view> plainText,
                                              std::optional<std::string_view> password,
                                              const CodecSettings& settings);
    // Throws crypto::CryptoError on invalid Base64, partial blocks or bad padding.
    static std::optional<std::string> Decrypt(std::optional<std::string_view> encryptedText,
                                              std::optional<std::string_view> password);
    static std::optional<std::string> Decrypt(std::optional<std::string_view> encryptedText,
                                              std::optional<std::string_view> password,
                                              const CodecSettings& settings);
};

// Replaces invalid UTF-8 sequences with U+FFFD, the way a lenient decoder reads bytes.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace zintu
