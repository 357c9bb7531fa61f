/*
 * Checks a web address and passes it to an external program as a single argument. OpenURL asks the
 * context's opener, which is made on first use; that filters the address with isOpenableUrl and
 * calls its launcher, SpawnDetached unless another was given. True means only that the program
 * started, not that a page appeared.
 */
#include "platform/services/browser/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/engine/Context.h"
#include "platform/net/Http.h"

extern char** environ;

namespace zintu::services::browser {

bool isOpenableUrl(const std::string& url) {
    if (url.size() >= 2048 || !net::isWebUrl(url)) return false;
    // Unsigned, because a byte such as 0xc3 would be negative as a signed char and fail the 0x20
    // test.
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`')
            return false;
    }
    return true;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    // The argument array needs writable pointers; they point into this copy, which must stay
    // unchanged until the spawn returns.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, copy[0].c_str(), nullptr, nullptr, args.data(), environ) != 0)
        return false;
    // The opener hands over to the browser and ends; reap it off the main thread.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

SystemUrlOpener::SystemUrlOpener(Launcher launcher, std::string program)
    : launcher_(std::move(launcher)), program_(std::move(program)) {
    // Calling an empty std::function would throw in Open.
    if (!launcher_) launcher_ = SpawnDetached;
}

bool SystemUrlOpener::Open(const std::string& url) {
    if (!isOpenableUrl(url)) return false;
    return launcher_({program_, url});
}

namespace {
struct OpenerSlot {
    std::unique_ptr<UrlOpener> opener;
};
}  // namespace

UrlOpener& Opener() {
    auto& slot = engine::ctx().get<OpenerSlot>();
    if (!slot.opener) slot.opener = std::make_unique<SystemUrlOpener>();
    return *slot.opener;
}

void InstallOpener(std::unique_ptr<UrlOpener> opener) {
    engine::ctx().get<OpenerSlot>().opener = std::move(opener);
}

bool OpenURL(const std::string& url) {
    return Opener().Open(url);
}

}  // namespace zintu::services::browser
