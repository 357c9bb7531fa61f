#pragma once
// The colour-tagged debug line of the online match.
#include <string>

namespace zintu::Venkor {

class Debug {
  public:
    // Writes "<color=WORD>message</color>" at information level: 0 red, 1 blue, 2 orange,
    // 3 yellow, 4 green, 5 black, anything else white.
    static void Log(const std::string& message, int colorID);
    static const char* ColorWord(int colorID);
};

}  // namespace zintu::Venkor
