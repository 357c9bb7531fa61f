// The table's background and the self-removing label.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "offline/BackgroundManager.h"
#include "offline/Bomb.h"
#include "offline/TableFixture.h"

using namespace zintu;
using namespace zintu::offline;
using zintu::offline::testing::TableTest;

namespace {

engine::Rect WorldBox(engine::Node* n) {
    engine::Vec2 c[4];
    n->worldCorners(c);
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

// Whatever size the felt was drawn at, it covers the whole view and nothing more.
TEST_F(TableTest, BackgroundFillsTheView) {
    const std::optional<engine::Vec2> artSizes[] = {
        std::nullopt, engine::Vec2{750, 1334}, engine::Vec2{500, 500}, engine::Vec2{1024, 2048}};
    for (const auto& size : artSizes) {
        SCOPED_TRACE(size ? std::to_string(size->x) + " x " + std::to_string(size->y)
                          : std::string("size unknown"));
        if (size) ctx().sprites().set("tableBackground", *size);
        open({{"gameMod", "İKİLİ"}});
        advanceFrame();
        engine::Node* bg = root().find("Background");
        ASSERT_NE(bg, nullptr);
        const engine::Rect box = WorldBox(bg);
        const engine::Rect view = WorldBox(&root());
        EXPECT_NEAR(box.x, view.x, 0.5f);
        EXPECT_NEAR(box.y, view.y, 0.5f);
        EXPECT_NEAR(box.w, view.w, 0.5f);
        EXPECT_NEAR(box.h, view.h, 0.5f);
        // Drawn first, under the table: only the language component (nothing drawn) is before.
        for (int i = 0; i < bg->siblingIndex(); ++i)
            EXPECT_EQ(root().child(i)->name(), "Localization");
    }
}

// A background laid out anywhere, at any size, is moved and scaled over the view when it loads.
TEST_F(TableTest, BackgroundManagerPlacesItsObjectOverTheView) {
    ctx().sprites().set("felt", {300, 900});
    engine::Node* n = root().addChild("Felt");
    n->setSize({40, 40});
    n->setPosition({100, 200, 0});
    n->add<engine::Image>().sprite = "felt";
    n->add<BackgroundManager>();
    advanceFrame();
    const engine::Rect box = WorldBox(n);
    const engine::Rect view = WorldBox(&root());
    EXPECT_NEAR(box.x, view.x, 0.5f);
    EXPECT_NEAR(box.y, view.y, 0.5f);
    EXPECT_NEAR(box.w, view.w, 0.5f);
    EXPECT_NEAR(box.h, view.h, 0.5f);
    EXPECT_NEAR(n->rectSize().x, 300, 1e-3) << "the sprite keeps its own bounds";
    EXPECT_NEAR(n->localScale().x, view.w / 300, 1e-3);
    EXPECT_NEAR(n->localScale().y, view.h / 900, 1e-3);
}

// A self-removing label stays for its time, then its picture and text fade out together in a
// second and it is gone; a new game during its fade (which kills every tween) still removes it.
TEST_F(TableTest, SelfRemovingLabelFadesAndGoes) {
    for (bool newGameWhileFading : {false, true}) {
        SCOPED_TRACE(newGameWhileFading ? "new game while fading" : "left alone");
        open({{"gameMod", "İKİLİ"}});
        engine::Node* label = gm->node().addChild("Notice");
        auto& picture = label->add<engine::Image>();
        picture.sprite = "panelLight";
        picture.setColor(engine::Color(1, 1, 1, 0.9f));
        auto& caption = label->addChild("Text")->add<engine::Text>();
        caption.text = "İKİLİ";
        label->add<Bomb>().destroyTime = 2.5f;
        engine::NodeRef ref(label);
        const double t0 = now();
        advanceFrame();
        advanceTo(t0 + 2.4);
        EXPECT_NEAR(picture.alpha(), 0.9f, 1e-3);
        EXPECT_NEAR(caption.alpha(), 1.f, 1e-3);
        advanceTo(t0 + 3.0);
        ASSERT_TRUE(ref);
        EXPECT_GT(picture.alpha(), 0.05f);
        EXPECT_LT(picture.alpha(), 0.85f);
        EXPECT_GT(caption.alpha(), 0.05f);
        EXPECT_LT(caption.alpha(), 0.95f) << "picture and text fade together";
        if (newGameWhileFading) gm->NewGame();
        advanceTo(t0 + 3.6);
        EXPECT_FALSE(ref) << "the label is destroyed";
    }
}
