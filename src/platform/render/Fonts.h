#pragma once
// DejaVu Sans at any pixel size, opened once per size and kept.
#include <map>
#include <string>
#include <utility>

typedef struct _TTF_Font TTF_Font;

namespace zintu::render {

class Fonts {
  public:
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // False when no font file was found; text then draws nothing.
    bool ok() const { return !regularPath_.empty(); }
    // nullptr when the font cannot be opened.
    TTF_Font* get(int px, bool bold = false);
    const std::string& regularPath() const { return regularPath_; }

  private:
    std::string regularPath_;
    std::string boldPath_;
    std::map<std::pair<int, bool>, TTF_Font*> open_;
    bool ttfStarted_ = false;
};

}  // namespace zintu::render
