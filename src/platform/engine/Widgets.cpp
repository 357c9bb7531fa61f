/*
 * Gives the UI widgets their behaviour: styled text, state inherited from parent nodes, clickable
 * controls, scrolling and automatic layout. The controls share one pattern: a call checks whether
 * the widget may react, changes the stored state, updates the linked nodes, and only then invokes
 * the event, so listeners see a finished change. Linked nodes are looked up at each use and
 * skipped when absent. Inherited state (alpha, interactability, masks) is not cached but found by
 * walking from a node up through its parents. Scrolling and layout work in a local space where y
 * grows upwards, so a rectangle's y is its bottom edge and its top is y + h.
 */
#include "platform/engine/Widgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/Context.h"
#include "platform/engine/Lifecycle.h"

namespace zintu::engine {

// ---- SpriteCatalog ----

std::optional<Vec2> SpriteCatalog::size(const std::string& name) const {
    auto it = sizes_.find(name);
    if (it == sizes_.end()) return std::nullopt;
    return it->second;
}

// Sorted, so the result does not depend on the iteration order of the container.
std::vector<std::string> SpriteCatalog::names() const {
    std::vector<std::string> out;
    for (auto& [k, v] : sizes_) out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

// ---- Image ----

void Image::setNativeSize() {
    // Without a node, or with a sprite the catalog does not know, the current size stays as it is.
    if (!nodePtr()) return;
    if (auto s = context().sprites().size(sprite)) node().setSize(*s);
}

// ---- rich text ----

namespace {
// Returns -1 for anything that is not a hex digit; the caller takes that as a reason to reject the
// whole colour.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Accepts a name in any letter case or a # followed by 3, 4, 6 or 8 hex digits, either of them
// optionally in double quotes. Anything else, an empty name included, gives nullopt, which
// parseRichText uses to leave a bad colour tag in the text as typed.
std::optional<Color> parseColorName(std::string_view name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    if (!name.empty() && name[0] == '#') {
        auto hex = name.substr(1);
        if (hex.size() != 6 && hex.size() != 8 && hex.size() != 3 && hex.size() != 4)
            return std::nullopt;
        std::vector<int> v;
        for (char c : hex) {
            int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            v.push_back(d);
        }
        // The short forms hold one digit per channel, and times 17 repeats that digit: f gives 15
        // * 17 = 255 and 8 gives 136, the same as 88. So #f80 equals #ff8800. The long forms
        // combine two digits, high one first.
        auto ch = [&](std::size_t i) {
            return hex.size() <= 4 ? v[i] * 17 : v[2 * i] * 16 + v[2 * i + 1];
        };
        // Only the 4 and 8 digit forms carry a fourth channel; the others are fully opaque.
        bool hasAlpha = hex.size() == 8 || hex.size() == 4;
        return Color::rgba8(ch(0), ch(1), ch(2), hasAlpha ? ch(3) : 255);
    }
    struct Named {
        const char* n;
        Color c;
    };
    static const Named kNames[] = {
        {"aqua", Color::rgba8(0, 255, 255)},        {"black", Color::rgba8(0, 0, 0)},
        {"blue", Color::rgba8(0, 0, 255)},          {"brown", Color::rgba8(165, 42, 42)},
        {"cyan", Color::rgba8(0, 255, 255)},        {"darkblue", Color::rgba8(0, 0, 160)},
        {"fuchsia", Color::rgba8(255, 0, 255)},     {"green", Color::rgba8(0, 128, 0)},
        {"grey", Color::rgba8(128, 128, 128)},      {"gray", Color::rgba8(128, 128, 128)},
        {"lightblue", Color::rgba8(173, 216, 230)}, {"lime", Color::rgba8(0, 255, 0)},
        {"magenta", Color::rgba8(255, 0, 255)},     {"maroon", Color::rgba8(128, 0, 0)},
        {"navy", Color::rgba8(0, 0, 128)},          {"olive", Color::rgba8(128, 128, 0)},
        {"orange", Color::rgba8(255, 165, 0)},      {"purple", Color::rgba8(128, 0, 128)},
        {"red", Color::rgba8(255, 0, 0)},           {"silver", Color::rgba8(192, 192, 192)},
        {"teal", Color::rgba8(0, 128, 128)},        {"white", Color::rgba8(255, 255, 255)},
        {"yellow", Color::rgba8(255, 255, 0)},
    };
    std::string lower;
    // The cast to unsigned char is required: tolower is undefined for negative char values, which
    // bytes above 127 can be.
    for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto& e : kNames)
        if (lower == e.n) return e.c;
    return std::nullopt;
}

// Works in three passes: collect well-formed tags, pair each closing tag with an opening one, then
// cut the text into runs while a stack holds the current style. Tags that are malformed or have no
// partner are never removed, so they show up as ordinary text.
std::vector<TextRun> parseRichText(const std::string& text, Color base, bool bold, bool italic) {
    struct Style {
        Color color;
        bool bold, italic;
        int size;
    };
    // First find which tags are balanced: an opening tag counts only if its closing tag follows.
    struct Tag {
        std::size_t pos, len;
        std::string name;  // "color", "/color", "b", "/b" ...
        std::string value;
    };
    std::vector<Tag> tags;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '<') continue;
        std::size_t close = text.find('>', i + 1);
        // With no '>' left in the text, no later '<' can form a tag either.
        if (close == std::string::npos) break;
        std::string inner = text.substr(i + 1, close - i - 1);
        std::string name = inner, value;
        if (auto eq = inner.find('='); eq != std::string::npos) {
            name = inner.substr(0, eq);
            value = inner.substr(eq + 1);
        }
        for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        bool known = name == "color" || name == "b" || name == "i" || name == "size" ||
                     name == "/color" || name == "/b" || name == "/i" || name == "/size";
        // A rejected tag does not move i past its '>', so a real tag inside the same stretch is
        // still found. In "a < <b>x</b>" the first '<' reads up to the '>' of <b> and is refused,
        // then the scan reaches <b> itself.
        if (!known) continue;
        // Checking the value here is what allows the last pass to dereference parseColorName
        // without a test.
        if (name == "color" && !parseColorName(value)) continue;
        if (name == "size") {
            bool digits = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            });
            if (!digits) continue;
        }
        if ((name == "b" || name == "i") && !value.empty()) continue;
        tags.push_back({i, close - i + 1, name, value});
        // Continue behind the accepted tag; the loop's ++i steps over the '>'.
        i = close;
    }
    // Match openings with closings (a stack per tag name).
    std::vector<bool> used(tags.size(), false);
    for (std::size_t k = 0; k < tags.size(); ++k) {
        if (tags[k].name[0] != '/') continue;
        std::string open = tags[k].name.substr(1);
        // Searches backwards, so a closing tag takes the nearest opening of its name that is still
        // free. In "<b>one<b>two</b>" the second <b> is paired and the first stays visible as
        // text.
        for (std::size_t j = k; j-- > 0;) {
            if (!used[j] && tags[j].name == open) {
                used[j] = used[k] = true;
                break;
            }
        }
    }
    std::vector<TextRun> runs;
    // The bottom entry is the text's own style and is never popped, so back() is always valid.
    // Size 0 stands for no size tag in force.
    std::vector<Style> stack{{base, bold, italic, 0}};
    std::string cur;
    // Ends the current stretch of text in the style on top of the stack, so it has to run before
    // the stack changes. A stretch whose style equals that of the previous run is joined to it,
    // which keeps tags without visible effect from splitting the text.
    auto flush = [&] {
        if (cur.empty()) return;
        const Style& s = stack.back();
        TextRun r{cur, s.color, s.bold, s.italic, s.size};
        if (!runs.empty() && runs.back().color == r.color && runs.back().bold == r.bold &&
            runs.back().italic == r.italic && runs.back().size == r.size)
            runs.back().text += cur;
        else
            runs.push_back(std::move(r));
        cur.clear();
    };
    std::size_t pos = 0;
    for (std::size_t k = 0; k < tags.size(); ++k) {
        if (!used[k]) continue;
        // Copies everything since the last paired tag, unpaired tags included, then jumps over the
        // tag itself.
        cur += text.substr(pos, tags[k].pos - pos);
        pos = tags[k].pos + tags[k].len;
        flush();
        const Tag& t = tags[k];
        if (t.name[0] == '/') {
            if (stack.size() > 1) stack.pop_back();
            continue;
        }
        // A new style starts as a copy of the enclosing one, so nested tags add up: <b><i> gives
        // bold and italic.
        Style s = stack.back();
        if (t.name == "color") {
            Color c = *parseColorName(t.value);
            c.a *= base.a;  // the text's own alpha (fades) still applies
            s.color = c;
        } else if (t.name == "b") {
            s.bold = true;
        } else if (t.name == "i") {
            s.italic = true;
        } else if (t.name == "size") {
            s.size = std::stoi(t.value);
        }
        stack.push_back(s);
    }
    // The rest after the last paired tag; without paired tags this is the whole text.
    cur += text.substr(pos);
    flush();
    return runs;
}

