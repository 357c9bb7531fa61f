#pragma once
// The `zintu` command line.
#include <optional>
#include <string>
#include <vector>

namespace zintu::app {

struct CliOptions {
    std::string scene;  // "Offline" or "Online"; empty: the first scene of the build
    std::string profile = "default";
    std::string serverHost;  // empty: the embedded default
    int serverPort = 0;
    std::string language;    // "tr", "en", "de", "fr"; empty: the game's own choice
    std::string screenshot;  // PNG path; non-empty runs headless
    double after = 0;        // seconds of game time before the screenshot
    bool help = false;
    bool version = false;
};

struct CliParse {
    CliOptions options;
    std::string error;  // empty when the line was understood
    bool ok() const { return error.empty(); }
};

// args without the program name.
CliParse parseCommandLine(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

// A profile name becomes a folder name: letters, digits, '-' and '_' only, 1 to 64 of them.
bool validProfileName(const std::string& name);

}  // namespace zintu::app
