#include <gtest/gtest.h>

#include "platform/engine/Widgets.h"
#include "shared/SceneBuild.h"
#include "support/EngineHarness.h"

using namespace zintu;
using build::Slicing;
using engine::ImageType;
using engine::Node;
using engine::Text;
using engine::Vec3;

namespace {

class SceneBuildTest : public test::EngineTest {};

// Frame art stretches by its border only where the caller asks for it or for the rule.
TEST_F(SceneBuildTest, ImagesSliceAsAsked) {
    struct Case {
        const char* sprite;
        Slicing slicing;
        ImageType expected;
    } cases[] = {
        {"panel", Slicing::ByName, ImageType::Sliced},
        {"panelLight", Slicing::ByName, ImageType::Sliced},
        {"button_green", Slicing::ByName, ImageType::Sliced},
        {"inputField", Slicing::ByName, ImageType::Sliced},
        {"closeButton", Slicing::ByName, ImageType::Simple},  // a picture, not a frame
        {"coin", Slicing::ByName, ImageType::Simple},
        {"panel", Slicing::None, ImageType::Simple},
        {"coin", Slicing::Sliced, ImageType::Sliced},
    };
    for (const Case& c : cases) {
        auto* img = build::image(&root(), "I", c.sprite, {10, 20}, {30, 40}, engine::Color::white(),
                                 c.slicing);
        EXPECT_EQ(img->type, c.expected) << c.sprite << " " << static_cast<int>(c.slicing);
        EXPECT_EQ(img->sprite, c.sprite);
    }
}

// One child goes to a place in the scene's frame wherever its parent is, the other sits
// relative to its parent.
TEST_F(SceneBuildTest, PlacesInTheFrameOrByAnchors) {
    Node* parent = build::place(&root(), "Parent", {300, 500}, {200, 100});
    Node* world = build::place(parent, "World", {100, 200}, {50, 60});
    EXPECT_NEAR(world->position().x, 100, 0.01f);
    EXPECT_NEAR(world->position().y, 200, 0.01f);

    Node* anchored = build::placeAnchored(parent, "Anchored", {10, -20}, {50, 60});
    EXPECT_NEAR(anchored->anchoredPosition().x, 10, 0.01f);
    EXPECT_NEAR(anchored->anchoredPosition().y, -20, 0.01f);
    EXPECT_NEAR(anchored->sizeDelta().x, 50, 0.01f);
    const Vec3 at = anchored->position();
    EXPECT_NEAR(at.x, parent->position().x + 10, 0.01f);
    EXPECT_NEAR(at.y, parent->position().y - 20, 0.01f);
}

// Texts never take clicks; fitting shrinks to half the size (at least 10) unless told a floor,
// and only the one-line form stops wrapping.
TEST_F(SceneBuildTest, TextsFitAsAsked) {
    struct Case {
        int fontSize;
        int floor;
        bool oneLine;
        int expectedMin;
    } cases[] = {
        {40, 0, false, 20},
        {16, 0, true, 10},
        {30, 16, true, 16},
        {24, 9, false, 9},
    };
    for (const Case& c : cases) {
        Text* t = build::text(&root(), "T", "Ahmet", {0, 0}, {100, 30}, c.fontSize);
        EXPECT_FALSE(t->raycastTarget);
        EXPECT_FALSE(t->bestFit);
        c.oneLine ? build::fitOneLine(t, c.floor) : build::bestFit(t, c.floor);
        EXPECT_TRUE(t->bestFit);
        EXPECT_EQ(t->bestFitMax, c.fontSize);
        EXPECT_EQ(t->bestFitMin, c.expectedMin) << c.fontSize;
        EXPECT_EQ(t->wrap, !c.oneLine);
    }
}

}  // namespace
