#pragma once
// Pieces the shop tests share: a loopback web host that answers only when told to, and a
// screenshot of the running scenes.
#include <SDL.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Context.h"
#include "platform/render/Offscreen.h"
#include "platform/render/SceneRenderer.h"

namespace zintu::test {

// Takes HTTP connections and keeps them waiting until the test answers one by one, in the
// order they came.
class LateWebHost {
  public:
    LateWebHost() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 16);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LateWebHost() {
        for (int c : waiting_)
            if (c >= 0) ::close(c);
        ::close(fd_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Takes the connections that have arrived; returns how many were taken so far.
    std::size_t accept() {
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 0) == 1) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) break;
            timeval tv{5, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            waiting_.push_back(c);
        }
        return waiting_.size();
    }
    // Answers connection i with a 200 and this body.
    void answer(std::size_t i, const std::string& body) {
        ASSERT_LT(i, waiting_.size());
        const int c = waiting_[i];
        ASSERT_GE(c, 0) << "connection " << i << " was answered before";
        std::string request;
        char buf[2048];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request.append(buf, static_cast<std::size_t>(n));
        }
        requests_.push_back(request.substr(0, request.find("\r\n")));
        const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
            "Content-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(c);
        waiting_[i] = -1;
    }
    // The request lines answered so far.
    const std::vector<std::string>& requests() const { return requests_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::vector<int> waiting_;
    std::vector<std::string> requests_;
};

// Draws every running scene and writes build/…/screenshots/<name>.png; fails on a blank screen.
inline void Screenshot(engine::AppContext& app, const std::string& name) {
    static render::Graphics* graphics = new render::Graphics();  // fonts and art, once
    render::Offscreen target(*graphics);
    SDL_Surface* s = target.draw(app.scenes().roots());
    ASSERT_NE(s, nullptr);
    std::set<unsigned> colours;
    for (int y = 0; y < s->h; y += 7)
        for (int x = 0; x < s->w; x += 7) colours.insert(target.pixel(x, y));
    EXPECT_GT(colours.size(), 50u) << name;
    const std::filesystem::path dir = std::filesystem::path(ZINTU_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(dir);
    std::string error;
    EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &error)) << error;
}

}  // namespace zintu::test
