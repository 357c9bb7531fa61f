/*
 * Tests the command line at two levels. The CommandLine tests call parseCommandLine() directly and
 * look at the options or the error text it returns. The Program tests start the built binary
 * through the shell with the helper zintu() and judge its exit code and combined output. Tests
 * that set a data directory use a TempDir, which must outlive the run, so it is declared before
 * the program is started.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

using app::parseCommandLine;

TEST(CommandLine, ReadsEveryOption) {
    // Mixes both spellings, a value as the next argument and a value after an equals sign, because
    // the parser has to take either.
    auto r =
        parseCommandLine({"--scene", "Online", "--profile", "ali_2", "--server", "127.0.0.1:7001",
                          "--lang=de", "--screenshot", "out.png", "--after", "2.5"});
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.options.scene, "Online");
    EXPECT_EQ(r.options.profile, "ali_2");
    EXPECT_EQ(r.options.serverHost, "127.0.0.1");
    EXPECT_EQ(r.options.serverPort, 7001);
    EXPECT_EQ(r.options.language, "de");
    EXPECT_EQ(r.options.screenshot, "out.png");
    EXPECT_DOUBLE_EQ(r.options.after, 2.5);

    // No arguments at all is valid: the scene stays empty and the profile falls back to "default".
    auto d = parseCommandLine({});
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.options.scene, "");
    EXPECT_EQ(d.options.profile, "default");
    EXPECT_TRUE(d.options.screenshot.empty());

    // An IPv6 host contains colons itself, so brackets mark where it ends; they are stripped from
    // serverHost, and 9000 is read after them.
    auto v6 = parseCommandLine({"--server", "[::1]:9000"});
    ASSERT_TRUE(v6.ok()) << v6.error;
    EXPECT_EQ(v6.options.serverHost, "::1");
    EXPECT_EQ(v6.options.serverPort, 9000);
}

TEST(CommandLine, RefusesWhatItCannotUse) {
    struct Case {
        std::vector<std::string> args;
        // Text the error must contain, so that the user sees which argument was refused or what is
        // missing.
        const char* mentions;
    } cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"extra"}, "extra"},
        {{"--scene", "Lobby"}, "Lobby"},
        {{"--scene"}, "needs a value"},
        {{"--lang", "es"}, "es"},
        {{"--server", "localhost"}, "localhost"},
        {{"--server", "host:0"}, "host:0"},
        {{"--server", "host:70000"}, "70000"},
        {{"--server", "ho st:80"}, "ho st"},
        {{"--profile", "../../etc"}, "../../etc"},
        {{"--profile", "a/b"}, "a/b"},
        {{"--profile", ""}, "profile"},
        {{"--after", "-1", "--screenshot", "x.png"}, "-1"},
        {{"--after", "soon", "--screenshot", "x.png"}, "soon"},
        {{"--after", "nan", "--screenshot", "x.png"}, "nan"},
        {{"--after", "1"}, "--screenshot"},
        {{"--screenshot="}, "file"},
        {{"--help=yes"}, "takes no value"},
        {{"--version=2"}, "takes no value"},
    };
    // Ports 0 and 70000 fall outside 1 to 65535. "nan" needs its own case because it compares
    // false with every number, so a plain test for negative values would let it through. A valid
    // --after is still refused without --screenshot.
    for (auto& c : cases) {
        auto r = parseCommandLine(c.args);
        EXPECT_FALSE(r.ok()) << c.args.front();
        EXPECT_NE(r.error.find(c.mentions), std::string::npos) << r.error;
    }
}

// Runs the zintu program; returns the exit code and what it printed.
struct Outcome {
    // Keeps -1 when the program could not be started, so that cannot be mistaken for success.
    int code = -1;
    std::string out;
};
// ZINTU_BIN_DIR from the environment wins over the directory compiled in. The binary's path is
// quoted, but env and args go to the shell as they are, so callers quote their own paths. Error
// output is merged into out, where the tests look for messages.
Outcome zintu(const std::string& args, const std::string& env = "") {
    const char* dir = std::getenv("ZINTU_BIN_DIR");
    std::string bin = std::string(dir ? dir : ZINTU_BINARY_DIR "/bin") + "/zintu";
    std::string cmd = env + " '" + bin + "' " + args + " 2>&1";
    Outcome r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = pclose(p);
    // An exit status exists only after a normal exit; a program ended by a signal gives -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Program, HelpListsTheOptions) {
    Outcome r = zintu("--help");
    EXPECT_EQ(r.code, 0);
    for (const char* opt : {"--scene", "--profile", "--server", "--lang", "--screenshot", "--after",
                            "--help", "--version"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
    Outcome v = zintu("--version");
    EXPECT_EQ(v.code, 0);
    EXPECT_NE(v.out.find("zintu"), std::string::npos);
}

TEST(Program, UnknownOptionIsAClearError) {
    Outcome r = zintu("--frobnicate");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("unknown option '--frobnicate'"), std::string::npos) << r.out;
}

TEST(Program, WithoutADisplayItSaysHowToRunHeadless) {
    TempDir data;
    // Removes the display variables and any chosen SDL video driver, so the program meets a
    // machine without a screen even when the tests run on a desktop.
    Outcome r = zintu("", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ZINTU_DATA_DIR='" +
                              data.path().string() + "'");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.out.find("--screenshot"), std::string::npos) << r.out;
}

TEST(Program, ScreenshotWritesTheWholeLayout) {
    TempDir data;
    std::string png = (data.path() / "shot.png").string();
    Outcome r =
        zintu("--screenshot '" + png + "' --after 0.5",
              "env -u DISPLAY SDL_AUDIODRIVER=dummy ZINTU_DATA_DIR='" + data.path().string() + "'");
    // Stops with the program's own output as the message, since there would be no picture to load.
    ASSERT_EQ(r.code, 0) << r.out;
    SDL_Surface* s = IMG_Load(png.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 750);
    EXPECT_EQ(s->h, 1334);
    // Not one flat colour: something was drawn.
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // Counts samples that differ from the top-left pixel, not the number of colours. Every 7th
    // pixel both ways gives 108 * 191 = 20628 samples, so the bound of 1000 asks for about 5
    // percent of the picture.
    int distinct = 0;
    Uint32 first = static_cast<Uint32*>(c->pixels)[0];
    for (int y = 0; y < c->h; y += 7)
        for (int x = 0; x < c->w; x += 7)
            distinct += reinterpret_cast<Uint32*>(static_cast<Uint8*>(c->pixels) +
                                                  y * c->pitch)[x] != first;
    EXPECT_GT(distinct, 1000);
    SDL_FreeSurface(c);
    SDL_FreeSurface(s);

    // The folder "missing" does not exist, so writing the file fails, and that must show in both
    // the exit code and the message.
    Outcome bad = zintu("--screenshot '" + (data.path() / "missing" / "x.png").string() + "'",
                        "env -u DISPLAY ZINTU_DATA_DIR='" + data.path().string() + "'");
    EXPECT_NE(bad.code, 0);
    EXPECT_NE(bad.out.find("could not write"), std::string::npos) << bad.out;
}

}  // namespace
}  // namespace zintu::test
