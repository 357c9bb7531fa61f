#pragma once
// The platform games service as the offline table uses it: sign-in, one leaderboard per id,
// the player's own score, score reports and the leaderboard screen.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zintu::services::games {

struct LeaderboardRow {
    int rank = 0;  // 1 for the best score
    std::string playerId;
    std::string playerName;
    std::int64_t score = 0;
};

// Replies always arrive later than the call that asked for them, through the caller's queue.
using Post = std::function<void(std::function<void()>)>;

class GamesService {
  public:
    virtual ~GamesService() = default;
    virtual void Activate(bool debugLog) = 0;
    virtual void Authenticate(std::function<void(bool success)> done) = 0;
    virtual bool IsAuthenticated() const = 0;
    // Player-centred, one row, public collection, all-time span: the callback gets the player's
    // own score, or nothing when the board has no row for the player or cannot be read.
    virtual void LoadOwnScore(const std::string& leaderboardId,
                              std::function<void(std::optional<std::int64_t>)> done) = 0;
    virtual void ReportScore(std::int64_t score, const std::string& leaderboardId,
                             std::function<void(bool ok)> done = {}) = 0;
    virtual void ShowLeaderboardUI(const std::string& leaderboardId) = 0;
};

// Leaderboard ids name files, so only a plain alphabet is accepted.
bool IsValidLeaderboardId(const std::string& id);

struct LocalGamesConfig {
    std::filesystem::path folder;  // inside the user's data folder
    std::string playerId = "local";
    std::string playerName = "Player";
    bool signInFails = false;  // lets a tester see the failed sign-in path
};

// The stand-in: each leaderboard is a JSON file "leaderboard_<id>.json" in the folder. A board
// keeps each player's best score, as the platform service does.
class LocalGamesService : public GamesService {
  public:
    LocalGamesService(LocalGamesConfig config, Post post);

    void Activate(bool debugLog) override;
    void Authenticate(std::function<void(bool success)> done) override;
    bool IsAuthenticated() const override { return authenticated_; }
    void LoadOwnScore(const std::string& leaderboardId,
                      std::function<void(std::optional<std::int64_t>)> done) override;
    void ReportScore(std::int64_t score, const std::string& leaderboardId,
                     std::function<void(bool ok)> done = {}) override;
    void ShowLeaderboardUI(const std::string& leaderboardId) override;

    // The rows of a board, best first, for the in-app leaderboard view.
    std::vector<LeaderboardRow> Rows(const std::string& leaderboardId) const;
    // Called (through the queue) when the leaderboard screen is asked for.
    void SetShowHandler(std::function<void(const std::string& leaderboardId)> handler) {
        showHandler_ = std::move(handler);
    }
    void SetSignInFails(bool fails) { config_.signInFails = fails; }
    bool IsActivated() const { return activated_; }

  private:
    std::filesystem::path FileOf(const std::string& id) const;
    bool Store(const std::string& id, const std::vector<LeaderboardRow>& rows) const;

    LocalGamesConfig config_;
    Post post_;
    bool activated_ = false;
    bool debugLog_ = false;
    bool authenticated_ = false;
    std::function<void(const std::string&)> showHandler_;
};

}  // namespace zintu::services::games
