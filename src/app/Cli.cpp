/*
 * Turns the program's arguments into a CliParse, holding either filled options or a one-line error
 * text. parseCommandLine walks the arguments once and hands the harder values to small checkers,
 * which write their outputs only when the whole value is accepted. The first bad argument ends the
 * walk, so options read before it stay filled in and a caller has to look at the error first.
 * Nothing is printed or applied here; the help and version texts are only returned as strings.
 */
#include "app/Cli.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zintu::app {

namespace {

// Leaves port untouched on failure. Leading zeros count towards the length, so "00080" gives 80
// but "000080" is refused.
bool parsePort(const std::string& s, int& port) {
    // Five digits at most keep the number within int, because atoi has no defined result for a
    // value that does not fit.
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    int v = std::atoi(s.c_str());
    if (v < 1 || v > 65535) return false;
    port = v;
    return true;
}

// HOST:PORT, or [v6-address]:PORT.
bool parseServer(const std::string& s, std::string& host, int& port) {
    std::string h, p;
    if (!s.empty() && s[0] == '[') {
        // For "[::1]:7350" the bracket closes at index 4, so the host is the three characters from
        // index 1, "::1", and the port text starts at index 6.
        auto close = s.find(']');
        if (close == std::string::npos || close + 1 >= s.size() || s[close + 1] != ':')
            return false;
        h = s.substr(1, close - 1);
        p = s.substr(close + 2);
    } else {
        auto colon = s.rfind(':');
        if (colon == std::string::npos) return false;
        h = s.substr(0, colon);
        p = s.substr(colon + 1);
        // A second colon means an IPv6 address without brackets. In "::1:7350" nothing marks where
        // the address ends, so it is refused.
        if (h.find(':') != std::string::npos) return false;
    }
    if (h.empty() || h.size() > 253) return false;
    for (char c : h) {
        bool okc = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == ':';
        if (!okc) return false;
    }
    // The port is checked last and host is assigned after it, so a refused address changes neither
    // output.
    if (!parsePort(p, port)) return false;
    host = h;
    return true;
}

bool parseSeconds(const std::string& s, double& out) {
    if (s.empty()) return false;
    // strtod reports overflow through errno but never clears it, so a value left by an earlier
    // call would look like a failure.
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The end check refuses trailing text such as "1.5s". strtod also reads "nan" and "inf", and
    // NaN would pass both range comparisons, hence isfinite.
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(v) || v < 0 || v > 3600)
        return false;
    out = v;
    return true;
}

}  // namespace

// Without '.' or '/' a name cannot be ".." or lead into another folder.
bool validProfileName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool okc = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '_';
        if (!okc) return false;
    }
    return true;
}

// The choices and limits are written out by hand, so a change to the checks in parseCommandLine
// has to be repeated here.
std::string usageText() {
    return "Usage: zintu [options]\n"
           "\n"
           "Plays Zintu, the Turkish fishing card game.\n"
           "\n"
           "Options:\n"
           "  --scene Offline|Online   scene to open (default: Offline)\n"
           "  --profile NAME           keep separate preferences and device identity under NAME\n"
           "                           (letters, digits, '-' and '_'; default: default)\n"
           "  --server HOST:PORT       game server to use instead of the built-in one\n"
           "  --lang tr|en|de|fr       language of the texts (kept for the profile)\n"
           "  --screenshot FILE        run without a window and write a PNG of the whole\n"
           "                           750 x 1334 layout to FILE\n"
           "  --after SECONDS          game time to run before the screenshot (default: 0)\n"
           "  --help                   show this help and exit\n"
           "  --version                show the version and exit\n";
}

std::string versionText() {
    return "zintu 0.1.0\n";
}

CliParse parseCommandLine(const std::vector<std::string>& args) {
    CliParse r;
    CliOptions& o = r.options;
    bool afterGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i], value;
        bool inlineValue = false;
        // Only the first '=' splits, so "--screenshot=a=b.png" gives the value "a=b.png". Short
        // options are not split.
        if (arg.rfind("--", 0) == 0) {
            auto eq = arg.find('=');
            if (eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                inlineValue = true;
            }
        }
        // Uses the inline value if there is one, otherwise consumes the next argument even when it
        // starts with "--". Advancing i here keeps the loop from reading that value as an option.
        auto takeValue = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                r.error = "option " + arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        if ((arg == "--help" || arg == "--version") && inlineValue) {
            r.error = "option " + arg + " takes no value";
            return r;
        }
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad argument after --help still yields an error.
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--scene") {
            if (!takeValue(value)) return r;
            if (value != "Offline" && value != "Online") {
                r.error = "unknown scene '" + value + "' (use Offline or Online)";
                return r;
            }
            o.scene = value;
        } else if (arg == "--profile") {
            if (!takeValue(value)) return r;
            if (!validProfileName(value)) {
                r.error =
                    "bad profile name '" + value + "' (letters, digits, '-' and '_', at most 64)";
                return r;
            }
            o.profile = value;
        } else if (arg == "--server") {
            if (!takeValue(value)) return r;
            if (!parseServer(value, o.serverHost, o.serverPort)) {
                r.error = "bad server address '" + value + "' (use HOST:PORT, port 1-65535)";
                return r;
            }
        } else if (arg == "--lang") {
            if (!takeValue(value)) return r;
            if (value != "tr" && value != "en" && value != "de" && value != "fr") {
                r.error = "unknown language '" + value + "' (use tr, en, de or fr)";
                return r;
            }
            o.language = value;
        } else if (arg == "--screenshot") {
            if (!takeValue(value)) return r;
            if (value.empty()) {
                r.error = "option --screenshot needs a file name";
                return r;
            }
            o.screenshot = value;
        } else if (arg == "--after") {
            if (!takeValue(value)) return r;
            if (!parseSeconds(value, o.after)) {
                r.error = "bad time '" + value + "' for --after (seconds, 0 to 3600)";
                return r;
            }
            afterGiven = true;
        } else {
            // Quotes args[i] rather than arg, which has lost any "=value" part by now.
            r.error = "unknown option '" + args[i] + "'";
            return r;
        }
    }
    // Checked after the loop so that --after may come before --screenshot.
    if (afterGiven && o.screenshot.empty() && !o.help && !o.version)
        r.error = "option --after needs --screenshot";
    return r;
}

}  // namespace zintu::app
