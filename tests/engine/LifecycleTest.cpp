/*
 * Checks when component hooks run as nodes are created, activated, reparented, cloned and
 * destroyed, and as scenes load or the app quits. A Recorder component appends "tag:Hook" strings
 * to the fixture's log, and the tests compare that log with the expected order. Some hooks fire
 * inside the call that causes them, such as OnEnable from setActive, while Start, Update and
 * deferred destruction need a frame to be advanced. Tests therefore often clear the log or step a
 * frame before they check it.
 */
#include <gtest/gtest.h>

#include "platform/engine/Context.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

namespace {
// Records every hook as "name:Hook".
struct Recorder : Cloneable<Recorder> {
    Recorder(std::vector<std::string>* l, std::string t) : log(l), tag(std::move(t)) {}
    // Not owned. The vector must outlive the component, because OnDisable and OnDestroy write to
    // it during teardown; null turns recording off.
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void put(const char* h) {
        if (log) log->push_back(tag + ":" + h);
    }
    void Awake() override { put("Awake"); }
    void OnEnable() override { put("OnEnable"); }
    void Start() override { put("Start"); }
    void Update() override { put("Update"); }
    void OnDisable() override { put("OnDisable"); }
    void OnDestroy() override { put("OnDestroy"); }
    // One hook serves both directions, so the flag is written as two different names to let tests
    // count them apart.
    void OnApplicationPause(bool p) override { put(p ? "Pause" : "Resume"); }
};

// Filters by suffix and keeps the log's order, so "Start" picks "A:Start". The colon is not part
// of the comparison: "Enable" would match "A:OnEnable" as well.
std::vector<std::string> only(const std::vector<std::string>& log, const std::string& hook) {
    std::vector<std::string> out;
    for (auto& l : log)
        if (l.size() > hook.size() && l.compare(l.size() - hook.size(), hook.size(), hook) == 0)
            out.push_back(l);
    return out;
}

// Gives the first position of an exact entry, or -1 if it is absent, which tests use to show that
// a hook did not run.
int indexOf(const std::vector<std::string>& log, const std::string& s) {
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i] == s) return static_cast<int>(i);
    return -1;
}
}  // namespace

// Outlives the app context: hooks still record while the context tears the tree down.
struct HookLog {
    std::vector<std::string> log;
};

// HookLog stands first in the base list, so C++ constructs it before EngineTest and destroys it
// after. In the other order, Recorders would write to a dead vector while the tree is torn down.
class LifecycleTest : public HookLog, public EngineTest {
  protected:
    Recorder& rec(Node* n, std::string tag) { return n->add<Recorder>(&log, std::move(tag)); }
};

TEST_F(LifecycleTest, SceneLoadRunsEveryAwakeBeforeAnyStart) {
    ctx().scenes().registerScene("Table", 0, [this](Node& root) {
        Node* a = root.addChild("A");
        rec(a, "A");
        Node* b = a->addChild("B");
        rec(b, "B");
        Node* hidden = root.addChild("Hidden");
        // Switched off before its Recorder is added, so H must stay out of the Awake list.
        hidden->setActive(false);
        rec(hidden, "H");
        rec(root.addChild("C"), "C");
        EXPECT_TRUE(log.empty());  // nothing wakes while the scene is being built
    });
    // A true result means that the scene was found and the load accepted; the builder runs later,
    // during advanceFrame.
    ASSERT_TRUE(ctx().scenes().load("Table"));
    advanceFrame();  // the load happens at the end of this frame
    EXPECT_EQ(ctx().scenes().activeScene().name, "Table");
    // The loaded components get their Start and first Update in this second frame.
    advanceFrame();
    // Starting at -1 and a very large index lets the loop find the last Awake and the earliest
    // Start in one pass.
    int lastAwake = -1, firstStart = 1 << 30;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].ends_with(":Awake")) lastAwake = static_cast<int>(i);
        if (log[i].ends_with(":Start")) firstStart = std::min(firstStart, static_cast<int>(i));
    }
    // Parents wake before their children, and siblings in the order they were added: A, then B
    // below it, then C.
    EXPECT_EQ(only(log, "Awake"), (std::vector<std::string>{"A:Awake", "B:Awake", "C:Awake"}));
    EXPECT_LT(lastAwake, firstStart);
    EXPECT_EQ(only(log, "Start").size(), 3u);
    // Each Start comes before that component's first Update.
    EXPECT_LT(indexOf(log, "A:Start"), indexOf(log, "A:Update"));
    EXPECT_EQ(indexOf(log, "H:Awake"), -1);  // inactive: not woken yet
}

