#pragma once
// The daily special offer of the Online scene: switched on at sign-in from the title data, the
// countdown to today's 21:59:00 local time, the once-a-day showing window of the discount
// panel, and the lobby badge with its texts. One component per scene entry (like the login
// component, whose `totalRemainingSecondsOffer` and `isDailyDiscountActive` it keeps up); the
// offer fields of the account record outlive it.
#include <functional>
#include <map>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Text;
}  // namespace zintu::engine

namespace zintu::account {

// The discount panel's and the badge's widgets (filled by the builders below).
struct DiscountWidgets {
    engine::NodeRef discountWarning, discountPanel;
    WidgetRef<engine::Text> special_offer_remaining_seconds, special_offer_remaining_seconds_2,
        special_offer_remaining_seconds_3;
    WidgetRef<engine::Text> discountRateTextInPanel, discountRateTextInPanelNew,
        discountRateInLobby, discountBonusText, discountBonusTextNew, beforeDiscountText,
        discountedText, discountedPrice;
    WidgetRef<engine::Button> buyButton;
};

class DailySpecialOffer : public engine::Component {
  public:
    static DailySpecialOffer* instance();

    DiscountWidgets widgets;
    // Neighbours; each may be empty.
    struct Hooks {
        // The store: initialised, the pack bought from the panel in this run, the panel's buy.
        std::function<bool()> isStoreInitialized;
        std::function<bool()> isDiscountPurchased;
        std::function<void()> buyDiscountPack;
        // The lobby: the table screen is shown.
        std::function<bool()> isInGameScreen;
    } hooks;

    bool isDiscountTimerActive = false;
    bool isCalledOnceAgain = false;
    double differenceResult = 0;

    void Awake() override;
    void OnDestroy() override;

    // At sign-in: the title data switches the offer on or off (throws to switch it off).
    void ReadSpecialOfferTitleData(const std::map<std::string, std::string>& titleData);
    void InitializeSpecialOffer();
    bool FindRemainingTimeForSpecialOffer();
    void InitDiscountPanelVariables();
    void InitDiscountWarning();
    void CloseDiscountWarningPanel();
    void CheckDailyOffer();
    void StartTimerForDiscount();
    void StopTimerForDiscount();
    void CancelDecreaseTimeAndWriteOnText();
    void DecreaseTimeAndWriteOnText();
    void WriteDiscountTimer();
    // Back in the lobby or resumed: the remainder counted again and the countdown started.
    void CalculateDiscountTimer();
    // The lobby landing and the wheel: the panel once per window while the offer runs.
    bool OpenDiscountPanelIfDue();
    // The panel's close button (and the back key): the badge pulses.
    void CloseDiscountPanel();

    double totalRemainingSecondsOffer() const;

  private:
    void setRemaining(double seconds);
    void scheduleTicks();
    std::string culture() const;
};

// The badge: a ring with the rate and the short countdown, built into `parent` at `pos` (scene
// frame). Named "DiscountWarning" with children "Badge", "Rate", "Countdown".
engine::Node* BuildDiscountBadge(engine::Node* parent, engine::Vec2 pos, DiscountWidgets& w);
// The panel's content built into `body` (a modal's body; its frame centred at `centre`):
// "DiscountContent" with the texts named after the widgets and the button "BuyButton".
void BuildDiscountPanelContent(engine::Node* body, engine::Vec2 centre, DiscountWidgets& w,
                               std::function<void()> onBuy);

}  // namespace zintu::account
