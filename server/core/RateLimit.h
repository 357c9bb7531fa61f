#pragma once
// Per-key request budgets (an address, an account): a bucket that holds `burst` requests and
// refills at `perHour`. Kept in memory; full buckets are forgotten when many keys pile up.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zintu::server {

class RateLimit {
  public:
    RateLimit(double burst, double perHour) : burst_(burst), perSecond_(perHour / 3600.0) {}

    // Takes one request from key's budget at now (Unix seconds); false when none is left.
    bool allow(const std::string& key, std::int64_t now) {
        std::lock_guard lock(m_);
        if (buckets_.size() > kForgetAbove) forgetFull(now);
        auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
        Bucket& b = it->second;
        if (!fresh && now > b.at) {
            b.tokens = std::min(burst_, b.tokens + static_cast<double>(now - b.at) * perSecond_);
            b.at = now;
        }
        if (b.tokens < 1) return false;
        b.tokens -= 1;
        return true;
    }

  private:
    static constexpr std::size_t kForgetAbove = 100000;
    struct Bucket {
        double tokens;
        std::int64_t at;
    };
    void forgetFull(std::int64_t now) {
        std::erase_if(buckets_, [&](const auto& kv) {
            const Bucket& b = kv.second;
            return b.tokens + static_cast<double>(now - b.at) * perSecond_ >= burst_;
        });
    }
    double burst_;
    double perSecond_;
    std::mutex m_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace zintu::server
