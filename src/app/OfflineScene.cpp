/*
 * Builds the table for play against the computer as one tree of nodes and hands its widgets to a
 * GameManager component. Small helpers make buttons, modal panels, captions and pictures;
 * buildOfflineScene places them and stores pointers in the manager's fields, by name or by seat
 * number. Two layouts, one with two seats and one with four, share the human's picture, name,
 * count and coins. Fixed texts go to the localisation component in a set order, because counters
 * decide which entry each repeated caption gets. Extra builders found in the context run last, on
 * the finished table.
 */
#include "app/OfflineScene.h"

#include <algorithm>
#include <string>

#include "app/App.h"
#include "offline/AIScript.h"
#include "offline/AllCardsHolder.h"
#include "offline/BackgroundManager.h"
#include "offline/GameManager.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Art.h"
#include "shared/Labels.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"
#if __has_include("offline/ButtonManagerLayout.h")
#include "offline/ButtonManagerLayout.h"
// Defined only when the menus' layout header can be found, so the scene also compiles without it.
// registerOfflineScene tests it before it calls into the menus.
#define ZINTU_HAS_OFFLINE_MENUS 1
#endif

namespace zintu::app {

using build::fitOneLine;
using build::image;
using build::place;
using build::text;
using engine::Color;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::Vec2;
using engine::Vec3;
using offline::GameManager;

namespace {

// The picture's node carries the click, and the label is a child named "Text", the name captionOf
// searches for. An empty label adds no child, so captionOf then returns null.
engine::Button* button(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos,
                       Vec2 size, const std::string& label, std::function<void()> onClick,
                       int fontSize = 28) {
    Image* img = image(parent, name, sprite, pos, size, Color::white(), build::Slicing::Sliced);
    auto* b = build::clickable(&img->node(), std::move(onClick));
    if (!label.empty()) {
        Text* t = text(&img->node(), "Text", label, pos, size, fontSize);
        // Position and size are given in scene coordinates like the parent's; stretching then ties
        // the text to the button's own rectangle.
        t->node().stretchToParent();
    }
    return b;
}

// A modal panel: a dim backdrop over the table and, as its first child, the content that slides
// in: the framed body and everything shown on it.
Node* panel(Node* root, const std::string& name, Vec2 bodySize, float bodyY = 667) {
    Node* p = root->addChild(name);
    p->stretchToParent();
    auto& dim = p->add<Image>();
    dim.sprite = "white";
    dim.setColor(Color(0, 0, 0, 0.7f));
    // This must stay the first child, since contentOf simply takes child 0. Anything added to the
    // panel before it would be mistaken for the content.
    Node* content = p->addChild("Content");
    content->stretchToParent();
    image(content, "Body", "panel", {375, bodyY}, bodySize, Color::white(), build::Slicing::Sliced);
    // The panel is returned hidden, and callers go on filling its content in that state.
    p->setActive(false);
    return p;
}

// Valid only for nodes made by panel(), which put the content first.
Node* contentOf(Node* panel) {
    return panel->child(0);
}

// A small caption naming the figure beside it; longer translations shrink to fit.
Text* caption(Node* parent, const std::string& name, Vec2 pos, Vec2 size, int fontSize = 16,
              TextAnchor align = TextAnchor::MiddleCenter) {
    // The smallest size is two thirds of the wanted one in whole numbers, but never below 9: a
    // size of 16 may shrink to 10, while 13 would give 8 and is held at 9.
    return fitOneLine(
        text(parent, name, "", pos, size, fontSize, align, Color(0.8f, 0.86f, 0.8f, 1)),
        std::max(9, fontSize * 2 / 3));
}

// Null for a button built with an empty label, so pass the result on only where a label was given.
Text* captionOf(engine::Button* b) {
    Node* t = b->node().find("Text");
    return t ? t->get<Text>() : nullptr;
}

// Where the winner mark sits: above the picture, or left of it where rows are stacked tightly.
enum class MarkSide { Above, Left };

// A player's picture with the winner mark as its first child.
Image* pictureWithMark(Node* parent, const std::string& name, Vec2 pos, float size,
                       MarkSide side = MarkSide::Above) {
    Image* pic = image(parent, name, "defaultPlayerIcon", pos, {size, size});
    // For a picture of 110 at y 1140 the mark is centred at y 1200.5. For one of 70 at x 170 on
    // the left side it is centred at x 114.
    const Vec2 at = side == MarkSide::Above ? Vec2{pos.x, pos.y + size * 0.55f}
                                            : Vec2{pos.x - size * 0.8f, pos.y};
    // Half the picture's size, and hidden until a winner is known. It is placed in scene
    // coordinates although it is a child of the picture, so it is shown and hidden with it.
    Image* crown = image(&pic->node(), "Mark", "crown", at, {size * 0.5f, size * 0.5f});
    crown->node().setActive(false);
    return pic;
}

}  // namespace

// The order matters: localisation first, then the manager, then the widgets, then the extra
// builders. The click handlers hold the manager by reference, so they rely on that component
// living as long as the buttons, which all sit below its node.
void buildOfflineScene(Node& root) {
    namespace L = labels::offline;
    auto& ctx = root.context();
    // The scene's texts: the localisation component comes first, so it has its labels before
    // anything wakes; every fixed label of the scene is handed to it.
    auto& loc = root.addChild("Localization")->add<LocalizationManagerOffline>();
    // Pairs of "total score" and "chips won" captions: the first is the labels' own, the next
    // eleven the duplicated entries 2..23, any further ones repeats.
    int scorePairs = 0;
    // The order of the calls decides which entry a caption gets. They run: human and opponent of
    // the two-seat group, seats 1 to 3, seat 0 of the four-seat group, winner, loser, and the four
    // rows of the game-end table. Moving a call shifts the entries of those after it.
    auto scorePair = [&loc, &scorePairs](Text* score, Text* chips) {
        if (scorePairs == 0) {
            loc.AddLabel(score, L::kTotalScore);
            loc.AddLabel(chips, L::kChipsWon);
        } else if (scorePairs <= 11) {
            // The second call comes with the counter at 1 and fills entries 2 and 3; the twelfth
            // comes with 11 and fills 22 and 23. The scene makes exactly twelve pairs, so a new
            // one would fall to the repeat branch.
            loc.SetDuplicated(2 * scorePairs, score);
            loc.SetDuplicated(2 * scorePairs + 1, chips);
        } else {
            loc.AddLabel(score, L::kTotalScore);
            loc.AddLabel(chips, L::kChipsWon);
        }
        ++scorePairs;
    };
    int cardCaptions = 0;
    // Counts on its own, apart from the score pairs. The two-seat opponent's caption comes first
    // and is the label's own, seat 1 takes duplicated entry 24, the number after the last score
    // pair, and the later captions are added as repeats.
    auto cardsCaption = [&loc, &cardCaptions](Text* t) {
        if (cardCaptions == 0)
            loc.AddLabel(t, L::kCards);
        else if (cardCaptions == 1)
            loc.SetDuplicated(24, t);
        else
            loc.AddLabel(t, L::kCards);
        ++cardCaptions;
    };
    Image* bg = image(&root, "Background", "tableBackground", {375, 667}, {750, 1334});
    bg->node().add<offline::BackgroundManager>();  // fills the view whatever the art's size
    // The picture lies under the whole table, so as a target it would be hit wherever nothing else
    // is.
    bg->raycastTarget = false;

    // The card art holder is kept for the whole run (the online table reads it).
    Node* holderNode = root.addChild("AllCardsHolder");
    holderNode->add<offline::AllCardsHolder>().FillDefaults();

    Node* table = root.addChild("GameManager");
    table->stretchToParent();
    // Added before its widgets exist; the fields are filled in below as each part is built, so
    // nothing in this function may rely on the manager being complete before the end.
    auto& gm = table->add<GameManager>();

    gm.ai_names = {"Ahmet", "Ayşe",  "Mehmet", "Zeynep", "Mustafa", "Elif",
                   "Emre",  "Fatma", "Burak",  "Selin",  "Hasan",   "Deniz"};
    gm.ai_pictures = render::profilePictureNames();
    // Keeps both lists equally long, so one index serves for name and picture. With twelve names,
    // eight pictures would gain four default icons, and fifteen would lose the last three.
    gm.ai_pictures.resize(gm.ai_names.size(), "defaultPlayerIcon");

    // Watermarks of the two layouts.
    Text* mark1 = text(table, "Fligran1", "ZİNTU", {375, 560}, {500, 120}, 80,
                       TextAnchor::MiddleCenter, Color(1, 1, 1, 0.08f));
    Text* mark2 = text(table, "Fligran2", "ZİNTU", {375, 640}, {500, 120}, 80,
                       TextAnchor::MiddleCenter, Color(1, 1, 1, 0.08f));
    gm.fligran1 = &mark1->node();
    gm.fligran2 = &mark2->node();
    loc.AddLabel(mark1, L::kZintu);
    loc.AddLabel(mark2, L::kZintu);

    // ---- the two-seat group ----
    Node* vs = table->addChild("VsParent");
    vs->stretchToParent();
    gm.vsParent = vs;
    // Alpha 0 keeps the glow ring invisible without switching its node off; the same holds for the
    // rings of the other seats.
    gm.usGlowImage = image(vs, "UsGlow", "glowRing", {90, 430}, {160, 160}, Color(1, 1, 1, 0));
    gm.opponentGlowImage =
        image(vs, "OpponentGlow", "glowRing", {90, 1140}, {160, 160}, Color(1, 1, 1, 0));
    gm.opPic = pictureWithMark(vs, "OpponentPicture", {90, 1140}, 110);
    gm.opName = fitOneLine(text(vs, "OpponentName", "", {90, 1060}, {170, 40}, 26));
    // The opponent's hand fans down to about y 1180: its figures sit above their captions.
    gm.opponentText = text(vs, "OpponentPoints", "0", {250, 1138}, {140, 52}, 44);
    gm.opponentCardText = text(vs, "OpponentCount", "0", {250, 1074}, {140, 34}, 26,
                               TextAnchor::MiddleCenter, Color(0.85f, 0.9f, 1, 1));
    image(vs, "OpponentGoldIcon", "coin", {50, 1015}, {34, 34});
    gm.opponentGoldText =
        text(vs, "OpponentGold", "0", {130, 1015}, {130, 36}, 24, TextAnchor::MiddleLeft);
    gm.usText = text(vs, "UsPoints", "0", {250, 458}, {140, 56}, 44);
    // Each figure of a seat carries its caption: total score, cards taken, chips won.
    scorePair(caption(vs, "UsPointsCaption", {250, 497}, {170, 22}),
              caption(vs, "UsGoldCaption", {100, 274}, {190, 22}, 15, TextAnchor::MiddleLeft));
    scorePair(
        caption(vs, "OpponentPointsCaption", {250, 1102}, {170, 22}),
        caption(vs, "OpponentGoldCaption", {100, 989}, {190, 22}, 15, TextAnchor::MiddleLeft));
    cardsCaption(caption(vs, "OpponentCountCaption", {250, 1047}, {150, 20}, 15));
    gm.endCount = text(vs, "EndCount", "Bitiş\n51", {655, 1160}, {170, 90}, 28);
    gm.deckHolder = image(vs, "DeckHolder", "cardBG", {640, 820}, {150, 210});
    gm.deckListCountText = text(vs, "DeckCount", "0", {640, 680}, {150, 44}, 30);
    gm.throwedText = text(vs, "CenterPoints", "0", {375, 630}, {160, 44}, 30,
                          TextAnchor::MiddleCenter, Color(1, 0.92f, 0.5f, 1));

    // ---- the four-seat group ----
    Node* four = table->addChild("AiPlayersParent");
    four->stretchToParent();
    // Both groups are left active here. Which of them is seen is decided elsewhere, through
    // vsParent and aiPlayersParent.
    gm.aiPlayersParent = four;
    // A computer seat: picture, name, then each figure under its caption; the side seats keep
    // their figures in a column beside their cards, the top seat beside and under its picture.
    struct SeatSpot {
        Vec2 pic, name, cards;
        Vec2 pointsCaption, points, countCaption, count, goldCaption, gold;
        float nameWidth, column;
    };
    // Indexed by seat. Entry 0, the human, leaves its caption positions and column empty, as those
    // are written out where the human's widgets are made. Seats 1 and 3 mirror each other across
    // the width of 750, for example 612 and 138 or 660 and 90, so move both together.
    const SeatSpot spots[4] = {
        {{90, 430}, {90, 350}, {375, 257}, {}, {250, 458}, {}, {250, 410}, {}, {130, 300}, 170, 0},
        {{660, 1010},
         {660, 945},
         {690, 740},
         {612, 905},
         {612, 880},
         {612, 846},
         {612, 824},
         {612, 792},
         {612, 766},
         170,
         130},
        {{70, 1240},
         {185, 1290},
         {375, 1240},
         {185, 1266},
         {185, 1238},
         {185, 1210},
         {185, 1188},
         {70, 1181},
         {70, 1157},
         130,
         120},
        {{90, 1010},
         {90, 945},
         {60, 740},
         {138, 905},
         {138, 880},
         {138, 846},
         {138, 824},
         {138, 792},
         {138, 766},
         170,
         130},
    };
    // Starts at 1 because seat 0 shares most of its widgets with the two-seat layout and gets them
    // further down.
    for (int s = 1; s <= 3; ++s) {
        const auto& sp = spots[s];
        const std::string n = std::to_string(s);
        gm.Glows[s] = image(four, "Glow" + n, "glowRing", sp.pic, {120, 120}, Color(1, 1, 1, 0));
        gm.playerPics[s] = pictureWithMark(four, "Picture" + n, sp.pic, 80);
        gm.playersName[s] = fitOneLine(text(four, "Name" + n, "", sp.name, {sp.nameWidth, 34}, 22));
        const Vec2 box{sp.column, 20};
        Text* pointsCaption = caption(four, "PointsCaption" + n, sp.pointsCaption, box, 15);
        gm.pointsText[s] = text(four, "Points" + n, "0", sp.points, {sp.column, 34}, 30);
        cardsCaption(caption(four, "CountCaption" + n, sp.countCaption, box, 15));
        gm.cardPointsText[s] = text(four, "Count" + n, "0", sp.count, {sp.column, 26}, 22,
                                    TextAnchor::MiddleCenter, Color(0.85f, 0.9f, 1, 1));
        Text* goldCaption = caption(four, "GoldCaption" + n, sp.goldCaption, box, 15);
        // Both captions must exist before they are paired, which is why they are kept in variables
        // until here.
        scorePair(pointsCaption, goldCaption);
        // The coin, then the amount from its right: a long amount grows away from the cards.
        image(four, "GoldIcon" + n, "coin", {sp.gold.x - sp.column / 2 + 12, sp.gold.y}, {24, 24});
        // With a column of 130 around x 612 the coin covers 547 to 571 and this text 575 to 677,
        // so the two fill the column with a gap of 4 between them.
        gm.playersGoldText[s] = text(four, "Gold" + n, "0", {sp.gold.x + 14, sp.gold.y},
                                     {sp.column - 28, 28}, 22, TextAnchor::MiddleLeft);
        // Done after the pointer is stored: a large amount shrinks within its box instead of
        // running out of the column.
        fitOneLine(gm.playersGoldText[s]);
    }
    // Partnerships: which seats play with the human (shown by the menus in that mode only).
    const Vec2 teamAt[4] = {{}, {660, 1056}, {70, 1132}, {90, 1056}};
    // Position 0 is empty because the human needs no such caption.
    for (int s = 1; s <= 3; ++s) {
        Text* team = caption(four, "TeamCaption" + std::to_string(s), teamAt[s], {130, 20}, 15);
        // Seat 2 is the human's partner and gets the green caption; seats 1 and 3 are the other
        // pair and get the red one. The label below repeats the same test, so change both
        // together.
        team->setColor(s == 2 ? Color(0.55f, 1, 0.6f, 1) : Color(1, 0.6f, 0.55f, 1));
        loc.AddLabel(team, s == 2 ? L::kYourTeam : L::kOpponentTeam);
        team->node().setActive(false);
    }
    // Seat 0 has its own ring and points in this group, since the two-seat group has its own pair
    // and either group can be hidden as a whole.
    gm.Glows[0] = image(four, "Glow0", "glowRing", spots[0].pic, {160, 160}, Color(1, 1, 1, 0));
    gm.pointsText[0] = text(four, "Points0", "0", spots[0].points, {140, 56}, 44);
    scorePair(caption(four, "PointsCaption0", {250, 497}, {170, 22}),
              caption(four, "GoldCaption0", {100, 274}, {190, 22}, 15, TextAnchor::MiddleLeft));
    gm.endCountText2 = text(four, "EndCount2", "Bitiş\n51", {655, 1250}, {170, 90}, 26);
    // Exactly half the size of the two-seat layout's deck, 75 by 105 against 150 by 210, which
    // keeps the card's proportions.
    gm.deckHolder2 = image(four, "DeckHolder2", "cardBG", {655, 1120}, {75, 105});
    gm.deckListCountText2 = text(four, "DeckCount2", "0", {560, 1120}, {90, 40}, 26);
    Node* centerPoints2 = place(four, "CenterPoints2", {375, 700}, {160, 44});
    gm.throwedText2 = text(centerPoints2, "Text", "0", {375, 700}, {160, 44}, 30,
                           TextAnchor::MiddleCenter, Color(1, 0.92f, 0.5f, 1));

    // ---- common to both layouts: the human ----
    gm.usImage = pictureWithMark(table, "UsPicture", spots[0].pic, 110);
    gm.usNameText = fitOneLine(text(table, "UsName", "Siz", spots[0].name, {170, 40}, 26));
    // Right-aligned up to its caption, so a two-digit count never runs into the word.
    gm.usCardText = text(table, "UsCount", "0", {spots[0].count.x - 32, spots[0].count.y},
                         {80, 40}, 26, TextAnchor::MiddleRight, Color(0.85f, 0.9f, 1, 1));
    cardsCaption(
        caption(table, "UsCountCaption", {326, 410}, {120, 20}, 15, TextAnchor::MiddleLeft));
    image(table, "UsGoldIcon", "coin", {50, spots[0].gold.y}, {34, 34});
    gm.usGoldText =
        text(table, "UsGold", "0", spots[0].gold, {130, 36}, 24, TextAnchor::MiddleLeft);
    // The same widgets are entered as seat 0 of the arrays, so code that works by seat number and
    // code that uses the us fields write to the same texts.
    gm.playerPics[0] = gm.usImage;
    gm.playersName[0] = gm.usNameText;
    gm.cardPointsText[0] = gm.usCardText;
    gm.playersGoldText[0] = gm.usGoldText;

    // ---- the centre: pile, holding area, taken strip ----
    Node* center = place(table, "Center", {375, 667}, {10, 10});
    gm.throwedCards = center->addChild("ThrowedCards");
    gm.throwedCards->setSize({150, 210});
    gm.movingCardParent = center->addChild("MovingCardParent");
    gm.garbage = center->addChild("Garbage");
    gm.BackTaken = place(table, "BackTaken", {375, 560}, {700, 90});
    // The slots run from x 60 to 681 in steps of 27. Each is 60 wide, so neighbours overlap by 33
    // and the row covers 30 to 711, inside the strip's 25 to 725. They start without a picture and
    // fully transparent.
    for (int i = 0; i < 24; ++i) {
        Image* slot = image(gm.BackTaken, "Slot" + std::to_string(i), "", {60.f + 27.f * i, 560},
                            {60, 84}, Color(1, 1, 1, 0));
        slot->raycastTarget = false;
    }

    // ---- seats ----
    gm.us = place(table, "Us", spots[0].cards, {150, 210});
    // The centre lies 57 above the top edge at 1334, so of a height of 210 only the lowest 48
    // reach into the view.
    gm.opponent = place(vs, "Opponent", {375, 1391}, {150, 210});
    gm.opponent->add<offline::AIScript>();
    // In the two-seat layout the other player is gm.opponent, which is not entered in this array.
    // Computer seats carry an AIScript; the human's seat gets none here.
    gm.players[0] = gm.us;
    for (int s = 1; s <= 3; ++s) {
        gm.players[s] = place(four, "Player" + std::to_string(s), spots[s].cards, {60, 240});
        gm.players[s]->add<offline::AIScript>();
    }
    // The fan holders turn back by a quarter of a fan so a dealt hand ends up level.
    Node* fanUs = place(table, "FanHolder", {375, 230}, {10, 10});
    // The tilt sits on the outer node, so the RotationParent inside it can be turned from zero
    // while the hand still comes out level. Dropping the outer node would mix the two angles.
    fanUs->setLocalEulerAngles(Vec3(0, 0, -22.5f));
    gm.rotationParent = fanUs->addChild("RotationParent");
    Node* fanOp = place(vs, "FanHolderOpponent", {375, 1300}, {10, 10});
    fanOp->setLocalEulerAngles(Vec3(0, 0, -22.5f));
    gm.rotationOpponentParent = fanOp->addChild("RotationOpponentParent");
    gm.trash = table->addChild("Trash");
    // Whatever is moved under this node disappears from view along with it.
    gm.trash->setActive(false);

    // ---- bluff buttons, resting off the right edge ----
    gm.blofPos = Vec3(860, 560, 0);
    gm.okPos = Vec3(860, 420, 0);
    auto bluffHolder = [&](const std::string& name, const std::string& sprite, Vec3 at, int label,
                           std::function<void()> fn) {
        // The holder is the node to move: button and label are its children and follow it.
        Node* h = place(table, name, {at.x, at.y}, {130, 130});
        engine::Button* b = button(h, "Button", sprite, {at.x, at.y}, {130, 130}, "", fn);
        // Nothing in this function enables it again, so sliding the holder into view is not enough
        // to make the button usable.
        b->interactable = false;
        loc.AddLabel(fitOneLine(text(h, "Label", "", {at.x, at.y - 80}, {170, 34}, 22)), label);
        return h;
    };
    gm.blofButton = bluffHolder("BlofButton", "bluffButton", gm.blofPos, L::kBluffClaim,
                                [&gm] { gm.BlofClicked(); });
    gm.okButton = bluffHolder("OkButton", "acceptButton", gm.okPos, L::kBluffBelieve,
                              [&gm] { gm.ContinueClicked(); });
    // Rests at the same place as the bluff button, so a new value for blofPos moves both.
    gm.showButton = bluffHolder("ShowButton", "challengeButton", gm.blofPos, L::kBluffShow,
                                [&gm] { gm.ShowClicked(); });

    // ---- hand-end panel ----
    gm.turnEndPanel = panel(table, "TurnEndPanel", {640, 620});
    Node* turnEnd = contentOf(gm.turnEndPanel);
    loc.AddLabel(text(turnEnd, "Title", "", {375, 935}, {420, 50}, 34, TextAnchor::MiddleCenter,
                      Color(1, 0.84f, 0.35f, 1)),
                 L::kHandEnd);
    // The target beside the title: what the totals are racing to.
    loc.SetDuplicated(0, caption(turnEnd, "TargetCaption", {600, 945}, {110, 22}, 16));
    // No field of the manager points to this text, so it has to be reached through the tree and
    // its name should stay.
    text(turnEnd, "TargetNumber", "", {600, 920}, {110, 30}, 24);
    loc.AddLabel(caption(turnEnd, "TotalHeading", {480, 890}, {130, 22}, 15), L::kTotalScore);
    loc.AddLabel(caption(turnEnd, "HandHeading", {590, 890}, {110, 22}, 15), L::kPoints);
    // The two-player and four-player tables occupy the same area of the panel and both are left
    // active, so one must be hidden before the panel is shown.
    gm.turnEndIkili = place(turnEnd, "TurnEndIkili", {375, 700}, {600, 400});
    gm.turnEndUsPic = image(gm.turnEndIkili, "UsPic", "defaultPlayerIcon", {150, 790}, {100, 100});
    gm.turnEndUsName = fitOneLine(
        text(gm.turnEndIkili, "UsName", "", {315, 790}, {200, 40}, 28, TextAnchor::MiddleLeft));
    gm.turnEndUsPoint = text(gm.turnEndIkili, "UsPoint", "0", {480, 790}, {100, 50}, 36);
    gm.turnEndUsPlusPoint = text(gm.turnEndIkili, "UsPlus", "+0", {590, 790}, {100, 50}, 32,
                                 TextAnchor::MiddleCenter, Color(0.5f, 1, 0.5f, 1));
    gm.turnEndOpPic = image(gm.turnEndIkili, "OpPic", "defaultPlayerIcon", {150, 640}, {100, 100});
    gm.turnEndOpName = fitOneLine(
        text(gm.turnEndIkili, "OpName", "", {315, 640}, {200, 40}, 28, TextAnchor::MiddleLeft));
    gm.turnEndOpPoint = text(gm.turnEndIkili, "OpPoint", "0", {480, 640}, {100, 50}, 36);
    gm.turnEndOpPlusPoint = text(gm.turnEndIkili, "OpPlus", "+0", {590, 640}, {100, 50}, 32,
                                 TextAnchor::MiddleCenter, Color(0.5f, 1, 0.5f, 1));
    gm.turnEndDortlu = place(turnEnd, "TurnEndDortlu", {375, 700}, {600, 460});
    for (int s = 0; s < 4; ++s) {
        // Rows at y 840, 740, 640 and 540; pictures 84 high leave a gap of 16 between them.
        const float y = 840 - 100.f * s;
        gm.turnPanelDortluPics[s] = image(gm.turnEndDortlu, "Pic" + std::to_string(s),
                                          "defaultPlayerIcon", {150, y}, {84, 84});
        gm.turnendPanelDortluNames[s] =
            fitOneLine(text(gm.turnEndDortlu, "Name" + std::to_string(s), "", {315, y}, {200, 40},
                            26, TextAnchor::MiddleLeft));
        gm.turnendPanelDortluPoints[s] =
            text(gm.turnEndDortlu, "Point" + std::to_string(s), "0", {480, y}, {100, 44}, 32);
        gm.turnendPanelDortluPlusPoints[s] =
            text(gm.turnEndDortlu, "Plus" + std::to_string(s), "+0", {590, y}, {100, 44}, 28,
                 TextAnchor::MiddleCenter, Color(0.5f, 1, 0.5f, 1));
    }
    engine::Button* devam = button(turnEnd, "DevamButton", "button_green", {375, 430}, {280, 90},
                                   "DEVAM", [&gm] { gm.DevamButton(); });
    // The button was given a label, so captionOf finds its text here. The label call after it
    // replaces the built-in word with the translated one.
    fitOneLine(captionOf(devam));
    loc.AddLabel(captionOf(devam), L::kContinue);

    // ---- game-end panel ----
    gm.popUpEnding = panel(table, "PopUpEnding", {660, 820});
    Node* ending = contentOf(gm.popUpEnding);
    gm.effectImage = image(ending, "Effect", "effectDefault", {375, 930}, {512, 512});
    // The effect is 512 wide and high and overlaps the pictures and names below it, so it must not
    // take their clicks.
    gm.effectImage->raycastTarget = false;
    loc.AddLabel(caption(ending, "Title", {375, 1040}, {420, 40}, 28), L::kGameOver);
    gm.winLoseText = text(ending, "WinLoseText", "", {375, 930}, {600, 80}, 52);
    gm.vsPanel = place(ending, "VsPanel", {375, 720}, {600, 300});
    // A side: picture, name, total score and, under it, the chips won (added by the menus).
    for (const bool winner : {true, false}) {
        // One body serves both sides: the conditional assignments at its end choose the manager's
        // field. Around x 220 and 530 the widest boxes, 240, cover 100 to 340 and 410 to 650. The
        // winner goes first and so takes the earlier pair of score captions.
        const float x = winner ? 220 : 530;
        const std::string side = winner ? "Winner" : "Loser";
        Image* pic = pictureWithMark(gm.vsPanel, side + "Image", {x, 790}, 110);
        Text* name = fitOneLine(text(gm.vsPanel, side + "Name", "", {x, 712}, {240, 36}, 26));
        Text* scoreCaption = caption(gm.vsPanel, side + "PointCaption", {x, 683}, {220, 20}, 15);
        Text* point = text(gm.vsPanel, side + "Point", "0", {x, 648}, {200, 44}, 40);
        Text* chipsCaption = caption(gm.vsPanel, side + "GoldCaption", {x, 611}, {220, 20}, 15);
        scorePair(scoreCaption, chipsCaption);
        (winner ? gm.winnerImage : gm.loserImage) = pic;
        (winner ? gm.nameTextWinner : gm.nameTextLoser) = name;
        (winner ? gm.winnerPointText : gm.loserPointText) = point;
    }
    gm.dortluPanel = place(ending, "DortluPanel", {375, 700}, {600, 420});
    for (int r = 0; r < 4; ++r) {
        const float y = 820 - 80.f * r;
        // The rows are 80 apart and the pictures 70 high. A mark above the picture would reach
        // into the row over it, so it goes to the left.
        gm.endPanelDortluPics[r] = pictureWithMark(gm.dortluPanel, "Pic" + std::to_string(r),
                                                   {170, y}, 70, MarkSide::Left);
        gm.endPanelDortluNames[r] =
            fitOneLine(text(gm.dortluPanel, "Name" + std::to_string(r), "", {340, y}, {220, 40}, 26,
                            TextAnchor::MiddleLeft));
        gm.endPanelDortluPoints[r] =
            text(gm.dortluPanel, "Point" + std::to_string(r), "0", {540, y}, {120, 44}, 32);
        scorePair(caption(gm.dortluPanel, "PointCaption" + std::to_string(r), {540, y + 29},
                          {90, 16}, 13),
                  caption(gm.dortluPanel, "GoldCaption" + std::to_string(r), {640, y + 29},
                          {90, 16}, 13));
    }
    Node* offer = place(ending, "RewardedOffer", {375, 470}, {560, 120});
    loc.AddLabel(caption(offer, "Heading", {375, 510}, {500, 24}, 18), L::kDoubleYourChips);
    // The ads link is read when the button is pressed, so one set after the scene is built still
    // counts. Without one the press does nothing.
    gm.rewardedVideoButton =
        button(offer, "RewardedVideoButton", "button_blue", {375, 450}, {520, 90}, "", [&gm] {
            if (gm.ads) gm.ads->ShowRewardedVideo();
        });
    gm.rewardedText =
        text(&gm.rewardedVideoButton->node(), "RewardedText", "", {375, 450}, {500, 80}, 24);
    // Covers the same area as the video button, 520 by 90 around y 450, so the two are
    // alternatives and showing both would put one over the other.
    Image* other = image(ending, "OtherGames", "panelLight", {375, 450}, {520, 90});
    other->type = engine::ImageType::Sliced;
    loc.AddLabel(text(&other->node(), "Text", "Diğer oyunlarımız", {375, 450}, {500, 80}, 26,
                      TextAnchor::MiddleCenter, Color(0.2f, 0.2f, 0.3f, 1)),
                 L::kOurOtherGames);
    gm.otherGames = &other->node();
    engine::Button* newGame = button(ending, "NewGameButton", "button_green", {375, 340}, {300, 90},
                                     "YENİ OYUN", [&gm] { gm.NewGame(); });
    fitOneLine(captionOf(newGame));
    loc.AddLabel(captionOf(newGame), L::kNewGame);

    // ---- missed-capture panel ----
    gm.wrongMovePanel = panel(table, "WrongMovePanel", {620, 420});
    Node* wrongMove = contentOf(gm.wrongMovePanel);
    loc.AddLabel(text(wrongMove, "Title", "", {375, 800}, {560, 50}, 34, TextAnchor::MiddleCenter,
                      Color(1, 0.84f, 0.35f, 1)),
                 L::kMissedCapture);
    loc.AddLabel(text(wrongMove, "Text", "", {375, 710}, {540, 100}, 28), L::kTakeBackOffer);
    // Makes the same call as the offer on the game-end panel, without an argument, so the press
    // itself does not tell which of the two rewards is wanted.
    engine::Button* watch = button(wrongMove, "WatchButton", "button_orange", {250, 580}, {240, 90},
                                   "VİDEO İZLE", [&gm] {
                                       if (gm.ads) gm.ads->ShowRewardedVideo();
                                   });
    engine::Button* refuse = button(wrongMove, "RefuseButton", "button_gray", {510, 580}, {240, 90},
                                    "HAYIR, TEŞEKKÜRLER", [&gm] { gm.CloseMoveButton(); });
    for (engine::Button* b : {watch, refuse}) fitOneLine(captionOf(b));
    loc.AddLabel(captionOf(watch), L::kWatchVideo);
    loc.AddLabel(captionOf(refuse), L::kNoThanks);

    // ---- consent ----
    gm.ConsentPanel = panel(table, "ConsentPanel", {620, 420});
    Node* consent = contentOf(gm.ConsentPanel);
    loc.AddLabel(text(consent, "Title", "", {375, 830}, {560, 50}, 34, TextAnchor::MiddleCenter,
                      Color(1, 0.84f, 0.35f, 1)),
                 L::kConsentTitle);
    loc.AddLabel(text(consent, "Text", "", {375, 730}, {540, 120}, 26), L::kConsentQuestion);
    // Agreeing passes 1 and declining passes 0 to the same method.
    engine::Button* agree = button(consent, "AcceptButton", "button_green", {250, 580}, {240, 90},
                                   "KABUL EDİYORUM", [&gm] { gm.ConsentButtonClicked(1); });
    engine::Button* decline = button(consent, "DeclineButton", "button_gray", {510, 580}, {240, 90},
                                     "KABUL ETMİYORUM", [&gm] { gm.ConsentButtonClicked(0); });
    for (engine::Button* b : {agree, decline}) fitOneLine(captionOf(b));
    loc.AddLabel(captionOf(agree), L::kConsentAgree);
    loc.AddLabel(captionOf(decline), L::kConsentDisagree);

    // ---- gold gift animation holder ----
    gm.giftHolder = place(table, "GiftHolder", {375, 667}, {200, 200});
    // Coin and text both start at alpha 0 inside a hidden holder, so showing the gift takes both
    // steps: activate the holder and raise the alphas.
    Image* gift = image(gm.giftHolder, "Gift", "coin", {375, 667}, {96, 96}, Color(1, 1, 1, 0));
    text(&gift->node(), "Text", "", {375, 610}, {200, 40}, 28, TextAnchor::MiddleCenter,
         Color(1, 0.85f, 0.2f, 0));
    gm.giftHolder->setActive(false);

    // Runs last so that each builder finds a manager whose fields are set and may add to or
    // rearrange the table. With no such parts in the context the plain table stands as it is.
    if (auto* parts = ctx.find<OfflineSceneParts>())
        for (auto& build : parts->builders) build(root, gm);
}

// The menus are installed into the context before the scene is registered. The tree itself is made
// later, when the registered function is called with a root.
void registerOfflineScene(engine::AppContext& ctx) {
#ifdef ZINTU_HAS_OFFLINE_MENUS
    offline::InstallOfflineMenus(ctx);  // menus, settings and the ad links join the table
#endif
    registerScene(ctx, "Offline", 0, [](engine::Node& root) { buildOfflineScene(root); });
}

}  // namespace zintu::app
