#pragma once
// The log: to stderr (optional) and to an in-memory recorder tests read. Values registered as
// secret are replaced by "***" in every line, so a token or key never reaches the output.
#include <mutex>
#include <string>
#include <vector>

namespace zintu::engine {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogRecord {
    LogLevel level;
    std::string text;
};

class Log {
  public:
    void write(LogLevel level, const std::string& text);
    void debug(const std::string& t) { write(LogLevel::Debug, t); }
    void info(const std::string& t) { write(LogLevel::Info, t); }
    void warning(const std::string& t) { write(LogLevel::Warning, t); }
    void error(const std::string& t) { write(LogLevel::Error, t); }

    // Registers a value never to be printed (ignored when shorter than 3 characters).
    void addSecret(const std::string& value);
    std::string redact(const std::string& text) const;

    std::vector<LogRecord> records() const;
    // Does any recorded line (at or above level) contain the text?
    bool contains(const std::string& text, LogLevel atLeast = LogLevel::Debug) const;
    void clear();
    void setEcho(bool on) { echo_ = on; }  // to stderr
    void setMinLevel(LogLevel l) { min_ = l; }
    void setCapacity(std::size_t n) { capacity_ = n; }

  private:
    mutable std::mutex mu_;
    std::vector<LogRecord> records_;
    std::vector<std::string> secrets_;
    bool echo_ = true;
    LogLevel min_ = LogLevel::Debug;
    std::size_t capacity_ = 5000;
};

// Writes to the current context's log, or to stderr when there is none.
void log(LogLevel level, const std::string& text);
inline void logInfo(const std::string& t) {
    log(LogLevel::Info, t);
}
inline void logWarning(const std::string& t) {
    log(LogLevel::Warning, t);
}
inline void logError(const std::string& t) {
    log(LogLevel::Error, t);
}
inline void logDebug(const std::string& t) {
    log(LogLevel::Debug, t);
}
// Registers a secret with the current context's log (no-op without a context).
void addLogSecret(const std::string& value);

}  // namespace zintu::engine
