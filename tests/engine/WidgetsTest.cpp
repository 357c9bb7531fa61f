/*
 * Drives the engine's widgets through a live node tree and checks what a user or caller would
 * observe: rich text, sprite sizes, group alpha, toggles, buttons, layout, dropdowns and input
 * fields. A typical test adds nodes under the harness root, attaches components and changes their
 * state. Work that belongs to a frame, such as layout or a tween, shows only after the test
 * advances time, so the advance must come between the change and the check. Taps address nodes by
 * their path of names, which makes those names part of the setup.
 */
#include <gtest/gtest.h>

#include "platform/engine/Context.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

class WidgetsTest : public EngineTest {};

TEST_F(WidgetsTest, RichTextTagsBecomeRuns) {
    Color base(0.2f, 0.2f, 0.2f, 0.5f);
    // Splits into four runs: the text before the colour tag, "1.000", " altın " and "bonus". The
    // tags themselves leave no characters behind, while the spaces around them stay with the
    // neighbouring run.
    auto runs = parseRichText("Kazandın <color=orange>1.000</color> altın <b>bonus</b>", base);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].text, "Kazandın ");
    EXPECT_EQ(runs[0].color, base);
    EXPECT_EQ(runs[1].text, "1.000");
    EXPECT_EQ(runs[1].color, Color::rgba8(255, 165, 0).withAlpha(0.5f));  // keeps the text's fade
    EXPECT_EQ(runs[2].text, " altın ");
    EXPECT_TRUE(runs[3].bold);

    struct Case {
        const char* in;
        const char* plain;
    };
    const Case cases[] = {
        {"<color=#FF000080>x</color>", "x"},
        {"<color=\"#00ff00\">g</color>", "g"},
        {"a <color=nosuch>b</color>", "a <color=nosuch>b</color>"},  // unknown colour: literal
        {"<color=red>open", "<color=red>open"},                      // unbalanced: literal
        {"1 < 2 > 0", "1 < 2 > 0"},
        {"<size=30>big</size>", "big"},
        {"<i><b>x</b></i>", "x"},
    };
    for (auto& c : cases) {
        std::string plain;
        // Joining the runs compares only the visible characters, so a literal fallback may be cut
        // into any number of runs and still pass.
        for (auto& r : parseRichText(c.in, Color::white())) plain += r.text;
        EXPECT_EQ(plain, c.plain) << c.in;
    }
    // The fourth hex pair is the alpha: 80 in hex is 128, which the white base leaves as it is.
    auto hex = parseRichText("<color=#FF000080>x</color>", Color::white());
    EXPECT_EQ(hex[0].color, Color::rgba8(255, 0, 0, 128));
}

TEST_F(WidgetsTest, NativeSizeComesFromTheSpriteCatalog) {
    ctx().sprites().set("karo_9", {140, 190});
    Node* n = root().addChild("Card");
    auto& img = n->add<Image>();
    img.sprite = "karo_9";
    img.setNativeSize();
    EXPECT_EQ(n->rectSize(), Vec2(140, 190));
    // A name the catalog lacks must leave the size from the previous sprite in place instead of
    // collapsing the node to zero.
    img.sprite = "unknown";
    img.setNativeSize();
    EXPECT_EQ(n->rectSize(), Vec2(140, 190));
}

TEST_F(WidgetsTest, CanvasGroupAlphaMultipliesDownTheTree) {
    Node* a = root().addChild("A");
    a->add<CanvasGroup>().alpha = 0.5f;
    Node* b = a->addChild("B");
    auto& gb = b->add<CanvasGroup>();
    gb.alpha = 0.5f;
    Node* c = b->addChild("C");
    // C has no group of its own, so it takes the product of its ancestors: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(effectiveAlpha(*c), 0.25f);
    // Cuts the chain at B: A's 0.5 drops out and only B's own 0.5 is left for C.
    gb.ignoreParentGroups = true;
    EXPECT_FLOAT_EQ(effectiveAlpha(*c), 0.5f);
    tween::fade(&gb, 0, 0.5);
    advance(0.5);
    EXPECT_FLOAT_EQ(effectiveAlpha(*c), 0.f);
}