// Without rich text the string becomes a single run, tags and all. Empty text gives no runs in
// either mode.
std::vector<TextRun> Text::runs() const {
    bool b = fontStyle == FontStyle::Bold || fontStyle == FontStyle::BoldItalic;
    bool i = fontStyle == FontStyle::Italic || fontStyle == FontStyle::BoldItalic;
    if (!richText)
        return text.empty() ? std::vector<TextRun>{}
                            : std::vector<TextRun>{{text, color(), b, i, 0}};
    return parseRichText(text, color(), b, i);
}

// Built from the runs, so it drops exactly the tags that took effect and keeps the ones shown as
// text.
std::string Text::plainText() const {
    std::string out;
    for (auto& r : runs()) out += r.text;
    return out;
}

// ---- CanvasGroup / Mask helpers ----

float effectiveAlpha(const Node& n) {
    // Multiplies the alpha of each enabled group from the node upwards: 0.5 inside 0.5 gives 0.25.
    // A group with ignoreParentGroups still counts itself and then ends the walk. A disabled group
    // is passed over completely, its ignoreParentGroups flag too.
    float a = 1;
    for (const Node* x = &n; x; x = x->parent()) {
        if (auto* g = x->get<CanvasGroup>(); g && g->enabled()) {
            a *= g->alpha;
            if (g->ignoreParentGroups) break;
        }
    }
    return a;
}

