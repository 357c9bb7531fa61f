/*
 * Masks registered secrets in log text, then echoes the line to stderr and keeps it in memory for
 * later reading and searching. The free functions at the end pass their calls to the log of the
 * current context. One mutex guards the record and secret lists, and masking happens before a line
 * is echoed or stored.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <cstdio>

#include "platform/engine/Context.h"

namespace zintu::engine {

namespace {
const char* levelName(LogLevel l) {
    switch (l) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

// Needs non-empty secrets, since an empty one would match without end; the length check in
// addSecret ensures that.
std::string redactWith(const std::vector<std::string>& secrets, std::string text) {
    for (const auto& s : secrets) {
        std::size_t pos = 0;
        while ((pos = text.find(s, pos)) != std::string::npos) {
            text.replace(pos, s.size(), "***");
            // Steps over the mask just written so it is not searched again.
            pos += 3;
        }
    }
    return text;
}
}  // namespace

void Log::write(LogLevel level, const std::string& text) {
    std::lock_guard lock(mu_);
    if (level < min_) return;
    // Calls redactWith, not redact(), because mu_ is already held and is not recursive.
    std::string clean = redactWith(secrets_, text);
    if (echo_) std::fprintf(stderr, "[%s] %s\n", levelName(level), clean.c_str());
    // Drops the older half at once, 2500 of 5000, so the costly front erase happens rarely.
    if (records_.size() >= capacity_ && !records_.empty())
        records_.erase(records_.begin(), records_.begin() + records_.size() / 2);
    records_.push_back({level, std::move(clean)});
}

void Log::addSecret(const std::string& value) {
    if (value.size() < 3) return;
    std::lock_guard lock(mu_);
    for (auto& s : secrets_)
        if (s == value) return;
    secrets_.push_back(value);
    // Longer secrets first so a secret containing another is hidden whole.
    std::sort(secrets_.begin(), secrets_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string Log::redact(const std::string& text) const {
    std::lock_guard lock(mu_);
    return redactWith(secrets_, text);
}

// Returns a copy, so the caller can read it while other threads write.
std::vector<LogRecord> Log::records() const {
    std::lock_guard lock(mu_);
    return records_;
}

// Relies on the enum order Debug < Info < Warning < Error. The stored text is already masked.
bool Log::contains(const std::string& text, LogLevel atLeast) const {
    std::lock_guard lock(mu_);
    for (auto& r : records_)
        if (r.level >= atLeast && r.text.find(text) != std::string::npos) return true;
    return false;
}

void Log::clear() {
    std::lock_guard lock(mu_);
    records_.clear();
}

void log(LogLevel level, const std::string& text) {
    if (AppContext* c = currentContext()) {
        c->log().write(level, text);
    } else {
        std::fprintf(stderr, "[%s] %s\n", levelName(level), text.c_str());
    }
}

}  // namespace zintu::engine

namespace zintu::engine {
void addLogSecret(const std::string& value) {
    if (AppContext* c = currentContext()) c->log().addSecret(value);
}
}  // namespace zintu::engine
