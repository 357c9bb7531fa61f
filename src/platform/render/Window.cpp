/*
 * Turns SDL events into engine input and owns the SDL window, its renderer and the scene drawn
 * into it. pumpEvents() first hands the current viewport and pixel scale to the EventTranslator,
 * then drains the queue through handle(), which converts pointer positions to layout coordinates.
 * draw() uses the same viewport(), so clicks land on what was drawn. The constructor can fail half
 * way, so ok() must hold before anything draws or measures.
 */
#include "platform/render/Window.h"

#include <SDL.h>

#include <cmath>

#include "platform/engine/Input.h"
#include "platform/render/Offscreen.h"
#include "platform/render/SceneRenderer.h"

namespace zintu::render {

// SDL reports the mouse in window points, while the viewport is in output pixels. On a display
// with two pixels per point, a click at (100, 50) is looked up at pixel (200, 100).
engine::Vec2 EventTranslator::toLayout(int x, int y) const {
    return vp_.toLayout(x * ppp_, y * ppp_);
}

bool EventTranslator::handle(const SDL_Event& e) {
    // The system Back key counts as Escape and the keypad's Enter as Return. Keys not listed still
    // reach the engine, as Other.
    auto key = [](SDL_Keycode k) {
        switch (k) {
            case SDLK_ESCAPE:
                return engine::Key::Escape;
            case SDLK_AC_BACK:
                return engine::Key::Escape;
            case SDLK_BACKSPACE:
                return engine::Key::Backspace;
            case SDLK_RETURN:
            case SDLK_KP_ENTER:
                return engine::Key::Return;
            case SDLK_TAB:
                return engine::Key::Tab;
            case SDLK_LEFT:
                return engine::Key::Left;
            case SDLK_RIGHT:
                return engine::Key::Right;
            case SDLK_UP:
                return engine::Key::Up;
            case SDLK_DOWN:
                return engine::Key::Down;
            case SDLK_SPACE:
                return engine::Key::Space;
            case SDLK_DELETE:
                return engine::Key::Delete;
            default:
                return engine::Key::Other;
        }
    };
    // Reports changes only: a window that is minimised and then hidden pauses the engine once.
    auto pause = [this](bool on) {
        if (paused_ == on) return;
        paused_ = on;
        input_.applicationPause(on);
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Stored before the button test, so presses of other buttons also update the position
            // the wheel uses.
            lastX_ = e.button.x, lastY_ = e.button.y;
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            input_.pointerDown(toLayout(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEBUTTONUP:
            lastX_ = e.button.x, lastY_ = e.button.y;
            if (e.button.button != SDL_BUTTON_LEFT) return false;
            input_.pointerUp(toLayout(e.button.x, e.button.y));
            return true;
        case SDL_MOUSEMOTION:
            lastX_ = e.motion.x, lastY_ = e.motion.y;
            input_.pointerMove(toLayout(e.motion.x, e.motion.y));
            return true;
        case SDL_MOUSEWHEEL: {
            float dx = float(e.wheel.x), dy = float(e.wheel.y);
            // With a flipped ("natural") direction SDL delivers negated amounts; turning them back
            // gives the engine one sign convention.
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            // The wheel scrolls what lies under the pointer's last position.
            input_.wheel(toLayout(lastX_, lastY_), {dx, dy});
            return true;
        }
        case SDL_KEYDOWN:
            // Auto-repeat is swallowed here, so a held key gives one keyDown. Repeated characters
            // still come through SDL_TEXTINPUT.
            if (e.key.repeat) return true;
            input_.keyDown(key(e.key.keysym.sym));
            return true;
        case SDL_KEYUP:
            input_.keyUp(key(e.key.keysym.sym));
            return true;
        case SDL_TEXTINPUT:
            input_.textInput(e.text.text);
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    pause(true);
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // Does nothing if the engine was not paused, so maximising a visible window
                    // only asks for a redraw.
                    pause(false);
                    redraw_ = true;
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    redraw_ = true;
                    return true;
                case SDL_WINDOWEVENT_CLOSE:
                    // SDL also sends SDL_QUIT when the last window closes, so one close can reach
                    // quit() twice.
                    input_.quit();
                    return true;
                default:
                    return false;
            }
        case SDL_APP_WILLENTERBACKGROUND:
            pause(true);
            return true;
        case SDL_APP_DIDENTERFOREGROUND:
            pause(false);
            return true;
        case SDL_QUIT:
            input_.quit();
            return true;
        default:
            return false;
    }
}

std::vector<WindowRect> Window::usableDisplays() {
    std::vector<WindowRect> out;
    const int n = SDL_GetNumVideoDisplays();
    for (int i = 0; i < n; ++i) {
        SDL_Rect r;
        // Falls back to the full display bounds when the usable area is unknown, and skips a
        // display that offers neither. If SDL reports an error instead of a count, the loop does
        // not run and the list is empty.
        if (SDL_GetDisplayUsableBounds(i, &r) == 0 || SDL_GetDisplayBounds(i, &r) == 0)
            out.push_back({r.x, r.y, r.w, r.h});
    }
    return out;
}

Window::Window(Graphics& graphics, const std::string& title, const WindowRect& place) {
    // Asks for linear filtering. SDL reads this hint when a texture is created, so it has to be
    // set before the scene makes any.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    window_ = SDL_CreateWindow(title.c_str(), place.x, place.y, place.w, place.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error_ = SDL_GetError();
        return;
    }
    // The same minimum that chooseWindowPlacement() demands of a saved size, so a window the user
    // shrank can be restored.
    SDL_SetWindowMinimumSize(window_, kMinWindowWidth, kMinWindowHeight);
    renderer_ =
        SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // Without an accelerated renderer, the software one is tried before giving up.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        // The window exists at this point, yet ok() reports false because it looks at the
        // renderer; the destructor still frees the window.
        error_ = SDL_GetError();
        return;
    }
    scene_ = std::make_unique<SceneRenderer>(renderer_, graphics.art, graphics.fonts);
}