TEST_F(LifecycleTest, EnableAndDisableOnlyOnARealChangeOfActiveInHierarchy) {
    Node* parent = root().addChild("P");
    Node* child = parent->addChild("C");
    rec(child, "C");
    // Drops the Awake and OnEnable that adding the Recorder has just caused.
    log.clear();
    child->setActive(true);  // already active: no change
    parent->setActive(false);
    child->setActive(false);  // inactive in hierarchy already: no OnDisable again
    child->setActive(true);   // parent still off: no OnEnable
    parent->setActive(true);
    parent->setActive(true);
    // Of the six setActive calls, the parent's first switch off and its first switch on are the
    // two that change C's effective state.
    EXPECT_EQ(log, (std::vector<std::string>{"C:OnDisable", "C:OnEnable"}));
}

TEST_F(LifecycleTest, ComponentAddedToALiveNodeWakesAtOnceAndStartsBeforeItsFirstUpdate) {
    Node* n = root().addChild("N");
    rec(n, "N");
    EXPECT_EQ(log, (std::vector<std::string>{"N:Awake", "N:OnEnable"}));
    advanceFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"N:Awake", "N:OnEnable", "N:Start", "N:Update"}));
}

TEST_F(LifecycleTest, AwakeWaitsForTheFirstActivation) {
    Node* n = root().addChild("N");
    n->setActive(false);
    rec(n, "N");
    advanceFrames(2);
    EXPECT_TRUE(log.empty());
    // Awake was held back through two frames and now runs inside this call, directly before
    // OnEnable.
    n->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"N:Awake", "N:OnEnable"}));
}

TEST_F(LifecycleTest, DetachedNodesHaveNoLifecycleUntilParentedIntoTheTree) {
    auto tmpl = Node::create("Template");
    rec(tmpl.get(), "T");
    advanceFrame();
    EXPECT_TRUE(log.empty());
    // Joining the live tree wakes the component inside this call, with no frame needed.
    tmpl->setParent(&root());
    EXPECT_EQ(log, (std::vector<std::string>{"T:Awake", "T:OnEnable"}));
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    // Asks for the destruction in its own Update and looks at the tree straight afterwards. The
    // victim can no longer be found by name, yet its parent still counts two children.
    struct Killer : Cloneable<Killer> {
        Node* victim = nullptr;
        bool sawAfterDestroy = false;
        void Update() override {
            if (!victim) return;
            Destroy(victim);
            // Still in the tree during the rest of this frame.
            sawAfterDestroy = node().parent()->find(victim->name()) == nullptr &&
                              node().parent()->childCount() == 2;
            // The node is gone after this frame, so the pointer is cleared to make later Updates
            // return early.
            victim = nullptr;
        }
    };
    Node* v = root().addChild("Victim");
    rec(v, "V");
    Node* k = root().addChild("Killer");
    auto& killer = k->add<Killer>();
    killer.victim = v;
    NodeRef ref(v);
    advanceFrame();  // Start+Update; destroy requested and done at the end
    EXPECT_TRUE(killer.sawAfterDestroy);
    EXPECT_FALSE(ref);
    EXPECT_EQ(root().childCount(), 1u);
    // The victim's last two entries show that it is disabled before it is destroyed.
    auto tail = std::vector<std::string>(log.end() - 2, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"V:OnDisable", "V:OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyAfterADelay) {
    Node* v = root().addChild("Victim");
    NodeRef ref(v);
    Destroy(v, 1.0);
    // 0.9 is short of the 1.0 delay; the next step brings the total to 1.1.
    advance(0.9);
    EXPECT_TRUE(ref);
    advance(0.2);
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, KeptObjectSurvivesASceneLoadAndTheRestIsDestroyed) {
    ctx().scenes().registerScene("Offline", 0, [this](Node& root) {
        rec(root.addChild("Manager"), "M");
        rec(root.addChild("Table"), "T");
    });
    ctx().scenes().registerScene("Online", 1, [](Node& root) { root.addChild("Lobby"); });
    // An unknown name and an unknown index are both refused with false, and nothing is loaded.
    EXPECT_FALSE(ctx().scenes().load("Nope"));
    EXPECT_FALSE(ctx().scenes().load(7));
    // Loads within the call, so the nodes can be looked up without advancing a frame.
    ctx().scenes().loadNow("Offline");
    Node* manager = find("Manager");
    ASSERT_NE(manager, nullptr);
    // Takes Manager out of the scene's fate; Table stays behind and goes with the scene.
    DontDestroyOnLoad(manager);
    NodeRef table(find("Table"));
    int loaded = 0;
    // Adds the comparison as 0 or 1, so loads of other scenes would not be counted.
    ctx().scenes().addSceneLoaded([&](const Scene& s) { loaded += s.name == "Online"; });
    ctx().scenes().load(1);
    advanceFrame();
    EXPECT_EQ(ctx().scenes().activeScene().name, "Online");
    EXPECT_EQ(loaded, 1);
    EXPECT_FALSE(table);
    EXPECT_NE(find("Lobby"), nullptr);
    EXPECT_EQ(find("Manager"), manager);  // kept root is searched too
    EXPECT_NE(indexOf(log, "T:OnDestroy"), -1);
    EXPECT_EQ(indexOf(log, "M:OnDestroy"), -1);
    EXPECT_EQ(indexOf(log, "M:OnDisable"), -1);  // never switched off by the move
}

TEST_F(LifecycleTest, ThrowingHookIsLoggedAndTheFrameGoesOn) {
    // Throws in each frame, yet Good must still get both of its Updates and the posted task must
    // run exactly once.
    struct Bad : Cloneable<Bad> {
        void Update() override { throw std::runtime_error("update failed"); }
    };
    root().addChild("Bad")->add<Bad>();
    Node* good = root().addChild("Good");
    rec(good, "G");
    int posted = 0;
    ctx().dispatch().post([&] { ++posted; });
    advanceFrames(2);
    EXPECT_EQ(only(log, "Update").size(), 2u);
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(logContains("update failed"));
}

TEST_F(LifecycleTest, InstantiateCopiesTheSubtreeWithComponentsAndRemapsReferences) {
    // A copied label would still point at the template's Mark. The remap override passes it
    // through the clone map, which gives the matching node in the copy.
    struct Holder : Cloneable<Holder> {
        NodeRef label;
        void remap(const CloneMap& m) override { label = m.map(label); }
    };
    auto tmpl = Node::create("Card");
    tmpl->setSizeDelta({80, 120});
    tmpl->setLocalScale({0.5f, 0.5f, 1});
    auto& img = tmpl->add<Image>();
    img.sprite = "karo_9";
    Node* mark = tmpl->addChild("Mark");
    mark->add<Text>().text = "<color=red>10</color>";
    auto& h = tmpl->add<Holder>();
    h.label = mark;
    // The template is detached, so its own Recorder stays silent. The clone's Recorder writes to
    // the same log with the same tag, so the entries below come from the copy.
    rec(tmpl.get(), "T");

    Node* copy = Instantiate(*tmpl, &root());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, tmpl.get());
    EXPECT_EQ(copy->name(), "Card");
    EXPECT_EQ(copy->sizeDelta(), Vec2(80, 120));
    EXPECT_EQ(copy->get<Image>()->sprite, "karo_9");
    EXPECT_EQ(copy->find("Mark")->get<Text>()->text, "<color=red>10</color>");
    EXPECT_EQ(copy->get<Holder>()->label.get(), copy->find("Mark"));      // points into the copy
    EXPECT_EQ(log, (std::vector<std::string>{"T:Awake", "T:OnEnable"}));  // only the copy woke
    // Changing the copy must leave the template's sprite as it was, so the two share no Image.
    copy->get<Image>()->sprite = "other";
    EXPECT_EQ(img.sprite, "karo_9");
}

