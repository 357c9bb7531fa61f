// The leave's two panels: the question before leaving a running match (its text and answers on
// the panel the scene made), and the error notice that stays over the lobby after the error exit.
#include "match/GameLogicIkiliManager.h"
#include "match/TableLeave.h"
#include "platform/engine/Widgets.h"
#include "shared/Labels.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"

namespace zintu::match {

using engine::Node;
using engine::Vec2;
namespace L = labels::online;

namespace {

void sendDown(const engine::NodeRef& panel) {
    if (Node* p = panel.get())
        if (auto* a = p->get<PanelAnimator>()) a->SendItDown();
}

engine::Button* answer(Node* body, const std::string& name, const std::string& sprite, Vec2 at,
                       int caption, const LeaveLabelMaker& label, std::function<void()> onClick) {
    const Vec2 size{260, 84};
    engine::Button* b = build::button(body, name, sprite, at, size, std::move(onClick));
    engine::Text* t = label(&b->node(), "Text", caption, at, {size.x - 20, size.y - 10}, 26);
    t->node().stretchToParent();
    return b;
}

}  // namespace

void BuildLeavePanels(Node* areYouSureLeavePanel, const LeavePanelMaker& modal,
                      const LeaveLabelMaker& label) {
    if (Node* p = areYouSureLeavePanel) {
        Node* body = p->childCount() > 0 ? p->child(0) : p;
        label(body, "Text", L::kLeaveWarning, {375, 705}, {540, 130}, 28);
        // Asked again while the question is open, the leave button leaves.
        answer(body, "YesButton", "button_gray", {225, 545}, L::kLeaveGame, label,
               [] { GameLogicIkiliManager::current().onBackToLobbyButtonClick(); });
        engine::NodeRef ref = p;
        answer(body, "NoButton", "button_green", {525, 545}, L::kContinue, label,
               [ref] { sendDown(ref); });
    }
    if (!modal) return;
    Node* err = modal("GameServerErrorPanel", {620, 420});
    Node* body = err->childCount() > 0 ? err->child(0) : err;
    label(body, "Title", L::kWarning, {375, 817}, {540, 60}, 34);
    engine::Text* text = build::bestFit(build::text(body, "Text", "", {375, 680}, {560, 170}, 28,
                                                    engine::TextAnchor::MiddleCenter, build::kInk));
    engine::NodeRef ref = err;
    answer(body, "OkButton", "button_green", {375, 530}, L::kOk, label, [ref] { sendDown(ref); });
    auto& m = GameLogicIkiliManager::current();
    m.GameServerErrorPanel = err;
    m.GameServerErrorPanelText = text->nodePtr();
}

}  // namespace zintu::match
