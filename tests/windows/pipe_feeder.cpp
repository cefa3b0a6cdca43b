// Starts a program with a Windows pipe on its standard input, as WinBoard starts an engine, and
// copies this program's own standard input into that pipe; the program's output goes straight
// to this one's. Under Wine a Unix pipe handed to a Windows program cannot be peeked at, so the
// engine's input check is only exercised through a pipe made here.
//   pipe_feeder.exe PROGRAM [ARGUMENTS...]   exits with the program's exit status
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
// Quotes one argument for the command line that CreateProcess splits again.
std::string Quoted(const char* arg) {
    std::string q = "\"";
    for (const char* p = arg; *p; ++p) {
        if (*p == '"') q += '\\';
        q += *p;
    }
    return q + "\"";
}
// Copies this program's standard input into the pipe until the input ends or the program
// stops reading, then closes the pipe: the program sees the end of its input.
DWORD WINAPI CopyInput(void* pipe) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buf[4096];
    DWORD got, put;
    while (ReadFile(in, buf, sizeof buf, &got, nullptr) && got > 0) {
        if (!WriteFile(pipe, buf, got, &put, nullptr)) break;
    }
    CloseHandle(pipe);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: pipe_feeder PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    std::string command;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) command += ' ';
        command += Quoted(argv[i]);
    }

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return 2;
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);  // the child must not keep it open

    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = readEnd;
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &start, &child)) {
        fprintf(stderr, "pipe_feeder: cannot start %s\n", argv[1]);
        return 2;
    }
    CloseHandle(readEnd);

    // The copying runs beside the wait, so that a program that ends by itself (quit) ends this
    // one too, while this one's input is still open.
    HANDLE copier = CreateThread(nullptr, 0, CopyInput, writeEnd, 0, nullptr);
    if (copier == nullptr) CloseHandle(writeEnd);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return static_cast<int>(status);
}
