// orva: the desktop program.
#include "shell/application.h"
#include "shell/document_manager.h"

int main(int argc, char** argv) {
    return orva::shell::RunApplication(argc, argv, [](orva::shell::DocumentManager& docs) {
        // Each kind of document registers its type here, data first.
        (void)docs;
    });
}
