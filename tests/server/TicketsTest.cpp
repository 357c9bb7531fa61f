// Session tickets signed and checked on many threads: each thread keeps its own signing copy, so
// a ticket must still verify only under the key that issued it, whichever store signed last on
// that thread, and tickets issued side by side never repeat.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/core/Tickets.h"

namespace {

using zintu::server::Tickets;

const std::string kKeyA(32, 'a');
const std::string kKeyB(32, 'b');

TEST(Tickets, ATicketVerifiesOnlyUnderTheKeyThatIssuedIt) {
    Tickets a(kKeyA, std::chrono::hours(1));
    Tickets b(kKeyB, std::chrono::hours(1));
    Tickets sameKey(kKeyA, std::chrono::hours(1));
    // Alternating on one thread: each signature must use its own store's key.
    for (int round = 0; round < 3; ++round) {
        std::string ta = a.issue("AA");
        std::string tb = b.issue("BB");
        struct Case {
            const Tickets* checker;
            const std::string* ticket;
            std::optional<std::string> expected;
        };
        const Case cases[] = {
            {&a, &ta, "AA"},         {&b, &tb, "BB"},       {&b, &ta, std::nullopt},
            {&a, &tb, std::nullopt}, {&sameKey, &ta, "AA"}, {&sameKey, &tb, std::nullopt},
        };
        for (const auto& c : cases) EXPECT_EQ(c.checker->verifyTicket(*c.ticket), c.expected);
    }
    std::string t = a.issue("AA");
    t.back() = t.back() == '0' ? '1' : '0';
    EXPECT_EQ(a.verifyTicket(t), std::nullopt);
}

TEST(Tickets, AStoreMadeAfterAnotherWentAwaySignsWithItsOwnKey) {
    std::string old;
    {
        auto first = std::make_unique<Tickets>(kKeyA, std::chrono::hours(1));
        old = first->issue("AA");
        EXPECT_EQ(first->verifyTicket(old), "AA");
    }
    // Likely at the same address as the one gone.
    auto second = std::make_unique<Tickets>(kKeyB, std::chrono::hours(1));
    EXPECT_EQ(second->verifyTicket(old), std::nullopt);
    EXPECT_EQ(second->verifyTicket(second->issue("BB")), "BB");
}

TEST(Tickets, TicketsIssuedOnManyThreadsAtOnceAreDistinctAndValid) {
    Tickets tickets(kKeyA, std::chrono::hours(1));
    constexpr int kThreads = 8, kEach = 200;  // past one block of nonces per thread
    std::vector<std::vector<std::string>> issued(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) issued[t].push_back(tickets.issue("AB"));
        });
    for (auto& th : threads) th.join();
    std::set<std::string> all;
    for (const auto& list : issued)
        for (const auto& t : list) {
            EXPECT_EQ(tickets.verifyTicket(t), "AB");
            all.insert(t);
        }
    EXPECT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
