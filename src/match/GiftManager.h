#pragma once
// Gifts bought during a match for a seat at the table: the panel of gift items, the purchase
// (paid once by the giver, one debit at a time) and the picture that flies to the receiver's
// gift spot on every device. One per app context (GiftManager::current()); the gift calls reach
// it through the match's one boundary (neighbours.onGift), so only checked calls arrive here.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "match/MatchProtocol.h"
#include "platform/engine/Node.h"
#include "platform/services/rooms/RoomService.h"

namespace zintu::engine {
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu::match {

// One item of the gift panel; its node's name is its gift id in decimal.
struct GiftProperties {
    int index = 0;
    engine::NodeRef node;
    engine::Image *bg = nullptr, *goldImg = nullptr, *giftImg = nullptr, *priceContainer = nullptr;
    engine::Text* price = nullptr;
};

class GiftManager : public services::rooms::RoomListener {
  public:
    static GiftManager& current();
    GiftManager();
    ~GiftManager() override;
    GiftManager(const GiftManager&) = delete;
    GiftManager& operator=(const GiftManager&) = delete;

    std::vector<std::string> giftSprites;
    std::vector<int> giftPrices;  // its length is the number of gifts
    std::vector<GiftProperties> gifts;
    int selectedPlayer = -1;
    engine::NodeRef inGameGiftPanel;
    engine::Text* totalGoldText = nullptr;
    // The control chosen last in the gift list (the store's selection); unset: the panel's own.
    std::function<engine::Node*()> lastSelectedItem;
    std::function<void(engine::Node*)> selectItem;  // keeps a tapped item as that selection

    // Builds (or finds) the gift spots, the seat gift buttons and the gift panel under the table
    // node, and joins the match's boundary. A panel body given is filled instead of a new panel.
    void bindTable(engine::Node* table, engine::Node* panelBody = nullptr);

    // The seat gift button of a table slot ("GiftButton_0", "GiftButton_2").
    void SelectPlayerToGift(engine::Node* control);
    void FindSendableGifts();
    void SetTotalGoldText();
    // A gift item tapped in the panel (kept when no store selection is wired).
    void SelectGift(engine::Node* item);
    // Buys the selected gift for selectedPlayer; false when nothing was sent.
    bool SendGiftToPlayer();
    // The handler of a checked "SendGift", also run with decreaseCoin false to show a kept gift.
    void SendGift(int fromPlayer, int toPlayer, int giftID, bool decreaseCoin);
    void ClearTag(const std::string& tag);
    void ClearTagImmediately(const std::string& tag, bool fade);

    // A debit sent to the backend and not answered yet.
    bool debitPending() const { return debitPending_; }
    engine::Node* giftButton(int slot) const;
    engine::Node* sendButton() const { return sendButton_.get(); }
    engine::Node* table() const { return table_.get(); }
    // The gift picture shown at a table slot (0 own, 2 opponent), null when none.
    engine::Node* shownGift(int slot) const;

    void OnLeftRoom() override;
    // A table opens without the last table's gifts.
    void OnJoinedRoom() override;

  private:
    services::rooms::RoomService* rooms() const;
    void attachRooms();
    bool targetSeated(int seat) const;
    engine::Vec3 picturePosition(int slot) const;
    engine::Vec3 spotPosition(int slot) const;

    engine::NodeRef table_, sendButton_, ownSelection_;
    std::array<engine::NodeRef, 2> spots_, buttons_;
    services::rooms::RoomService* attached_ = nullptr;
    bool debitPending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The gift id a panel item carries as its name; -1 when the name is not one.
int giftIdOf(const engine::Node* item);

}  // namespace zintu::match
