#pragma once
// The one way both halves open a web page or store page: the address is checked (http or https
// with a host, no blanks or control characters, bounded length) and handed to the system's
// opener as one argument of an argument vector; no shell ever sees it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zintu::services::browser {

// Starts a program with these arguments (argv[0] is the program); true when it started.
using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

bool isOpenableUrl(const std::string& url);

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // False when the address is refused or the opener could not start.
    virtual bool Open(const std::string& url) = 0;
};

// Hands checked addresses to a launcher: by default the desktop's "xdg-open", started with
// posix_spawnp and reaped off the main thread.
class SystemUrlOpener : public UrlOpener {
  public:
    explicit SystemUrlOpener(Launcher launcher = nullptr, std::string program = "xdg-open");
    bool Open(const std::string& url) override;

  private:
    Launcher launcher_;
    std::string program_;
};

// Spawns argv[0] (looked up on PATH) with no shell.
bool SpawnDetached(const std::vector<std::string>& argv);

// The context's opener, made on first use.
UrlOpener& Opener();
// Replaces it (tests, another platform).
void InstallOpener(std::unique_ptr<UrlOpener> opener);
// Opener().Open(url).
bool OpenURL(const std::string& url);

}  // namespace zintu::services::browser
