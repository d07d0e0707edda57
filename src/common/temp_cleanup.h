#pragma once
// Named temporary files that must not outlive the process: a file registered here is removed
// when the process is ended by SIGINT, SIGTERM or SIGHUP (the signal then takes its usual
// course). Registration is for the short time a file needs a name; SIGKILL cannot be caught,
// which is why work files are anonymous wherever the file system allows it.

#include <string>

namespace orva::common {

// Registers a path; answers a token for UnregisterTempPath, or -1 when every slot is taken
// (the file is then only removed by its owner). Installs the signal handlers on first use,
// for signals whose disposition is still the default one.
int RegisterTempPath(const std::string& path);
// Forgets a registration (the file was removed or renamed into place).
void UnregisterTempPath(int token);

// For a program that ends its work cleanly when asked to stop: from now on SIGINT, SIGTERM and
// SIGHUP only set a flag that long work polls (TerminalProgress answers "stop", a save refuses
// its final rename), so the work unwinds, removes its files and writes nothing. A second such
// signal ends the process at once, removing the registered files first.
void CatchInterrupts();
// Whether one of those signals came since CatchInterrupts.
bool InterruptRequested();

}  // namespace orva::common
