/*
 * Starts the real server binary as a child process, kills it with SIGKILL under load, then starts
 * it again on the same directory and checks the coin balance. spawnServer() learns the port from
 * the child's first line of output. Four writer threads count requests sent and requests
 * acknowledged, and these two counts bound the balance the second server may report.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "Harness.h"

using namespace zintu::test;

namespace {

// Runs bin/zintu-server on a free port; returns its pid and port.
std::pair<pid_t, std::uint16_t> spawnServer(const std::filesystem::path& dir) {
    // The environment variable takes precedence over the directory set at build time.
    const char* bin = std::getenv("ZINTU_BIN_DIR");
    std::string exe = std::string(bin ? bin : ZINTU_BINARY_DIR "/bin") + "/zintu-server";
    int fds[2];
    if (pipe(fds) != 0) return {-1, 0};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(exe.c_str(), exe.c_str(), "--port", "0", "--data", dir.c_str(), "--threads", "2",
              static_cast<char*>(nullptr));
        // Reached only if execl failed. _exit leaves without running the exit handlers and buffer
        // flushes the child inherited from the test process.
        _exit(127);
    }
    // The parent must drop its copy of the write end; otherwise the read below would never see end
    // of file if the child dies before printing a line.
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    auto colon = line.rfind(':');
    // No port was announced. Port 0 makes the caller's assertion fail.
    if (colon == std::string::npos) return {pid, 0};
    return {pid, static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)))};
}

}  // namespace

TEST(Durability, AcknowledgedWritesSurviveSigkill) {
    auto dir = freshDir("durable");
    auto [pid, port] = spawnServer(dir);
    ASSERT_GT(port, 0) << "server did not start";
    auto login = httpRequest(port, "POST", "/Client/LoginWithAndroidDeviceID",
                             R"({"AndroidDeviceId":"d","CreateAccount":true})");
    std::string ticket = login.body["data"]["SessionTicket"];

    std::atomic<int> acked{0}, sent{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, port = port] {
            while (!stop) {
                // Counted before the request, while acked is counted after the answer, so a write
                // cut off by the kill is in sent but not in acked.
                ++sent;
                try {
                    auto r = httpRequest(port, "POST", "/Client/AddUserVirtualCurrency",
                                         R"({"VirtualCurrency":"BC","Amount":1})",
                                         {{"X-Authorization", ticket}});
                    if (r.status == 200) ++acked;
                } catch (const std::exception&) {
                    // An exception leaving the thread function would end the whole test process.
                    return;  // the server is gone
                }
            }
        });
    // Kill it while the writers are busy.
    // (Bounded, in case the server died on its own: the checks below then fail.)
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (acked < 150 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    // Not fatal, because returning here would destroy joinable threads and leave the child
    // running.
    EXPECT_GE(acked.load(), 150);
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the old process is gone before another one opens the same directory.
    waitpid(pid, &status, 0);
    stop = true;
    for (auto& w : writers) w.join();

    auto [pid2, port2] = spawnServer(dir);
    ASSERT_GT(port2, 0);
    // Sends no CreateAccount: the account itself has to be found again too.
    auto again = httpRequest(
        port2, "POST", "/Client/LoginWithAndroidDeviceID",
        R"({"AndroidDeviceId":"d","InfoRequestParameters":{"GetUserVirtualCurrency":true}})");
    int balance = again.body["data"]["InfoResultPayload"]["UserVirtualCurrency"]["BC"];
    // An acknowledged coin must be there; an unacknowledged one may be, since its commit can
    // precede a lost answer. With 150 acknowledged and 154 sent, 1150 to 1154 is accepted.
    EXPECT_GE(balance, 1000 + acked.load());
    EXPECT_LE(balance, 1000 + sent.load());
    // SIGTERM, by contrast, must lead to an orderly exit with status 0.
    kill(pid2, SIGTERM);
    waitpid(pid2, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::filesystem::remove_all(dir);
}
