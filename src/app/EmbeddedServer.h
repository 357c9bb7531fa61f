#pragma once
// The embedded default: when nothing answers on the loopback address the game is set to, it
// starts zintu-server (found beside the game) as a background process of its own, with its
// database in the user's data folder. That process outlives the window that started it and
// stops by itself once no client has been connected for a while, so a second window on the same
// machine keeps playing after the first one closed. Only when that program is missing does the
// game run the server in-process, for as long as the window stays open.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace zintu::server {
class ZintuServer;
}

namespace zintu::app {

// True when a TCP connection to host:port succeeds within timeoutMs.
bool serverAnswers(const std::string& host, std::uint16_t port, int timeoutMs = 300);

// zintu-server in the folder of the running program (empty when it cannot be told).
std::filesystem::path serverProgramBeside();

// How a missing server is started.
struct ServerLaunch {
    // The zintu-server to start in the background; empty or not executable: in-process.
    std::filesystem::path program;
    // Given to it as --idle-exit.
    int idleExitSeconds = 180;
    // How long to wait for it to answer before running the server in-process instead.
    double startWaitSeconds = 10;
};

class EmbeddedServer {
  public:
    ~EmbeddedServer();

    // Uses what answers on host:port; otherwise, for a loopback host only, starts the server
    // there with its data in <dataDir>/server: the launch's program in the background, else
    // in-process. Returns null (and sets error) when neither works.
    static std::unique_ptr<EmbeddedServer> ensure(const std::string& host, std::uint16_t port,
                                                  const std::filesystem::path& dataDir,
                                                  std::string* error = nullptr,
                                                  const ServerLaunch& launch = {});

    // The server runs inside this process (it ends with it).
    bool startedHere() const { return server_ != nullptr; }
    // This call started the background process.
    bool startedInBackground() const { return background_; }
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    std::string baseUrl() const { return "http://" + host_ + ":" + std::to_string(port_); }

  private:
    EmbeddedServer() = default;
    std::string host_;
    std::uint16_t port_ = 0;
    bool background_ = false;
    std::unique_ptr<server::ZintuServer> server_;
};

}  // namespace zintu::app
