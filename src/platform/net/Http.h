#pragma once
// The game's HTTP client: libcurl's multi interface, driven by poll() once per frame from the
// main thread. Nothing blocks; each finished request's callback is posted to the dispatch queue,
// so it runs on the main thread and always later than the call that started it.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::engine {
class Dispatch;
}

namespace zintu::net {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;             // http:// or https:// only
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    long timeoutMs = 15000;
    // A reply body longer than this ends the transfer with an error; 0 takes any length.
    std::size_t maxBodyBytes = 0;
};

struct HttpResult {
    int status = 0;     // 0 when no HTTP answer arrived
    std::string error;  // transport failure text; empty when an answer arrived
    std::string body;
    std::map<std::string, std::string> headers;  // names in lower case
    bool ok() const { return error.empty() && status >= 200 && status < 300; }
};

class HttpClient {
  public:
    explicit HttpClient(engine::Dispatch& dispatch);
    ~HttpClient();  // drops running requests; their callbacks never run
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    using Done = std::function<void(const HttpResult&)>;
    // Returns an id for cancel(). A URL that is not http(s) fails through the callback.
    int send(HttpRequest request, Done done);
    void cancel(int id);
    // Advances the transfers; call once per frame.
    void poll();
    std::size_t active() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Percent-encodes everything outside RFC 3986's unreserved set.
std::string urlEscape(std::string_view text);
// True for http:// and https:// URLs with a host.
bool isWebUrl(std::string_view url);

}  // namespace zintu::net
