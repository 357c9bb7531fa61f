// The own social photo as the player sees it and as the other players see it: shown in the
// lobby after a social sign-in, hidden from a client in the same room by the switch, the
// built-in picture when the download fails; and the picture helper's graph path.
#include <gtest/gtest.h>

#include "OnlineSceneClients.h"
#include "account/FacebookHelperClass.h"
#include "account/ProfilePhoto.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/PhotonLobbyScript.h"
#include "platform/services/pictures/PictureLoader.h"
#include "platform/services/social/SocialSdk.h"

using namespace zintu;
using account::AccountDataScript;
using account::ProfilePhoto;
namespace online = services::online;

namespace {

// Every download fails; the photo's downloads are counted (not the other game's tile picture
// the lobby also shows).
struct NoPictures : services::pictures::PictureLoader {
    int asked = 0;
    void Fetch(const std::string& url, services::pictures::OnPicture done) override {
        if (url.find("/pictures/batak_online") == std::string::npos) ++asked;
        done(std::nullopt);
    }
};

class ProfilePhotoTest : public ::testing::Test {
  protected:
    test::SceneClients s;

    // The social button, the network's own dialog, then the sign-in to its end.
    bool socialSignIn(test::OnlineClients::Client& c, const std::string& name) {
        s.net->with(c,
                    [] { account::LoginManager::instance()->facebookLogBtnLobby->pointerClick(); });
        if (!s.net->pumpUntil([&] {
                return s.net->with(c, [] {
                    auto* sdk = services::social::SocialStandInOf();
                    return sdk && sdk->loginDialog().has_value();
                });
            }))
            return false;
        s.net->with(c,
                    [&] { services::social::SocialStandInOf()->SubmitLogin(name, "pw-" + name); });
        return s.net->pumpUntil([&] {
            return s.net->with(c, [] { return AccountDataScript::record().isStatsLoaded; });
        });
    }
    std::string lobbySprite(test::OnlineClients::Client& c) {
        return s.net->with(c, [] {
            auto* img = account::FindProfileImage(
                engine::ctx().scenes().activeRoot().findDeep("PlayerCard"));
            return img ? img->sprite : std::string("<none>");
        });
    }
    // What a client in the room is told of the other one's photo.
    std::string seenFacebookId(test::OnlineClients::Client& viewer) {
        return s.net->with(viewer, [] {
            for (const auto& p : online::Rooms().otherPlayers())
                if (auto it = p.customProperties.find("FACEBOOK_ID");
                    it != p.customProperties.end())
                    if (auto* t = std::get_if<std::string>(&it->second)) return *t;
            return std::string("<none>");
        });
    }
};

TEST_F(ProfilePhotoTest, TheSocialPhotoShowsInTheLobbyAndTheSwitchHidesItFromTheRoom) {
    auto& a = s.open("selin");
    ASSERT_TRUE(socialSignIn(a, "selin"));
    ASSERT_TRUE(s.net->pumpUntil([&] {
        return lobbySprite(a) != ProfilePhoto::kDefaultPicture &&
               lobbySprite(a) != "defaultPlayerIcon";
    }));
    const std::string photo = lobbySprite(a);
    std::string socialId;
    s.net->with(a, [&] {
        EXPECT_EQ(ProfilePhoto::current().facebookImageHolder, photo);
        socialId = AccountDataScript::record().FBOOK_ID.value_or("");
        auto& p = ProfilePhoto::current();
        ASSERT_TRUE(p.changeFacebookPhotoStateContainer->activeSelf());
        EXPECT_EQ(p.changeFacebookPhotoStateText->text, "HIDE PHOTO");
    });
    ASSERT_FALSE(socialId.empty());

    // Another player meets her at her table: she presses play and sits at a table of her own;
    // he has coins enough for her stake, presses play and quick play finds her table.
    auto& b = s.open("bora");
    ASSERT_TRUE(s.signInAsGuest(b));
    auto ready = [&](test::OnlineClients::Client& c) {
        return s.net->with(c, [] { return online::Rooms().connectedAndReady(); });
    };
    ASSERT_TRUE(s.net->pumpUntil([&] { return ready(a) && ready(b); }));
    s.net->with(a, [] { lobby::PhotonLobbyScript::instance()->PlayIkili(); });
    std::string table;
    ASSERT_TRUE(s.net->pumpUntil([&] {
        table = s.net->with(a, [] { return online::Rooms().roomName(); });
        return !table.empty();
    }));
    s.net->with(b, [] {
        AccountDataScript::record().BC_COIN = 5000;
        lobby::PhotonLobbyScript::instance()->PlayIkili();
    });
    ASSERT_TRUE(s.net->pumpUntil(
        [&] { return s.net->with(b, [] { return online::Rooms().roomPlayerCount() == 2; }); }));
    s.net->with(a, [] { AccountDataScript::UpdatePhotonCustomProperties(); });
    ASSERT_TRUE(s.net->pumpUntil([&] { return seenFacebookId(b) == socialId; }));

    // She taps the switch: her lobby shows the built-in picture and the room no longer names
    // her social id, so nobody can fetch her photo.
    s.net->with(a, [] { ProfilePhoto::current().changeFacebookPhotoStateButton->pointerClick(); });
    EXPECT_TRUE(s.net->pumpUntil([&] { return seenFacebookId(b) == "?"; }));
    EXPECT_EQ(lobbySprite(a), ProfilePhoto::kDefaultPicture);
    s.net->with(a, [] {
        EXPECT_EQ(engine::ctx().prefs().getInt("IS_FBOOK_PHOTO_BAN"), 2);
        EXPECT_EQ(ProfilePhoto::current().changeFacebookPhotoStateText->text, "OPEN PHOTO");
    });
    // And back: the kept picture returns at once.
    s.net->with(a, [] { ProfilePhoto::current().changeFacebookPhotoStateButton->pointerClick(); });
    EXPECT_EQ(lobbySprite(a), photo);
    EXPECT_TRUE(s.net->pumpUntil([&] { return seenFacebookId(b) == socialId; }));
}

TEST_F(ProfilePhotoTest, TheOperatorsBanWinsAndNoClientWriteLiftsIt) {
    auto& a = s.open("selin");
    ASSERT_TRUE(socialSignIn(a, "selin"));
    const std::string id = s.id(a);
    s.exec(
        "INSERT OR REPLACE INTO user_data(account_id, key, value, updated) "
        "VALUES (?1, 'IS_FBOOK_PHOTO_BAN', '1', 0)",
        id);
    // The next start: the switch is gone, the photo hidden, whatever the device had chosen.
    s.net->with(a, [] {
        engine::ctx().prefs().setInt("IS_FBOOK_PHOTO_BAN", 0);
        EXPECT_TRUE(engine::ctx().scenes().loadNow("Online"));
    });
    s.net->pumpFor(0.2);
    ASSERT_TRUE(s.net->pumpUntil(
        [&] { return s.net->with(a, [] { return AccountDataScript::record().isStatsLoaded; }); }));
    s.net->pumpFor(1.0);
    s.net->with(a, [] {
        EXPECT_TRUE(AccountDataScript::record().IS_FBOOK_PHOTO_BAN);
        EXPECT_FALSE(ProfilePhoto::current().changeFacebookPhotoStateContainer->activeSelf());
    });
    EXPECT_EQ(lobbySprite(a), ProfilePhoto::kDefaultPicture);
    // The device's 0 reaching the server's user data does not lift the operator's 1.
    s.net->with(a, [] {
        online::Backend().updateUserData(
            {{"IS_FBOOK_PHOTO_BAN", "0"}}, [] {}, [](const auto&) {});
    });
    s.net->pumpFor(1.0);
    EXPECT_EQ(
        s.sql("SELECT value FROM user_data WHERE account_id = ?1 AND key = 'IS_FBOOK_PHOTO_BAN'",
              id),
        "1");
}

TEST_F(ProfilePhotoTest, AFailedDownloadLeavesTheBuiltInPicture) {
    auto& a = s.open("selin");
    NoPictures* loader = nullptr;
    s.net->with(a, [&] {
        auto p = std::make_unique<NoPictures>();
        loader = p.get();
        services::pictures::InstallPictures(std::move(p));
    });
    ASSERT_TRUE(socialSignIn(a, "selin"));
    ASSERT_TRUE(s.net->pumpUntil([&] { return loader->asked == 2; }));  // tried twice
    s.net->pumpFor(0.5);
    EXPECT_EQ(loader->asked, 2);
    EXPECT_EQ(lobbySprite(a), ProfilePhoto::kDefaultPicture);
    s.net->with(a, [] {
        EXPECT_EQ(ProfilePhoto::current().facebookImageHolder, ProfilePhoto::kDefaultPicture);
    });
}

TEST(FacebookHelperClassTest, PathsAndReplies) {
    using account::FacebookHelperClass;
    EXPECT_EQ(FacebookHelperClass::GetPictureURL("42", 128, 128),
              "/42/picture?g&width=128&height=128&redirect=false");
    EXPECT_EQ(FacebookHelperClass::GetPictureURL("42", {}, {}, "large"),
              "/42/picture?g&type=large&redirect=false");
    EXPECT_EQ(
        FacebookHelperClass::DeserializePictureURLString(
            R"({"data":{"url":"http://h/p.bmp","width":128,"height":128,"is_silhouette":false}})"),
        "http://h/p.bmp");
    for (const char* raw : {"{}", "not json", R"({"data":"x"})", R"([1,2])"})
        EXPECT_EQ(FacebookHelperClass::DeserializePictureURLString(raw), std::nullopt) << raw;
}

}  // namespace
