#pragma once
// The game's pictures, drawn at start-up: card faces and backs, avatars, icons, panels, buttons,
// glows. Nothing is loaded from disk or the network.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace zintu::render {

class Fonts;

struct SpriteInfo {
    std::string name;
    int width = 0;
    int height = 0;
    // Nine-slice borders in pixels (left, top, right, bottom); all 0 for a plain picture.
    int sliceL = 0, sliceT = 0, sliceR = 0, sliceB = 0;
    bool sliced() const { return sliceL || sliceT || sliceR || sliceB; }
};

// Every picture the game can name, with its native size. Needs no SDL, so headless code can size
// images without drawing anything.
const std::vector<SpriteInfo>& spriteList();
const SpriteInfo* findSprite(std::string_view name);

// Face picture name of card id 0..51 (13 * suit + rank): suit word, "_", then "1".."9" for the
// pips 2..10 or "J", "Q", "K", "A". Suit index 0 karo, 1 kupa, 2 maca, 3 sinek.
std::string cardPictureName(int id);

// Name lists of the choices the menus offer.
std::vector<std::string> cardBackNames();  // "cardBG" first
std::vector<std::string> profilePictureNames();
std::vector<std::string> giftPictureNames();
std::vector<std::string> flagNames();  // tr, en, de, fr

// Card art size in the 750 x 1334 layout.
inline constexpr int kCardWidth = 150;
inline constexpr int kCardHeight = 210;

// The drawn pictures, owned. Each is drawn the first time it is asked for and kept; the fonts
// must outlive the book.
class ArtBook {
  public:
    explicit ArtBook(Fonts& fonts);
    ~ArtBook();
    ArtBook(const ArtBook&) = delete;
    ArtBook& operator=(const ArtBook&) = delete;

    // nullptr for an unknown name.
    SDL_Surface* surface(std::string_view name) const;
    // Number of pictures the book can draw.
    size_t size() const { return makers_.size(); }

  private:
    std::map<std::string, std::function<SDL_Surface*()>, std::less<>> makers_;
    mutable std::map<std::string, SDL_Surface*, std::less<>> surfaces_;
};

}  // namespace zintu::render
