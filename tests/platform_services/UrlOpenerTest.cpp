// The one URL opener: which addresses reach the system opener, and how.
#include <gtest/gtest.h>

#include "platform/services/browser/UrlOpener.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

namespace browser = zintu::services::browser;

// The callback records the argument list instead of starting a process, so both the verdict and
// the exact arguments can be compared. The refused entries cover other schemes, a missing host,
// blanks, line breaks, quotes and shell characters. An upper-case scheme is accepted, and the
// address is passed on unchanged.
TEST(UrlOpenerTest, OnlyWebAddressesReachTheOpenerAsOneArgument) {
    std::vector<std::vector<std::string>> launched;
    browser::SystemUrlOpener opener([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return true;
    });
    // 2120 characters in all, 20 for the prefix and 2100 for the path: refused for its length, as
    // it is otherwise well formed.
    const std::string longUrl = "https://example.org/" + std::string(2100, 'a');
    struct Case {
        std::string url;
        bool opens;
    };
    const Case cases[] = {
        {"https://play.google.com/store/apps/details?id=com.venkor.okey&referrer=utm_source%3Dz",
         true},
        {"http://example.org/a?x=1", true},
        {"HTTPS://example.org/", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.org/a b", false},
        {"https://example.org/a\nb", false},
        {"https://example.org/$(reboot)`x`", false},
        {"https://example.org/\"; rm -rf ~", false},
        {"--help", false},
        {"", false},
        {longUrl, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.substr(0, 60));
        // The cases share one recorder, so without this the size check would count earlier
        // launches.
        launched.clear();
        EXPECT_EQ(opener.Open(c.url), c.opens);
        if (c.opens) {
            // Ends the test on an empty list, because the next check reads launched[0].
            ASSERT_EQ(launched.size(), 1u);
            EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", c.url}));
        } else {
            EXPECT_TRUE(launched.empty());
        }
    }
}

TEST(UrlOpenerTest, AFailedStartIsReportedAndAMissingProgramDoesNotThrow) {
    browser::SystemUrlOpener refused([](const std::vector<std::string>&) { return false; });
    EXPECT_FALSE(refused.Open("https://example.org/"));
    // Without a callback and with a program name that cannot be found, Open still has to answer
    // false; an exception escaping it would fail the test.
    browser::SystemUrlOpener missing(nullptr, "zintu-no-such-opener-program");
    EXPECT_FALSE(missing.Open("https://example.org/"));
}

class UrlOpenerContextTest : public EngineTest {};

TEST_F(UrlOpenerContextTest, ReplacedInOneCall) {
    struct Recorder : browser::UrlOpener {
        std::vector<std::string> urls;
        bool Open(const std::string& url) override {
            urls.push_back(url);
            return true;
        }
    };
    auto rec = std::make_unique<Recorder>();
    // The move leaves rec empty, so this pointer is what still reaches the recorded addresses. It
    // is valid as long as the installed opener lives.
    auto* raw = rec.get();
    browser::InstallOpener(std::move(rec));
    EXPECT_TRUE(browser::OpenURL("https://example.org/x"));
    EXPECT_EQ(raw->urls, std::vector<std::string>{"https://example.org/x"});
}

}  // namespace
}  // namespace zintu::test