TEST_F(WidgetsTest, ToggleGroupKeepsOneOn) {
    Node* g = root().addChild("Group");
    auto& group = g->add<ToggleGroup>();
    std::vector<Toggle*> ts;
    int changes = 0;
    for (int i = 0; i < 3; ++i) {
        auto& t = g->addChild("T" + std::to_string(i))->add<Toggle>();
        t.setGroup(&group);
        // Attached after joining the group, so the count covers only the switches made below.
        t.onValueChanged.addListener([&](bool) { ++changes; });
        ts.push_back(&t);
    }
    ts[0]->setIsOn(true);
    ts[2]->setIsOn(true);
    EXPECT_FALSE(ts[0]->isOn());
    EXPECT_TRUE(ts[2]->isOn());
    ts[2]->setIsOn(false);  // the last one on stays on
    EXPECT_TRUE(ts[2]->isOn());
    EXPECT_EQ(group.activeToggle(), ts[2]);
    // Turning T0 on is one change. Turning T2 on is two more, since T0 is switched off and
    // notifies too. The refused switch-off of T2 notifies nobody.
    EXPECT_EQ(changes, 3);
}

TEST_F(WidgetsTest, ButtonListenersAddRemoveAllAndNonInteractableInvoke) {
    auto& b = root().addChild("B")->add<Button>();
    int n = 0;
    // The listeners add 1 and 10 so the total tells which of them ran. The first call gives 11,
    // the second, with the ten removed, 12, and the last two add nothing.
    b.onClick.addListener([&] { ++n; });
    int id = b.onClick.addListener([&] { n += 10; });
    b.Invoke();
    b.onClick.removeListener(id);
    b.Invoke();
    b.interactable = false;
    b.Invoke();
    // Switched back on before the listeners are cleared; otherwise the final call would be silent
    // for the wrong reason and prove nothing about the removal.
    b.interactable = true;
    b.onClick.removeAllListeners();
    b.Invoke();
    EXPECT_EQ(n, 12);
}

TEST_F(WidgetsTest, ThrowingListenerDoesNotStopTheOthers) {
    auto& b = root().addChild("B")->add<Button>();
    int n = 0;
    // The throwing listener is registered ahead of the counting one, so the count reaches 1 only
    // if the exception is caught around the single listener and logged, not around the whole
    // round.
    b.onClick.addListener([] { throw std::runtime_error("listener failed"); });
    b.onClick.addListener([&] { ++n; });
    b.Invoke();
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(logContains("listener failed"));
}

TEST_F(WidgetsTest, VerticalLayoutPlacesActiveChildrenWithPaddingAndSpacing) {
    Node* list = root().addChild("List");
    list->setSizeDelta({300, 100});
    list->setPivot({0.5f, 1});
    auto& lg = list->add<LayoutGroup>();
    // Given as left, right, top, bottom.
    lg.padding = {10, 10, 20, 5};
    lg.spacing = 4;
    lg.childControlWidth = true;
    lg.fitContentVertical = true;
    std::vector<Node*> rows;
    for (int i = 0; i < 3; ++i) {
        Node* r = list->addChild("Row" + std::to_string(i));
        r->setSizeDelta({50, 40});
        rows.push_back(r);
    }
    rows[1]->setActive(false);
    advanceFrame();
    // Gives 109: the two active rows of 40, one gap of 4 and the vertical padding. Counting the
    // hidden row would add another 44.
    EXPECT_FLOAT_EQ(list->rectSize().y, 20 + 40 + 4 + 40 + 5);
    // Corner 0 lies on the left and bottom edges, corner 1 on the top edge, and y grows upwards,
    // so "below" is a subtraction.
    Vec2 c0[4], c2[4], lc[4];
    rows[0]->worldCorners(c0);
    rows[2]->worldCorners(c2);
    list->worldCorners(lc);
    EXPECT_NEAR(c0[1].y, lc[1].y - 20, 1e-3);  // top padding
    EXPECT_NEAR(c0[0].x, lc[0].x + 10, 1e-3);  // left padding
    // The row's own width of 50 is overridden: 300 less 10 on either side leaves 280.
    EXPECT_NEAR(rows[0]->rectSize().x, 280, 1e-3);
    EXPECT_NEAR(c2[1].y, c0[0].y - 4, 1e-3);  // the inactive row takes no room
}

TEST_F(WidgetsTest, DropdownShowsOptionsAndATapChoosesOne) {
    Node* n = root().addChild("Lang");
    n->setSizeDelta({200, 40});
    n->add<Image>();
    Node* caption = n->addChild("Label");
    caption->add<Text>();
    auto& d = n->add<Dropdown>();
    d.captionText = caption;
    d.addOptions({"Türkçe", "English", "Deutsch"});
    int chosen = -1;
    d.onValueChanged.addListener([&](int v) { chosen = v; });
    // The first option is shown before anyone has picked one.
    EXPECT_EQ(caption->get<Text>()->text, "Türkçe");
    tap("Lang");
    // The list and its items are looked up by path below, so they have to exist before the next
    // tap.
    ASSERT_TRUE(d.expanded());
    tap("Lang/Dropdown List/Item 2");
    EXPECT_EQ(chosen, 2);
    EXPECT_FALSE(d.expanded());
    EXPECT_EQ(caption->get<Text>()->text, "Deutsch");
    // Three options end at index 2, so 99 must not become the value.
    d.setValue(99);
    EXPECT_EQ(d.value(), 2);
}

