/*
 * Issues and checks tickets that carry a player id, an expiry and a nonce under an HMAC-SHA256. No
 * issued ticket is stored: verifyTicket() recomputes the MAC over the body, then checks the expiry
 * and the ban list, so a ticket is good only for a Tickets with the same key. The constructor
 * prepares one keyed context, and sign() works on a per-thread duplicate of it, so threads can
 * sign without a lock. Only the ban list is guarded by a mutex.
 */
#include "server/core/Tickets.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace zintu::server {

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

namespace {
// Two lower-case digits per byte, high half first: 0xAF gives "af".
std::string hex(const unsigned char* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}
}  // namespace

namespace {
// Each thread keeps its own copy of the keyed context and re-arms it for every signature, so
// signing allocates nothing; the copy follows the Tickets it came from by that one's serial.
std::atomic<std::uint64_t> gSerial{0};
struct ThreadMac {
    // 0 means no context yet; real serials start at 1 because gSerial is incremented before use.
    std::uint64_t serial = 0;
    std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> ctx{nullptr, EVP_MAC_CTX_free};
};
thread_local ThreadMac tMac;

// Nonces come from the CSPRNG in blocks, one call for many tickets.
struct NonceBlock {
    unsigned char bytes[256];
    // Starts as fully used, so a thread's first ticket fills the block. At 8 bytes a nonce, one
    // fill serves 32 tickets.
    std::size_t used = sizeof bytes;
};
thread_local NonceBlock tNonces;
}  // namespace

Tickets::Tickets(std::string key, std::chrono::seconds lifetime, NowFn now)
    : key_(std::move(key)),
      keyed_(nullptr, EVP_MAC_CTX_free),
      lifetime_(lifetime),
      now_(std::move(now)),
      serial_(++gSerial) {
    if (key_.size() < 32) throw std::invalid_argument("ticket key too short");
    EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    keyed_.reset(hmac ? EVP_MAC_CTX_new(hmac) : nullptr);
    EVP_MAC_free(hmac);  // the context keeps its own reference
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (!keyed_ || EVP_MAC_init(keyed_.get(), reinterpret_cast<const unsigned char*>(key_.data()),
                                key_.size(), params) != 1)
        throw std::runtime_error("no HMAC-SHA256");
}

std::string Tickets::sign(const std::string& body) const {
    // Comparing serials rather than addresses notices a new Tickets even when it sits where an old
    // one was.
    if (tMac.serial != serial_ || !tMac.ctx) {
        tMac.ctx.reset(EVP_MAC_CTX_dup(keyed_.get()));
        tMac.serial = tMac.ctx ? serial_ : 0;
    }
    EVP_MAC_CTX* ctx = tMac.ctx.get();
    unsigned char mac[EVP_MAX_MD_SIZE];
    std::size_t len = 0;
    // A null key makes init start a new MAC with the key already in the context.
    if (!ctx || EVP_MAC_init(ctx, nullptr, 0, nullptr) != 1 ||
        EVP_MAC_update(ctx, reinterpret_cast<const unsigned char*>(body.data()), body.size()) !=
            1 ||
        EVP_MAC_final(ctx, mac, &len, sizeof mac) != 1) {
        // The context may be left half used after a failure, so it is dropped and the next call
        // duplicates a fresh one.
        tMac.ctx.reset();
        throw std::runtime_error("signing failed");
    }
    return hex(mac, len);
}

// Format: <playerId>-<expiry>-<nonce>-<mac>. Player ids are hex, so "-" never occurs in them.
std::string Tickets::issue(const std::string& playerId) const {
    unsigned char nonce[8];
    if (tNonces.used + sizeof nonce > sizeof tNonces.bytes) {
        if (RAND_bytes(tNonces.bytes, sizeof tNonces.bytes) != 1)
            throw std::runtime_error("no randomness");
        tNonces.used = 0;
    }
    std::memcpy(nonce, tNonces.bytes + tNonces.used, sizeof nonce);
    // A nonce is handed out once.
    OPENSSL_cleanse(tNonces.bytes + tNonces.used, sizeof nonce);
    tNonces.used += sizeof nonce;
    std::string body = playerId + "-" + std::to_string(now_() + lifetime_.count()) + "-" +
                       hex(nonce, sizeof nonce);
    return body + "-" + sign(body);
}

std::optional<std::string> Tickets::verifyTicket(const std::string& ticket) const {
    // Bounds the work spent on a ticket before anything is computed over it.
    if (ticket.size() > 256) return std::nullopt;
    auto macAt = ticket.rfind('-');
    if (macAt == std::string::npos) return std::nullopt;
    std::string body = ticket.substr(0, macAt);
    std::string mac = ticket.substr(macAt + 1);
    // The MAC is checked before any field is parsed, so the code below sees only bodies signed
    // with this key.
    std::string expected = sign(body);
    // CRYPTO_memcmp reads the same length from both sides, so the sizes must match first. Its
    // running time does not show how many bytes agreed.
    if (mac.size() != expected.size() ||
        CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0)
        return std::nullopt;
    auto idEnd = body.find('-');
    auto expEnd = body.find('-', idEnd == std::string::npos ? 0 : idEnd + 1);
    if (idEnd == std::string::npos || expEnd == std::string::npos || idEnd == 0)
        return std::nullopt;
    std::int64_t expiry = 0;
    try {
        // stoll throws on text that is no number or does not fit; both count as an invalid ticket.
        expiry = std::stoll(body.substr(idEnd + 1, expEnd - idEnd - 1));
    } catch (...) {
        return std::nullopt;
    }
    // The expiry second itself is already too late: with expiry 1000, 999 passes and 1000 does
    // not.
    if (now_() >= expiry) return std::nullopt;
    std::string id = body.substr(0, idEnd);
    if (isBanned(id)) return std::nullopt;
    return id;
}

// Replaces the whole list, so an id missing from the new set is no longer banned. Returns just the
// ids the old list did not have.
std::vector<std::string> Tickets::setBanned(std::set<std::string> playerIds) {
    auto next = std::make_shared<const std::set<std::string>>(std::move(playerIds));
    std::lock_guard lock(bannedMutex_);
    std::vector<std::string> fresh;
    for (const auto& id : *next)
        if (!banned_->count(id)) fresh.push_back(id);
    banned_ = std::move(next);
    return fresh;
}

bool Tickets::isBanned(const std::string& playerId) const {
    std::lock_guard lock(bannedMutex_);
    return banned_->count(playerId) != 0;
}

}  // namespace zintu::server
