#pragma once
// The desktop program's entry: initialise, run the frame's event loop, shut down.

#include <functional>

namespace orva::shell {

class DocumentManager;

// Registers the program's document types with the frame's document manager.
using RegisterDocumentTypes = std::function<void(DocumentManager&)>;

// Answers the program's exit code. `registerTypes` is called once the frame exists, before
// the files named on the command line are opened.
int RunApplication(int argc, char** argv, const RegisterDocumentTypes& registerTypes = {});

}  // namespace orva::shell
