#pragma once
// A zintu-server on a free loopback port with its own data folder and a virtual clock, plus a
// tiny blocking HTTP client for the tests.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "server/ZintuServer.h"

namespace zintu::test {

using nlohmann::json;

struct Reply {
    int status = 0;
    std::string raw;
    json body;  // null when the reply is not JSON
    std::map<std::string, std::string> headers;
};

Reply httpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                  const std::string& body = {},
                  const std::map<std::string, std::string>& headers = {});

std::filesystem::path freshDir(const std::string& tag);

class TestServer {
  public:
    // 2026-03-04 (a Wednesday) 12:00 UTC.
    static constexpr std::int64_t kStart = 1772625600;

    explicit TestServer(std::filesystem::path dir = {}, int threads = 4);
    ~TestServer();

    std::uint16_t port() const { return port_; }
    server::ZintuServer& server() { return *server_; }
    std::atomic<std::int64_t>& clock() { return *clock_; }
    void advance(std::int64_t seconds) { *clock_ += seconds; }

    // POST /Client/<name>; the envelope's "data" on success.
    Reply call(const std::string& name, const json& body, const std::string& ticket = {});
    Reply get(const std::string& target) { return httpRequest(port_, "GET", target); }

    // Device login (created when missing); returns {id, ticket}.
    std::pair<std::string, std::string> guest(const std::string& device);
    std::string socialToken(const std::string& name);
    std::string appleToken(const std::string& user);

    // One SQL value, for checks and fixtures (operator edits).
    std::string sqlText(const std::string& sql, const std::string& arg = {});
    void sqlExec(const std::string& sql, const std::string& a = {}, const std::string& b = {});

    const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    std::shared_ptr<std::atomic<std::int64_t>> clock_;
    std::unique_ptr<server::ZintuServer> server_;
    std::uint16_t port_ = 0;
};

json loginParams();

}  // namespace zintu::test
