// The player stats card: its four openers, the stats replies and the block button.
#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/Backend.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/FriendsAndLeaderBoardGuard.h"
#include "social/LeaderBoardLoader.h"
#include "social/SupportManager.h"

namespace zintu::social {

using account::AccountDataScript;
using account::AccountRecord;
using engine::Node;
using engine::Text;

namespace {
std::string L(std::string_view key) {
    return LocalizationManager::Text(key);
}
std::string culture() {
    return Venkor::Localization::Language();
}

// A reference with no widget behind it is skipped, so a card lacking one field still fills the
// others.
void setText(const WidgetRef<Text>& t, const std::string& s) {
    if (Text* p = t.get()) p->text = s;
}
void setShown(const engine::NodeRef& n, bool shown) {
    if (Node* p = n.get()) p->setActive(shown);
}
// May return null, so callers check the pointer before they read a widget from it.
account::UIManagerIhaleliIhalesizEsli* shell() {
    return account::UIManagerIhaleliIhalesizEsli::instance();
}
void spinner(bool shown) {
    if (auto* ui = shell()) setShown(ui->handGlassLeaderboard, shown);
}
}  // namespace

// Both tests count. CloseCard lowers cardOpen_ at once but may leave the panel active while its
// animator runs, and a panel switched off elsewhere leaves cardOpen_ raised.
bool FriendsAndLeaderBoard::cardShown() const {
    const Node* p = specificFriendPanel.get();
    return cardOpen_ && p && p->activeSelf();
}

// Has to run before RequestStats: without a backend the error path runs inside that call, and
// OnStatsError asks cardShown() before it fills an opponent's card.
void FriendsAndLeaderBoard::ShowCard() {
    cardOpen_ = true;
    if (Node* p = specificFriendPanel.get()) {
        p->setActive(true);
        p->setAsLastSibling();  // above the leaderboard panel that opened it
    }
    // Captions written from the phrase table, in the language of the moment.
    const std::pair<const char*, const char*> captions[] = {
        {"TotalGoldCaption", "ALTIN"}, {"LevelCaption", "Seviye"}, {"LastLoginText", "SON GİRİŞ"}};
    for (const auto& [name, key] : captions)
        if (Text* t = CardText(name)) t->text = L(key);
}

// Lowers the flag only and leaves the panel's active state as it is. From here on cardShown() is
// false, so a stats reply no longer fills the fields.
void FriendsAndLeaderBoard::CardClosed() {
    cardOpen_ = false;
}

// cardSeq_ is not advanced here, so a reply to the closed card still passes the sequence check and
// can lower the spinner before cardShown() stops it. The flag drops before the early return, so it
// is cleared even when the panel is already inactive.
void FriendsAndLeaderBoard::CloseCard() {
    cardOpen_ = false;  // a reply still under way belongs to a closed card
    Node* p = specificFriendPanel.get();
    if (!p || !p->activeSelf()) return;
    // With an animator the panel is not deactivated here; only the branch without one switches it
    // off directly.
    if (auto* a = p->get<PanelAnimator>()) {
        a->SendItDown();
    } else {
        p->setActive(false);
    }
}

// Finds a text by node name under friendPanel. The result is null when the panel, the node or its
// Text is missing, so each use tests it first.
Text* FriendsAndLeaderBoard::CardText(const char* name) {
    Node* inner = friendPanel.get();
    Node* n = inner ? inner->find(name) : nullptr;
    return n ? n->get<Text>() : nullptr;
}

engine::Image* FriendsAndLeaderBoard::CardPicture() {
    Node* inner = friendPanel.get();
    Node* n = inner ? inner->find("Mask/ProfileImage") : nullptr;
    return n ? n->get<engine::Image>() : nullptr;
}

void FriendsAndLeaderBoard::SetCardChild(const char* name, bool shown) {
    Node* inner = friendPanel.get();
    if (Node* n = inner ? inner->find(name) : nullptr) n->setActive(shown);
}

// Keeps the previous player's figures from showing while a request is under way. The reply
// handlers rely on it too: where they return early, the fields they did not reach keep these
// blanks and the "?" level.
void FriendsAndLeaderBoard::ClearValues() {
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    setText(l->leaderBoardPlayer_WinRate, "");
    setText(l->leaderBoardPlayer_WinGames, "");
    setText(l->leaderBoardPlayer_totalGames, "");
    setText(l->leaderBoardPlayer_totalGold, "");
    setText(l->leaderBoardPlayer_playerLevel, "?");
}

namespace {
// The button is looked up under the card's first child, so the order of the card's children
// matters here.
void hideAddFriend(const engine::NodeRef& card) {
    Node* p = card.get();
    Node* body = p ? p->child(0) : nullptr;
    if (Node* add = body ? body->find("AddFriendBtn") : nullptr) add->setActive(false);
}
}  // namespace

// Shows the default icon first and replaces it when the fetched picture arrives. Callers advance
// cardSeq_ before calling, because the number read here ties the picture to their opening; calling
// earlier would make the picture look outdated as soon as the number moved on.
void FriendsAndLeaderBoard::PutSocialPicture(const std::string& socialId, bool defaultOnFailure) {
    auto* l = LeaderBoardLoader::instance();
    engine::Image* pic = CardPicture();
    if (pic && l) pic->sprite = l->defaultLeaderBoardIcon;
    auto& hooks = BoardsHooks::current();
    // The text "undefined" counts as no id, just like an empty one; both keep the default icon and
    // nothing is fetched.
    if (!hooks.socialPicture || socialId.empty() || socialId == "undefined") return;
    const std::uint64_t seq = cardSeq_;
    hooks.socialPicture(socialId, guarded<std::optional<std::string>>(
                                      [this, seq, defaultOnFailure](std::optional<std::string> s) {
                                          if (seq != cardSeq_) return;  // another card by now
                                          engine::Image* p = CardPicture();
                                          auto* loader = LeaderBoardLoader::instance();
                                          if (!p) return;
                                          // An empty optional means no picture was obtained. The
                                          // default icon is then put back only if the caller asked
                                          // for it; otherwise the sprite stays as it stands.
                                          if (s) {
                                              p->sprite = *s;
                                          } else if (defaultOnFailure && loader) {
                                              p->sprite = loader->defaultLeaderBoardIcon;
                                          }
                                      }));
}

// ---- openers ----

void FriendsAndLeaderBoard::LoadSpecificFriend(const FriendCardData& friendRecord) {
    ShowCard();
    setShown(changeFacebookPhotoStateGameobject, false);
    if (auto* pic = CardPicture())
        if (auto* l = LeaderBoardLoader::instance()) pic->sprite = l->defaultLeaderBoardIcon;
    // The spinner raised below is lowered by OnStatsReply or OnStatsError, provided this opening
    // is still the latest one.
    setShown(reportPlayerButton, false);
    spinner(true);
    hideAddFriend(specificFriendPanel);
    ClearValues();
    SetCardChild("LastLoginText", true);
    SetCardChild("LastLogin", true);
    SetCardChild("BlockFriendBtn", true);
    // This copy is what BlockFriendButton works on. The other openers do not replace it; they hide
    // the block button instead, so the record must be set whenever that button is shown.
    myFriendTemp = friendRecord;
    // The caption names what a press offers, not the present state: "NoTag" gives the block
    // caption, any other tag the unblock one.
    setText(friendStatusText, L(friendRecord.friendTag == "NoTag" ? "ENGELLE" : "ENGELİ KALDIR"));
    CardRequest req;
    // Taking a new number cuts off earlier requests. If the last opening had 4, this one gets 5,
    // and a late reply carrying 4 fails the comparison with cardSeq_.
    req.seq = ++cardSeq_;
    req.askedId = friendRecord.PlayFabID;
    req.kind = CardKind::Friend;
    RequestStats(req);
    // An unreadable login time leaves the text empty; the rest of the card is still this
    // friend's.
    std::string lastLogin;
    // The server time is needed as well as the login time, since the text is built from the
    // difference between the two.
    auto login = engine::parseIso8601(friendRecord.loginTime);
    if (login && currentServerTime)
        lastLogin = LastLoginText(
            std::chrono::duration_cast<std::chrono::seconds>(*currentServerTime - *login), L);
    if (Text* t = CardText("LastLogin")) t->text = lastLogin;
    PutSocialPicture(friendRecord.facebookID, false);
    if (Text* t = CardText("NameOfFriend")) t->text = FriendRowName(friendRecord.DisplayName);
}

// The place counts from 1, so place 3 reads list[2]. A missing loader or a place outside the list
// returns before anything on the card changes.
void FriendsAndLeaderBoard::OpenBoardEntryCard(Board board, int place) {
    auto* l = LeaderBoardLoader::instance();
    // Rejecting places below 1 first keeps a negative number from turning into a huge size_t in
    // the comparison further down.
    if (!l || place < 1) return;
    auto& list = l->ListOf(board);
    if (list.size() < static_cast<std::size_t>(place)) return;
    l->selected = place;
    l->activeUser = list[static_cast<std::size_t>(place - 1)];
    const LeaderBoardsProperties entry = *l->activeUser;
    const auto& r = AccountDataScript::record();
    // Without a PLAYFAB_ID on the account record, no entry counts as the player's own.
    const bool own = r.PLAYFAB_ID && entry.playerPlayfabID == *r.PLAYFAB_ID;

    ShowCard();
    setShown(changeFacebookPhotoStateGameobject, false);
    setShown(reportPlayerButton, false);
    hideAddFriend(specificFriendPanel);
    if (Node* p = specificFriendPanel.get()) p->setAsLastSibling();
    // Comes after the general hide above, so the photo control returns only for the player's own
    // row on the friends board under a Facebook login.
    if (board == Board::Friends && own && r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK)
        setShown(changeFacebookPhotoStateGameobject, true);
    ClearValues();
    SetCardChild("LastLoginText", false);
    if (Text* t = CardText("LastLogin")) t->text = "";
    CardRequest req;
    req.seq = ++cardSeq_;
    req.askedId = entry.playerPlayfabID;
    // This opener does not raise the spinner, which is why the reply handlers leave it alone for
    // the Entry kind.
    req.kind = CardKind::Entry;
    // Board and place travel with the request so that ShowEntryStats can find the row again and
    // write the fresh figures into it.
    req.board = board;
    req.place = place;
    RequestStats(req);
    SetCardChild("BlockFriendBtn", false);
    // The own row on the friends board uses the lobby picture already loaded instead of fetching
    // one. A photo ban, or a missing lobby picture, leaves the default icon.
    if (board == Board::Friends && own) {
        engine::Image* pic = CardPicture();
        auto* ui = shell();
        if (pic) {
            pic->sprite = l->defaultLeaderBoardIcon;
            if (!r.IS_FBOOK_PHOTO_BAN && ui && ui->profilePictureInLobby)
                pic->sprite = ui->profilePictureInLobby->sprite;
        }
    } else {
        PutSocialPicture(entry.playerFaceBookID, true);
    }
    if (Text* t = CardText("NameOfFriend")) t->text = BoardEntryName(entry, L("Misafir"));
}

// Opens the card for a player at the table. The picture comes from the seat at once, but the name
// stays blank until ShowOpponentStats writes it along with the figures.
void FriendsAndLeaderBoard::LoadInGamePlayerInfo(const std::string& playerId,
                                                 const std::string& seatName,
                                                 const std::string& seatPicture) {
    setShown(changeFacebookPhotoStateGameobject, false);
    spinner(true);
    ShowCard();
    setShown(reportPlayerButton, true);
    SupportManager::current().selectedPlayfabID = playerId;  // the one the report button names
    hideAddFriend(specificFriendPanel);
    ClearValues();
    if (Text* t = CardText("NameOfFriend")) t->text = "";
    SetCardChild("LastLoginText", false);
    SetCardChild("BlockFriendBtn", false);
    SetCardChild("LastLogin", false);
    if (auto* pic = CardPicture()) pic->sprite = seatPicture;
    // Must be stored before RequestStats: without a backend, OnStatsError calls ShowOpponentStats
    // inside that call, and the name is read from here.
    tempSeatNameOfPlayer = seatName;
    CardRequest req;
    req.seq = ++cardSeq_;
    req.askedId = playerId;
    req.kind = CardKind::Opponent;
    RequestStats(req);
}

void FriendsAndLeaderBoard::LoadMyInfo() {
    ++cardSeq_;  // the own card asks nothing; a late reply for an earlier card is dropped
    // A reply dropped for its old number returns before it reaches the spinner, so a spinner
    // raised by an earlier card has to be lowered here.
    spinner(false);
    const auto& r = AccountDataScript::record();
    setShown(changeFacebookPhotoStateGameobject, false);
    ShowCard();
    if (r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK) {
        setText(changeFacebookPhotoStateText,
                L(r.IS_FBOOK_PHOTO_BAN ? "FBOOKPHOTOSTATE_2" : "FBOOKPHOTOSTATE_0"));
        setShown(changeFacebookPhotoStateGameobject, true);
    }
    setShown(reportPlayerButton, false);
    if (auto* l = LeaderBoardLoader::instance()) {
        setText(l->leaderBoardPlayer_WinRate, WinRateText(r.NUM_WIN, r.NUM_PLAYED, culture()));
        setText(l->leaderBoardPlayer_WinGames, std::to_string(r.NUM_WIN));
        setText(l->leaderBoardPlayer_totalGames, std::to_string(r.NUM_PLAYED));
        // A negative balance is shown as zero: with BC_COIN at -50, GroupedCoins receives 0.
        setText(l->leaderBoardPlayer_totalGold, GroupedCoins(std::max(r.BC_COIN, 0), culture()));
        setText(l->leaderBoardPlayer_playerLevel, std::to_string(r.LEVEL));
    }
    if (auto* pic = CardPicture())
        if (auto* ui = shell(); ui && ui->profilePictureInLobby)
            pic->sprite = ui->profilePictureInLobby->sprite;
    SetCardChild("BlockFriendBtn", false);
    SetCardChild("LastLoginText", false);
    hideAddFriend(specificFriendPanel);
    SetCardChild("LastLogin", true);
    if (Text* t = CardText("LastLogin")) t->text = "";
    if (Text* t = CardText("NameOfFriend")) t->text = r.LABEL_DISPLAY_NAME.value_or("");
}

// ---- the stats request and its replies ----

void FriendsAndLeaderBoard::RequestStats(const CardRequest& req) {
    auto* b = account::OnlineServices::current().backendInUse();
    if (!b) {
        OnStatsError(req);
        return;
    }
    b->executeCloudFunction(
        std::string(backend::wire::fn::loadFriendStats), req.askedId,
        guarded<const nlohmann::json&>(
            [this, req](const nlohmann::json& result) { OnStatsReply(req, result); }),
        guarded<const backend::Error&>([this, req](const backend::Error&) { OnStatsError(req); }));
}

// An outdated failure leaves the spinner alone, since it may belong to a newer opening. For a
// friend or a board entry the cleared values stay; only an opponent's card gets fallback figures.
void FriendsAndLeaderBoard::OnStatsError(const CardRequest& req) {
    if (req.seq != cardSeq_) return;
    if (req.kind != CardKind::Entry) spinner(false);
    if (req.kind == CardKind::Opponent && cardShown()) ShowOpponentStats(nullptr);
}

void FriendsAndLeaderBoard::OnStatsReply(const CardRequest& req, const nlohmann::json& result) {
    // An older opening's reply, or one for a card closed meanwhile, shows nothing.
    if (req.seq != cardSeq_) return;
    // Lowered before the cardShown() test, so a card closed while waiting does not leave the
    // spinner turning.
    if (req.kind != CardKind::Entry) spinner(false);
    if (!cardShown()) return;
    auto records = backend::wire::parseRecords(result);
    // A result that cannot be parsed is read as an empty record set for friends and entries. The
    // opponent case passes null instead, which selects its fixed figures.
    StatsValues v = ReadStatsValues(records.value_or(Records{}));
    switch (req.kind) {
        case CardKind::Friend:
            ShowFriendStats(v);
            break;
        case CardKind::Entry:
            ShowEntryStats(req, v);
            break;
        case CardKind::Opponent:
            ShowOpponentStats(records ? &v : nullptr);
            break;
    }
}

// The values stand in a fixed order: 0 games played, 1 games won, 2 experience, 3 coins. They are
// dereferenced only after complete() has held.
void FriendsAndLeaderBoard::ShowFriendStats(const StatsValues& v) {
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    setShown(reportPlayerButton, false);
    if (!v.complete()) {
        // An incomplete set shows a rate for 0 of 0 games, blank counts, 100 coins and the level
        // that 100 experience gives.
        setText(l->leaderBoardPlayer_WinRate, WinRateText(0, 0, culture()));
        setText(l->leaderBoardPlayer_WinGames, "");
        setText(l->leaderBoardPlayer_totalGames, "");
        setText(l->leaderBoardPlayer_totalGold, GroupedCoins(100, culture()));
        setText(l->leaderBoardPlayer_playerLevel,
                std::to_string(AccountDataScript::getLevelFromXP(100)));
        return;
    }
    // A count that cannot be read enters the rate as 0, while the count fields below show the
    // received text unchanged.
    const int played = ReadInt(*v.values[0]).value_or(0);
    const int won = ReadInt(*v.values[1]).value_or(0);
    setText(l->leaderBoardPlayer_WinRate, WinRateText(won, played, culture()));
    setText(l->leaderBoardPlayer_WinGames, *v.values[1]);
    setText(l->leaderBoardPlayer_totalGames, *v.values[0]);
    setText(l->leaderBoardPlayer_totalGold,
            GroupedCoins(ReadInt(*v.values[3]).value_or(100), culture()));
    setText(l->leaderBoardPlayer_playerLevel,
            std::to_string(AccountDataScript::getLevelFromXP(ReadInt(*v.values[2]).value_or(100))));
}

void FriendsAndLeaderBoard::ShowEntryStats(const CardRequest& req, const StatsValues& v) {
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    auto& list = l->ListOf(req.board);
    // The entry the card was opened for, while it still stands at its place.
    LeaderBoardsProperties* entry = nullptr;
    // The list may have changed while the request was under way. If place 3 now holds another
    // player, the id differs and entry stays null, so that player's row is not overwritten. The
    // size test must come before the indexing.
    if (req.place >= 1 && list.size() >= static_cast<std::size_t>(req.place) &&
        list[static_cast<std::size_t>(req.place - 1)].playerPlayfabID == req.askedId)
        entry = &list[static_cast<std::size_t>(req.place - 1)];
    if (!v.complete()) {
        // Only the weekly board fills in something for an incomplete set: a rate from the counts
        // kept in the row, or 0 of 0 if the row has gone. The other boards keep the cleared
        // values.
        if (req.board != Board::Weekly) return;
        int won = 0, played = 0;
        if (entry) {
            won = ReadInt(entry->NUM_WIN).value_or(0);
            played = ReadInt(entry->NUM_PLAYED).value_or(0);
        }
        setText(l->leaderBoardPlayer_WinRate, WinRateText(won, played, culture()));
        setText(l->leaderBoardPlayer_WinGames, "");
        setText(l->leaderBoardPlayer_totalGames, "");
        setText(l->leaderBoardPlayer_totalGold, GroupedCoins(100, culture()));
        setText(l->leaderBoardPlayer_playerLevel, "0");
        return;
    }
    // The first value that cannot be used ends the filling; the rest stays cleared.
    auto xp = ReadInt(*v.values[2]);
    // Experience is read first although it is shown last, so an unreadable one ends the method
    // before the row or the card is touched.
    if (!xp) return;
    // The row in the loader's own list is updated through the pointer, so the list keeps the new
    // figures after the card closes.
    if (entry) {
        entry->totalExp = *xp;
        entry->NUM_PLAYED = *v.values[0];
        entry->NUM_WIN = *v.values[1];
    }
    auto played = ReadInt(*v.values[0]);
    auto won = ReadInt(*v.values[1]);
    if (!played || !won) return;
    setText(l->leaderBoardPlayer_WinRate, WinRateText(*won, *played, culture()));
    setText(l->leaderBoardPlayer_WinGames, *v.values[1]);
    setText(l->leaderBoardPlayer_totalGames, *v.values[0]);
    auto coins = ReadInt(*v.values[3]);
    // With unreadable coins the weekly board goes on with 100. Other boards stop here, leaving the
    // gold blank and the level at "?".
    if (!coins && req.board != Board::Weekly) return;
    setText(l->leaderBoardPlayer_totalGold, GroupedCoins(coins.value_or(100), culture()));
    setText(l->leaderBoardPlayer_playerLevel,
            std::to_string(AccountDataScript::getLevelFromXP(*xp)));
}

// Null means that no readable reply came, and fixed figures are shown. A set that arrived but is
// incomplete leaves the cleared values, with only the name written.
void FriendsAndLeaderBoard::ShowOpponentStats(const StatsValues* v) {
    auto* l = LeaderBoardLoader::instance();
    if (!l) return;
    if (Text* t = CardText("NameOfFriend")) t->text = tempSeatNameOfPlayer;
    if (!v) {
        setText(l->leaderBoardPlayer_WinRate, "%0");
        setText(l->leaderBoardPlayer_WinGames, "0");
        setText(l->leaderBoardPlayer_totalGames, "0");
        setText(l->leaderBoardPlayer_playerLevel, "1");
        setText(l->leaderBoardPlayer_totalGold, GroupedCoins(1000, culture()));
        return;
    }
    if (!v->complete()) return;
    auto played = ReadInt(*v->values[0]);
    auto won = ReadInt(*v->values[1]);
    if (!played || !won) return;
    setText(l->leaderBoardPlayer_WinRate, WinRateText(*won, *played, culture()));
    setText(l->leaderBoardPlayer_WinGames, *v->values[1]);
    setText(l->leaderBoardPlayer_totalGames, *v->values[0]);
    auto xp = ReadInt(*v->values[2]);
    auto coins = ReadInt(*v->values[3]);
    // Coins are tested before experience because the gold is written first. Unreadable coins leave
    // gold and level cleared; unreadable experience alone still shows the gold and leaves the
    // level at "?".
    if (!coins) return;
    setText(l->leaderBoardPlayer_totalGold, GroupedCoins(*coins, culture()));
    if (!xp) return;
    setText(l->leaderBoardPlayer_playerLevel,
            std::to_string(AccountDataScript::getLevelFromXP(*xp)));
}

// ---- the block button ----

void FriendsAndLeaderBoard::BlockFriendButton() {
    // The local tag flips at once, the caption waits for the backend to accept, and a refusal
    // restores the old tag.
    auto* b = account::OnlineServices::current().backendInUse();
    if (!b || myFriendTemp.PlayFabID.empty()) return;
    const std::string previous = myFriendTemp.friendTag;
    // Any tag other than "Block" counts as not blocked, so the press sets "Block".
    const std::string tag = previous == "Block" ? "NoTag" : "Block";
    const std::string id = myFriendTemp.PlayFabID;
    // Changed before the reply, so a second press while the first is under way works from the new
    // tag: "NoTag" becomes "Block", then "NoTag" again.
    myFriendTemp.friendTag = tag;
    b->setFriendTags(id, {tag}, guarded<>([this, id, tag] {
                         // Another friend's card may have been opened by the time the reply comes,
                         // so the caption changes only for the same id. The hook below is told
                         // either way.
                         if (myFriendTemp.PlayFabID == id)
                             setText(friendStatusText,
                                     L(tag == "NoTag" ? "ENGELLE" : "ENGELİ KALDIR"));
                         if (auto& moved = BoardsHooks::current().friendTagChanged) moved(id, tag);
                     }),
                     // A refused tag puts the record back as the backend still has it.
                     guarded<const backend::Error&>([this, id, previous](const backend::Error&) {
                         if (myFriendTemp.PlayFabID == id) myFriendTemp.friendTag = previous;
                     }));
}

}  // namespace zintu::social