// One enabled group that is not interactable is enough to refuse. Its own flag is tested before
// ignoreParentGroups, so a group can shut out its parents' settings but not its own.
bool effectiveInteractable(const Node& n) {
    for (const Node* x = &n; x; x = x->parent()) {
        if (auto* g = x->get<CanvasGroup>(); g && g->enabled()) {
            if (!g->interactable) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

// Same walk and same order of tests as effectiveInteractable, for the blocksRaycasts flag.
bool effectiveBlocksRaycasts(const Node& n) {
    for (const Node* x = &n; x; x = x->parent()) {
        if (auto* g = x->get<CanvasGroup>(); g && g->enabled()) {
            if (!g->blocksRaycasts) return false;
            if (g->ignoreParentGroups) break;
        }
    }
    return true;
}

// The point is in world space and must lie inside every enabled mask from the node itself up to
// the root; with no masks the answer is true.
bool insideMasks(const Node& n, Vec2 p) {
    for (const Node* x = &n; x; x = x->parent()) {
        auto* m = x->get<Mask>();
        if (!m || !m->enabled()) continue;
        if (!x->containsWorldPoint(p)) return false;
        // A circle mask is the ellipse that fits the node's rectangle. Offsets from the centre are
        // divided by the radii, so the edge lies at a squared distance of 1. In a 200 by 100
        // rectangle, a point 80 right and 40 above the centre is inside the rectangle but gives
        // 0.64 + 0.64 = 1.28 and is refused.
        if (m->circle) {
            Vec2 local = x->worldMatrix().inverse().apply(p);
            Rect r = x->localRect();
            float cx = r.x + r.w / 2, cy = r.y + r.h / 2;
            float rx = r.w / 2, ry = r.h / 2;
            // An ellipse without width or height contains nothing; returning here also avoids
            // dividing by zero.
            if (rx <= 0 || ry <= 0) return false;
            float dx = (local.x - cx) / rx, dy = (local.y - cy) / ry;
            if (dx * dx + dy * dy > 1) return false;
        }
    }
    return true;
}

// ---- Selectable / Button ----

Graphic* Selectable::targetGraphic() const {
    // An assigned target wins even if it has no Graphic; the result is then null and the widget's
    // own node is not tried.
    if (Node* t = target_.get()) return t->get<Graphic>();
    return nodePtr() ? node().get<Graphic>() : nullptr;
}

bool Selectable::isInteractable() const {
    return interactable && nodePtr() && effectiveInteractable(node());
}

Color Selectable::currentTint() const {
    // The disabled colour comes before the pressed one, so a widget that is disabled while held
    // down shows as disabled at once.
    if (!isInteractable()) return colors.disabled;
    if (pressed_) return colors.pressed;
    return colors.normal;
}

void Button::Invoke() {
    if (!isInteractable()) return;
    onClick.invoke();
}

// ---- Toggle ----

std::vector<Toggle*> ToggleGroup::toggles() const {
    return toggles_;
}

Toggle* ToggleGroup::activeToggle() const {
    for (Toggle* t : toggles_)
        if (t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::registerToggle(Toggle* t) {
    // Registering twice is harmless: a toggle is held only once, so it gets one switchOff per
    // change.
    if (std::find(toggles_.begin(), toggles_.end(), t) == toggles_.end()) toggles_.push_back(t);
}

void ToggleGroup::unregisterToggle(Toggle* t) {
    std::erase(toggles_, t);
}

// Turns off every other toggle of the group. It goes through switchOff and not setIsOn, because
// setIsOn could refuse to turn off the active toggle.
void ToggleGroup::notifyOn(Toggle* on) {
    // Iterates over a copy, since listeners called by switchOff may add or remove toggles and so
    // invalidate iterators into toggles_.
    auto copy = toggles_;
    for (Toggle* t : copy)
        if (t != on && t->isOn()) t->switchOff(true);
}

// Ignores allowSwitchOff, as switchOff does not look at it; afterwards the group can have no
// active toggle.
void ToggleGroup::setAllTogglesOff() {
    auto copy = toggles_;
    for (Toggle* t : copy)
        if (t->isOn()) t->switchOff(true);
}

// A copy keeps the on state and the listeners but belongs to no group, because the group has not
// registered it. It joins one only through setGroup.
Toggle::Toggle(const Toggle& o)
    : Cloneable<Toggle, Selectable>(o), graphic(o.graphic), isOn_(o.isOn_), group_(nullptr) {
    onValueChanged = o.onValueChanged;
}

// The group holds plain pointers, so the toggle has to remove itself before it goes away.
Toggle::~Toggle() {
    if (group_) group_->unregisterToggle(this);
}

// Leaves the old group before joining the new one; null only leaves. A toggle that is on when it
// joins turns the others in the new group off.
void Toggle::setGroup(ToggleGroup* g) {
    if (group_) group_->unregisterToggle(this);
    group_ = g;
    if (g) {
        g->registerToggle(this);
        if (isOn_) g->notifyOn(this);
    }
}

void Toggle::setIsOn(bool on, bool notify) {
    if (on == isOn_) return;
    // In a group that does not allow "none", the last one on stays on.
    if (!on && group_ && !group_->allowSwitchOff && group_->activeToggle() == this) return;
    // The state is set before the group is told, so the group already sees this toggle as on. The
    // others' onValueChanged(false) therefore runs before this one's onValueChanged(true). The
    // notify argument covers only this toggle; the others report their change regardless.
    isOn_ = on;
    if (on && group_) group_->notifyOn(this);
    applyGraphic();
    if (notify) onValueChanged.invoke(on);
}

// The group's way to turn a toggle off. It has no check for the last active toggle and does not
// call back into the group.
void Toggle::switchOff(bool notify) {
    if (!isOn_) return;
    isOn_ = false;
    applyGraphic();
    if (notify) onValueChanged.invoke(false);
}

void Toggle::pointerClick() {
    if (!isInteractable()) return;
    // In a group without allowSwitchOff, a click on the active toggle is refused by setIsOn and
    // changes nothing.
    setIsOn(!isOn_);
}

void Toggle::OnEnable() {
    // Brings the check mark in line with isOn_, which may have been set or copied without
    // applyGraphic being run.
    applyGraphic();
}

void Toggle::applyGraphic() {
    // Switches the Graphic component and not its node, so the node and its children stay active.
    if (Node* g = graphic.get())
        if (auto* gr = g->get<Graphic>()) gr->setEnabled(isOn_);
}

void Toggle::remap(const CloneMap& map) {
    Selectable::remap(map);
    graphic = map.map(graphic);
}

// ---- InputField ----

namespace {
// Counts code points by skipping continuation bytes, which have the bit form 10xxxxxx. A two-byte
// letter counts as 1.
std::size_t utf8Length(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
// Byte length of the first `chars` code points.
std::size_t utf8Prefix(const std::string& s, std::size_t chars) {
    // Returns the offset at which the next code point would begin, so a cut there never splits a
    // letter. For "aéb" and 2 characters it returns 3, because é takes two bytes. A shorter string
    // returns its full size.
    std::size_t n = 0, i = 0;
    for (; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) {
            if (n == chars) return i;
            ++n;
        }
    }
    return i;
}
// Judges one code point against the text typed so far. Anything longer than one byte is accepted
// only by the Standard, Name and Password types.
bool allowedChar(ContentType t, const std::string& cp, const std::string& current) {
    if (cp.size() != 1)
        return t == ContentType::Standard || t == ContentType::Name || t == ContentType::Password;
    char c = cp[0];
    bool digit = c >= '0' && c <= '9';
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    switch (t) {
        case ContentType::IntegerNumber:
            // A minus sign is accepted only as the first character.
            return digit || (c == '-' && current.empty());
        case ContentType::DecimalNumber:
            // Point and comma both count as the decimal separator, and only one of the two may
            // occur in the text.
            return digit || (c == '-' && current.empty()) ||
                   ((c == '.' || c == ',') && current.find_first_of(".,") == std::string::npos);
        case ContentType::Pin:
            return digit;
        case ContentType::Alphanumeric:
            return digit || alpha;
        case ContentType::Email:
            return digit || alpha ||
                   std::string("@.!#$%&'*+-/=?^_`{|}~").find(c) != std::string::npos;
        default:
            // Refuses control characters except the tab.
            return c >= 32 || c == '\t';
    }
}
}  // namespace

// Cuts the text to characterLimit, counted in code points; a limit of 0 or less means none. The
// content type is not checked here, only in typeText. Text that stays the same still refreshes the
// linked nodes but raises no event.
void InputField::setText(const std::string& t, bool notify) {
    std::string v = t;
    if (characterLimit > 0 && utf8Length(v) > static_cast<std::size_t>(characterLimit))
        v.resize(utf8Prefix(v, static_cast<std::size_t>(characterLimit)));
    if (v == text_) {
        refresh();
        return;
    }
    text_ = v;
    refresh();
    if (notify) onValueChanged.invoke(text_);
}

void InputField::activate() {
    if (!isInteractable() || readOnly) return;
    focused_ = true;
}

void InputField::deactivate() {
    if (!focused_) return;
    // Focus is cleared before the event, so a listener that calls deactivate again does not
    // trigger a second onEndEdit.
    focused_ = false;
    onEndEdit.invoke(text_);
}

// Filters the input one code point at a time and calls setText once at the end, so a pasted string
// gives at most one change event. Each character is checked against the text built so far: "1.2.3"
// typed into an empty decimal field becomes "1.23".
void InputField::typeText(const std::string& utf8) {
    if (!focused_ || readOnly) return;
    std::string next = text_;
    // Walk code points so a multi-byte letter is added or refused whole.
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte tells the length: 110xxxxx (6 after the shift) is two bytes, 1110xxxx (14)
        // three and 11110xxx (30) four. Any other byte is taken alone, so the loop always moves
        // on.
        std::size_t len = c < 0x80         ? 1
                          : (c >> 5) == 6  ? 2
                          : (c >> 4) == 14 ? 3
                          : (c >> 3) == 30 ? 4
                                           : 1;
        std::string cp = utf8.substr(i, len);
        i += len;
        if (cp == "\n" || cp == "\r") continue;
        // At the limit nothing more can fit, so the rest of the input is dropped. A refused
        // character is merely skipped.
        if (characterLimit > 0 && utf8Length(next) >= static_cast<std::size_t>(characterLimit))
            break;
        if (!allowedChar(contentType, cp, next)) continue;
        next += cp;
    }
    setText(next);
}

void InputField::backspace() {
    if (!focused_ || readOnly || text_.empty()) return;
    std::string next = text_;
    // Steps back over continuation bytes to the lead byte, so a multi-byte letter disappears as a
    // whole.
    std::size_t i = next.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(next[i]) & 0xC0) == 0x80) --i;
    next.resize(i);
    setText(next);
}

// Listeners get onSubmit first and onEndEdit after it, the latter through deactivate.
void InputField::submit() {
    if (!focused_) return;
    onSubmit.invoke(text_);
    deactivate();
}

std::string InputField::displayText() const {
    if (contentType == ContentType::Password || contentType == ContentType::Pin)
        return std::string(utf8Length(text_), '*');
    return text_;
}

void InputField::OnDisable() {
    // A field that is disabled while being edited ends the edit, so onEndEdit still arrives.
    if (focused_) deactivate();
}

void InputField::refresh() {
    if (Node* t = textComponent.get())
        if (auto* tx = t->get<Text>()) tx->text = displayText();
    // The placeholder is visible only while the field is empty, with or without focus.
    if (Node* p = placeholder.get()) p->setActive(text_.empty());
}

void InputField::remap(const CloneMap& map) {
    Selectable::remap(map);
    textComponent = map.map(textComponent);
    placeholder = map.map(placeholder);
}

// ---- Dropdown ----

void Dropdown::setValueWithoutNotify(int v) {
    if (options.empty())
        v = 0;
    else
        v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    value_ = v;
    refreshShownValue();
}

void Dropdown::setValue(int v) {
    int before = value_;
    // Clamped before the comparison, so that asking for 9 with three options counts as 2, and does
    // nothing if 2 is already chosen.
    if (!options.empty()) v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    // Choosing the shown option again changes nothing, not even the caption.
    if (v == before && !options.empty()) return;
    setValueWithoutNotify(v);
    if (value_ != before) onValueChanged.invoke(value_);
}

void Dropdown::addOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, ""});
    // The chosen index stays the same, but it may have had no option to show until now.
    refreshShownValue();
}