Window::~Window() {
    // The scene was built on the renderer, so it goes first. Left to member destruction, it would
    // go after the renderer was destroyed.
    scene_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
}

float Window::pixelsPerPoint() const {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // 1600 output pixels across 800 points give 2. A width of zero gives 1 rather than a division
    // by zero.
    return ww > 0 ? float(ow) / ww : 1.f;
}

Viewport Window::viewport() const {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    return letterbox(ow, oh);
}

void Window::pumpEvents(EventTranslator& translator) {
    // Refreshed once per batch, so a resize among these events affects pointer positions from the
    // next call on.
    translator.setView(viewport(), pixelsPerPoint());
    SDL_Event e;
    while (SDL_PollEvent(&e)) translator.handle(e);
}

// Zero or negative returns at once. A wait of 0.0161 s becomes 17 ms; cutting it to 16 would wake
// too early.
void Window::waitEvents(double seconds) {
    if (seconds <= 0) return;
    // Whole milliseconds, rounded up, so a step due at the end of the wait is due on waking.
    SDL_WaitEventTimeout(nullptr, int(std::ceil(seconds * 1000)));
}

// Uses the same window coordinates as the constructor's place, so the result can be saved and
// passed back in.
WindowRect Window::placement() const {
    WindowRect r;
    SDL_GetWindowPosition(window_, &r.x, &r.y);
    SDL_GetWindowSize(window_, &r.w, &r.h);
    return r;
}

// The viewport is computed afresh for each frame, so a resize needs no extra handling. With vsync,
// presenting may block until the display refreshes.
void Window::draw(const std::vector<engine::Node*>& roots) {
    scene_->draw(roots, viewport());
    SDL_RenderPresent(renderer_);
}

}  // namespace zintu::render
