#pragma once
// The online table's own widgets beside the seats, pile and hands: the turn rings, the three
// bluff buttons, the deck stack, the pass summary and match-end panels, the notices. Built
// under the table node once (found again by name when the table is bound a second time).
#include <array>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tween.h"

namespace zintu::match {

namespace tween = engine::tween;

struct TableWidgets {
    // Rings by relative seat: 0 the own, 1 the opponent's.
    std::array<engine::NodeRef, 2> rings, ringHolders;
    std::array<engine::Color, 3> timerColors{engine::Color::rgba8(80, 200, 90),
                                             engine::Color::rgba8(240, 200, 40),
                                             engine::Color::rgba8(230, 50, 40)};
    engine::NodeRef blofButton, okButton, showButton;
    engine::Vec2 blofPos{}, okPos{};
    float openX = 650;
    engine::NodeRef stack, deckCount;
    std::array<engine::NodeRef, 2> collected;  // cards taken this pass, own and opponent

    engine::NodeRef popUpRound, nextTurnCounterText, newHandStartingText;
    std::array<engine::NodeRef, 2> roundPicture, roundTotal, roundReceived, roundName;

    engine::NodeRef popUpEnding, finishGameTurnCounterText, endGameInfoText, endGameEffect,
        readyButton;
    std::array<engine::NodeRef, 2> endPicture, endTotal, endGold, endName, crown, readyMarks;

    engine::NodeRef kickedPanel, kickedNotificationPanel, needMoreCoinPanel, opponentSeatButton;
};

// Builds (or finds) the widgets under the table node.
TableWidgets buildTableWidgets(engine::Node* table);

// Card objects leave at the end of the frame, as every destroyed node does.
void destroyChildren(engine::Node* n);

// Sets the text of a node's Text component, when the node is still there.
void setText(const engine::NodeRef& n, const std::string& s);
std::string textOf(const engine::NodeRef& n);
// The current language's text of a key; the key itself when the table lacks it.
std::string localized(const std::string& key);

// Where hand slot k of a hand centred at 0 lies (local to the hand holder) and its tilt.
engine::Vec3 handSlotPosition(int k, bool own);
float handSlotTilt(int k, bool own);

}  // namespace zintu::match
