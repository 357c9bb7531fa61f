// The daily special offer as the sign-in leaves it: switched on only on its days, the badge's
// and the panel's countdown texts at several times of day in each language, the panel once a
// showing window, and the offer off on a bad rate or price.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/DailySpecialOffer.h"
#include "account/JsonSpecialOffer.h"
#include "account/LoginManager.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/wire.h"
#include "shared/FirebaseManager.h"

using namespace zintu;
using account::DailySpecialOffer;
using account::LoginManager;

namespace {

// Signs a player in at a fixed Turkish wall time with made-up title data, then reads back what the
// badge, the panel, the prefs and the flags show. signInAt fixes the clock, opens the Online scene
// if none is open and hands the login reply to LoginManager; advance then lets the countdown tick.
// The prefs carry the showing window from one sign-in to the next, so a test that loops over cases
// clears them, while one about a second sign-in keeps them. A further sign-in in the same test
// comes after reenter, which loads the scene again.
constexpr auto kTurkey = std::chrono::minutes(180);

// A local wall time of the player in Turkey, e.g. "2026-12-23T20:59:30" (a Wednesday).
std::chrono::system_clock::time_point utcOfLocal(const std::string& local) {
    // Turkey is taken as UTC+3 all year: 01:00 on 23 December becomes 22:00 UTC on the 22nd. The
    // parse result is dereferenced unchecked, so the text must be valid ISO 8601.
    return *engine::parseIso8601(local) - kTurkey;
}

// The rate and the price travel as strings, which lets a test send malformed ones; the coins are a
// number. The end time sent here is a dummy, as the sign-in is expected to put its own 21:59:00 in
// its place.
std::string offer(const std::string& rate = "60", const std::string& price = "TRY9.00",
                  int coins = 1200000) {
    return nlohmann::json{{"isOfferActive", true},
                          {"endTime", "x"},
                          {"coins", coins},
                          {"discountRate", rate},
                          {"itemPrize", price}}
        .dump();
}

// Writes all seven weekdays, true for those in the list and false for the rest. A misspelt name in
// the list matches no key and so leaves its day off without an error.
std::string days(const std::vector<std::string>& on) {
    nlohmann::json j = nlohmann::json::object();
    for (const char* d :
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
        j[d] = std::find(on.begin(), on.end(), d) != on.end();
    return j.dump();
}

class SpecialOfferTest : public test::AccountTest {
  protected:
    // The login reply reaching the sign-in at that local time.
    void signInAt(const std::string& local, std::map<std::string, std::string> titleData,
                  const std::string& language = "en") {
        // The clock is set before the scene opens, so that opening it and handling the reply both
        // see the same local time.
        ctx().wallClock().setFixed(utcOfLocal(local), kTurkey);
        // The language counts only when this call opens the scene. With a scene already open it is
        // ignored, and reenter has to be given the language instead.
        if (!LoginManager::instance()) openOnline(language);
        ASSERT_NE(LoginManager::instance(), nullptr);
        backend::wire::LoginResult res;
        res.playerId = "P1";
        res.sessionTicket = "T1";
        res.titleData = std::move(titleData);
        res.lastLogin = engine::toIso8601(ctx().wallClock().nowUtc());
        LoginManager::instance()->onLoginResult(res);
    }
    std::map<std::string, std::string> offerOn(const std::vector<std::string>& onDays,
                                               const std::string& rate = "60",
                                               const std::string& price = "TRY9.00") {
        return {{"SPECIAL_OFFER", offer(rate, price)}, {"SPECIAL_OFFER_DAYS", days(onDays)}};
    }
    // Again later in the same run: the scene entered anew.
    void reenter(const std::string& language = "en") {
        // Written before the load so that the new scene starts in this language. It also puts the
        // key back after a test's deleteAll.
        ctx().prefs().setString("Language", language);
        ASSERT_TRUE(ctx().scenes().loadNow("Online"));
        advanceFrames(2);
    }

    engine::Node* badge() { return ui()->discountWarning.get(); }
    std::string text(const char* path) {
        engine::Node* n = root().find(path);
        if (!n) n = root().findDeep(path);
        auto* t = n ? n->get<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    std::string panelText(const char* name) {
        engine::Node* panel = ui()->discountPanel.get();
        engine::Node* n = panel ? panel->findDeep(name) : nullptr;
        auto* t = n ? n->get<engine::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    std::string badgeCountdown() {
        engine::Node* n = badge() ? badge()->find("Countdown") : nullptr;
        return n ? n->get<engine::Text>()->text : "<none>";
    }
    DailySpecialOffer& offerComponent() { return *DailySpecialOffer::instance(); }
};

// The weekday is judged in the player's local time. 23 December 2026 is a Wednesday, so the 26th
// is a Saturday, the one day left out of the last case's list.
TEST_F(SpecialOfferTest, TheOfferIsOnOnlyOnItsDays) {
    struct Case {
        const char* local;
        std::vector<std::string> on;
        bool expected;
    } cases[] = {
        {"2026-12-23T12:00:00", {"Wednesday"}, true},
        {"2026-12-23T12:00:00", {"Tuesday", "Thursday"}, false},
        // 01:00 local is still Wednesday in Turkey while UTC says Tuesday.
        {"2026-12-23T01:00:00", {"Wednesday"}, true},
        {"2026-12-27T12:00:00", {"Sunday"}, true},
        {"2026-12-26T12:00:00",
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        ctx().prefs().deleteAll();
        // Cleared so that a true found afterwards comes from this sign-in and not from the case
        // before.
        r().isOfferActive = false;
        signInAt(c.local, offerOn(c.on));
        advance(1.2);
        EXPECT_EQ(r().isOfferActive, c.expected);
        ASSERT_NE(badge(), nullptr);
        EXPECT_EQ(badge()->activeSelf(), c.expected);
        // The end is the local day at 21:59:00, such as "23/12/2026 21:59:00", and it is set on
        // days without an offer too.
        EXPECT_EQ(
            r().endTime,
            engine::formatDateTime(ctx().wallClock().nowLocal(), "dd/MM/yyyy", "en") + " 21:59:00");
        // Loads the scene anew for the next case, since signInAt would otherwise reuse the one
        // that is open.
        reenter();
    }
}

// The time left runs to 21:59:00 local, less the one second of the first tick: 20:59:30 leaves
// 59:30 and shows 00:59:29. The short text is the same in each language; the long one drops
// leading units that are zero.
TEST_F(SpecialOfferTest, TheCountdownTextsAtTimesOfDayInEachLanguage) {
    // The texts after the first tick, 0.1 s after the sign-in.
    struct Case {
        const char* language;
        const char* local;
        const char* shortText;
        const char* longText;
    } cases[] = {
        {"tr", "2026-12-23T20:59:30", "00:59:29", "59 dk 29 sn"},
        {"en", "2026-12-23T20:59:30", "00:59:29", "59 min 29 s"},
        {"de", "2026-12-23T20:59:30", "00:59:29", "59 min 29 s"},
        {"fr", "2026-12-23T20:59:30", "00:59:29", "59 minute 29 s"},
        {"tr", "2026-12-23T16:14:30", "05:44:29", "5 saat 44 dk 29 sn"},
        {"en", "2026-12-23T16:14:30", "05:44:29", "5 hours 44 min 29 s"},
        {"de", "2026-12-23T16:14:30", "05:44:29", "5 Stunde 44 min 29 s"},
        {"fr", "2026-12-23T16:14:30", "05:44:29", "5 heure 44 minute 29 s"},
        {"tr", "2026-12-23T21:58:50", "00:00:09", "9 sn"},
        {"fr", "2026-12-23T21:50:00", "00:08:59", "08 minute 59 s"},
        {"en", "2026-12-23T00:00:05", "21:58:54", "21 hours 58 min 54 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.local);
        ctx().prefs().deleteAll();
        if (LoginManager::instance()) reenter(c.language);
        signInAt(c.local, offerOn({"Wednesday"}), c.language);
        // Long enough for the tick at 0.1 s but not for the one at 1.1 s, so exactly one second
        // has been taken off.
        advance(0.15);
        EXPECT_EQ(badgeCountdown(), c.shortText);
        EXPECT_EQ(panelText("special_offer_remaining_seconds_2"), c.shortText);
        EXPECT_EQ(panelText("special_offer_remaining_seconds_3"), c.longText);
        advance(1.0);
        EXPECT_NE(badgeCountdown(), c.shortText);  // it counts down
    }
}

// The price before the discount is 9.00 / (1 - 0.60) = 22.50, and the coins before the offer are
// 1,200,000 / 1.60 = 750,000. The discounted price itself is shown as it was sent, in every
// language.
TEST_F(SpecialOfferTest, OfferTextsFollowTheCultureAndTheDottedForm) {
    struct Case {
        const char* language;
        const char* bonus;  // "n0" of the culture
        const char* price;  // the price before the discount, "f2" of the culture
    } cases[] = {
        {"tr", "1.200.000", "TRY22,50"},
        {"en", "1,200,000", "TRY22.50"},
        {"de", "1.200.000", "TRY22,50"},
        {"fr", "1\u202F200\u202F000", "TRY22,50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ctx().prefs().deleteAll();
        if (LoginManager::instance()) reenter(c.language);
        signInAt("2026-12-23T12:00:00", offerOn({"Wednesday"}), c.language);
        advanceFrames(2);
        EXPECT_EQ(panelText("discountBonusText"), c.bonus);
        EXPECT_EQ(panelText("discountedText"), c.price);
        EXPECT_EQ(panelText("discountRateTextInPanelNew"), "%60");
        EXPECT_EQ(panelText("discountedPrice"), "TRY9.00");
        // 1,200,000 at 60 percent: 750,000 before the offer; the "," of "n0" made ".".
        const std::string before = std::string(c.language) == "fr" ? "750\u202F000" : "750.000";
        EXPECT_EQ(panelText("beforeDiscountText"), before);
        // Only commas are replaced, so the English text turns into the dotted form while the
        // French narrow no-break spaces stay.
        const std::string bonusDotted =
            std::string(c.language) == "fr" ? "1\u202F200\u202F000" : "1.200.000";
        EXPECT_EQ(panelText("discountBonusTextNew"), bonusDotted);
    }
}

TEST_F(SpecialOfferTest, TheLongTextByUnits) {
    // Stands in for the translation and returns each unit word unchanged, so the expected texts
    // show the Turkish words the function passes in.
    auto same = [](std::string_view w) { return std::string(w); };
    // From a day upwards the seconds are dropped: 93784 is 1 day, 2 hours, 3 minutes and 4
    // seconds. Below a day the minutes take two digits and the seconds do not, as in 7509 = 2 h 05
    // min 9 s.
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {93784, "1 gün 2 saat 3 dakika"},
        {90000, "1 gün 1 saat 0 dakika"},
        {7509, "2 saat 05 dakika 9 saniye"},
        {330, "05 dakika 30 saniye"},
        {7, "7 saniye"},
        {0, "0 saniye"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(account::GetFormattedTimerResult(c.seconds, same), c.text);
    // The hours are not wrapped into days: 90000 s is 25 full hours.
    EXPECT_EQ(account::ShortTimerText(90000), "25:00:00");
    EXPECT_EQ(account::ShortTimerText(20730), "05:45:30");
}

TEST_F(SpecialOfferTest, ThePanelOpensOncePerShowingWindow) {
    // The hook is set on the current DailySpecialOffer, so this is called again after each reenter
    // and sign-in.
    auto storeReady = [] {
        DailySpecialOffer::instance()->hooks.isStoreInitialized = [] { return true; };
    };
    signInAt("2026-12-23T10:00:00", offerOn({"Wednesday", "Thursday"}));
    storeReady();
    EXPECT_TRUE(LoginManager::instance()->isDailyDiscountActive);
    EXPECT_TRUE(offerComponent().OpenDiscountPanelIfDue());
    EXPECT_TRUE(ui()->discountPanel->activeSelf());
    EXPECT_FALSE(offerComponent().OpenDiscountPanelIfDue());  // once

    // Another sign-in the same day: the window is still open, no second showing.
    reenter();
    signInAt("2026-12-23T15:00:00", offerOn({"Wednesday", "Thursday"}));
    storeReady();
    // The flag says whether this sign-in still has a panel to show, not whether the offer runs;
    // the badge below stays on.
    EXPECT_FALSE(LoginManager::instance()->isDailyDiscountActive);
    EXPECT_FALSE(offerComponent().OpenDiscountPanelIfDue());
    advance(1.2);
    EXPECT_TRUE(badge()->activeSelf());  // the badge still shows the offer

    // The next offer day opens a new window.
    reenter();
    signInAt("2026-12-24T09:00:00", offerOn({"Wednesday", "Thursday"}));
    storeReady();
    EXPECT_TRUE(LoginManager::instance()->isDailyDiscountActive);
    EXPECT_TRUE(offerComponent().OpenDiscountPanelIfDue());
}

// The prefs are not cleared between the two sign-ins, because the purchase mark has to survive
// into the second. The badge is first seen on, so that its absence later can be put down to that
// mark.
TEST_F(SpecialOfferTest, APurchaseInTheWindowKeepsTheBadgeHidden) {
    signInAt("2026-12-23T10:00:00", offerOn({"Wednesday"}));
    advance(1.2);
    ASSERT_TRUE(badge()->activeSelf());
    ctx().prefs().setInt("DAILY_OFFER_BOUGHT", 1);  // what the store writes
    reenter();
    signInAt("2026-12-23T11:00:00", offerOn({"Wednesday"}));
    advance(1.2);
    EXPECT_FALSE(badge()->activeSelf());
}

// A rate of 100 would divide the price by zero, and "6O" ends in a letter O. The bad prices have a
// decimal comma, no amount, no currency code or letters for the amount.
TEST_F(SpecialOfferTest, BadRatesOrPricesSwitchTheOfferOff) {
    struct Case {
        const char* rate;
        const char* price;
    } cases[] = {
        {"100", "TRY9.00"}, {"-5", "TRY9.00"}, {"6O", "TRY9.00"}, {"", "TRY9.00"},
        {"60", "TRY9,00"},  {"60", "TRY"},     {"60", "9.00"},    {"60", "TRYabc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " " + c.price);
        ctx().prefs().deleteAll();
        if (LoginManager::instance()) reenter();
        r().isOfferActive = true;  // on from an earlier sign-in
        signInAt("2026-12-23T12:00:00", offerOn({"Wednesday"}, c.rate, c.price));
        advance(1.2);
        EXPECT_FALSE(r().isOfferActive);
        EXPECT_FALSE(badge()->activeSelf());
        EXPECT_EQ(panelText("discountedText"), "");
    }
    // A good one right after is on again.
    reenter();
    // The highest whole rate below the refused 100, with a single decimal in the price: 1.5 / (1 -
    // 0.99) = 150.00.
    signInAt("2026-12-23T12:00:00", offerOn({"Wednesday"}, "99", "EUR1.5"));
    advance(1.2);
    EXPECT_TRUE(r().isOfferActive);
    EXPECT_EQ(panelText("discountedText"), "TRY150.00");
}

TEST_F(SpecialOfferTest, TheCountdownEndsAt2159AndClosesTheBadge) {
    signInAt("2026-12-23T21:58:57", offerOn({"Wednesday"}));
    advance(1.2);
    ASSERT_TRUE(badge()->activeSelf());
    EXPECT_TRUE(ctx().prefs().hasKey("DAILY_OFFER_SHOWN"));
    advance(2.0);
    EXPECT_EQ(badgeCountdown(), "00:00:00");
    EXPECT_EQ(panelText("special_offer_remaining_seconds_3"), "0 s");
    // Reaching zero removes the window's keys at once, before the badge has faded, so that a later
    // offer day can open a window of its own.
    EXPECT_FALSE(ctx().prefs().hasKey("DAILY_OFFER_SHOWN"));
    EXPECT_FALSE(ctx().prefs().hasKey("DAILY_OFFER_END_TIME"));
    advance(1.2);  // the fade out
    EXPECT_FALSE(badge()->activeSelf());
    EXPECT_FALSE(offerComponent().isDiscountTimerActive);

    // After 21:59 the sign-in finds the window closed: no badge, no countdown.
    reenter();
    // Still Wednesday, an offer day, but past the end time, so the day alone does not bring the
    // badge back.
    signInAt("2026-12-23T22:10:00", offerOn({"Wednesday"}));
    advance(1.2);
    EXPECT_FALSE(badge()->activeSelf());
    EXPECT_FALSE(LoginManager::instance()->isDailyDiscountActive);
}

}  // namespace

namespace {

// Looks for the text anywhere inside a record, from the start of the log, so an entry written
// earlier in the same test matches too.
bool logged(engine::AppContext& app, const std::string& text) {
    for (const auto& rec : app.log().records())
        if (rec.text.find(text) != std::string::npos) return true;
    return false;
}

// Back in the lobby after a table: the countdown counts from the clock again, not from where it
// stopped; without an offer end it reports and starts nothing.
TEST_F(SpecialOfferTest, BackInTheLobbyTheCountdownIsCountedAgain) {
    signInAt("2026-12-23T20:00:00", offerOn({"Wednesday"}));
    advance(1.2);
    offerComponent().StopTimerForDiscount();  // entering a room
    ctx().wallClock().setFixed(utcOfLocal("2026-12-23T21:00:00"), kTurkey);
    advance(0.5);
    EXPECT_EQ(badgeCountdown(), "01:58:58");  // stopped where it was
    offerComponent().CalculateDiscountTimer();
    EXPECT_TRUE(offerComponent().isDiscountTimerActive);
    // Counted from the new clock time, 21:59:00 less 21:00:00, and written at once without waiting
    // for a tick.
    EXPECT_EQ(badgeCountdown(), "00:59:00");
    advance(1.05);
    EXPECT_EQ(badgeCountdown(), "00:58:59");  // one tick a second, not two
    advance(1.0);
    EXPECT_EQ(badgeCountdown(), "00:58:58");

    offerComponent().StopTimerForDiscount();
    // Not in the day-first, 24-hour form that the sign-in writes, so no end is found to count
    // towards.
    r().endTime = "04/20/2018 9:00:00 PM";
    offerComponent().CalculateDiscountTimer();
    EXPECT_FALSE(offerComponent().isDiscountTimerActive);
    EXPECT_TRUE(logged(ctx(), "error_lobbyDiscountTimer"));
}

// No time is advanced after the sign-in: the report has to be in the log by the time onLoginResult
// returns.
TEST_F(SpecialOfferTest, ABadRateIsReportedAsAPriceError) {
    signInAt("2026-12-23T12:00:00", offerOn({"Wednesday"}, "150"));
    EXPECT_TRUE(logged(ctx(), "error_discountPrice"));
}

}  // namespace
