#pragma once
// Where per-user files live.
#include <filesystem>
#include <string>

namespace zintu::engine {

// $ZINTU_DATA_DIR if set, else $XDG_DATA_HOME/zintu, else ~/.local/share/zintu. Created 0700.
std::filesystem::path userDataDir();
// <user data>/profiles/<profile>/, created 0700. The profile name is reduced to
// [A-Za-z0-9_-] (anything else becomes '_'; empty becomes "default") so it never escapes the
// folder.
std::filesystem::path profileDir(const std::filesystem::path& dataDir, const std::string& profile);
std::string sanitizeProfileName(const std::string& profile);
// Creates the folder (and parents) with mode 0700; throws std::runtime_error on failure.
void ensurePrivateDir(const std::filesystem::path& dir);

}  // namespace zintu::engine
