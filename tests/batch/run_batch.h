#pragma once
// Runs the orva-batch executable for tests and captures what it prints.

#include <sys/types.h>

#include <string>
#include <vector>

namespace orva::test {

struct BatchResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

BatchResult RunBatch(const std::vector<std::string>& args);
// Runs any program (found on PATH) the same way: argv[0] is the program.
BatchResult RunCommand(const std::vector<std::string>& argv);

// Starts orva-batch without waiting (after the words of `prefix`, a wrapper such as env or
// strace); its standard output is dropped, its standard error goes to the file `err`.
pid_t StartBatch(const std::vector<std::string>& args, const std::string& err,
                 const std::vector<std::string>& prefix = {});
// Waits for a started orva-batch: its exit code, or -1 when a signal ended it.
int WaitBatch(pid_t pid);
// True once the process has `file` open (its work on the file began); false when it ends
// first or 30 s pass.
bool WaitUntilOpen(pid_t pid, const std::string& file);

}  // namespace orva::test
