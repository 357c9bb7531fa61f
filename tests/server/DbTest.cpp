#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <set>
#include <stdexcept>
#include <thread>

#include "Harness.h"
#include "server/core/Db.h"

using namespace zintu::test;
using zintu::server::Conn;
using zintu::server::Db;
using zintu::server::DbError;

namespace {

using namespace std::chrono_literals;

struct StoreConnections : ::testing::Test {
    std::filesystem::path dir = freshDir("db");
    std::unique_ptr<Db> db = std::make_unique<Db>(dir / "zintu.db");
    StoreConnections() {
        db->transaction(
            [](Conn& c) { c.exec("CREATE TABLE t (name TEXT PRIMARY KEY, n INTEGER NOT NULL)"); });
    }
    ~StoreConnections() override {
        db.reset();
        std::filesystem::remove_all(dir);
    }
    std::set<std::string> names() {
        return db->read([](Conn& c) {
            std::set<std::string> out;
            auto s = c.query("SELECT name FROM t");
            while (s.step()) out.insert(s.text(0));
            return out;
        });
    }
};

// Holds the writer inside a transaction until released, so that writes arriving meanwhile
// queue up and commit together in the next batch.
struct HeldWriter {
    std::promise<void> release;
    std::latch inside{1};
    std::thread thread;
    explicit HeldWriter(Db& db, const char* name = nullptr) {
        thread = std::thread([this, &db, name] {
            db.transaction([&](Conn& c) {
                if (name) c.query("INSERT INTO t(name, n) VALUES (?1, 0)", name).run();
                inside.count_down();
                release.get_future().wait();
            });
        });
        inside.wait();
    }
    ~HeldWriter() {
        if (thread.joinable()) thread.join();
    }
};

TEST_F(StoreConnections, AFailingRequestRollsBackOnlyItselfInItsBatch) {
    struct Request {
        const char* name;
        bool fails;      // throws after its own insert
        bool duplicate;  // its insert breaks the primary key
    };
    const Request requests[] = {
        {"first", false, false}, {"thrower", true, false}, {"middle", false, false},
        {"first", false, true},  {"last", false, false},
    };
    std::vector<std::future<std::string>> outcomes;
    {
        HeldWriter held(*db);
        for (const Request& r : requests)
            outcomes.push_back(std::async(std::launch::async, [this, r] {
                try {
                    db->transaction([&](Conn& c) {
                        c.query("INSERT INTO t(name, n) VALUES (?1, 1)", r.name).run();
                        if (r.fails) throw std::runtime_error("refused");
                    });
                    return std::string("ok");
                } catch (const DbError&) {
                    return std::string("db error");
                } catch (const std::runtime_error& e) {
                    return std::string(e.what());
                }
            }));
        // "first" must be queued before its duplicate to make the outcome fixed.
        std::this_thread::sleep_for(200ms);
        held.release.set_value();
    }
    std::vector<std::string> got;
    for (auto& o : outcomes) got.push_back(o.get());
    // The duplicate may run before or after the original in the batch; exactly one of the
    // two wins, and the other requests are untouched by either failure.
    int firstWins = (got[0] == "ok") + (got[3] == "ok");
    EXPECT_EQ(firstWins, 1) << got[0] << " / " << got[3];
    EXPECT_EQ(got[1], "refused");
    EXPECT_EQ(got[2], "ok");
    EXPECT_EQ(got[4], "ok");
    EXPECT_EQ(names(), (std::set<std::string>{"first", "middle", "last"}));
}

TEST_F(StoreConnections, ReadersRunBesideTheWriterAndSeeOnlyCommittedData) {
    db->transaction([](Conn& c) { c.query("INSERT INTO t(name, n) VALUES ('kept', 1)").run(); });
    auto held = std::make_unique<HeldWriter>(*db, "pending");
    // Several reads at once, all while the writer holds an open transaction: none waits for
    // it, and none sees its uncommitted row.
    constexpr int kReaders = 4;
    std::latch together(kReaders);
    std::vector<std::future<std::set<std::string>>> reads;
    for (int i = 0; i < kReaders; ++i)
        reads.push_back(std::async(std::launch::async, [&] {
            return db->read([&](Conn& c) {
                together.arrive_and_wait();  // every reader holds its snapshot at once
                std::set<std::string> out;
                auto s = c.query("SELECT name FROM t");
                while (s.step()) out.insert(s.text(0));
                return out;
            });
        }));
    for (auto& r : reads) {
        ASSERT_EQ(r.wait_for(10s), std::future_status::ready) << "a read waited for the writer";
        EXPECT_EQ(r.get(), std::set<std::string>{"kept"});
    }
    held->release.set_value();
    held.reset();
    EXPECT_EQ(names(), (std::set<std::string>{"kept", "pending"}));
}

TEST_F(StoreConnections, AQueuedWriteReturnsAtOnceAndHearsOfItsOwnCommit) {
    struct Request {
        const char* name;
        bool fails;  // throws after its own insert
    };
    const Request requests[] = {{"first", false}, {"thrower", true}, {"last", false}};
    struct Heard {
        std::promise<void> told;
        std::string error;
        bool sawOwnRow = false;
    };
    std::vector<Heard> heard(std::size(requests));
    std::vector<std::future<void>> told;
    for (auto& h : heard) told.push_back(h.told.get_future());
    {
        // While a batch commits, queued writes neither wait nor hear anything yet.
        HeldWriter held(*db);
        for (std::size_t i = 0; i < std::size(requests); ++i) {
            const Request r = requests[i];
            db->transactionThen(
                [r](Conn& c) {
                    c.query("INSERT INTO t(name, n) VALUES (?1, 0)", r.name).run();
                    if (r.fails) throw std::runtime_error("refused");
                },
                [this, r, &h = heard[i]](std::exception_ptr error) {
                    try {
                        if (error) std::rethrow_exception(error);
                    } catch (const std::exception& e) {
                        h.error = e.what();
                    }
                    // Told only once the row is where every reader sees it.
                    h.sawOwnRow = names().contains(r.name);
                    h.told.set_value();
                });
        }
        for (auto& f : told) EXPECT_EQ(f.wait_for(0s), std::future_status::timeout);
        held.release.set_value();
    }
    for (std::size_t i = 0; i < std::size(requests); ++i) {
        SCOPED_TRACE(requests[i].name);
        ASSERT_EQ(told[i].wait_for(10s), std::future_status::ready);
        EXPECT_EQ(heard[i].error, requests[i].fails ? "refused" : "");
        EXPECT_EQ(heard[i].sawOwnRow, !requests[i].fails);
    }
    EXPECT_EQ(names(), (std::set<std::string>{"first", "last"}));

    // With nothing committing, the caller commits its own write before it returns.
    bool committed = false;
    db->transactionThen([](Conn& c) { c.query("INSERT INTO t(name, n) VALUES ('now', 0)").run(); },
                        [&](std::exception_ptr error) { committed = !error; });
    EXPECT_TRUE(committed);
    EXPECT_TRUE(names().contains("now"));
}

TEST_F(StoreConnections, WritesHandedToALaterTurnCommitTogetherThen) {
    std::vector<std::function<void()>> turns;
    db->commitLaterWith([&](std::function<void()> task) { turns.push_back(std::move(task)); });
    std::vector<std::string> told;
    for (const char* name : {"a", "b", "c"})
        db->transactionThen(
            [name](Conn& c) { c.query("INSERT INTO t(name, n) VALUES (?1, 0)", name).run(); },
            [&, name](std::exception_ptr error) { told.push_back(error ? "failed" : name); });
    // Nothing is committed or answered before the turn comes, and the turn takes all three.
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(names().empty());
    ASSERT_EQ(turns.size(), 1u);
    auto turn = std::move(turns[0]);
    turns.clear();
    turn();
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names(), (std::set<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(turns.empty());

    // A caller that waits for its own commit takes the queued ones along.
    db->transactionThen([](Conn& c) { c.query("INSERT INTO t(name, n) VALUES ('d', 0)").run(); },
                        [&](std::exception_ptr error) { told.push_back(error ? "failed" : "d"); });
    db->transaction([](Conn& c) { c.query("INSERT INTO t(name, n) VALUES ('e', 0)").run(); });
    EXPECT_EQ(told.back(), "d");
    EXPECT_TRUE(names().contains("d"));
    for (auto& t : turns) t();  // a turn asked for meanwhile finds nothing left
    EXPECT_EQ(told.size(), 4u);
}

TEST_F(StoreConnections, AReadCannotWrite) {
    EXPECT_THROW(db->read([](Conn& c) { c.query("INSERT INTO t(name, n) VALUES ('x', 1)").run(); }),
                 DbError);
    EXPECT_TRUE(names().empty());
}

}  // namespace
