// The name the lobby shows and publishes: a guest by its id, a social player by first name and
// the initial of the last name.
#include <gtest/gtest.h>

#include "account/AccountDataScript.h"
#include "lobby/PhotonLobbyScript.h"
#include "support/EngineHarness.h"

namespace {

using namespace zintu;
using account::AccountRecord;

class DisplayName : public test::EngineTest {};

TEST_F(DisplayName, GuestsByTheirIdSocialPlayersByFirstNameAndInitial) {
    struct Case {
        int loginType;
        std::optional<std::string> id, socialName;
        std::string shown;
    };
    const Case cases[] = {
        {AccountRecord::LOGIN_GUEST, "7D3F00A1C2E5", std::nullopt, "Misafir_C2E5"},
        {AccountRecord::APPLE_ID_LOGIN, "ABC", std::nullopt, "Misafir_ABC"},
        {AccountRecord::LOGIN_GUEST, std::nullopt, std::nullopt, ""},
        {AccountRecord::LOGIN_FACEBOOK, "7D3F00A1C2E5", "Ali Veli Yılmaz", "Ali Y."},
        {AccountRecord::LOGIN_FACEBOOK, "7D3F00A1C2E5", "Ömer Şahin", "Ömer Ş."},
        {AccountRecord::LOGIN_FACEBOOK, "7D3F00A1C2E5", "Cher", "Cher C."},
        {AccountRecord::LOGIN_FACEBOOK, "7D3F00A1C2E5", "Ayşe ", "Ayşe A."},
        {AccountRecord::LOGIN_FACEBOOK, "7D3F00A1C2E5", "", "NONAME A."},
        {AccountRecord::LOGIN_FACEBOOK, "7D3F00A1C2E5", std::nullopt, "NONAME A."},
    };
    for (const auto& c : cases) {
        auto& r = account::AccountDataScript::record();
        r.LOGIN_TYPE = c.loginType;
        r.PLAYFAB_ID = c.id;
        r.FBOOK_NAME = c.socialName;
        EXPECT_EQ(lobby::PhotonLobbyScript::BuildDisplayName(), c.shown)
            << c.socialName.value_or("(none)");
    }
    // An empty social name is stored as the placeholder.
    EXPECT_EQ(account::AccountDataScript::record().FBOOK_NAME, "NONAME A");
}

}  // namespace
