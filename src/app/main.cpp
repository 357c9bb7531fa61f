/*
 * Turns the command line, without the program name, into options and runs the app; a parse error
 * goes to stderr with exit code 2.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/App.h"
#include "app/Cli.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    zintu::app::CliParse parsed = zintu::app::parseCommandLine(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "zintu: %s\nTry 'zintu --help'.\n", parsed.error.c_str());
        return 2;
    }
    return zintu::app::run(parsed.options);
}
