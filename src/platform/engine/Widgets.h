#pragma once
// UI widgets. They hold state only; the renderer draws them and Input drives them.
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace zintu::engine {

// Sprite name -> native size, filled by the renderer's art at start. Headless code can
// register sizes itself.
class SpriteCatalog {
  public:
    void set(const std::string& name, Vec2 size) { sizes_[name] = size; }
    bool has(const std::string& name) const { return sizes_.count(name) != 0; }
    std::optional<Vec2> size(const std::string& name) const;
    std::vector<std::string> names() const;

  private:
    std::unordered_map<std::string, Vec2> sizes_;
};

// Anything drawn with a colour: Image, Text, or a game's own graphic.
class Graphic : public Component {
  public:
    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    float alpha() const { return color_.a; }
    void setAlpha(float a) { color_.a = a; }
    // Receives pointer hits (an active, enabled graphic with raycastTarget blocks what is below).
    bool raycastTarget = true;

  private:
    Color color_ = Color::white();
};

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { None, Horizontal, Vertical, Radial90, Radial180, Radial360 };
// Fill origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top;
// Radial360 0 bottom, 1 right, 2 top, 3 left.
class Image : public Cloneable<Image, Graphic> {
  public:
    std::string sprite;  // name in the renderer's art; empty draws a plain rectangle
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::None;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    float fillAmount() const { return fillAmount_; }
    void setFillAmount(float f) { fillAmount_ = clamp01(f); }
    // Sizes the node to the sprite's native size from the context's SpriteCatalog (unknown
    // sprites leave the size alone).
    void setNativeSize();

  private:
    float fillAmount_ = 1;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold, Italic, BoldItalic };

// A piece of text with one style, from parsing rich-text tags.
struct TextRun {
    std::string text;  // UTF-8
    Color color;       // the Text's colour unless a <color> tag set it (alpha multiplies)
    bool bold = false;
    bool italic = false;
    int size = 0;  // 0: the Text's font size
    bool operator==(const TextRun&) const = default;
};

// Parses <color=red>..</color>, <color=#RRGGBB>, <color=#RRGGBBAA>, <color="#..">, <b>, <i>,
// <size=N>. Unknown or unbalanced tags stay as literal text.
std::vector<TextRun> parseRichText(const std::string& text, Color base, bool bold = false,
                                   bool italic = false);
// Named colour or #hex -> colour.
std::optional<Color> parseColorName(std::string_view name);

class Text : public Cloneable<Text, Graphic> {
  public:
    std::string text;  // UTF-8
    int fontSize = 14;
    std::string font = "DejaVuSans";
    FontStyle fontStyle = FontStyle::Normal;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool richText = true;
    bool wrap = true;  // horizontal wrap; false overflows
    bool bestFit = false;
    int bestFitMin = 10;
    int bestFitMax = 40;
    float lineSpacing = 1;
    // The text split into styled runs (plain text is one run).
    std::vector<TextRun> runs() const;
    // The text without tags.
    std::string plainText() const;
};

// Colour tint of a selectable, applied by the renderer to its target graphic.
struct ColorBlock {
    Color normal = Color::white();
    Color highlighted = Color::rgba8(245, 245, 245);
    Color pressed = Color::rgba8(200, 200, 200);
    Color disabled = Color(200 / 255.f, 200 / 255.f, 200 / 255.f, 0.5f);
};

// Base of the interactive widgets.
class Selectable : public Component {
  public:
    bool interactable = true;
    ColorBlock colors;
    // The graphic tinted (defaults to the Image on the same node).
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* g) { target_ = g ? g->nodePtr() : nullptr; }
    // interactable, and no CanvasGroup above says otherwise.
    bool isInteractable() const;
    bool pressed() const { return pressed_; }
    Color currentTint() const;
    // Pointer events from Input.
    virtual void pointerDown() { pressed_ = true; }
    virtual void pointerUp() { pressed_ = false; }
    virtual void pointerClick() {}
    void remap(const CloneMap& map) override { target_ = map.map(target_); }

  private:
    NodeRef target_;
    bool pressed_ = false;
};

class Button : public Cloneable<Button, Selectable> {
  public:
    Event<> onClick;
    // Runs the listeners (as a tap does; does nothing when not interactable).
    void Invoke();
    void pointerClick() override { Invoke(); }
};

class Toggle;
// At most one toggle of the group is on (none allowed when allowSwitchOff).
class ToggleGroup : public Cloneable<ToggleGroup> {
  public:
    bool allowSwitchOff = false;
    std::vector<Toggle*> toggles() const;
    Toggle* activeToggle() const;
    void notifyOn(Toggle* t);
    void setAllTogglesOff();
    void registerToggle(Toggle* t);
    void unregisterToggle(Toggle* t);

  private:
    std::vector<Toggle*> toggles_;
};

class Toggle : public Cloneable<Toggle, Selectable> {
  public:
    ~Toggle() override;
    Event<bool> onValueChanged;
    bool isOn() const { return isOn_; }
    // Sets the state; listeners run only on a change, and only when notify.
    void setIsOn(bool on, bool notify = true);
    void setGroup(ToggleGroup* g);
    ToggleGroup* group() const { return group_; }
    // Graphic shown while on (its `enabled` follows isOn).
    NodeRef graphic;
    void pointerClick() override;
    void OnEnable() override;
    void remap(const CloneMap& map) override;
    Toggle() = default;
    Toggle(const Toggle& o);

  private:
    friend class ToggleGroup;
    bool isOn_ = false;
    ToggleGroup* group_ = nullptr;
    void applyGraphic();
    void switchOff(bool notify);  // by the group, past the "keep one on" rule
};