TEST_F(LifecycleTest, ApplicationPauseReachesLiveComponents) {
    rec(root().addChild("A"), "A");
    ctx().input().applicationPause(true);
    advanceFrame();
    ctx().input().applicationPause(false);
    advanceFrame();
    EXPECT_EQ(only(log, "Pause").size(), 1u);
    EXPECT_EQ(only(log, "Resume").size(), 1u);
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdate) {
    auto& r = rec(root().addChild("A"), "A");
    // Uses up the one Start, so enabling again later gives OnEnable and Update without a second
    // Start.
    advanceFrame();
    r.setEnabled(false);
    // Removes the OnDisable entry, leaving the log empty unless an Update slips through.
    log.clear();
    advanceFrames(2);
    EXPECT_TRUE(log.empty());
    r.setEnabled(true);
    advanceFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"A:OnEnable", "A:Update"}));
}

TEST_F(LifecycleTest, QuitRunsApplicationQuitThenTearsDownOnce) {
    struct Quitter : Cloneable<Quitter> {
        int* quits = nullptr;
        void OnApplicationQuit() override { ++*quits; }
    };
    int quits = 0;
    // The counter is attached after add, which is early enough because the hook that dereferences
    // it runs on quitting.
    root().addChild("Q")->add<Quitter>().quits = &quits;
    rec(root().addChild("R"), "R");
    // Only requests the quit; the hooks and the teardown happen in the following frame.
    ctx().input().quit();
    advanceFrame();
    EXPECT_TRUE(ctx().engine().quitDone());
    EXPECT_EQ(quits, 1);
    EXPECT_NE(indexOf(log, "R:OnDestroy"), -1);
    advanceFrames(2);  // ticks after quitting do nothing
    EXPECT_EQ(quits, 1);
}
