// orva: the desktop program.
#include "shell/application.h"

int main(int argc, char** argv) { return orva::shell::RunApplication(argc, argv); }
