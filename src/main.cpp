// The engine executable: everything happens in the library's start-up routine. Built as the
// played engine (VEXARON_PLAYED_BUILD, the top Makefile's build), it reads the recommended
// settings built into it unless the command line names a settings file.
#include "shell/shell.h"

int main(int argc, char** argv) {
#ifdef VEXARON_PLAYED_BUILD
    shell.builtInSettings = true;
#endif
    return RunEngine(argc, argv);
}