enum class ContentType {
    Standard,
    IntegerNumber,
    DecimalNumber,
    Alphanumeric,
    Name,
    Email,
    Password,
    Pin
};

class InputField : public Cloneable<InputField, Selectable> {
  public:
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;
    Event<std::string> onSubmit;
    int characterLimit = 0;  // in characters (UTF-8 code points); 0 = no limit
    ContentType contentType = ContentType::Standard;
    bool readOnly = false;
    NodeRef textComponent;  // node with the Text that shows the value
    NodeRef placeholder;    // node shown while the value is empty
    const std::string& text() const { return text_; }
    // Sets the value (cut to characterLimit); onValueChanged runs on a change when notify.
    void setText(const std::string& t, bool notify = true);
    bool focused() const { return focused_; }
    void activate();    // focus (also by a tap)
    void deactivate();  // unfocus; runs onEndEdit
    // Typing while focused (from Input): appends, respecting the limit and content type.
    void typeText(const std::string& utf8);
    void backspace();
    void submit();  // Return: onSubmit, onEndEdit, unfocus
    // Displayed text (password as '*'); kept in the textComponent.
    std::string displayText() const;
    void pointerClick() override { activate(); }
    void OnDisable() override;
    void remap(const CloneMap& map) override;

  private:
    std::string text_;
    bool focused_ = false;
    void refresh();
};

class Dropdown : public Cloneable<Dropdown, Selectable> {
  public:
    struct Option {
        std::string text;
        std::string sprite;
    };
    std::vector<Option> options;
    Event<int> onValueChanged;
    NodeRef captionText;  // node with the Text showing the chosen option
    int value() const { return value_; }
    void setValue(int v);  // clamped; the shown value again does nothing; listeners on a change
    void setValueWithoutNotify(int v);
    void addOptions(const std::vector<std::string>& texts);
    void clearOptions();
    void refreshShownValue();
    // The option list: shown by a tap as child nodes "Dropdown List/Item N" with buttons.
    bool expanded() const { return expanded_; }
    void show();
    void hide();
    void pointerClick() override;
    void remap(const CloneMap& map) override { captionText = map.map(captionText); }

  private:
    int value_ = 0;
    bool expanded_ = false;
    NodeRef list_;
};

// Scrolls `content` inside `viewport` (defaults to its own node) by drags.
class ScrollRect : public Cloneable<ScrollRect> {
  public:
    NodeRef content;
    NodeRef viewport;
    bool horizontal = false;
    bool vertical = true;
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;
    Event<Vec2> onValueChanged;
    Event<> onBeginDrag;
    Event<> onEndDrag;
    // 0..1 per axis: x 0 = left edge shown; y 0 = bottom shown, 1 = top shown.
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 p);
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void setVerticalNormalizedPosition(float y);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void setHorizontalNormalizedPosition(float x);
    Vec2 velocity() const { return velocity_; }
    void setVelocity(Vec2 v) { velocity_ = v; }
    void stopMovement() { velocity_ = {}; }
    bool dragging() const { return dragging_; }

    // From Input (world-space deltas).
    void beginDrag(Vec2 pointer);
    void drag(Vec2 pointer, Vec2 delta);
    void endDrag(Vec2 pointer);
    void scroll(Vec2 wheelDelta);  // mouse wheel, in lines
    void LateUpdate() override;    // inertia and clamping
    void remap(const CloneMap& map) override;

  private:
    Vec2 velocity_{};
    bool dragging_ = false;
    Vec2 lastDelta_{};
    double lastDragTime_ = 0;
    Node* viewportNode() const;
    void clampContent();
};

struct Padding {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// Places active children in a column, a row or a grid. Runs at the end of every frame (before
// drawing) and on rebuild(). Children without layout stay where their anchors put them.
class LayoutGroup : public Cloneable<LayoutGroup> {
  public:
    enum class Kind { Vertical, Horizontal, Grid };
    Kind kind = Kind::Vertical;
    Padding padding;
    float spacing = 0;        // vertical / horizontal
    Vec2 gridSpacing{};       // grid
    Vec2 cellSize{100, 100};  // grid
    int constraintCount = 0;  // grid: fixed columns (0: as many as fit)
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    bool childControlWidth = false;  // stretch children across (vertical) / size by content
    bool childControlHeight = false;
    bool childForceExpandWidth = false;
    bool childForceExpandHeight = false;
    bool reverseArrangement = false;
    // Resize this node to the children's total along the layout axis (a content size fitter).
    bool fitContentVertical = false;
    bool fitContentHorizontal = false;
    void rebuild();
    // Total size the children need, padding included.
    Vec2 preferredSize() const;
    // Registers with the end-of-frame layout pass while enabled.
    void OnEnable() override;
    void OnDisable() override;
};

// Preferred size hints for a child of a LayoutGroup.
class LayoutElement : public Cloneable<LayoutElement> {
  public:
    float preferredWidth = -1;
    float preferredHeight = -1;
    bool ignoreLayout = false;
};

// Alpha and interactivity for a whole subtree (multiplies down the tree).
class CanvasGroup : public Cloneable<CanvasGroup> {
  public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};
// Product of every CanvasGroup's alpha from the node up (stops at ignoreParentGroups).
float effectiveAlpha(const Node& n);
bool effectiveInteractable(const Node& n);
bool effectiveBlocksRaycasts(const Node& n);

// Children are drawn (and hit) only inside this node's rectangle, or its inscribed circle.
class Mask : public Cloneable<Mask> {
  public:
    bool showMaskGraphic = true;
    bool circle = false;
};
// Is the world point inside every Mask above the node (node itself included)?
bool insideMasks(const Node& n, Vec2 worldPoint);

}  // namespace zintu::engine
