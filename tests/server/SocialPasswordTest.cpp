// The social stand-in signs in by name and password: the first login registers the name, later
// ones need its password, and a name alone never signs in.
#include <gtest/gtest.h>

#include "Harness.h"

using zintu::test::httpRequest;
using zintu::test::TestServer;

namespace {

struct Attempt {
    const char* what;
    nlohmann::json body;
    int status;
};

TEST(SocialPassword, TheFirstLoginRegistersAndLaterOnesNeedThePassword) {
    TestServer s;
    auto login = [&](const nlohmann::json& body) {
        return httpRequest(s.port(), "POST", "/social/login", body.dump());
    };
    auto first = login({{"name", "Deniz Ak"}, {"password", "kırmızı-7"}});
    ASSERT_EQ(first.status, 200) << first.raw;
    const std::string id = first.body["user_id"];

    const Attempt attempts[] = {
        {"same password", {{"name", "Deniz Ak"}, {"password", "kırmızı-7"}}, 200},
        {"surrounding spaces in the name",
         {{"name", " Deniz Ak "}, {"password", "kırmızı-7"}},
         200},
        {"wrong password", {{"name", "Deniz Ak"}, {"password", "kırmızı-8"}}, 401},
        {"password of another case", {{"name", "Deniz Ak"}, {"password", "KIRMIZI-7"}}, 401},
        {"name alone", {{"name", "Deniz Ak"}}, 400},
        {"empty password", {{"name", "Deniz Ak"}, {"password", ""}}, 400},
    };
    for (const auto& a : attempts) {
        auto r = login(a.body);
        EXPECT_EQ(r.status, a.status) << a.what << ": " << r.raw;
        if (a.status == 200) {
            EXPECT_EQ(r.body["user_id"], id) << a.what;
        } else {
            EXPECT_FALSE(r.body.contains("access_token")) << a.what;
        }
    }
    EXPECT_EQ(login({{"name", "Deniz Ak"}, {"password", "x"}}).body["error"], "InvalidCredentials");

    // Only a salted hash is kept; two names with one password do not share it.
    ASSERT_EQ(login({{"name", "Ece"}, {"password", "kırmızı-7"}}).status, 200);
    EXPECT_EQ(s.sqlText("SELECT count(*) FROM social_passwords WHERE hash LIKE '%' || ?1 || '%'",
                        "kırmızı"),
              "0");
    EXPECT_EQ(s.sqlText("SELECT count(DISTINCT hash) FROM social_passwords"), "2");
    EXPECT_EQ(s.sqlText("SELECT count(DISTINCT salt) FROM social_passwords"), "2");
}

}  // namespace
