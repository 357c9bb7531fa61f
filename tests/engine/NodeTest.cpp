/*
 * Checks node geometry, tree operations, component lookup, node references and per-context state.
 * Layout tests work in the root's 750 x 1334 space with y pointing up, where a child with default
 * anchors sits at the centre (375, 667). World positions and sizes are derived from the parent
 * chain, so changing a parent shows in its children without touching them. The last two tests
 * leave nodes aside and check that state slots belong to one context.
 */
#include <gtest/gtest.h>

#include "platform/engine/Context.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

class NodeTest : public EngineTest {};

namespace {
// Compares x and y only; z is ignored.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}
}  // namespace

TEST_F(NodeTest, SceneRootCoversTheReferenceLayoutWithYUp) {
    Vec2 c[4];
    // Corner 0 is the lower left and corner 2 the upper right.
    root().worldCorners(c);
    EXPECT_EQ(c[0], Vec2(0, 0));
    EXPECT_EQ(c[2], Vec2(750, 1334));
    Node* top = root().addChild("Top");
    top->setAnchors({0.5f, 1}, {0.5f, 1});
    top->setPivot({0.5f, 1});
    top->setSizeDelta({100, 50});
    top->setAnchoredPosition({0, -10});
    expectNear(top->position(), {375, 1324, 0});  // 10 below the top edge
}

TEST_F(NodeTest, AnchorsStretchWithTheParent) {
    Node* panel = root().addChild("Panel");
    panel->setSizeDelta({400, 200});
    Node* fill = panel->addChild("Fill");
    fill->setAnchors({0, 0}, {1, 1});
    // With stretched anchors the size delta is added to the parent's size: 400 - 20 = 380 and 200
    // - 20 = 180.
    fill->setSizeDelta({-20, -20});
    EXPECT_EQ(fill->rectSize(), Vec2(380, 180));
    panel->setSizeDelta({600, 300});
    EXPECT_EQ(fill->rectSize(), Vec2(580, 280));
    Node* corner = panel->addChild("Corner");
    corner->setAnchors({1, 0}, {1, 0});
    corner->setAnchoredPosition({-5, 5});
    // The panel is now 600 x 300, so its right edge is at 675 and its bottom at 517, which puts
    // the corner at (670, 522).
    expectNear(corner->position(), {375 + 300 - 5, 667 - 150 + 5, 0});
}

TEST_F(NodeTest, WorldPositionFollowsParentScaleAndRotation) {
    Node* holder = root().addChild("Holder");
    holder->setLocalPosition({100, 200, 0});
    holder->setLocalScale({2, 2, 1});
    holder->setLocalEulerAngles({0, 0, 90});
    Node* card = holder->addChild("Card");
    card->setLocalPosition({10, 0, 0});
    // Holder world = (375+100, 667+200); rotated 90: +x goes to +y, scaled by 2.
    expectNear(card->position(), {475, 887, 0});
    // This is 25 to the right of the holder. Undoing the 90 degree turn makes that local -y, and
    // the scale of 2 halves it, giving (0, -12.5).
    card->setPosition({500, 867, 0});
    expectNear(card->position(), {500, 867, 0});
    expectNear(card->localPosition(), {0, -12.5f, 0});
    EXPECT_NEAR(card->worldRotationZ(), 90, 1e-4);
    EXPECT_EQ(card->lossyScale(), Vec2(2, 2));
}

TEST_F(NodeTest, SetParentKeepsTheWorldPlaceOrTheLocalOne) {
    Node* a = root().addChild("A");
    a->setLocalPosition({-100, 0, 0});
    Node* b = root().addChild("B");
    b->setLocalPosition({100, 50, 0});
    b->setLocalScale({0.5f, 0.5f, 1});
    Node* card = a->addChild("Card");
    card->setLocalPosition({20, 20, 0});
    Vec3 world = card->position();
    // Keeps the world place by rewriting the local values. The card is at (295, 687) and B at
    // (475, 717), so the offset (-180, -30) divided by 0.5 becomes (-360, -60).
    card->setParent(b, true);
    expectNear(card->position(), world);
    EXPECT_NEAR(card->lossyScale().x, 1, 1e-5);
    Vec3 localUnderB = card->localPosition();
    // Keeps the local numbers instead, so the card moves in the world.
    card->setParent(a, false);
    expectNear(card->localPosition(), localUnderB);
    EXPECT_EQ(card->parent(), a);
    // No cycles.
    a->setParent(card);
    // Card is a child of A, so the request to put A under it is ignored and A stays where it was.
    EXPECT_EQ(a->parent(), &root());
}

TEST_F(NodeTest, FlipTurnOnYShowsTheCardEdgeOn) {
    Node* card = root().addChild("Card");
    card->setSizeDelta({100, 150});
    card->setLocalEulerAngles({0, 90, 0});
    Vec2 c[4];
    card->worldCorners(c);
    EXPECT_NEAR(c[0].x, c[2].x, 1e-3);  // no width on screen
    EXPECT_NEAR(c[2].y - c[0].y, 150, 1e-3);
    // Even the card's own centre is not a hit while it is turned edge-on.
    EXPECT_FALSE(card->containsWorldPoint({375, 667}));
}

