// orva-batch: every core operation of ORVA, headless.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch_command.h"
#include "common/temp_cleanup.h"
#include "interrupt_progress.h"

using namespace orva::batch;

namespace {

void PrintHelp() {
    std::printf("usage: orva-batch COMMAND [ARGS]\n\ncommands:\n");
    for (const auto& c : Commands()) std::printf("  %s %s\n      %s\n", c.name, c.usage, c.summary);
    std::printf("\n  --help     this list\n  --version  the program's version\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage("");
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintHelp();
        return kExitOk;
    }
    if (name == "--version") {
        std::printf("orva-batch %s\n", ORVA_VERSION);
        return kExitOk;
    }
    std::vector<std::string> words(argv + 2, argv + argc);
    // Ctrl+C, SIGTERM and SIGHUP stop the work at its next check: nothing is written and the
    // command ends with "cancelled" and 130 (a second signal ends it at once).
    orva::common::CatchInterrupts();
    bool known = false;
    for (const auto& c : Commands()) {
        if (name != c.name) continue;
        known = true;
        int rc = c.run(words);
        if (orva::common::InterruptRequested()) return Cancelled();
        if (rc != kNotMine) return rc;
    }
    if (!known) {
        Fail("unknown command " + name);
        return Usage("");
    }
    return Fail("the file is of no kind this program reads");
}