// A caption set by the owner ("Topic") stays when the player taps the option already chosen,
// as nothing changed; the list speaks in the caption's size and marks the chosen option.
TEST_F(WidgetsTest, DropdownTappingTheChosenOptionAgainChangesNothing) {
    Node* n = root().addChild("Topic");
    n->setSizeDelta({300, 50});
    n->add<Image>().sprite = "inputField";
    Node* caption = n->addChild("Label");
    caption->add<Text>().fontSize = 26;
    auto& d = n->add<Dropdown>();
    d.captionText = caption;
    d.addOptions({"Ödeme", "Hata", "Hesap", "Diğer"});
    d.setValueWithoutNotify(3);
    // Written after the options and the value, so that nothing in the setup can replace the
    // owner's text.
    caption->get<Text>()->text = "Konu";
    int calls = 0;
    d.onValueChanged.addListener([&](int) { ++calls; });

    tap("Topic");
    ASSERT_TRUE(d.expanded());
    EXPECT_EQ(n->find("Dropdown List")->get<Image>()->sprite, "inputField");
    for (int i = 0; i < 4; ++i) {
        Node* item = n->find("Dropdown List/Item " + std::to_string(i));
        EXPECT_EQ(item->find("Item Label")->get<Text>()->fontSize, 26);
        // The mark is the item's background: visible for the chosen index 3, fully transparent for
        // the others.
        EXPECT_EQ(item->get<Image>()->color().a > 0, i == 3) << i;
    }
    tap("Topic/Dropdown List/Item 3");
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(caption->get<Text>()->text, "Konu");
    EXPECT_FALSE(d.expanded());

    // Option 1 differs from the current 3, so this time the listener runs once and the owner's
    // caption gives way to the option's text.
    tap("Topic");
    tap("Topic/Dropdown List/Item 1");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(caption->get<Text>()->text, "Hata");
}

TEST_F(WidgetsTest, InputFieldPasswordAndPlaceholder) {
    Node* n = root().addChild("F");
    Node* shown = n->addChild("Text");
    shown->add<Text>();
    Node* ph = n->addChild("Placeholder");
    ph->add<Text>().text = "Şifre";
    auto& f = n->add<InputField>();
    f.textComponent = shown;
    f.placeholder = ph;
    f.contentType = ContentType::Password;
    f.setText("gizli");
    // One star for each of the five letters; the field itself still holds the real text.
    EXPECT_EQ(shown->get<Text>()->text, "*****");
    EXPECT_FALSE(ph->activeSelf());
    f.setText("");
    EXPECT_TRUE(ph->activeSelf());
    f.contentType = ContentType::IntegerNumber;
    f.activate();
    // An integer field takes the leading minus and the digits and drops the letter, without
    // discarding the rest of the input.
    f.typeText("-12a3");
    EXPECT_EQ(f.text(), "-123");
}

TEST_F(WidgetsTest, LayoutRunsOnlyForActiveGroupsAndResumesWhenShownAgain) {
    Node* list = root().addChild("List");
    list->setSizeDelta({200, 400});
    list->setActive(false);
    auto& lg = list->add<LayoutGroup>();
    lg.spacing = 10;
    Node* a = list->addChild("A");
    Node* b = list->addChild("B");
    a->setSizeDelta({50, 30});
    b->setSizeDelta({50, 30});
    advanceFrame();
    EXPECT_EQ(a->position(), b->position());  // hidden: not laid out
    list->setActive(true);
    advanceFrame();
    // A's height of 30 plus the spacing of 10.
    EXPECT_NEAR(a->position().y - b->position().y, 40, 1e-3);
    list->setActive(false);
    // Added while the list is hidden, so no layout runs for it yet. The change must be remembered,
    // because showing the list again has to place C 40 below B.
    Node* c = list->addChild("C");
    c->setSizeDelta({50, 30});
    Vec3 before = c->position();
    advanceFrame();
    EXPECT_EQ(c->position(), before);
    list->setActive(true);
    advanceFrame();
    EXPECT_NEAR(b->position().y - c->position().y, 40, 1e-3);
}
