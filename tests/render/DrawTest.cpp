/*
 * Draws small node trees offscreen and checks the resulting pixels. DrawTest holds an offscreen
 * target for each test: a test builds nodes with placed() or solid(), calls draw() to advance a
 * frame and render the scene roots, then samples with at() or countIn(). Those helpers use layout
 * coordinates, 750 by 1334 with y pointing up, whereas off.pixel() takes pixels of the output.
 * Changes to nodes show up only after another draw. The Letterbox test checks the mapping between
 * the two systems, and WideDrawTest checks it on a real picture.
 */
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/Widgets.h"
#include "render/RenderFixture.h"

namespace zintu::test {
namespace {

using engine::Color;
using engine::Node;

class DrawTest : public EngineTest {
  protected:
    render::Offscreen off{sharedGraphics()};

    // x and y give the lower-left corner relative to the parent, so a child at 0, 0 with its
    // parent's size covers the parent exactly.
    Node* solid(Node* parent, const std::string& name, float x, float y, float w, float h,
                Color c) {
        Node* n = placed(parent, name, x, y, w, h);
        n->add<engine::Image>().setColor(c);
        return n;
    }
    // The frame advances before drawing, so node changes and pending destruction are handled
    // before the picture is taken. ASSERT_NE leaves only this helper, not the test that called it.
    void draw() {
        advanceFrame();
        ASSERT_NE(off.draw(ctx().scenes().roots()), nullptr);
    }
    Px at(float x, float y) { return unpack(pixelAt(off, x, y)); }
    // Samples pixel centres, hence the 0.5, over a range that excludes x1 and y1. With
    // whole-number bounds a 200 by 100 area is therefore exactly 20000 samples, with no pixel
    // counted twice.
    int countIn(float x0, float y0, float x1, float y1, const std::function<bool(Px)>& pred) {
        int n = 0;
        for (float y = y0; y < y1; y += 1)
            for (float x = x0; x < x1; x += 1) n += pred(at(x + 0.5f, y + 0.5f)) ? 1 : 0;
        return n;
    }
};

TEST_F(DrawTest, RedRectangleFillsItsRectangleOnly) {
    solid(&root(), "Red", 100, 200, 200, 100, Color(1, 0, 0, 1));
    draw();
    // Inside, a pixel in from each edge.
    for (float x : {101.f, 200.f, 298.f})
        for (float y : {201.f, 250.f, 298.f}) EXPECT_TRUE(isRed(at(x, y))) << x << "," << y;
    // Outside, next to each edge and far away.
    for (auto [x, y] :
         {std::pair{98.f, 250.f}, {302.f, 250.f}, {200.f, 198.f}, {200.f, 302.f}, {600.f, 1000.f}})
        EXPECT_FALSE(isRed(at(x, y))) << x << "," << y;
    // Counting over the whole layout catches both holes inside and stray pixels anywhere outside,
    // which the single points above could miss.
    EXPECT_EQ(countIn(0, 0, 750, 1334, isRed), 200 * 100);
}

TEST_F(DrawTest, HalfTransparentImageBlendsWithWhatIsBelow) {
    solid(&root(), "White", 0, 0, 750, 1334, Color(1, 1, 1, 1));
    solid(&root(), "HalfRed", 100, 100, 100, 100, Color(1, 0, 0, 0.5f));
    // Reaches the same blend by another way: an opaque child under a group alpha of 0.5. In both
    // cases green and blue become 0.5 * 0 + 0.5 * 255, about 128, while red stays at 255.
    Node* group = placed(&root(), "Group", 300, 100, 100, 100);
    group->add<engine::CanvasGroup>().alpha = 0.5f;
    solid(group, "Red", 0, 0, 100, 100, Color(1, 0, 0, 1));
    draw();
    for (auto [x, y] : {std::pair{150.f, 150.f}, {350.f, 150.f}}) {
        Px p = at(x, y);
        EXPECT_NEAR(p.r, 255, 2) << x;
        EXPECT_NEAR(p.g, 128, 3) << x;
        EXPECT_NEAR(p.b, 128, 3) << x;
    }
    Px white = at(500, 150);
    EXPECT_EQ(white.g, 255);
}

// Three ways to be invisible: inactive itself, active under an inactive parent, and active with
// alpha 0.
TEST_F(DrawTest, InactiveAndTransparentNodesDrawNothing) {
    solid(&root(), "Hidden", 100, 100, 100, 100, Color(1, 0, 0, 1))->setActive(false);
    Node* parent = placed(&root(), "HiddenParent", 300, 100, 100, 100);
    parent->setActive(false);
    solid(parent, "Child", 0, 0, 100, 100, Color(1, 0, 0, 1));
    solid(&root(), "Clear", 500, 100, 100, 100, Color(1, 0, 0, 0));
    draw();
    EXPECT_EQ(countIn(0, 0, 750, 400, isRed), 0);
}

TEST_F(DrawTest, ScaleAndRotationMoveThePixels) {
    // A 200 x 20 bar centred at (375, 667), turned a quarter: now 20 wide and 200 tall. One is a
    // plain rectangle, the other a picture (pictures turn by another path).
    Node* bar = root().addChild("Bar");
    bar->add<engine::Image>().setColor(Color(1, 0, 0, 1));
    bar->setSizeDelta({200, 20});
    bar->setLocalEulerAngles({0, 0, 90});
    Node* pic = root().addChild("PictureBar");
    auto& picImg = pic->add<engine::Image>();
    picImg.sprite = "white";
    picImg.setColor(Color(1, 0, 0, 1));
    pic->setSizeDelta({200, 20});
    pic->setAnchoredPosition({0, 400});
    pic->setLocalEulerAngles({0, 0, -90});
    // A 50 x 50 square at (375, 300) scaled by two.
    Node* sq = root().addChild("Square");
    sq->add<engine::Image>().setColor(Color(1, 0, 0, 1));
    sq->setSizeDelta({50, 50});
    sq->setAnchoredPosition({0, 300 - 667});
    sq->setLocalScale({2, 2, 1});
    draw();
    // Turned bars reach 100 from their centre vertically and 10 sideways, so a point 90 away is
    // inside one way and outside the other.
    EXPECT_TRUE(isRed(at(375, 667 + 90)));
    EXPECT_TRUE(isRed(at(375, 667 - 90)));
    EXPECT_FALSE(isRed(at(375 + 90, 667)));
    EXPECT_FALSE(isRed(at(375 - 90, 667)));
    EXPECT_TRUE(isRed(at(375, 1067 + 90)));
    EXPECT_TRUE(isRed(at(375, 1067 - 90)));
    EXPECT_FALSE(isRed(at(375 + 90, 1067)));
    // The scaled square reaches 50 from its centre: 45 is inside and 55 is outside.
    EXPECT_TRUE(isRed(at(375 + 45, 300 + 45)));
    EXPECT_FALSE(isRed(at(375 + 55, 300)));
}

TEST_F(DrawTest, NegativeScaleMirrorsThePicture) {
    // The card's corner index sits top left; mirrored left to right it sits top right.
    Node* card = root().addChild("Card");
    card->add<engine::Image>().sprite = "karo_5";
    card->setSizeDelta({150, 210});
    card->setLocalScale({-1, 1, 1});
    draw();
    auto redAt = [&](float x0, float y0) { return countIn(x0, y0, x0 + 30, y0 + 40, isRed); };
    // The card spans x 300 to 450 and y 562 to 772. This gives left 300, right 420 and top 712,
    // and redAt() then looks at a box 30 wide and 40 high near each upper corner.
    const float left = 375 - 75, right = 375 + 75 - 30, top = 667 + 105 - 60;
    EXPECT_GT(redAt(right - 5, top), 20);
    EXPECT_LT(redAt(left + 5, top), 5);
}

TEST_F(DrawTest, FillAmountCutsBarsAndRings) {
    Node* bar = solid(&root(), "Bar", 100, 100, 200, 40, Color(1, 0, 0, 1));
    auto& b = *bar->get<engine::Image>();
    b.type = engine::ImageType::Filled;
    b.fillMethod = engine::FillMethod::Horizontal;
    // Half of the width from 100 to 300 ends at x 200, so the checks at 150 and 250 lie on either
    // side of the cut.
    b.setFillAmount(0.5f);
    // A quarter of a square, clockwise from the top: the top-right quarter.
    Node* ring = solid(&root(), "Ring", 400, 400, 200, 200, Color(1, 0, 0, 1));
    auto& r = *ring->get<engine::Image>();
    r.type = engine::ImageType::Filled;
    r.fillMethod = engine::FillMethod::Radial360;
    // Origin 2 starts the sweep at the top. The centre is at (500, 500), and the four checks below
    // take one point from each quarter.
    r.fillOrigin = 2;
    r.setFillAmount(0.25f);
    // Half of a corner fill from the bottom-left corner, clockwise: the part above the diagonal.
    Node* corner = solid(&root(), "Corner", 100, 800, 200, 200, Color(1, 0, 0, 1));
    auto& c = *corner->get<engine::Image>();
    c.type = engine::ImageType::Filled;
    c.fillMethod = engine::FillMethod::Radial90;
    c.fillOrigin = 0;
    c.setFillAmount(0.5f);
    draw();
    // Relative to the corner at (100, 800) this point is (20, 180), above the diagonal; the next
    // is (180, 20), below it.
    EXPECT_TRUE(isRed(at(120, 980)));   // near the top-left corner
    EXPECT_FALSE(isRed(at(280, 820)));  // near the bottom-right corner
    EXPECT_TRUE(isRed(at(150, 120)));
    EXPECT_FALSE(isRed(at(250, 120)));
    EXPECT_TRUE(isRed(at(550, 550)));   // top right
    EXPECT_FALSE(isRed(at(450, 550)));  // top left
    EXPECT_FALSE(isRed(at(550, 450)));  // bottom right
    EXPECT_FALSE(isRed(at(450, 450)));  // bottom left
}

TEST_F(DrawTest, CircleMaskRoundsItsPicture) {
    Node* mask = placed(&root(), "Mask", 200, 200, 200, 200);
    mask->add<engine::Image>();
    mask->add<engine::Mask>().circle = true;
    // Keeps the mask's own image out of the picture, so what is seen comes from the child.
    mask->get<engine::Mask>()->showMaskGraphic = false;
    Node* pic = solid(mask, "ProfileImage", 0, 0, 200, 200, Color(1, 0, 0, 1));
    pic->get<engine::Image>()->sprite = "white";
    draw();
    EXPECT_TRUE(isRed(at(300, 300)));
    // The circle has its centre at (300, 300) and radius 100. This point is 95 away and stays,
    // while (205, 205) is about 134 away and is cut.
    EXPECT_TRUE(isRed(at(300, 395)));
    EXPECT_FALSE(isRed(at(205, 205)));  // corners of the square are cut away
    EXPECT_FALSE(isRed(at(395, 395)));
}

TEST_F(DrawTest, TextDrawsGlyphsInsideItsBox) {
    Node* n = placed(&root(), "Label", 100, 600, 500, 80);
    auto& t = n->add<engine::Text>();
    t.text = "İyi şanslar, ğüzel oyun!";
    t.fontSize = 40;
    t.alignment = engine::TextAnchor::MiddleCenter;
    draw();
    auto lit = [](Px p) { return p.r > 128; };
    // The lower bound proves that glyphs were drawn at all; the two zero counts then allow 10
    // pixels of slack below and above the box.
    EXPECT_GT(countIn(100, 600, 600, 680, lit), 800);
    EXPECT_EQ(countIn(0, 0, 750, 590, lit), 0);
    EXPECT_EQ(countIn(0, 690, 750, 1334, lit), 0);
}

TEST_F(DrawTest, TurkishCapitalIHasItsDot) {
    // Returns the highest lit row, scanning down from the top of the box at 750, or 0 if nothing
    // is lit. The label is destroyed and a frame advanced before returning, so the first letter
    // cannot show up in the second picture.
    auto litRows = [&](const std::string& s) {
        Node* n = placed(&root(), "L", 300, 600, 150, 150);
        auto& t = n->add<engine::Text>();
        t.text = s;
        t.fontSize = 100;
        t.alignment = engine::TextAnchor::MiddleCenter;
        draw();
        int top = 0;
        for (float y = 750; y > 600; y -= 1)
            if (countIn(300, y, 450, y + 1, [](Px p) { return p.r > 128; }) > 0) {
                top = int(y);
                break;
            }
        Destroy(n);
        advanceFrame();
        return top;
    };
    int plainI = litRows("I"), dottedI = litRows("İ");
    ASSERT_GT(plainI, 0);
    // Both letters share box, size and alignment, so a higher top edge has to come from the dot.
    EXPECT_GT(dottedI, plainI + 5) << "the dot above İ is missing";
}

TEST_F(DrawTest, ColorTagsColourTheirWords) {
    Node* n = placed(&root(), "Label", 50, 600, 650, 80);
    auto& t = n->add<engine::Text>();
    t.text = "plain <color=red>RED WORDS</color> plain";
    t.fontSize = 40;
    draw();
    // The two colour ranges do not overlap: red needs green below 80, white needs it above 200.
    // Finding both shows that the tag colours its words and ends where it closes.
    auto red = [](Px p) { return p.r > 180 && p.g < 80 && p.b < 80; };
    auto white = [](Px p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    EXPECT_GT(countIn(50, 600, 700, 680, red), 200);
    EXPECT_GT(countIn(50, 600, 700, 680, white), 200);
}

// A text whose value changes every frame (a counter) must look as the new value drawn afresh,
// whatever pictures were kept from its earlier values.
TEST_F(DrawTest, AChangedTextLooksAsIfDrawnAfresh) {
    struct Case {
        const char* what;
        // At least two values are needed, because the one before the last is drawn again for
        // comparison.
        std::vector<std::string> values;  // drawn in turn; the last one is compared
        engine::TextAnchor align;
        float turn, scale;
    } cases[] = {
        {"a counter", {"Gold 10", "Gold 11", "Gold 12"}, engine::TextAnchor::MiddleLeft, 0, 1},
        {"coloured words",
         {"Oyuncu 1: <color=orange>1000</color> puan", "Oyuncu 1: <color=orange>1001</color> puan"},
         engine::TextAnchor::MiddleCenter,
         0,
         1},
        {"back to an earlier value",
         {"Bitiş 51", "Bitiş 52", "Bitiş 51"},
         engine::TextAnchor::MiddleRight,
         0,
         1},
        {"wrapped over lines",
         {"Yeni oyun başlıyor, kartlar dağıtılıyor 1", "Yeni oyun başlıyor, kartlar dağıtılıyor 2"},
         engine::TextAnchor::UpperCenter,
         0,
         1},
        {"turned and scaled", {"12 : 30", "12 : 31"}, engine::TextAnchor::MiddleCenter, 20, 1.5f},
    };
    for (const Case& c : cases) {
        Node* n = placed(&root(), "Label", 150, 600, 450, 120);
        n->setLocalEulerAngles({0, 0, c.turn});
        n->setLocalScale({c.scale, c.scale, 1});
        auto& t = n->add<engine::Text>();
        t.fontSize = 36;
        t.alignment = c.align;
        // Every value goes through the same offscreen target, which gives its renderer the chance
        // to reuse something from an earlier value.
        for (const std::string& v : c.values) {
            t.text = v;
            draw();
        }
        // A new target has drawn none of the earlier values, so it serves as the reference. It
        // must be drawn before the text is set back below.
        render::Offscreen fresh(sharedGraphics());
        ASSERT_NE(fresh.draw(ctx().scenes().roots()), nullptr);
        // The value before the last gives a third picture, used to show that the comparison can
        // tell two values apart.
        t.text = c.values[c.values.size() - 2];
        render::Offscreen previous(sharedGraphics());
        ASSERT_NE(previous.draw(ctx().scenes().roots()), nullptr);
        int differ = 0, differFromPrevious = 0, lit = 0;
        for (int y = 0; y < render::kLayoutHeight; y += 1)
            for (int x = 0; x < render::kLayoutWidth; x += 1) {
                const Px a = unpack(off.pixel(x, y)), b = unpack(fresh.pixel(x, y)),
                         p = unpack(previous.pixel(x, y));
                // Ink, not hue: a coloured word's soft edges may mix with the text's colour.
                auto far = [](Px u, Px v) {
                    // Compares the brightest channel of each pixel. Pure red and white both have
                    // 255 there and count as equal, whereas ink against black does not.
                    return std::abs(std::max({u.r, u.g, u.b}) - std::max({v.r, v.g, v.b})) > 48;
                };
                differ += far(a, b);
                differFromPrevious += far(b, p);
                lit += b.r > 128;
            }
        EXPECT_GT(lit, 100) << c.what;
        // If neighbouring values looked the same, a stale picture would pass unnoticed.
        EXPECT_GT(differFromPrevious, 20) << c.what << ": the values look alike, no test";
        // Allows 2 percent of the lit pixels to differ: with 1000 lit pixels, 20 may.
        EXPECT_LE(differ, lit / 50) << c.what;
        // Removes the label before the next case, which would otherwise be drawn over it.
        Destroy(n);
        advanceFrame();
    }
}

// A counter changing every frame keeps a picture for what is shown, not one per value it had.
TEST_F(DrawTest, ACounterDoesNotPileUpPicturesOfItsOldValues) {
    Node* n = placed(&root(), "Gold", 100, 600, 400, 60);
    auto& t = n->add<engine::Text>();
    placed(&root(), "Title", 100, 700, 400, 60)->add<engine::Text>().text = "Altın";
    for (int i = 0; i < 400; ++i) {
        t.text = "Gold " + std::to_string(i);
        draw();
    }
    // The loop shows 400 different values, so keeping one picture per value would go far beyond
    // this bound. The limit of 4 leaves a little room over the two texts on screen.
    EXPECT_LE(off.renderer().stats().keptTexts, 4);
    // Two labels after 400 draws: the figure describes the last picture and does not add up over
    // frames.
    EXPECT_EQ(off.renderer().stats().texts, 2);
}

TEST_F(DrawTest, LongTextWrapsInsideANarrowBox) {
    Node* n = placed(&root(), "Label", 100, 500, 200, 300);
    auto& t = n->add<engine::Text>();
    t.text = "bir iki üç dört beş altı yedi sekiz dokuz on";
    t.fontSize = 30;
    draw();
    auto lit = [](Px p) { return p.r > 128; };
    // The box ends at x 300, and the whole strip to its right is searched at every height. The
    // next check makes sure that the text was drawn and not simply dropped.
    EXPECT_EQ(countIn(300, 0, 750, 1334, lit), 0) << "text ran out of its box";
    EXPECT_GT(countIn(100, 500, 300, 800, lit), 500);
}

TEST_F(DrawTest, LastLetterOfALineIsNotCut) {
    // One line, left aligned: its ink must reach as far right as the font says the line runs.
    const std::string line = "Deutsch: Viel Glück und viel <color=yellow>Spaß</color>! äöüß";
    Node* n = placed(&root(), "Label", 20, 600, 720, 60);
    auto& t = n->add<engine::Text>();
    t.text = line;
    t.fontSize = 30;
    t.alignment = engine::TextAnchor::MiddleLeft;
    draw();
    // Ends up as the last column with ink, since later matches overwrite earlier ones.
    int right = 0;
    for (int x = 0; x < 750; ++x)
        if (countIn(float(x), 600, float(x + 1), 660, [](Px p) { return p.r > 100; }) > 0)
            right = x;
    int w = 0, h = 0;
    // Measures plainText(), because the colour tags take no space on screen. The font size must
    // equal the label's 30. The line starts at x 20, so its ink should end near 20 + w, within 4
    // pixels.
    TTF_SizeUTF8(sharedGraphics().fonts.get(30), t.plainText().c_str(), &w, &h);
    EXPECT_NEAR(right, 20 + w, 4);
}

TEST(Letterbox, KeepsTheLayoutAspectInsideAnyOutput) {
    // The scale is the smaller of w / 750 and h / 1334, and the space left over is halved. For
    // 1000 x 1334 that is scale 1 and x = (1000 - 750) / 2 = 125; for 750 x 2000 it is y = (2000 -
    // 1334) / 2 = 333.
    struct Case {
        int w, h;
        float x, y, scale;
    } cases[] = {
        {750, 1334, 0, 0, 1},   {375, 667, 0, 0, 0.5f}, {1000, 1334, 125, 0, 1},
        {750, 2000, 0, 333, 1}, {1500, 2668, 0, 0, 2},
    };
    for (auto& c : cases) {
        render::Viewport v = render::letterbox(c.w, c.h);
        EXPECT_NEAR(v.scale, c.scale, 1e-3) << c.w << "x" << c.h;
        EXPECT_NEAR(v.x, c.x, 1) << c.w << "x" << c.h;
        EXPECT_NEAR(v.y, c.y, 1) << c.w << "x" << c.h;
        // The layout's corners land on the viewport's corners and back.
        engine::Vec2 tl = v.toPixels({0, render::kLayoutHeight});
        EXPECT_NEAR(tl.x, v.x, 1e-3);
        EXPECT_NEAR(tl.y, v.y, 1e-3);
        // Moving 10 units right and 20 down in the output must come back as x 10 and y 1334 - 20 =
        // 1314, whatever the scale.
        engine::Vec2 back = v.toLayout(tl.x + 10 * v.scale, tl.y + 20 * v.scale);
        EXPECT_NEAR(back.x, 10, 1e-2);
        EXPECT_NEAR(back.y, render::kLayoutHeight - 20, 1e-2);
    }
    // An output without width has no usable scale and yields 0.
    EXPECT_EQ(render::letterbox(0, 100).scale, 0);
}

class WideDrawTest : public EngineTest {
  protected:
    // 250 pixels wider than the layout at the same height, which leaves a bar of 125 on each side.
    render::Offscreen off{sharedGraphics(), 1000, 1334};
};

TEST_F(WideDrawTest, BarsBesideTheLayoutStayEmpty) {
    Node* n = placed(&root(), "Red", 0, 0, 750, 1334);
    n->add<engine::Image>().setColor(Color(1, 0, 0, 1));
    advanceFrame();
    off.draw(ctx().scenes().roots());
    // The layout covers output columns 125 to 875. Columns 60 and 940 lie in the bars; 130 and 870
    // are 5 pixels inside the layout's edges.
    EXPECT_FALSE(isRed(unpack(off.pixel(60, 600))));
    EXPECT_TRUE(isRed(unpack(off.pixel(130, 600))));
    EXPECT_TRUE(isRed(unpack(off.pixel(870, 600))));
    EXPECT_FALSE(isRed(unpack(off.pixel(940, 600))));
}

}  // namespace
}  // namespace zintu::test

namespace zintu::test {
namespace {

// A focused field shows a caret after its text (or at the start when empty); an unfocused one
// shows none.
TEST_F(DrawTest, FocusedInputFieldShowsACaretAfterItsText) {
    auto isRedPx = [](Px p) { return isRed(p); };
    struct Case {
        const char* what;
        std::string value;
        bool focus;
        // The field starts at x 100. With an empty value the caret must be within its first 6
        // columns; with text the search starts at 110, so a caret left at the start would not
        // count. The unfocused case searches the full width.
        float x0, x1;  // where red caret pixels may be
        bool caret;
    } cases[] = {
        {"empty, focused", "", true, 100, 106, true},
        {"typed, focused", "Ayşe", true, 110, 300, true},
        {"typed, not focused", "Ayşe", false, 100, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* field = placed(&root(), "Field", 100, 600, 400, 60);
        Node* label = placed(field, "Text", 0, 0, 400, 60);
        auto& text = label->add<engine::Text>();
        text.fontSize = 30;
        text.alignment = engine::TextAnchor::MiddleLeft;
        text.setColor(Color(1, 0, 0, 1));
        auto& input = field->add<engine::InputField>();
        // The field shows its value through this label, so the two are linked before the text is
        // set.
        input.textComponent = label;
        input.setText(c.value);
        if (c.focus) input.activate();
        draw();
        // No glyph of the 30 px font is red down 28 rows of one column; the caret is.
        int best = 0;
        for (float x = c.x0; x < c.x1; x += 1) {
            // Counts red pixels in one column over 30 rows, so a caret must fill at least 28 of
            // them.
            int run = countIn(x, 615, x + 1, 645, isRedPx);
            best = std::max(best, run);
        }
        if (c.caret)
            EXPECT_GE(best, 28);
        else
            EXPECT_LT(best, 28);
        // Without this, the red text and caret of one case would still be there when the next is
        // searched.
        engine::Destroy(field);
        advanceFrame();  // gone at the end of the frame
    }
}

}  // namespace
}  // namespace zintu::test
