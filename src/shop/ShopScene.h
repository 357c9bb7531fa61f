#pragma once
// The store's and the prize wheel's parts of the Online scene, built into the frames the scene
// assembly gives them, and the one installer that connects them to the account record's hooks
// and the ad manager.
//
//   Node* p = modal("InAppPurchasePanel", ...);   shop::BuildStorePanel(p, body, label);
//   Node* w = modal("WheelOfFortunePanel", ...);  shop::BuildWheelPanel(w, body, label);
//   shop::BuildDiscountPack(discountPanelBody, label);
//   ...                                           shop::InstallShop(root, balance, label);
//
// Entry points for the lobby: WheelOfFortune::OpenIfDue() (the landing), InitWheelOfFortune()
// (the wheel button), UIManagerIhaleliIhalesizEsli::ShopBtnClick() (the store button) and
// InAppPurchaseManager::OnDiscountPanelOpened() (the discount offer).
#include <functional>
#include <string>

#include "platform/engine/Math.h"

namespace zintu::engine {
class Node;
class Text;
}  // namespace zintu::engine

namespace zintu::shop {

class InAppPurchaseManager;
class WheelOfFortune;

// Makes a scene label that the language fills with label `index` of the Online table.
using LabelMaker =
    std::function<engine::Text*(engine::Node* parent, const std::string& name, int index,
                                engine::Vec2 pos, engine::Vec2 size, int fontSize)>;

// The store and wheel components of the scene that holds `anyNode` (made on first use).
InAppPurchaseManager& StoreManagerIn(engine::Node& anyNode);
WheelOfFortune& WheelIn(engine::Node& anyNode);

// The coin packs, the free video and the notices of the store panel (a modal and its body).
void BuildStorePanel(engine::Node* panel, engine::Node* body, const LabelMaker& label);
// The discount pack's coins, prices and buy button in the discount panel's body.
void BuildDiscountPack(engine::Node* body, const LabelMaker& label);
// The wheel, its slices, pointer, ring of lights, cover, spin and resume buttons.
void BuildWheelPanel(engine::Node* panel, engine::Node* body, const LabelMaker& label);

// The "+N" animation, the purchase notices and the busy overlay over the scene, and the
// account record's store and wheel hooks. Called once the frames are built.
// `balance` is the lobby's coin label, where the "+N" starts.
void InstallShop(engine::Node& root, engine::Node* balance, const LabelMaker& label);

}  // namespace zintu::shop