// Resets the value to 0 without invoking onValueChanged.
void Dropdown::clearOptions() {
    options.clear();
    value_ = 0;
    refreshShownValue();
}

// An index without an option, as with an empty list, blanks the caption.
void Dropdown::refreshShownValue() {
    if (Node* c = captionText.get())
        if (auto* t = c->get<Text>())
            t->text = (value_ >= 0 && value_ < static_cast<int>(options.size()))
                          ? options[value_].text
                          : "";
}

// Builds the list anew on each opening from the current options, as children of the drop-down's
// own node. Each item is a button that sets the value and closes the list.
void Dropdown::show() {
    if (expanded_ || !nodePtr() || !isInteractable()) return;
    expanded_ = true;
    Node* list = node().addChild("Dropdown List");
    list_ = NodeRef(list);
    Vec2 size = node().rectSize();
    // One row is as high as the drop-down itself, or 40 when it has no height yet.
    float itemH = size.y > 0 ? size.y : 40;
    // The list's top edge is tied to the bottom edge of the drop-down and spans its width, so it
    // hangs below. Three options of height 40 make it 120 high.
    list->setPivot({0.5f, 1});
    list->setAnchors({0, 0}, {1, 0});
    list->setSizeDelta({0, itemH * static_cast<float>(options.size())});
    list->setAnchoredPosition({0, 0});
    auto& back = list->add<Image>();
    // The list wears the drop-down's own picture, so it stands apart from what lies beneath.
    if (const Image* own = node().get<Image>()) {
        back.sprite = own->sprite;
        back.type = own->type;
        back.setColor(own->color());
    }
    // The listeners keep a node reference and look the drop-down up again on each click, so they
    // do nothing once it is gone.
    NodeRef self(nodePtr());
    // The items speak in the caption's size.
    const Text* caption = captionText ? captionText->get<Text>() : nullptr;
    for (std::size_t i = 0; i < options.size(); ++i) {
        Node* item = list->addChild("Item " + std::to_string(i));
        item->setAnchors({0, 1}, {1, 1});
        item->setPivot({0.5f, 1});
        item->setSizeDelta({0, itemH});
        // Rows are placed downwards from the list's top: with height 40, item 2 sits at -80.
        item->setAnchoredPosition({0, -itemH * static_cast<float>(i)});
        // Only the chosen option is tinted; the others show the list through.
        item->add<Image>().setColor(static_cast<int>(i) == value_ ? Color(0, 0, 0, 0.1f)
                                                                  : Color(1, 1, 1, 0));
        Node* label = item->addChild("Item Label");
        label->stretchToParent();
        label->setSizeDelta({-24, 0});
        auto& tx = label->add<Text>();
        tx.text = options[i].text;
        if (caption) tx.fontSize = caption->fontSize;
        // The label lies over the item and would otherwise catch the pointer meant for the button.
        tx.raycastTarget = false;
        tx.alignment = TextAnchor::MiddleLeft;
        tx.setColor(Color::black());
        int index = static_cast<int>(i);
        item->add<Button>().onClick.addListener([self, index] {
            if (Node* n = self.get())
                if (auto* d = n->get<Dropdown>()) {
                    d->setValue(index);
                    d->hide();
                }
        });
    }
}

