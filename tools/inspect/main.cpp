// inspect: builds one thing headless (an animation, an effect, a form...) and
// prints, per frame, what the run holds. `inspect --help` lists the sub-commands.
#include <iostream>
#include <string>
#include <vector>

#include "Inspect.h"

namespace {

// Reads the leading options into a Context, then looks up the next word in the table from
// inspect::commands() and hands that command the words after it. The command's return value
// becomes the exit code. Help goes to stdout when asked for, and to stderr with code 2 when the
// arguments are wrong.
void printHelp(std::ostream& out) {
    out << "usage: inspect [--assets DIR] [--png FILE] COMMAND ARGS...\n"
           "Builds one thing on a headless engine (720x1280, 60 frames a second on a\n"
           "manual clock) over the asset folder DIR (default: assets/demo beside the\n"
           "build, as datapack compiled it) and prints what it holds frame by frame.\n"
           "--png FILE draws the last frame as a picture.\n"
           "Exit codes: 0 done, 1 failed while running, 2 bad arguments or input.\n"
           "commands:\n";
    for (const inspect::Command& c : inspect::commands()) out << "  " << c.name << " " << c.usage << "\n";
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    inspect::Context context{{}, INSPECT_DEFAULT_ASSETS, {}, std::cout, std::cerr};
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            printHelp(std::cout);
            return 0;
        }
        // An option given last has no value, so it falls through to the unknown-option branch and
        // exits with 2.
        if ((a == "--assets" || a == "--png") && i + 1 < args.size()) {
            (a == "--assets" ? context.assetsDir : context.pngPath) = args[++i];
            continue;
        }
        if (!a.empty() && a[0] == '-') {
            std::cerr << "inspect: unknown option " << a << "\n";
            printHelp(std::cerr);
            return 2;
        }
        // The first word without a leading dash ends option parsing; later dashed words belong to
        // the command.
        break;
    }
    if (i == args.size()) {
        printHelp(std::cerr);
        return 2;
    }
    for (const inspect::Command& c : inspect::commands()) {
        if (c.name != args[i]) continue;
        // For `--png a.png form x`, i is 2 here and the command receives just `x`.
        context.args.assign(args.begin() + static_cast<long>(i) + 1, args.end());
        return c.run(context);
    }
    std::cerr << "inspect: unknown command " << args[i] << "\n";
    printHelp(std::cerr);
    return 2;
}
