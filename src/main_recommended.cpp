// vexaron-recommended: the engine started with -recommended, for interfaces that take a
// program's name without arguments (pychess reads the whole command line of xboard's plugin
// file as the name of a program to find on the PATH; gnome-chess's engine list names a binary).
// Arguments given to it follow, so a later -settings FILE still counts instead.
#include "shell/shell.h"

int main(int argc, char** argv) {
    constexpr int kMaxArguments = 64;
    char recommended[] = "-recommended";
    char* args[kMaxArguments + 2];
    int n = 0;
    args[n++] = argv[0];
    args[n++] = recommended;
    for (int i = 1; i < argc && n < kMaxArguments + 1; ++i) args[n++] = argv[i];
    args[n] = nullptr;
    return RunEngine(n, args);
}
