/*
 * Records event names in memory and appends each as a JSON line to a file through a service made
 * on first use. The file is opened anew for every event, under a lock, so lines from several
 * threads do not mix.
 */
#include "platform/services/analytics/Analytics.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"

namespace zintu::services {

FileAnalytics::FileAnalytics(std::filesystem::path file, Now now)
    : file_(std::move(file)), now_(std::move(now)) {}

void FileAnalytics::logEvent(const std::string& name) {
    nlohmann::json line = {
        {"event", name},
        {"time", engine::toIso8601(now_ ? now_() : std::chrono::system_clock::now())}};
    std::lock_guard<std::mutex> lock(mu_);
    std::ofstream out(file_, std::ios::app | std::ios::binary);
    if (!out) throw AnalyticsError("analytics file cannot be opened");
    // Event names come from the game, but dump() escapes anything a line break could break.
    out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    // Forces the buffered line out so that a write error shows in the check below; otherwise it
    // would surface only in the stream's destructor, unnoticed.
    out.flush();
    if (!out) throw AnalyticsError("analytics file write failed");
}

Analytics& Analytics::current() {
    return engine::ctx().get<Analytics>();
}

std::shared_ptr<AnalyticsService> Analytics::service() {
    if (!service_) {
        engine::AppContext& app = engine::ctx();
        // The closure keeps this pointer, so the clock must outlive the service.
        engine::WallClock* wall = &app.wallClock();
        service_ = std::make_shared<FileAnalytics>(app.profileDir() / "analytics.jsonl",
                                                   [wall] { return wall->nowUtc(); });
    }
    return service_;
}

void Analytics::logEvent(const std::string& name) {
    recorded_.push_back(name);
    service()->logEvent(name);
}

}  // namespace zintu::services