void Dropdown::hide() {
    // The flag and the reference are reset together, so the next show starts from a clean state.
    if (!expanded_) return;
    expanded_ = false;
    if (Node* l = list_.get()) Destroy(l);
    list_ = NodeRef();
}

void Dropdown::pointerClick() {
    if (!isInteractable()) return;
    if (expanded_)
        hide();
    else
        show();
}

// ---- ScrollRect ----

Node* ScrollRect::viewportNode() const {
    // Without a separate viewport, the scroll widget's own node serves as the window.
    if (Node* v = viewport.get()) return v;
    return nodePtr();
}

namespace {
// Content and viewport bounds in the viewport's local space.
struct Bounds {
    Rect view, content;
};
// Converts the content's four world corners to the viewport's space and takes the box around them,
// so scaled or rotated content is measured by what it covers there.
Bounds boundsOf(Node* vp, Node* content) {
    Bounds b;
    b.view = vp->localRect();
    Vec2 c[4];
    content->worldCorners(c);
    Affine2D inv = vp->worldMatrix().inverse();
    float minx = 1e30f, miny = 1e30f, maxx = -1e30f, maxy = -1e30f;
    for (auto& p : c) {
        Vec2 l = inv.apply(p);
        minx = std::min(minx, l.x);
        miny = std::min(miny, l.y);
        maxx = std::max(maxx, l.x);
        maxy = std::max(maxy, l.y);
    }
    b.content = {minx, miny, maxx - minx, maxy - miny};
    return b;
}
}  // namespace

