#pragma once
// Client side of the hosted analytics service. Events are bare names. The stand-in appends each
// event as one JSON line to <profile>/analytics.jsonl and keeps what it sent for tests.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zintu::services {

class AnalyticsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AnalyticsService {
  public:
    virtual ~AnalyticsService() = default;
    // Throws AnalyticsError when the event cannot be delivered.
    virtual void logEvent(const std::string& name) = 0;
};

// The local stand-in: appends {"event": name, "time": ISO-8601 UTC} lines to a file.
class FileAnalytics : public AnalyticsService {
  public:
    using Now = std::function<std::chrono::system_clock::time_point()>;
    // `now` stamps the lines (the app's wall clock); empty: the system clock.
    explicit FileAnalytics(std::filesystem::path file, Now now = {});
    void logEvent(const std::string& name) override;
    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    Now now_;
    std::mutex mu_;
};

// Per app (a context slot): the service in use and the names of every event handed to it.
class Analytics {
  public:
    // The current app's analytics.
    static Analytics& current();

    // Sends through the service (created on first use: FileAnalytics in the profile folder).
    // The event is recorded before delivery, so a failing service still shows what was asked.
    void logEvent(const std::string& name);
    void setService(std::shared_ptr<AnalyticsService> service) { service_ = std::move(service); }
    std::shared_ptr<AnalyticsService> service();

    const std::vector<std::string>& recorded() const { return recorded_; }
    void clearRecorded() { recorded_.clear(); }

  private:
    std::shared_ptr<AnalyticsService> service_;
    std::vector<std::string> recorded_;
};

}  // namespace zintu::services