TEST_F(NodeTest, FindByPathNameAndTag) {
    Node* mask = root().addChild("Mask");
    Node* pic = mask->addChild("ProfileImage");
    pic->setTag("Avatar");
    Node* deep = pic->addChild("Frame")->addChild("Star");
    // A search path starts below the node it is called on, whereas path() includes the root's
    // name.
    EXPECT_EQ(root().find("Mask/ProfileImage"), pic);
    EXPECT_EQ(root().find("Mask/ProfileImage/Frame/Star"), deep);
    EXPECT_EQ(root().find("Mask/Nope"), nullptr);
    EXPECT_EQ(root().findDeep("Star"), deep);
    EXPECT_EQ(root().findWithTag("Avatar"), pic);
    mask->setActive(false);
    EXPECT_EQ(root().find("Mask/ProfileImage"), pic);  // paths reach inactive nodes
    EXPECT_FALSE(pic->activeInHierarchy());
    EXPECT_EQ(pic->path(), "Canvas/Mask/ProfileImage");
}

TEST_F(NodeTest, SiblingOrder) {
    Node* p = root().addChild("P");
    Node* a = p->addChild("A");
    Node* b = p->addChild("B");
    Node* c = p->addChild("C");
    // The order goes from A B C to C A B, and moving A last gives C B A.
    c->setAsFirstSibling();
    EXPECT_EQ(p->child(0), c);
    a->setAsLastSibling();
    EXPECT_EQ(p->child(2), a);
    EXPECT_EQ(b->siblingIndex(), 1);
    // An index past the end is clamped, so B becomes the last child.
    b->setSiblingIndex(99);
    EXPECT_EQ(p->child(2), b);
}

TEST_F(NodeTest, ComponentsByTypeInChildrenAndRemoval) {
    Node* n = root().addChild("N");
    auto& img = n->add<Image>();
    Node* child = n->addChild("Child");
    auto& txt = child->add<Text>();
    // Lookup also matches by base class: asking for Graphic finds the Image.
    EXPECT_EQ(n->get<Graphic>(), &img);
    EXPECT_EQ(n->get<Text>(), nullptr);
    EXPECT_EQ(n->getInChildren<Text>(), &txt);
    EXPECT_EQ(child->getInParent<Image>(), &img);
    EXPECT_EQ(n->getAllInChildren<Graphic>().size(), 2u);
    child->setActive(false);
    // Inactive children are skipped unless true is passed.
    EXPECT_EQ(n->getInChildren<Text>(), nullptr);
    EXPECT_EQ(n->getInChildren<Text>(true), &txt);
    n->remove<Image>();
    EXPECT_EQ(n->get<Image>(), nullptr);
    advanceFrame();
    EXPECT_EQ(n->components().size(), 0u);
}

TEST_F(NodeTest, NodeRefIsSafeAfterDestroy) {
    Node* n = root().addChild("N");
    NodeRef ref = n->ref();
    EXPECT_EQ(ref.get(), n);
    Destroy(n);
    // The reference reads as empty as soon as Destroy is called, before the frame that removes the
    // node.
    EXPECT_FALSE(ref);
    advanceFrame();
    EXPECT_EQ(ref.get(), nullptr);
    NodeRef empty;
    EXPECT_FALSE(empty);
}

TEST_F(NodeTest, ContextSlotsAreCreatedOnceAndResettable) {
    struct Account {
        int gold = 100;
    };
    // get() creates the slot on first use and returns the same object afterwards, so the 5 is
    // still there on the next line.
    ctx().get<Account>().gold = 5;
    EXPECT_EQ(ctx().get<Account>().gold, 5);
    ctx().reset<Account>();
    // find() does not create anything, so it shows that the reset really emptied the slot; the
    // next get() starts again at 100.
    EXPECT_EQ(ctx().find<Account>(), nullptr);
    EXPECT_EQ(ctx().get<Account>().gold, 100);
}

TEST_F(NodeTest, TwoAppsInOneProcessKeepSeparateState) {
    struct Lang {
        std::string code = "tr";
    };
    zintu::test::Harness other;  // becomes current
    ctx().get<Lang>();
    other.ctx().get<Lang>().code = "en";
    other.root().addChild("OnlyInOther");
    // Creating the second harness made it current, so the fixture's context has to be put back
    // before the checks.
    makeCurrent();
    EXPECT_EQ(ctx().get<Lang>().code, "tr");
    EXPECT_EQ(find("OnlyInOther"), nullptr);
    {
        // Makes the other context current inside these braces; the last check shows that the
        // fixture's one is restored at their end.
        ContextScope use(other.ctx());
        // Fully qualified because a plain ctx() would call the fixture's method and not the lookup
        // of the current context.
        EXPECT_EQ(zintu::engine::ctx().get<Lang>().code, "en");
    }
    EXPECT_EQ(&zintu::engine::ctx(), &ctx());
}
