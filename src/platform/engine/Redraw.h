#pragma once
// When the window needs a new frame, and how long the loop may sleep before the next one.
//
// The renderer draws only what the trees hold: nodes with their activity, order and transforms,
// and the drawn fields of the widgets. drawnState() folds all of that into one number, so the
// loop draws only when the number differs from the one of the frame last drawn. Whatever the
// renderer starts to draw from must be folded in here as well.
#include <cstdint>
#include <vector>

namespace zintu::engine {

class Engine;
class Node;

std::uint64_t drawnState(const std::vector<Node*>& roots);

class FramePacer {
  public:
    // Longest sleep between two frames: frame hooks (network polling) and Updates keep running,
    // and anything they change shows within this time.
    static constexpr double kMaxIdleWait = 0.05;

    // After a tick: does the picture differ from the last one drawn?
    bool needsDraw(const std::vector<Node*>& roots);
    // The picture seen by the last needsDraw was drawn.
    void drawn();
    // The window lost its picture (exposed, resized): the next needsDraw is true.
    void invalidate() { invalid_ = true; }
    // Seconds from this tick to the next: one frame while something moves (the last tick
    // changed the picture, or the engine has work for the next frame), else until the
    // engine's next timed step, at most kMaxIdleWait.
    double nextTickIn(const Engine& engine, double frame) const;

  private:
    std::uint64_t current_ = 0, previous_ = 0, drawn_ = 0;
    bool haveDrawn_ = false, invalid_ = true, moved_ = true;
};

}  // namespace zintu::engine
