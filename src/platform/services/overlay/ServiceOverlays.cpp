/*
 * Draws the platform services' dialogs (alert, rating, login, purchase) and the notification toast
 * as nodes above the game. InstallServiceOverlays builds the hidden nodes once and adds a frame
 * hook. On each frame the hook handles the back key, advances the notifications and then copies
 * each service's state into its nodes. Taps go the other way: a handler only tells the service,
 * and the nodes follow on a later pass of the hook. The state of a dialog therefore lives in its
 * service, not in the nodes.
 */
#include "platform/services/overlay/ServiceOverlays.h"

#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/alert/NativeAlert.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "platform/services/rate/RatePrompt.h"
#include "platform/services/social/SocialSdk.h"
#include "platform/services/store/StoreService.h"

namespace zintu::services::overlay {

using namespace zintu::engine;

namespace {

struct LoginTexts {
    const char* title;
    const char* name;
    const char* password;
    const char* signIn;
    const char* cancel;
    const char* missing;
    const char* refused;
    const char* unreachable;
};
// Languages without an entry here get the English texts. The members point at string literals, so
// the returned struct can be copied and kept freely.
LoginTexts LoginTextsFor(const std::string& lang) {
    if (lang == "tr")
        return {"Sosyal ağ ile giriş",
                "Kullanıcı adı",
                "Şifre",
                "GİRİŞ",
                "VAZGEÇ",
                "Kullanıcı adı ve şifre gerekli.",
                "Giriş reddedildi.",
                "Sunucuya ulaşılamadı."};
    if (lang == "de")
        return {"Mit sozialem Netzwerk anmelden",
                "Benutzername",
                "Passwort",
                "ANMELDEN",
                "ABBRECHEN",
                "Benutzername und Passwort sind nötig.",
                "Anmeldung abgelehnt.",
                "Server nicht erreichbar."};
    if (lang == "fr")
        return {"Connexion au réseau social",
                "Nom d'utilisateur",
                "Mot de passe",
                "CONNEXION",
                "ANNULER",
                "Nom et mot de passe requis.",
                "Connexion refusée.",
                "Serveur injoignable."};
    return {"Log in to the social network",
            "User name",
            "Password",
            "LOG IN",
            "CANCEL",
            "Name and password are required.",
            "Login refused.",
            "The server cannot be reached."};
}

struct PurchaseTexts {
    const char* title;
    const char* buy;
    const char* cancel;
    const char* failed;
};
PurchaseTexts PurchaseTextsFor(const std::string& lang) {
    if (lang == "tr") return {"Satın alma", "SATIN AL", "VAZGEÇ", "Ödeme yapılamadı."};
    if (lang == "de") return {"Kauf", "KAUFEN", "ABBRECHEN", "Zahlung fehlgeschlagen."};
    if (lang == "fr") return {"Achat", "ACHETER", "ANNULER", "Le paiement a échoué."};
    return {"Purchase", "BUY", "CANCEL", "The payment did not go through."};
}

Text& AddText(Node* n, int size, Color c, TextAnchor a, bool bold = false) {
    auto& t = n->add<Text>();
    t.fontSize = size;
    t.setColor(c);
    t.alignment = a;
    t.richText = false;  // texts come from outside: shown as they are
    // Labels do not catch taps, so a tap on a button's caption reaches the button.
    t.raycastTarget = false;
    if (bold) t.fontStyle = FontStyle::Bold;
    return t;
}

Node* Place(Node* parent, const std::string& name, Vec2 size, Vec2 pos,
            Vec2 anchor = {0.5f, 0.5f}) {
    Node* n = parent->addChild(name);
    // With both anchors on one point, the size delta is the node's real size and the position is
    // an offset from that point.
    n->setAnchors(anchor, anchor);
    n->setSizeDelta(size);
    n->setAnchoredPosition(pos);
    return n;
}

Node* MakeButton(Node* box, const std::string& name, const char* sprite, Vec2 size, Vec2 pos,
                 std::function<void()> onTap, int fontSize = 30) {
    // The button hangs on the bottom centre of the box by its own bottom edge. At {140, 40} with
    // width 250 it covers 15 to 265 right of the centre, 40 above the bottom; its twin at -140
    // leaves a gap of 30 between them.
    Node* b = Place(box, name, size, pos, {0.5f, 0});
    b->setPivot({0.5f, 0});
    b->add<Image>().sprite = sprite;
    b->add<Button>().onClick.addListener(std::move(onTap));
    Node* t = b->addChild("Text");
    t->stretchToParent();
    // On a stretched node the size delta is relative to the parent, so the caption is 16 narrower
    // than the button.
    t->setSizeDelta({-16, 0});
    AddText(t, fontSize, Color::white(), TextAnchor::MiddleCenter, true);
    return b;
}

// A modal: a dimmed full-screen blocker (taps stop here) holding a light box.
Node* MakeModal(Node* root, const std::string& name, Vec2 box) {
    Node* m = root->addChild(name);
    m->stretchToParent();
    m->add<Image>().setColor(Color(0, 0, 0, 0.6f));
    Node* b = m->addChild("Box");
    b->setSizeDelta(box);
    b->add<Image>().sprite = "panelLight";
    // For a box 640 wide the title is 580 wide, and its top edge sits 30 below the top of the box.
    Node* title = Place(b, "Title", {box.x - 60, 80}, {0, -30}, {0.5f, 1});
    title->setPivot({0.5f, 1});
    AddText(title, 38, Color::rgba8(30, 30, 30), TextAnchor::MiddleCenter, true);
    // Starts hidden; Sync brings it up when its service has something to show.
    m->setActive(false);
    return m;
}

InputField& MakeInput(Node* box, const std::string& name, Vec2 pos, ContentType type) {
    Node* n = Place(box, name, {480, 80}, pos);
    n->add<Image>().sprite = "inputField";
    auto& in = n->add<InputField>();
    in.characterLimit = 64;
    in.contentType = type;
    Node* t = n->addChild("Text");
    t->stretchToParent();
    t->setSizeDelta({-30, 0});
    AddText(t, 30, Color::rgba8(40, 40, 40), TextAnchor::MiddleLeft);
    // The field works on its two child texts through these references, so both children must exist
    // before it is used.
    in.textComponent = t->ref();
    Node* ph = n->addChild("Placeholder");
    ph->stretchToParent();
    ph->setSizeDelta({-30, 0});
    AddText(ph, 30, Color::rgba8(150, 150, 150), TextAnchor::MiddleLeft);
    in.placeholder = ph->ref();
    return in;
}

// Does nothing when the path leads nowhere or the node has no Text. Renaming a node in Build
// therefore silently stops its text from being updated in Frame.
void SetText(Node* root, const std::string& path, const std::string& s) {
    if (Node* n = root->find(path))
        if (auto* t = n->get<Text>()) t->text = s;
}

// Shows or hides a modal; a modal that comes up goes on top of everything.
bool Sync(Node* m, bool show) {
    // Returns true only on the change from hidden to shown, which lets callers fill in the fixed
    // texts once per opening. Hiding, no change and a missing node all give false.
    if (!m || m->activeSelf() == show) return false;
    m->setActive(show);
    if (show) {
        m->setAsLastSibling();
        // Raising the modal orders it only among the overlays; the overlay root must also move to
        // the end to lie above its own siblings.
        if (Node* parent = m->parent()) parent->setAsLastSibling();
    }
    return show;
}

struct Overlays {
    NodeRef root, alert, rate, login, purchase, toast;
    int alertShown = 0;  // id of the alert the nodes show
    // Zero means that no frame hook is installed; InstallServiceOverlays and the destructor both
    // test for it.
    int hook = 0;
    Engine* engine = nullptr;
    ~Overlays() {
        // The hook belongs to the engine, so it is taken out when the overlays go away.
        if (engine && hook) engine->removeFrameHook(hook);
    }
};

// Creates every overlay node once, hidden, and stores references to the top ones. Frame finds the
// inner nodes by path, such as "Box/Positive/Text", so the names given here must match the paths
// used there.
void Build(Overlays& o, AppContext& app) {
    Node* root = app.scenes().keptRoot().addChild("PlatformOverlays");
    root->stretchToParent();
    o.root = root->ref();

    Node* a = MakeModal(root, "Alert", {620, 480});
    Node* ab = a->find("Box");
    Node* msg = Place(ab, "Message", {540, 200}, {0, 20});
    AddText(msg, 30, Color::rgba8(50, 50, 50), TextAnchor::MiddleCenter);
    using alert::AlertAnswer;
    MakeButton(ab, "Positive", "button_green", {250, 90}, {140, 40}, [] {
        if (auto* s = alert::AlertStandInOf()) s->Tap(AlertAnswer::Positive);
    });
    MakeButton(ab, "Negative", "button_gray", {250, 90}, {-140, 40}, [] {
        if (auto* s = alert::AlertStandInOf()) s->Tap(AlertAnswer::Negative);
    });
    o.alert = a->ref();

    Node* r = MakeModal(root, "Rate", {700, 560});
    Node* rb = r->find("Box");
    Node* rmsg = Place(rb, "Message", {620, 160}, {0, 60});
    AddText(rmsg, 30, Color::rgba8(50, 50, 50), TextAnchor::MiddleCenter);
    using rate::RateAnswer;
    // Makes a tap handler bound to one answer, so that the three buttons share the same code.
    auto answer = [](RateAnswer x) {
        return [x] {
            if (auto* s = rate::RateStandInOf()) s->Answer(x);
        };
    };
    // Three buttons 206 wide, set 218 apart, leave gaps of 12 and span -321 to 321, which fits the
    // 700 wide box with 29 to spare on each side.
    MakeButton(rb, "Rate", "button_green", {206, 90}, {-218, 40}, answer(RateAnswer::Rate), 26);
    MakeButton(rb, "Later", "button_blue", {206, 90}, {0, 40}, answer(RateAnswer::Postpone), 26);
    MakeButton(rb, "Reject", "button_gray", {206, 90}, {218, 40}, answer(RateAnswer::Reject), 26);
    o.rate = r->ref();

    Node* l = MakeModal(root, "SocialLogin", {640, 640});
    Node* lb = l->find("Box");
    InputField& name = MakeInput(lb, "Name", {0, 110}, ContentType::Standard);
    InputField& pass = MakeInput(lb, "Password", {0, 10}, ContentType::Password);
    Node* err = Place(lb, "Error", {560, 70}, {0, -75});
    AddText(err, 26, Color::rgba8(200, 40, 40), TextAnchor::MiddleCenter);
    // The handler outlives this function, so it keeps node references and checks them on use
    // instead of holding on to the fields themselves.
    NodeRef nameRef = name.node().ref(), passRef = pass.node().ref();
    auto submit = [nameRef, passRef] {
        auto* s = social::SocialStandInOf();
        Node* n = nameRef.get();
        Node* p = passRef.get();
        if (!s || !n || !p) return;
        s->SubmitLogin(n->get<InputField>()->text(), p->get<InputField>()->text());
    };
    // Submitting from the password field takes the same path as the sign-in button.
    pass.onSubmit.addListener([submit](const std::string&) { submit(); });
    MakeButton(lb, "SignIn", "button_blue", {250, 90}, {140, 40}, submit);
    MakeButton(lb, "Cancel", "button_gray", {250, 90}, {-140, 40}, [] {
        if (auto* s = social::SocialStandInOf()) s->CancelLogin();
    });
    o.login = l->ref();

    Node* pd = MakeModal(root, "Purchase", {640, 520});
    Node* pdb = pd->find("Box");
    Node* product = Place(pdb, "Product", {560, 60}, {0, 90});
    AddText(product, 30, Color::rgba8(50, 50, 50), TextAnchor::MiddleCenter);
    Node* price = Place(pdb, "Price", {560, 80}, {0, 20});
    AddText(price, 48, Color::rgba8(30, 120, 60), TextAnchor::MiddleCenter, true);
    Node* perr = Place(pdb, "Error", {560, 60}, {0, -50});
    AddText(perr, 26, Color::rgba8(200, 40, 40), TextAnchor::MiddleCenter);
    MakeButton(pdb, "Buy", "button_green", {250, 90}, {140, 40}, [] {
        if (auto* s = store::StoreStandInOf()) s->ConfirmPayment();
    });
    MakeButton(pdb, "Cancel", "button_gray", {250, 90}, {-140, 40}, [] {
        if (auto* s = store::StoreStandInOf()) s->CancelPurchase();
    });
    o.purchase = pd->ref();

    Node* t = root->addChild("Toast");
    // Anchored to both top corners, the toast follows the width of the screen: on a parent 1080
    // wide it is 1040 wide, 150 high and 20 below the top.
    t->setAnchors({0, 1}, {1, 1});
    t->setPivot({0.5f, 1});
    t->setSizeDelta({-40, 150});
    t->setAnchoredPosition({0, -20});
    t->add<Image>().sprite = "panel";
    t->add<Button>().onClick.addListener([] {
        if (auto* s = notifications::NotificationsStandInOf()) s->DismissToast();
    });
    Node* tt = Place(t, "Title", {0, 50}, {0, -22}, {0.5f, 1});
    // Replaces the point anchor set by Place with a stretch across the toast, so the width has to
    // be given again as an inset of 40. The text line below does the same along the bottom edge.
    tt->setAnchors({0, 1}, {1, 1});
    tt->setPivot({0.5f, 1});
    tt->setSizeDelta({-40, 50});
    AddText(tt, 30, Color::white(), TextAnchor::MiddleLeft, true);
    Node* tx = Place(t, "Text", {0, 60}, {0, 20}, {0.5f, 0});
    tx->setAnchors({0, 0}, {1, 0});
    tx->setPivot({0.5f, 0});
    tx->setSizeDelta({-40, 60});
    AddText(tx, 26, Color::rgba8(230, 230, 230), TextAnchor::MiddleLeft);
    t->setActive(false);
    o.toast = t->ref();
}

// The order matters: the back key and the notification tick change service state first, and the
// nodes are synced afterwards, so they show the result in the same frame.
void Frame(Overlays& o, AppContext& app) {
    auto& input = app.input();
    const bool back = input.getKeyUp(Key::Back);
    bool answered = false;

    auto* loginSdk = social::SocialStandInOf();
    auto* alertSdk = alert::AlertStandInOf();
    auto* rateSdk = rate::RateStandInOf();
    auto* storeSdk = store::StoreStandInOf();
    // The back key answers the topmost dialog only.
    if (back) {
        // One branch at most runs, in the order login, purchase, alert, rating. With a login
        // dialog and an alert both open, back cancels the login and leaves the alert alone.
        if (loginSdk && loginSdk->loginDialog())
            answered = loginSdk->CancelLogin();
        else if (storeSdk && storeSdk->purchaseDialog())
            answered = storeSdk->CancelPurchase();
        else if (alertSdk && alertSdk->IsShowing())
            answered = alertSdk->Back();
        else if (rateSdk && rateSdk->IsShowing())
            answered = rateSdk->Back();
        // The key is used up only when a dialog took it; otherwise the press stays available to
        // the rest of the game.
        if (answered) input.consumeKeyUp(Key::Back);
    }

    // Unscaled time keeps the toast's duration independent of the game's time scale.
    if (auto* n = notifications::NotificationsStandInOf()) n->Tick(app.clock().unscaledDeltaTime());

    // An unset language means Turkish, while a set one without texts, such as "es", falls through
    // to English. It is read on each frame, but fixed labels change only when a dialog next opens.
    const std::string lang = app.prefs().getString("Language", "tr");
    if (Node* a = o.alert.get()) {
        // The conditional yields its own optional, which the reference keeps alive to the end of
        // this block.
        const auto& cur = alertSdk ? alertSdk->current() : std::nullopt;
        const bool cameUp = Sync(a, cur.has_value());
        // One alert can follow another without the modal being hidden in between. Sync then
        // reports nothing, and the differing id is what triggers the refill: with alert 1 shown
        // and alert 2 current, the texts are written again.
        if (cur && (cameUp || cur->id != o.alertShown)) {
            o.alertShown = cur->id;
            const auto& req = cur->request;
            SetText(a, "Box/Title", req.title);
            SetText(a, "Box/Message", req.message);
            SetText(a, "Box/Positive/Text", req.positive.label);
            Node* neg = a->find("Box/Negative");
            Node* pos = a->find("Box/Positive");
            neg->setActive(req.negative.has_value());
            if (req.negative) SetText(a, "Box/Negative/Text", req.negative->label);
            // A single button moves to the centre; with a negative one beside it, it goes back to
            // 140. Both cases must be set because the same nodes serve every alert.
            pos->setAnchoredPosition({req.negative ? 140.f : 0.f, 40});
        }
    }
    if (Node* r = o.rate.get()) {
        const bool show = rateSdk && rateSdk->IsShowing();
        // The texts are read only on opening, so a change while the dialog is up shows at the next
        // opening.
        if (Sync(r, show)) {
            const auto& t = rateSdk->texts();
            SetText(r, "Box/Title", t.title);
            SetText(r, "Box/Message", t.message);
            SetText(r, "Box/Rate/Text", t.rate);
            SetText(r, "Box/Later/Text", t.postpone);
            SetText(r, "Box/Reject/Text", t.reject);
        }
    }
    if (Node* l = o.login.get()) {
        const auto& d = loginSdk ? loginSdk->loginDialog() : std::nullopt;
        const LoginTexts t = LoginTextsFor(lang);
        if (Sync(l, d.has_value())) {
            SetText(l, "Box/Title", t.title);
            SetText(l, "Box/Name/Placeholder", t.name);
            SetText(l, "Box/Password/Placeholder", t.password);
            SetText(l, "Box/SignIn/Text", t.signIn);
            SetText(l, "Box/Cancel/Text", t.cancel);
            // Each opening starts with an empty password, while the name stays as it was last
            // typed.
            l->find("Box/Password")->get<InputField>()->setText("", false);
        }
        // Error and busy state can change while the dialog is open, so this part runs on each
        // frame, not only on opening.
        if (d) {
            using E = social::SocialStandIn::DialogError;
            std::string e = d->error == E::Missing       ? t.missing
                            : d->error == E::Refused     ? t.refused
                            : d->error == E::Unreachable ? t.unreachable
                                                         : "";
            // Only a refusal carries the service's own detail, added after the translated
            // sentence.
            if (d->error == E::Refused && !d->detail.empty()) e += " " + d->detail;
            SetText(l, "Box/Error", e);
            // Sign-in is blocked while a request runs, but Cancel stays usable.
            l->find("Box/SignIn")->get<Button>()->interactable = !d->busy;
        }
    }
    if (Node* pd = o.purchase.get()) {
        const auto& d = storeSdk ? storeSdk->purchaseDialog() : std::nullopt;
        const PurchaseTexts t = PurchaseTextsFor(lang);
        if (Sync(pd, d.has_value())) {
            SetText(pd, "Box/Title", t.title);
            SetText(pd, "Box/Buy/Text", t.buy);
            SetText(pd, "Box/Cancel/Text", t.cancel);
        }
        // Refreshed on each frame, as the failure and busy state change while the dialog is open.
        // Unlike in the login dialog, Cancel is blocked too while the payment is busy.
        if (d) {
            SetText(pd, "Box/Product", d->productId);
            SetText(pd, "Box/Price", d->price);
            SetText(pd, "Box/Error", d->failed ? t.failed : "");
            pd->find("Box/Buy")->get<Button>()->interactable = !d->busy;
            pd->find("Box/Cancel")->get<Button>()->interactable = !d->busy;
        }
    }
    if (Node* t = o.toast.get()) {
        auto* ns = notifications::NotificationsStandInOf();
        const auto* cur = ns ? ns->toast() : nullptr;
        // The toast does not go through Sync, so its appearance does not lift it above an open
        // dialog.
        if (t->activeSelf() != (cur != nullptr)) t->setActive(cur != nullptr);
        // Written on each frame, because the next toast in line can take over without the node
        // being hidden in between.
        if (cur) {
            SetText(t, "Title", cur->title);
            SetText(t, "Text", cur->text);
        }
    }
}

}  // namespace

void InstallServiceOverlays(AppContext& app) {
    auto& o = app.get<Overlays>();
    // A second call finds the hook and leaves, so the nodes are built and the hook added only
    // once.
    if (o.hook) return;
    Build(o, app);
    // Kept for the destructor, which needs the engine to remove the hook.
    o.engine = &app.engine();
    AppContext* ctx = &app;
    o.hook = app.engine().addFrameHook("platform-overlays", [ctx] {
        // The overlays are looked up on each call, so the hook does nothing once the context no
        // longer holds them.
        if (auto* ov = ctx->find<Overlays>()) Frame(*ov, *ctx);
    });
}

}  // namespace zintu::services::overlay
