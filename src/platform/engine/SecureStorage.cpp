/*
 * Keeps string secrets in a map and mirrors the map to one JSON file. get, set, erase and clear
 * first call load, which reads the file once; the last three then change the map and rewrite the
 * whole file through write. A failed write is logged and not reported to the caller, so the map
 * can be ahead of the disk.
 */
#include "platform/engine/SecureStorage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"

namespace zintu::engine {

SecureStorage::SecureStorage(std::filesystem::path dir) : dir_(std::move(dir)) {}

void SecureStorage::load() {
    if (loaded_) return;
    // Set before reading, so a missing or unreadable file counts as an empty store and is not
    // tried again.
    loaded_ = true;
    values_.clear();
    std::ifstream in(file(), std::ios::binary);
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        // Never print the content: it holds tokens.
        logWarning("secure storage: unreadable store ignored");
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.value().is_string()) {
            values_[it.key()] = it.value().get<std::string>();
            // Secrets saved by an earlier run are made known to the log before a caller can ask
            // for them.
            addLogSecret(values_[it.key()]);
        }
}

void SecureStorage::write() {
    auto folder = dir_ / "secure";
    ensurePrivateDir(folder);
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : values_) j[k] = v;
    std::string body = j.dump();
    // Kept in the same folder because rename replaces its target atomically only within one file
    // system.
    auto tmp = folder / "store.json.tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error(std::string("secure storage: ") + std::strerror(errno));
    ::fchmod(fd, 0600);
    std::size_t off = 0;
    // One call may take only part of the body, so off counts what is already written; a call
    // interrupted by a signal is repeated.
    while (off < body.size()) {
        ssize_t n = ::write(fd, body.data() + off, body.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            throw std::runtime_error(std::string("secure storage: ") + std::strerror(errno));
        }
        off += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    if (::rename(tmp.c_str(), file().c_str()) != 0)
        throw std::runtime_error(std::string("secure storage: ") + std::strerror(errno));
    // The rename is a change to the folder, so the folder is synced too.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

std::optional<std::string> SecureStorage::get(const std::string& key) {
    load();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

void SecureStorage::set(const std::string& key, const std::string& value) {
    load();
    addLogSecret(value);
    values_[key] = value;
    try {
        write();
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

void SecureStorage::erase(const std::string& key) {
    load();
    // An unknown key changes nothing, so the file is not rewritten.
    if (values_.erase(key) == 0) return;
    try {
        write();
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

void SecureStorage::clear() {
    load();
    values_.clear();
    try {
        write();
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

}  // namespace zintu::engine
