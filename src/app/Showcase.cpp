/*
 * Lays out one fixed scene under a given root node, with literal sprites and texts. Three local
 * helpers make the parts: one for pictures, one for texts, and one that nests pictures into a
 * framed round portrait. The builder calls them from the background forward, because parts share
 * places and the later ones are meant to lie on top. Tweens keep the turn ring and the pile glow
 * moving after the build. Taps come together in one status text, which the button handlers
 * overwrite before playing a sound.
 */
#include "app/Showcase.h"

#include <string>

#include "platform/engine/Context.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"

namespace zintu::app {

using engine::Color;
using engine::Node;
using engine::Vec2;

namespace {

// The position is relative to the parent, so a picture nested at {0, 0} sits on its parent's
// centre. An angle of 0 leaves the node's rotation untouched. The node is returned so that callers
// can add a button, mask or fill to it.
Node* image(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos, Vec2 size,
            float angle = 0) {
    Node* n = parent->addChild(name);
    auto& img = n->add<engine::Image>();
    img.sprite = sprite;
    n->setSizeDelta(size);
    n->setAnchoredPosition(pos);
    if (angle != 0) n->setLocalEulerAngles({0, 0, angle});
    return n;
}

// Text does not take taps. Without that, a caption lying on a button could catch the tap meant for
// the button under it.
Node* label(Node* parent, const std::string& name, const std::string& text, int size, Vec2 pos,
            Vec2 box, Color color = Color::white(),
            engine::TextAnchor align = engine::TextAnchor::MiddleCenter, bool bold = false) {
    Node* n = parent->addChild(name);
    auto& t = n->add<engine::Text>();
    t.text = text;
    t.fontSize = size;
    t.alignment = align;
    t.setColor(color);
    if (bold) t.fontStyle = engine::FontStyle::Bold;
    t.raycastTarget = false;
    n->setSizeDelta(box);
    n->setAnchoredPosition(pos);
    return n;
}

// `d` is the diameter of the visible picture. The frame is 16 larger, so d = 120 gives a frame of
// 136 with a rim of 8 on each side. The frame is returned, not the mask: a ring or name hung on it
// is not cut to the circle.
Node* roundPicture(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos,
                   float d) {
    Node* frame = image(parent, name, "avatarFrame", pos, {d + 16, d + 16});
    Node* mask = image(frame, "Mask", "circleMask", {0, 0}, {d, d});
    mask->add<engine::Mask>().circle = true;
    mask->get<engine::Image>()->raycastTarget = false;
    image(mask, "ProfileImage", sprite, {0, 0}, {d, d})->get<engine::Image>()->raycastTarget =
        false;
    return frame;
}

}  // namespace

// Offsets count from the centre of a 750 by 1334 layout, so y runs from about 667 at the top to
// -667 at the bottom. Nothing already under `root` is removed, so call this once for each root.
void buildShowcase(Node& root) {
    const Color gold = Color::rgba8(255, 214, 90);

    Node* bg = image(&root, "Background", "tableBackground", {0, 0}, {750, 1334});
    bg->stretchToParent();
    bg->get<engine::Image>()->raycastTarget = false;

    label(&root, "Title", "ZİNTU", 76, {-50, 590}, {420, 110}, gold,
          engine::TextAnchor::MiddleCenter, true);

    // Texts in the four languages, on a see-through panel.
    Node* langs = image(&root, "Languages", "panel", {0, 420}, {700, 230});
    langs->add<engine::CanvasGroup>().alpha = 0.9f;
    const char* lines[4] = {
        "Türkçe: İyi oyunlar, <color=orange>şans</color> seninle! ğüşöçı",
        "English: Good luck and <color=#7fd4ff>have fun</color>!",
        "Deutsch: Viel Glück und viel Spaß! äöüß",
        "Français : Bonne chance, amusez-vous ! éèçà",
    };
    // The lines sit at y 78, 28, -22 and -72. With boxes 44 high that leaves gaps of 6, and the
    // last one ends at -94, inside the panel's lower edge at -115.
    for (int i = 0; i < 4; ++i)
        label(langs, "Line" + std::to_string(i), lines[i], 26, {0, 78.f - i * 50.f}, {660, 44},
              Color::white(), engine::TextAnchor::MiddleLeft);

    // Opponent: picture with the turn ring, hand face down.
    Node* opp = roundPicture(&root, "OpponentPicture", "profile_1", {-270, 200}, 120);
    // The ring is 152 wide around a frame of 136, so it stands out by 8 on each side. As a child
    // of the frame it moves with the portrait.
    Node* ring = image(opp, "TurnRing", "turnRing", {0, 0}, {152, 152});
    auto& ringImg = *ring->get<engine::Image>();
    ringImg.type = engine::ImageType::Filled;
    ringImg.fillMethod = engine::FillMethod::Radial360;
    ringImg.fillOrigin = 2;
    ringImg.setColor(Color::rgba8(90, 230, 120));
    ringImg.raycastTarget = false;
    // The ring drains to empty over 12 seconds and then starts again, without end. Linear easing
    // keeps the speed even, as a countdown needs.
    engine::tween::fill(&ringImg, 0.f, 12.0).setEase(engine::Ease::Linear).setLoops(-1);
    label(opp, "Name", "Ayşe", 26, {0, -100}, {200, 36}, Color::white(),
          engine::TextAnchor::MiddleCenter, true);
    // The x positions are -60, -10, 40 and 90 with tilts of 9, 3, -3 and -9 degrees. Cards 105
    // wide at steps of 50 overlap into an even fan.
    for (int i = 0; i < 4; ++i)
        image(&root, "OppCard" + std::to_string(i), "cardBG", {-60.f + i * 50.f, 210}, {105, 147},
              9.f - i * 6.f);

    // The centre pile, its top card glowing.
    Node* glow = image(&root, "PileGlow", "glowCard", {30, 0}, {228, 300});
    glow->get<engine::Image>()->raycastTarget = false;
    // Yoyo runs the fade back up from 0.3 instead of jumping to the start, so the glow pulses
    // smoothly at 0.9 seconds each way.
    engine::tween::fade(glow->get<engine::Image>(), 0.3f, 0.9).setLoops(-1, engine::LoopType::Yoyo);
    // The pile is built from the bottom card up. The last card shares its centre {30, 0} with the
    // glow, so a change to the top card's place must move the glow too.
    image(&root, "Pile0", "karo_9", {-20, 5}, {150, 210}, -14);
    image(&root, "Pile1", "sinek_1", {5, -5}, {150, 210}, 7);
    image(&root, "Pile2", "kupa_J", {30, 0}, {150, 210}, -3);

    // Bluff answer buttons.
    const char* answers[3][2] = {{"BluffButton", "bluffButton"},
                                 {"AcceptButton", "acceptButton"},
                                 {"ChallengeButton", "challengeButton"}};
    // Made before the buttons because their handlers capture this pointer. The node must stay
    // alive as long as any of those buttons can be tapped.
    Node* status = label(&root, "Status", "Bir karta dokunun", 28, {0, -175}, {700, 40},
                         Color::rgba8(230, 240, 230));
    for (int i = 0; i < 3; ++i) {
        Node* b = image(&root, answers[i][0], answers[i][1], {290, 120.f - i * 120.f}, {110, 110});
        // The handler runs long after this loop has ended, so it takes its own copy of the name
        // and does not refer to `i` or the local array.
        std::string nm = answers[i][0];
        b->add<engine::Button>().onClick.addListener([status, nm] {
            status->get<engine::Text>()->text = "Dokunuldu: " + nm;
            engine::ctx().audio().play("click");
        });
    }

    // The player's hand.
    const char* hand[4] = {"maca_A", "kupa_Q", "karo_K", "sinek_5"};
    // The x positions are -165, -55, 55 and 165. The outer two cards sit 12 lower, at -342 against
    // -330, which together with the tilts bends the hand into a shallow arc.
    for (int i = 0; i < 4; ++i) {
        Node* c = image(&root, std::string("Hand") + std::to_string(i), hand[i],
                        {-165.f + i * 110.f, -330.f - (i == 1 || i == 2 ? 0 : 12)}, {150, 210},
                        9.f - i * 6.f);
        std::string nm = hand[i];
        c->add<engine::Button>().onClick.addListener([status, nm] {
            status->get<engine::Text>()->text = "Atılan kart: " + nm;
            engine::ctx().audio().play("cardMove0");
        });
    }
    Node* me = roundPicture(&root, "PlayerPicture", "profile_4", {-290, -140}, 96);
    label(me, "Name", "Sen", 24, {0, -80}, {160, 32}, Color::white(),
          engine::TextAnchor::MiddleCenter, true);

    // Coins, a gift and a level bar.
    image(&root, "Coin", "coin", {190, 590}, {56, 56});
    label(&root, "Coins", "12.500", 34, {310, 590}, {170, 50}, gold, engine::TextAnchor::MiddleLeft,
          true);
    image(&root, "Gift", "giftIcon", {-300, 590}, {64, 64});
    image(&root, "LevelBack", "barBg", {0, -470}, {520, 30});
    // The bar has the same place and size as its back. Filled to 0.65 it covers 338 of the 520
    // units, and the back shows in the rest.
    Node* bar = image(&root, "LevelBar", "bar", {0, -470}, {520, 30});
    auto& barImg = *bar->get<engine::Image>();
    barImg.type = engine::ImageType::Filled;
    barImg.fillMethod = engine::FillMethod::Horizontal;
    barImg.setFillAmount(0.65f);
    barImg.setColor(Color::rgba8(255, 200, 60));
    label(&root, "Level", "Seviye 7", 22, {0, -470}, {300, 30}, Color::white(),
          engine::TextAnchor::MiddleCenter, true);

    // Menu buttons.
    const char* buttons[3][3] = {{"NewGame", "button_green", "Yeni Oyun"},
                                 {"Settings", "button_blue", "Ayarlar"},
                                 {"Quit", "button_red", "Çıkış"}};
    // Buttons 220 wide at x -235, 0 and 235 leave gaps of 15 and stay within the layout's half
    // width of 375.
    for (int i = 0; i < 3; ++i) {
        Node* b = image(&root, buttons[i][0], buttons[i][1], {-235.f + i * 235.f, -580}, {220, 90});
        label(b, "Text", buttons[i][2], 32, {0, 3}, {210, 80}, Color::white(),
              engine::TextAnchor::MiddleCenter, true);
        std::string caption = buttons[i][2];
        // These taps only report themselves in the status text, the one for Quit included.
        b->add<engine::Button>().onClick.addListener([status, caption] {
            status->get<engine::Text>()->text = "Dokunuldu: " + caption;
            engine::ctx().audio().play("click");
        });
    }
}

}  // namespace zintu::app
