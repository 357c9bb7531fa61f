// The prize wheel's panel: the wheel and its eight slices, the pointer at the top, the ring of
// lights, the cover, the result frame and the buttons.
#include <cmath>

#include "platform/engine/Widgets.h"
#include "shared/Labels.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"
#include "shop/ShopScene.h"
#include "shop/WheelOfFortune.h"

namespace zintu::shop {

using namespace zintu::engine;
namespace L = labels::online;

namespace {
using build::kInk;
using build::kGold;

// Prizes by slice, clockwise from the top of the drawn wheel; each slice covers 45 degrees.
const char* const kPrizes[8] = {"500", "100", "1000", "250", "2000", "150", "750", "300"};
constexpr float kSlice = 45.f;
constexpr Vec2 kCentre{375, 760};
constexpr float kWheelSize = 520;

}  // namespace

void BuildWheelPanel(Node* panel, Node* body, const LabelMaker& label) {
    auto& w = WheelIn(*panel);
    w.WheelParentPanel = panel;
    label(body, "Title", L::kDailyWheel, {375, 1110}, {500, 70}, 42);

    // The ring of lights steps around the wheel while the screen is open.
    Node* ring = build::place(body, "InnerRing", kCentre, {600, 600});
    for (int i = 0; i < 20; ++i) {
        const float rad = static_cast<float>(i) * 18.f * 3.14159265f / 180.f;
        const Vec2 at{kCentre.x + 282 * std::cos(rad), kCentre.y + 282 * std::sin(rad)};
        build::image(ring, "Light" + std::to_string(i), "glow", at, {26, 26},
                     i % 2 ? Color::rgba8(255, 240, 170) : Color::rgba8(255, 150, 60));
    }
    w.InnerRing = ring;

    // The wheel turns with its slice labels. Slice i is drawn i * 45 degrees clockwise from the
    // top, so it is under the pointer once the wheel has turned i * 45 degrees the other way.
    Image* wheel = build::image(body, "Wheel", "prizeWheel", kCentre, {kWheelSize, kWheelSize});
    w.wheelpanel = &wheel->node();
    for (int i = 0; i < 8; ++i) {
        const float deg = 90.f - kSlice * static_cast<float>(i);
        const float rad = deg * 3.14159265f / 180.f;
        const Vec2 at{kCentre.x + 165 * std::cos(rad), kCentre.y + 165 * std::sin(rad)};
        Node* slice = build::place(&wheel->node(), "Slice" + std::to_string(i), at, {150, 60});
        slice->setLocalEulerAngles({0, 0, -kSlice * static_cast<float>(i)});
        Text* prize = build::text(slice, "Prize", kPrizes[i], at, {150, 60}, 38,
                                  TextAnchor::MiddleCenter, kInk);
        prize->node().stretchToParent();
        prize->fontStyle = FontStyle::Bold;
        w.items.emplace_back(slice);
        const float lo = kSlice * static_cast<float>(i) - kSlice / 2;
        // Slice 0 reaches over 0 degrees: its upper half here, its lower half as the default.
        w.itemsrotation.push_back(i == 0 ? Vec2{0, kSlice / 2} : Vec2{lo, lo + kSlice});
    }
    build::image(body, "Pointer", "wheelPointer", {kCentre.x, kCentre.y + 270}, {70, 100});

    // The cover hides the wheel until the spin.
    Image* cover =
        build::image(body, "Cover", "circleMask", kCentre, {500, 500}, Color::rgba8(64, 40, 90));
    build::image(&cover->node(), "Coin", "coin", {kCentre.x, kCentre.y + 40}, {140, 140});
    label(&cover->node(), "Text", L::kDailyReward, {kCentre.x, kCentre.y - 90}, {400, 70}, 40);
    w.closeWheelOfFortunePanel = cover;

    Image* frame = build::image(body, "ResultFrame", "panel", kCentre, {360, 140},
                                Color(1, 1, 1, 0), build::Slicing::ByName);
    frame->raycastTarget = false;
    w.rectangle = frame;
    Text* result = build::bestFit(
        build::text(body, "Result", "", kCentre, {320, 110}, 72, TextAnchor::MiddleCenter, kGold));
    result->fontStyle = FontStyle::Bold;
    result->setAlpha(0);
    w.textText = result;

    engine::NodeRef wheelNode = w.nodePtr();
    engine::NodeRef panelRef = panel;
    auto withWheel = [wheelNode](void (WheelOfFortune::*step)()) {
        return [wheelNode, step] {
            Node* n = wheelNode.get();
            if (auto* me = n ? n->get<WheelOfFortune>() : nullptr) (me->*step)();
        };
    };
    auto sendDown = [panelRef] {
        if (Node* p = panelRef.get())
            if (auto* a = p->get<PanelAnimator>()) a->SendItDown();
    };

    Image* spin = build::image(body, "SpinButton", "button_orange", {375, 400}, {360, 96},
                               Color::white(), build::Slicing::ByName);
    build::clickable(&spin->node(), withWheel(&WheelOfFortune::StartWheelOfFortune));
    label(&spin->node(), "Text", L::kSpinTheWheel, {375, 400}, {330, 80}, 32);
    w.startButton = spin;

    Image* resume = build::image(body, "ResumeButton", "button_green", {375, 290}, {300, 84},
                                 Color(1, 1, 1, 0), build::Slicing::ByName);
    auto after = withWheel(&WheelOfFortune::AfterFinishResultEvent);
    build::clickable(&resume->node(), [after, sendDown] {
        sendDown();
        after();
    });
    resume->raycastTarget = false;
    Text* resumeText = label(&resume->node(), "Text", L::kContinue, {375, 290}, {280, 70}, 30);
    resumeText->setAlpha(0);
    w.resumeBtn = resume;
    w.resumeText = resumeText;

    label(body, "Renewed", L::kWheelDailyNotice, {375, 205}, {600, 44}, 22);
    Image* close = build::image(body, "CloseButton", "closeButton", {670, 1130}, {70, 70});
    auto closed = withWheel(&WheelOfFortune::OnWheelOfFortuneClosed);
    build::clickable(&close->node(), [closed, sendDown] {
        sendDown();
        closed();
    });
}

}  // namespace zintu::shop