// 0 is the left or bottom end, 1 the right or top end. With a view 100 wide at x 0 and content 300
// wide at x -50, the hidden width is 200 and the result 50 / 200 = 0.25. An axis on which the
// content fits gives 0.
Vec2 ScrollRect::normalizedPosition() const {
    Node* c = content.get();
    Node* vp = viewportNode();
    if (!c || !vp) return {0, 0};
    Bounds b = boundsOf(vp, c);
    Vec2 out{0, 0};
    float hx = b.content.w - b.view.w;
    float hy = b.content.h - b.view.h;
    out.x = hx > 0.001f ? (b.view.x - b.content.x) / hx : 0;
    out.y = hy > 0.001f ? (b.view.y - b.content.y) / hy : 0;
    return {clamp01(out.x), clamp01(out.y)};
}

// The inverse of normalizedPosition: with the same numbers, 0.25 asks for the content's left edge
// at 0 - 0.25 * 200 = -50, and the content is shifted by the difference from where it is. An axis
// that is switched off or has nothing hidden is left alone.
void ScrollRect::setNormalizedPosition(Vec2 p) {
    Node* c = content.get();
    Node* vp = viewportNode();
    if (!c || !vp) return;
    Vec2 before = normalizedPosition();
    Bounds b = boundsOf(vp, c);
    float hx = b.content.w - b.view.w;
    float hy = b.content.h - b.view.h;
    Vec2 ap = c->anchoredPosition();
    // Content moves in the viewport's space; the content's parent is normally the viewport.
    if (horizontal && hx > 0) {
        float wantX = b.view.x - clamp01(p.x) * hx;
        ap.x += wantX - b.content.x;
    }
    if (vertical && hy > 0) {
        float wantY = b.view.y - clamp01(p.y) * hy;
        ap.y += wantY - b.content.y;
    }
    c->setAnchoredPosition(ap);
    // Compares the position actually reached, so a call that moves nothing raises no event.
    if (!(normalizedPosition() == before)) onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::setVerticalNormalizedPosition(float y) {
    setNormalizedPosition({normalizedPosition().x, y});
}
void ScrollRect::setHorizontalNormalizedPosition(float x) {
    setNormalizedPosition({x, normalizedPosition().y});
}

void ScrollRect::beginDrag(Vec2) {
    dragging_ = true;
    // Taking hold of the content stops a glide still under way from an earlier drag.
    velocity_ = {};
    lastDelta_ = {};
    onBeginDrag.invoke();
}

void ScrollRect::drag(Vec2, Vec2 delta) {
    Node* c = content.get();
    if (!c) return;
    Vec2 before = normalizedPosition();
    Vec2 ap = c->anchoredPosition();
    Vec2 move{horizontal ? delta.x : 0, vertical ? delta.y : 0};
    // Deltas are world units; content moves in its parent's units.
    if (Node* p = c->parent()) {
        // A drag of 10 world units under a parent scaled by 2 moves the content 5 units. An axis
        // scaled to almost zero is not divided.
        Vec2 s = p->lossyScale();
        if (std::fabs(s.x) > 1e-6f) move.x /= s.x;
        if (std::fabs(s.y) > 1e-6f) move.y /= s.y;
    }
    c->setAnchoredPosition(ap + move);
    clampContent();
    double dt = nodePtr() ? context().clock().unscaledDeltaTime() : 0;
    // Remembers the speed of the latest movement, in units per second, for the glide after
    // release: 5 units in 0.02 s give 250. Unscaled time keeps this independent of the game's time
    // scale. Without a positive frame time the previous speed stays.
    if (dt > 0) velocity_ = {static_cast<float>(move.x / dt), static_cast<float>(move.y / dt)};
    lastDelta_ = move;
    if (!(normalizedPosition() == before)) onValueChanged.invoke(normalizedPosition());
}

void ScrollRect::endDrag(Vec2) {
    dragging_ = false;
    // With inertia the speed is kept, and LateUpdate goes on moving the content from the next
    // call.
    if (!inertia) velocity_ = {};
    onEndDrag.invoke();
}

void ScrollRect::scroll(Vec2 wheel) {
    Node* c = content.get();
    if (!c) return;
    Vec2 before = normalizedPosition();
    Vec2 ap = c->anchoredPosition();
    // Wheel up shows what is above: content moves down.
    float step = 20 * scrollSensitivity;
    if (vertical) ap.y -= wheel.y * step;
    if (horizontal) ap.x += wheel.x * step;
    c->setAnchoredPosition(ap);
    clampContent();
    if (!(normalizedPosition() == before)) onValueChanged.invoke(normalizedPosition());
}

// Puts content that has left its limits back, so that no gap opens between its edge and the view.
// With a view from 0 to 100 and content 300 wide, content at x 20 moves by -20; content at x -250
// ends at 50 and moves by +50.
void ScrollRect::clampContent() {
    Node* c = content.get();
    Node* vp = viewportNode();
    if (!c || !vp) return;
    Bounds b = boundsOf(vp, c);
    Vec2 ap = c->anchoredPosition();
    float dx = 0, dy = 0;
    if (b.content.w <= b.view.w) {
        dx = b.view.x - b.content.x;  // too small: align the left edges
    } else if (b.content.x > b.view.x) {
        dx = b.view.x - b.content.x;
    } else if (b.content.x + b.content.w < b.view.x + b.view.w) {
        dx = (b.view.x + b.view.w) - (b.content.x + b.content.w);
    }
    if (b.content.h <= b.view.h) {
        dy = (b.view.y + b.view.h) - (b.content.y + b.content.h);  // too small: align the tops
    } else if (b.content.y > b.view.y) {
        dy = b.view.y - b.content.y;
    } else if (b.content.y + b.content.h < b.view.y + b.view.h) {
        dy = (b.view.y + b.view.h) - (b.content.y + b.content.h);
    }
    // A direction that is switched off is never corrected, even if the content lies outside the
    // view there.
    if (!horizontal) dx = 0;
    if (!vertical) dy = 0;
    if (dx != 0 || dy != 0) {
        c->setAnchoredPosition({ap.x + dx, ap.y + dy});
        // Reaching an edge ends the glide on that axis only; the other one goes on.
        if (dx != 0) velocity_.x = 0;
        if (dy != 0) velocity_.y = 0;
    }
}

void ScrollRect::LateUpdate() {
    // While the pointer holds the content, drag alone moves it.
    if (dragging_) return;
    Node* c = content.get();
    if (!c) return;
    double dt = context().clock().unscaledDeltaTime();
    if (dt <= 0) return;
    // Below 1 unit per second on both axes the glide counts as finished, and the speed is set to
    // zero.
    if (inertia && (std::fabs(velocity_.x) > 1 || std::fabs(velocity_.y) > 1)) {
        Vec2 before = normalizedPosition();
        // decelerationRate is the share of speed left after one second. Raising it to the frame
        // time makes the slowdown independent of the frame rate: a rate of 0.25 over half a second
        // leaves 0.5.
        float k = static_cast<float>(std::pow(decelerationRate, dt));
        velocity_ = velocity_ * k;
        Vec2 ap = c->anchoredPosition();
        c->setAnchoredPosition({ap.x + (horizontal ? velocity_.x * static_cast<float>(dt) : 0),
                                ap.y + (vertical ? velocity_.y * static_cast<float>(dt) : 0)});
        clampContent();
        if (!(normalizedPosition() == before)) onValueChanged.invoke(normalizedPosition());
    } else {
        velocity_ = {};
    }
}

void ScrollRect::remap(const CloneMap& map) {
    content = map.map(content);
    viewport = map.map(viewport);
}

// ---- LayoutGroup ----

namespace {
// A negative preferred size means not set and keeps the node's current size on that axis; 0 is a
// real preference.
Vec2 childPreferred(Node& n) {
    Vec2 s = n.rectSize();
    if (auto* le = n.get<LayoutElement>()) {
        if (le->preferredWidth >= 0) s.x = le->preferredWidth;
        if (le->preferredHeight >= 0) s.y = le->preferredHeight;
    }
    return s;
}
// Chooses the children that take part: inactive ones, those about to be destroyed and those with
// ignoreLayout take no room. Both preferredSize and rebuild use it, so they agree on the set.
std::vector<Node*> layoutChildren(Node& n, bool reverse) {
    std::vector<Node*> out;
    for (auto& c : n.children()) {
        if (!c->activeSelf() || c->destroyPending()) continue;
        if (auto* le = c->get<LayoutElement>(); le && le->ignoreLayout) continue;
        out.push_back(c.get());
    }
    if (reverse) std::reverse(out.begin(), out.end());
    return out;
}
// 0 left/top, 0.5 centre, 1 right/bottom for the alignment's column and row.
float alignX(TextAnchor a) {
    // Relies on the enum listing its values row by row, three to a row: value 5 is column 2 (5 %
    // 3), giving 1, and row 1 (5 / 3), giving 0.5 in alignY.
    int col = static_cast<int>(a) % 3;
    return col * 0.5f;
}
float alignY(TextAnchor a) {
    int row = static_cast<int>(a) / 3;
    return row * 0.5f;
}
}  // namespace

void LayoutGroup::OnEnable() {
    context().lifecycle().addLayout(this);
}

void LayoutGroup::OnDisable() {
    context().lifecycle().removeLayout(this);
}

// Size needed for the children plus padding. Along the direction of the layout sizes add up,
// across it the largest counts. The order of the children does not matter, so they are not
// reversed here.
Vec2 LayoutGroup::preferredSize() const {
    Node& n = node();
    auto kids = layoutChildren(n, false);
    float w = 0, h = 0;
    if (kind == Kind::Vertical) {
        for (std::size_t i = 0; i < kids.size(); ++i) {
            Vec2 s = childPreferred(*kids[i]);
            w = std::max(w, s.x);
            // Spacing goes between children only, hence not before the first: heights 30, 40 and
            // 50 with spacing 10 give 140.
            h += s.y + (i ? spacing : 0);
        }
    } else if (kind == Kind::Horizontal) {
        for (std::size_t i = 0; i < kids.size(); ++i) {
            Vec2 s = childPreferred(*kids[i]);
            h = std::max(h, s.y);
            w += s.x + (i ? spacing : 0);
        }
    } else {
        int cols =
            constraintCount > 0 ? constraintCount : std::max(1, static_cast<int>(kids.size()));
        if (constraintCount <= 0) {
            float inner = n.rectSize().x - static_cast<float>(padding.left + padding.right);
            // As many columns as fit the current width. One gap is added on top because n cells
            // have only n - 1 gaps: an inner width of 320 with cells of 100 and gaps of 10 gives
            // 330 / 110 = 3. At least one column is always used.
            cols = std::max(
                1, static_cast<int>((inner + gridSpacing.x) / (cellSize.x + gridSpacing.x)));
        }
        // Rounds up, so a partly filled last row counts: 7 children in 3 columns need (7 + 2) / 3
        // = 3 rows.
        int rows = kids.empty() ? 0 : (static_cast<int>(kids.size()) + cols - 1) / cols;
        // Fewer children than columns take only the width they fill: two cells of 100 with a gap
        // of 10 give 210, even if three would fit.
        int usedCols = std::min(cols, static_cast<int>(kids.size()));
        w = usedCols * cellSize.x + std::max(0, usedCols - 1) * gridSpacing.x;
        h = rows * cellSize.y + std::max(0, rows - 1) * gridSpacing.y;
    }
    return {w + static_cast<float>(padding.left + padding.right),
            h + static_cast<float>(padding.top + padding.bottom)};
}

// Fits the node to its children if asked, then places each child inside the padding. The fitting
// has to come first, since the rectangle and alignment below are computed from the final size.
void LayoutGroup::rebuild() {
    if (!nodePtr()) return;
    Node& n = node();
    auto kids = layoutChildren(n, reverseArrangement);
    if (fitContentVertical || fitContentHorizontal) {
        Vec2 pref = preferredSize();
        Vec2 cur = n.rectSize();
        n.setSize({fitContentHorizontal ? pref.x : cur.x, fitContentVertical ? pref.y : cur.y});
    }
    Rect r = n.localRect();
    float innerW = r.w - static_cast<float>(padding.left + padding.right);
    float innerH = r.h - static_cast<float>(padding.top + padding.bottom);
    float left = r.x + static_cast<float>(padding.left);
    float top = r.y + r.h - static_cast<float>(padding.top);
    // Measured again after the resize, because a grid without a fixed column count may now have
    // other columns. Padding is taken off so that it compares with the inner size.
    Vec2 content = preferredSize();
    content.x -= static_cast<float>(padding.left + padding.right);
    content.y -= static_cast<float>(padding.top + padding.bottom);
    float ax = alignX(childAlignment), ay = alignY(childAlignment);
    // Place a child's rectangle with its top-left corner at (x, y) in this node's space.
    auto place = [&](Node& c, float x, float y, Vec2 size) {
        // Both anchors at the centre make the size independent of the parent's, so the child keeps
        // exactly what is set here. The position is that of the pivot: corner (10, 100), size 40
        // by 20 and a centred pivot give (30, 90). Depth is kept.
        c.setAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        c.setSize(size);
        Vec2 piv = c.pivot();
        c.setLocalPosition({x + piv.x * size.x, y - (1 - piv.y) * size.y, c.localPosition().z});
    };
    if (kind == Kind::Vertical) {
        float total = content.y;
        // The room left over is split by the alignment: inner height 200 with 140 used and a
        // centred row starts 30 below the top. Content larger than the inner area makes this
        // negative and sticks out accordingly.
        float y = top - (innerH - total) * ay;
        for (Node* c : kids) {
            Vec2 s = childPreferred(*c);
            // Either flag stretches the child to the full inner width, which leaves nothing for
            // the horizontal alignment to shift.
            if (childControlWidth || childForceExpandWidth) s.x = innerW;
            float x = left + (innerW - s.x) * ax;
            place(*c, x, y, s);
            y -= s.y + spacing;
        }
    } else if (kind == Kind::Horizontal) {
        // Mirrors the vertical case: x advances to the right, and the flags for height stretch
        // across the row.
        float total = content.x;
        float x = left + (innerW - total) * ax;
        for (Node* c : kids) {
            Vec2 s = childPreferred(*c);
            if (childControlHeight || childForceExpandHeight) s.y = innerH;
            float y = top - (innerH - s.y) * ay;
            place(*c, x, y, s);
            x += s.x + spacing;
        }
    } else {
        // Has to use the same column rule as preferredSize, or the block would be aligned by a
        // size it does not have.
        int cols = constraintCount;
        if (cols <= 0)
            cols = std::max(
                1, static_cast<int>((innerW + gridSpacing.x) / (cellSize.x + gridSpacing.x)));
        float x0 = left + (innerW - content.x) * ax;
        float y0 = top - (innerH - content.y) * ay;
        for (std::size_t i = 0; i < kids.size(); ++i) {
            // Fills row by row from the top left: with 3 columns, child 4 lands in column 1 of row
            // 1. Each child gets cellSize, whatever size it prefers.
            int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
            place(*kids[i], x0 + col * (cellSize.x + gridSpacing.x),
                  y0 - row * (cellSize.y + gridSpacing.y), cellSize);
        }
    }
}

}  // namespace zintu::engine
