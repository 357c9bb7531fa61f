/*
 * Keeps leaderboards as JSON files, one per id, each with a best score per player. Rows reads and
 * ranks a board, and both score calls build on it; Store writes the whole board back. Score calls
 * and the leaderboard screen need an earlier successful Authenticate. The file work is done inside
 * the call itself, and only the reply goes through post_.
 */
#include "platform/services/games/GamesService.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace zintu::services::games {

namespace fs = std::filesystem;

bool IsValidLeaderboardId(const std::string& id) {
    // Dots and slashes fall outside the alphabet, so an id such as "../x" cannot lead out of the
    // folder.
    if (id.empty() || id.size() > 64) return false;
    return std::all_of(id.begin(), id.end(), [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-';
    });
}

LocalGamesService::LocalGamesService(LocalGamesConfig config, Post post)
    : config_(std::move(config)), post_(std::move(post)) {
    if (!post_) post_ = [](std::function<void()> fn) { fn(); };
}

void LocalGamesService::Activate(bool debugLog) {
    activated_ = true;
    debugLog_ = debugLog;
}

void LocalGamesService::Authenticate(std::function<void(bool)> done) {
    // The outcome is fixed here, so a later SetSignInFails does not change a reply already queued.
    const bool ok = !config_.signInFails;
    if (ok) authenticated_ = true;
    post_([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

fs::path LocalGamesService::FileOf(const std::string& id) const {
    return config_.folder / ("leaderboard_" + id + ".json");
}

std::vector<LeaderboardRow> LocalGamesService::Rows(const std::string& id) const {
    std::vector<LeaderboardRow> rows;
    if (!IsValidLeaderboardId(id)) return rows;
    std::ifstream in(FileOf(id), std::ios::binary);
    if (!in) return rows;
    std::stringstream ss;
    ss << in.rdbuf();
    // An unreadable board counts as empty; the next report rewrites it.
    nlohmann::json doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (!doc.is_object() || !doc.contains("rows") || !doc["rows"].is_array()) return rows;
    for (const auto& r : doc["rows"]) {
        // A bad row is skipped by itself and the rest of the board still loads.
        if (!r.is_object() || !r.contains("playerId") || !r.contains("score")) continue;
        if (!r["playerId"].is_string() || !r["score"].is_number_integer()) continue;
        LeaderboardRow row;
        row.playerId = r["playerId"].get<std::string>();
        row.playerName = r.contains("name") && r["name"].is_string() ? r["name"].get<std::string>()
                                                                     : row.playerId;
        row.score = r["score"].get<std::int64_t>();
        rows.push_back(std::move(row));
    }
    // The stable sort keeps equal scores in file order, and ranks then count on without ties: 90,
    // 70, 70 become ranks 1, 2, 3.
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const LeaderboardRow& a, const LeaderboardRow& b) { return a.score > b.score; });
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].rank = static_cast<int>(i) + 1;
    return rows;
}

bool LocalGamesService::Store(const std::string& id,
                              const std::vector<LeaderboardRow>& rows) const {
    std::error_code ec;
    // The error is not checked here; a folder that could not be made shows up as the failed open
    // below.
    fs::create_directories(config_.folder, ec);
    nlohmann::json doc;
    doc["id"] = id;
    doc["rows"] = nlohmann::json::array();
    for (const auto& r : rows) {
        doc["rows"].push_back(
            {{"playerId", r.playerId}, {"name", r.playerName}, {"score", r.score}});
    }
    // Written beside the board and renamed over it, so a crash never leaves half a file.
    const fs::path target = FileOf(id);
    const fs::path tmp = target.string() + ".tmp";
    {
        // The inner scope closes the stream before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << doc.dump(2);
        // Flushing pushes the buffered bytes out now, so that a write error is seen by the check
        // that follows.
        out.flush();
        if (!out) return false;
    }
    fs::rename(tmp, target, ec);
    return !ec;
}

void LocalGamesService::LoadOwnScore(const std::string& id,
                                     std::function<void(std::optional<std::int64_t>)> done) {
    // Stays empty when the player is not signed in, the id is invalid or the board has no row for
    // them.
    std::optional<std::int64_t> own;
    if (authenticated_) {
        for (const auto& r : Rows(id)) {
            if (r.playerId == config_.playerId) own = r.score;
        }
    }
    post_([done = std::move(done), own] {
        if (done) done(own);
    });
}

void LocalGamesService::ReportScore(std::int64_t score, const std::string& id,
                                    std::function<void(bool)> done) {
    bool ok = false;
    if (authenticated_ && IsValidLeaderboardId(id)) {
        auto rows = Rows(id);
        auto it = std::find_if(rows.begin(), rows.end(), [&](const LeaderboardRow& r) {
            return r.playerId == config_.playerId;
        });
        if (it == rows.end()) {
            // The rank 0 is a filler: Store does not write ranks, and Rows works them out on each
            // read.
            rows.push_back({0, config_.playerId, config_.playerName, score});
            ok = Store(id, rows);
        } else if (score > it->score) {
            it->score = score;
            it->playerName = config_.playerName;
            ok = Store(id, rows);
        } else {
            ok = true;  // a lower score leaves the best one standing
        }
    }
    post_([done = std::move(done), ok] {
        if (done) done(ok);
    });
}

void LocalGamesService::ShowLeaderboardUI(const std::string& id) {
    if (!authenticated_) return;
    post_([this, id] {
        // The handler is looked up when the queue runs, so one set after the request is still
        // called.
        if (showHandler_) showHandler_(id);
    });
}

}  // namespace zintu::services::games
