#pragma once
// The embedded default: when nothing answers on the default loopback port, the game runs
// zintu-server itself, in-process, with its database in the user's data folder, so a second
// window on the same machine joins it.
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

class EmbeddedServer {
  public:
    ~EmbeddedServer();

    // Uses what answers on host:port; otherwise, for a loopback host only, starts the server
    // there with its data in <dataDir>/server. Returns null (and sets error) when neither works.
    static std::unique_ptr<EmbeddedServer> ensure(const std::string& host, std::uint16_t port,
                                                  const std::filesystem::path& dataDir,
                                                  std::string* error = nullptr);

    bool startedHere() const { return server_ != nullptr; }
    const std::string& host() const { return host_; }
    std::uint16_t port() const { return port_; }
    std::string baseUrl() const { return "http://" + host_ + ":" + std::to_string(port_); }

  private:
    EmbeddedServer() = default;
    std::string host_;
    std::uint16_t port_ = 0;
    std::unique_ptr<server::ZintuServer> server_;
};

}  // namespace zintu::app
