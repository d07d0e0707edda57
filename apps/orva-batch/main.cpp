// orva-batch: every core operation of ORVA, headless.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "batch_command.h"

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
    // argc is at least 2 here, so argv + 2 is at most the end and a command without arguments gets
    // an empty list.
    std::vector<std::string> words(argv + 2, argv + argc);
    bool known = false;
    // Several entries may share a name: one that answers kNotMine hands the same words to the next
    // of that name, and the first other answer becomes the exit code.
    for (const auto& c : Commands()) {
        if (name != c.name) continue;
        known = true;
        int rc = c.run(words);
        if (rc != kNotMine) return rc;
    }
    if (!known) {
        std::fprintf(stderr, "orva-batch: unknown command %s\n", name.c_str());
        return Usage("");
    }
    // Reached when the name exists but its entries all answered kNotMine.
    return Fail("the file is of no kind this program reads");
}
