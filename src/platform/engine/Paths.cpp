/*
 * Picks the folder for per-user files and derives profile folders beneath a given data folder.
 * Both functions that return a folder pass it through ensurePrivateDir first, so the caller gets
 * an existing directory or a std::runtime_error.
 */
#include "platform/engine/Paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace zintu::engine {

void ensurePrivateDir(const std::filesystem::path& dir) {
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) {
        std::filesystem::path acc;
        // mkdir makes a single level, so the path grows part by part: for /a/b it tries /, /a and
        // /a/b, skipping what exists. EEXIST is accepted because another process may create the
        // folder between check and call.
        for (const auto& part : dir) {
            acc /= part;
            if (acc.empty() || std::filesystem::exists(acc, ec)) continue;
            if (::mkdir(acc.c_str(), 0700) != 0 && errno != EEXIST)
                throw std::runtime_error("cannot create folder " + acc.string() + ": " +
                                         std::strerror(errno));
        }
    }
    // A plain file at this path passes the exists test above and is caught here.
    if (!std::filesystem::is_directory(dir, ec))
        throw std::runtime_error("not a folder: " + dir.string());
    ::chmod(dir.c_str(), 0700);
}

std::filesystem::path userDataDir() {
    std::filesystem::path dir;
    // The *d test treats a variable set to empty as unset.
    if (const char* d = std::getenv("ZINTU_DATA_DIR"); d && *d) {
        dir = d;
    } else if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) {
        dir = std::filesystem::path(x) / "zintu";
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        dir = std::filesystem::path(h) / ".local" / "share" / "zintu";
    } else {
        dir = std::filesystem::temp_directory_path() / "zintu";
    }
    ensurePrivateDir(dir);
    return dir;
}

std::string sanitizeProfileName(const std::string& profile) {
    std::string out;
    for (char c : profile) {
        // Works on bytes, so a two-byte UTF-8 letter becomes two underscores.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-';
        out += ok ? c : '_';
    }
    if (out.empty()) out = "default";
    if (out.size() > 64) out.resize(64);
    return out;
}

std::filesystem::path profileDir(const std::filesystem::path& dataDir, const std::string& profile) {
    auto dir = dataDir / "profiles" / sanitizeProfileName(profile);
    ensurePrivateDir(dataDir);
    ensurePrivateDir(dataDir / "profiles");
    ensurePrivateDir(dir);
    return dir;
}

}  // namespace zintu::engine
