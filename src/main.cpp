// The engine executable: everything happens in the library's start-up routine.
#include "shell/shell.h"

int main(int argc, char** argv) {
    return RunEngine(argc, argv);
}
