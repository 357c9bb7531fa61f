/*
 * Exercises the server from outside, as a process run through the shell and seen by its output and
 * exit status, and from inside, as an object in the test process that answers real local HTTP. The
 * title data tests follow values from an operator's JSON file or a direct SQL write into the store
 * and back out through client calls. They depend on order: each step builds on what the previous
 * one left in the same database. The last test goes below HTTP and writes raw bytes to the port.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>

#include "Harness.h"
#include "server/core/Asio.h"

using namespace zintu::test;

namespace {
// The environment variable, read at run time, wins over the path fixed at build time.
// ZINTU_BINARY_DIR is joined to "/bin" by the preprocessor's neighbour, literal concatenation, so
// it must be defined as a quoted string.
std::string serverExe() {
    const char* bin = std::getenv("ZINTU_BIN_DIR");
    return std::string(bin ? bin : ZINTU_BINARY_DIR "/bin") + "/zintu-server";
}

// Collects standard output; error output is not caught unless the command redirects it. The status
// is what pclose returns, a wait status and not a plain exit code, so callers compare it with 0
// only. It is -1 when the pipe could not be opened.
std::string runCapture(const std::string& cmd, int* status) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}
}  // namespace

TEST(Program, HelpSaysHowToRunItAndBadOptionsAreRefused) {
    int status = 0;
    std::string help = runCapture(serverExe() + " --help", &status);
    EXPECT_EQ(status, 0);
    for (const char* option :
         {"--port N", "--data DIR", "--title-data FILE", "--idle-exit SECONDS"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    // Covers a port above 65535, a missing value, an unknown option, zeros and a word in place of
    // a number.
    for (const char* args : {"--port 70000", "--port", "--bogus", "--threads 0", "--idle-exit 0",
                             "--idle-exit soon"}) {
        runCapture(serverExe() + " " + args + " 2>/dev/null", &status);
        EXPECT_NE(status, 0) << args;
    }
}

TEST(TitleData, AnOperatorFileReplacesKeysAndEditsSurviveARestart) {
    auto dir = freshDir("title");
    auto file = dir / "title.json";
    {
        // The inner block closes the stream, so the file is complete on disk before a server reads
        // it.
        std::ofstream out(file);
        out << R"({"MIN_ROOM_GOLD": "250", "NEW_KEY": "x", "MARKET_PACKS": {"marketpacks": []}})";
    }
    // Each call is one full server life on the same data folder: the server goes away when the
    // lambda returns, so the next call acts as a restart. Port 0 lets the system pick a free port,
    // which start() returns.
    auto titleData = [&](const std::filesystem::path& seed) {
        zintu::server::Options o;
        o.port = 0;
        o.dataDir = dir / "data";
        o.titleDataFile = seed;
        zintu::server::ZintuServer server(o);
        auto port = server.start();
        return httpRequest(port, "POST", "/Client/GetTitleData", "{}").body["data"]["Data"];
    };
    auto first = titleData({});
    EXPECT_EQ(first["MIN_ROOM_GOLD"], "100");
    auto edited = titleData(file);
    EXPECT_EQ(edited["MIN_ROOM_GOLD"], "250");
    EXPECT_EQ(edited["NEW_KEY"], "x");
    EXPECT_EQ(edited["MARKET_PACKS"], R"({"marketpacks":[]})");  // records are kept as JSON text
    EXPECT_EQ(edited["COUPON_CHIP_VALUE"], "1000");              // seeded keys stay
    // A restart without a file keeps the operator's values.
    EXPECT_EQ(titleData({})["MIN_ROOM_GOLD"], "250");

    // The temporary stream closes at the end of this statement, so the unfinished array is on disk
    // before the next line loads it.
    std::ofstream(dir / "broken.json") << "[1, 2";
    EXPECT_THROW(titleData(dir / "broken.json"), std::exception);
    std::filesystem::remove_all(dir);
}

TEST(TitleData, AnOperatorsEditOfTheRunningStoreReachesTheNextLogin) {
    TestServer s;
    auto titleAtLogin = [&] {
        auto r = s.call("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "op-edit"},
                                                     {"CreateAccount", true},
                                                     {"InfoRequestParameters", loginParams()}});
        return r.body["data"]["InfoResultPayload"]["TitleData"];
    };
    EXPECT_EQ(titleAtLogin()["MIN_ROOM_GOLD"], "100");

    // The operator edits with a connection of his own, as the sqlite3 shell would.
    sqlite3* op = nullptr;
    ASSERT_EQ(sqlite3_open((s.dir() / "zintu.db").c_str(), &op), SQLITE_OK);
    // The server has the same database open, so wait up to 5000 ms for a lock instead of failing
    // at once with SQLITE_BUSY.
    sqlite3_busy_timeout(op, 5000);
    ASSERT_EQ(sqlite3_exec(op,
                           "UPDATE title_data SET value = '300' WHERE key = 'MIN_ROOM_GOLD';"
                           "INSERT INTO title_data(key, value) VALUES ('CMP_NEW', '1');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(op);

    auto after = titleAtLogin();
    EXPECT_EQ(after["MIN_ROOM_GOLD"], "300");
    EXPECT_EQ(after["CMP_NEW"], "1");
    EXPECT_EQ(s.call("GetTitleData", json::object()).body["data"]["Data"]["MIN_ROOM_GOLD"], "300");
    // Writes of the server itself leave the shared copy as it is.
    EXPECT_EQ(titleAtLogin()["MIN_ROOM_GOLD"], "300");
}

TEST(BadInput, GarbageBytesGetAnErrorAndTheServerGoesOn) {
    TestServer s;
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket sock(io);
    sock.connect({asio::ip::make_address("127.0.0.1"), s.port()});
    // The first three bytes look like the start of a TLS handshake record. The blank line at the
    // end closes the header block, so the parser need not wait for more.
    std::string garbage = "\x16\x03\x01 NOT HTTP AT ALL\r\n\r\n";
    asio::write(sock, asio::buffer(garbage));
    std::string reply;
    boost::system::error_code ec;
    char buf[1024];
    // Reads until an error, normally end of file, so the test finishes only if the server closes
    // the connection after its reply.
    for (;;) {
        auto n = sock.read_some(asio::buffer(buf), ec);
        if (ec) break;
        reply.append(buf, n);
    }
    EXPECT_EQ(reply.rfind("HTTP/1.1 400", 0), 0u) << reply;
    EXPECT_NE(reply.find("InvalidRequest"), std::string::npos);
    EXPECT_EQ(s.get("/zintu_info.json").status, 200);
}
