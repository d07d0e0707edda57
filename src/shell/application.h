#pragma once
// The desktop program's entry: initialise, run the frame's event loop, shut down.

namespace orva::shell {

// Answers the program's exit code.
int RunApplication(int argc, char** argv);

}  // namespace orva::shell
