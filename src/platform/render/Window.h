#pragma once
// The desktop window: SDL2 events in, the scene tree out, at most 60 frames a second.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/render/Letterbox.h"
#include "platform/render/WindowPlacement.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace zintu::engine {
class Input;
class Node;
}  // namespace zintu::engine

namespace zintu::render {

struct Graphics;
class SceneRenderer;

// Turns SDL events into the engine's input: mouse press and release (taps and drags), wheel,
// Escape and Backspace (the back key), typing, window hidden/shown (pause/resume), close (quit).
class EventTranslator {
  public:
    explicit EventTranslator(engine::Input& input) : input_(input) {}
    // Where the layout is drawn and how many output pixels one window coordinate holds.
    void setView(const Viewport& vp, float pixelsPerPoint) {
        vp_ = vp;
        ppp_ = pixelsPerPoint;
    }
    // Returns true when the event was used.
    bool handle(const SDL_Event& e);
    bool paused() const { return paused_; }
    // The window lost its picture since the last call (shown, exposed, resized).
    bool takeRedraw() { return std::exchange(redraw_, false); }

  private:
    engine::Vec2 toLayout(int x, int y) const;
    engine::Input& input_;
    Viewport vp_;
    float ppp_ = 1;
    bool paused_ = false;
    bool redraw_ = false;
    int lastX_ = 0, lastY_ = 0;  // last pointer position, window coordinates
};

class Window {
  public:
    // Needs SDL's video subsystem; check ok() after. `place` is the drawing area's size and
    // position on the desktop.
    Window(Graphics& graphics, const std::string& title, const WindowRect& place);
    // The usable bounds of every display (the first is the primary); needs the video subsystem.
    static std::vector<WindowRect> usableDisplays();
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    bool ok() const { return renderer_ != nullptr; }
    const std::string& error() const { return error_; }

    // Feeds pending events to the translator; false once the window was closed.
    void pumpEvents(EventTranslator& translator);
    void draw(const std::vector<engine::Node*>& roots);
    // Sleeps until an event arrives or `seconds` have passed (the event stays queued).
    void waitEvents(double seconds);
    // Where the window stands now (to open there next time).
    WindowRect placement() const;
    // Current layout placement in output pixels and pixels per window point (HiDPI).
    Viewport viewport() const;
    float pixelsPerPoint() const;

  private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    std::string error_;
};

}  // namespace zintu::render
