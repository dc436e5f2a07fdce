/*
 * Turns the command line into options, then runs either board play or the host and exits with its
 * result.
 */
#include <iostream>

#include "Autoplay.h"
#include "Host.h"
#include "HostOptions.h"

int main(int argc, char** argv) {
    host::HostOptions options;
    std::string error;
    // Bad options exit with 2 and put the usage on stderr, leaving stdout empty.
    if (!host::parseHostOptions(argc, argv, options, error)) {
        std::cerr << "game_host: " << error << "\n" << host::hostUsage();
        return 2;
    }
    if (options.help) {
        std::cout << host::hostUsage();
        return 0;
    }
    if (options.boosterRun) return host::runBoardPlay(options, std::cout);
    host::Host h(options, std::cout);
    return h.run();
}
