// The remote info file fetched from a real zintu-server on loopback into the run's holder.
#include <gtest/gtest.h>

#include <fstream>

#include "AccountFixture.h"
#include "Harness.h"
#include "shop/HouseAds.h"

using namespace zintu;

namespace {

class RemoteInfoServerTest : public test::AccountTest {
  protected:
    test::TestServer server;
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(server.port()) + "/zintu_info.json";
    }
};

// What the operator put on the server (or what stands in the way) decides the record; anything
// that is not a small JSON object leaves every switch at its default.
TEST_F(RemoteInfoServerTest, TheFileFromTheServerOrTheDefaults) {
    struct Case {
        const char* what;
        std::string file;  // empty: the operator put none there
        bool unreachable;
        bool recordKept;
        int capping;
        bool socialBlocked;
    } cases[] = {
        {"the operator's file", R"({"INTER_Capping": 60, "FB_API_BLOCKED": true, "TITLE": "A"})",
         false, true, 60, true},
        {"no file: the server's defaults", "", false, true, 181, false},
        {"a malformed file: the server's defaults", R"({"INTER_Capping": 60)", false, true, 181,
         false},
        {"an oversized file", R"({"TITLE": ")" + std::string(100 * 1024, 'x') + R"("})", false,
         false, 0, false},
        {"nothing listening", "", true, false, 0, false},
    };
    ctx().settings().set("remote.info_url", url());
    openOnline();
    // The scene's own holder; its first download, made before any case, has ended.
    auto* house = shop::HouseAds::instance();
    ASSERT_NE(house, nullptr);
    ASSERT_TRUE(waitUntil([&] { return house->isInfoLoaded; }));
    std::optional<std::pair<bool, bool>> switches;
    house->onSocialSwitches = [&](bool blocked, bool link) { switches = {blocked, link}; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = server.dir() / "zintu_info.json";
        std::filesystem::remove(path);
        if (!c.file.empty()) std::ofstream(path, std::ios::binary) << c.file;
        house->zintu_info.reset();
        house->isInfoLoaded = false;
        house->isHouseAdsInited = false;
        switches.reset();
        house->info_url = c.unreachable ? "http://127.0.0.1:1/zintu_info.json" : url();
        house->CheckForLatestInfo();
        ASSERT_TRUE(waitUntil([&] { return house->isInfoLoaded; }));
        ASSERT_EQ(house->zintu_info.has_value(), c.recordKept);
        EXPECT_EQ(house->isHouseAdsInited, c.recordKept);
        if (c.recordKept) {
            EXPECT_EQ(house->zintu_info->INTER_Capping, c.capping);
            ASSERT_TRUE(switches.has_value());
            EXPECT_EQ(switches->first, c.socialBlocked);
        } else {
            EXPECT_FALSE(switches.has_value()) << "the account's switches keep their defaults";
        }
    }
}

}  // namespace
