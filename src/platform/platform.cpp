// The Windows and the POSIX version of each platform-dependent routine, side by side.
#include "platform/platform.h"

#include <csignal>
#include <cstdint>
#include <cstdlib>

#ifdef _WIN32
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0602  // GetSystemTimePreciseAsFileTime: Windows 8 and later
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <thread>
#include <vector>
#else
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {
// The handler puts itself back: some systems reset a handler to the default once it has run.
void IgnoreInterrupt(int signalNumber) {
    signal(signalNumber, IgnoreInterrupt);
}
}  // namespace

void SetUpConsoleStreams() {
    setvbuf(stdout, nullptr, _IONBF, 0);
    setvbuf(stdin, nullptr, _IONBF, 0);
    signal(SIGINT, IgnoreInterrupt);
#ifdef SIGPIPE
    // An interface that has closed its end of the pipe would otherwise end the engine by the
    // signal at its next line; ignored, the write fails and the engine ends when its input does.
    signal(SIGPIPE, SIG_IGN);
#endif
}

#ifdef _WIN32

void ReadWallClock(long* seconds, int* millis) {
    // 100-nanosecond intervals since 1601; 11644473600 seconds lie between 1601 and 1970.
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    const unsigned long long ticks =
        (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    const unsigned long long ms = ticks / 10000ULL - 11644473600000ULL;
    *seconds = static_cast<long>(ms / 1000ULL);
    *millis = static_cast<int>(ms % 1000ULL);
}

void WriteStandardOutput(const char* text, size_t len) {
    while (len > 0) {
        const unsigned chunk = len > 65536 ? 65536u : static_cast<unsigned>(len);
        const int n = _write(1, text, chunk);
        if (n <= 0) return;  // the interface has gone; nothing sensible to do with the text
        text += n;
        len -= static_cast<size_t>(n);
    }
}

namespace {
// A console's input holds key, mouse, focus and size events; a line is complete (and a read
// will not wait for the user) once the Enter key has gone down.
bool ConsoleLineWaiting(HANDLE console, DWORD events) {
    if (events == 0) return false;
    std::vector<INPUT_RECORD> records(events);
    DWORD read = 0;
    if (!PeekConsoleInputA(console, records.data(), events, &read)) return true;
    for (DWORD i = 0; i < read; ++i) {
        const INPUT_RECORD& r = records[i];
        if (r.EventType == KEY_EVENT && r.Event.KeyEvent.bKeyDown &&
            (r.Event.KeyEvent.wVirtualKeyCode == VK_RETURN ||
             r.Event.KeyEvent.uChar.AsciiChar == '\r')) {
            return true;
        }
    }
    return false;
}
}  // namespace

bool InputWaiting(FILE* stream) {
    const int fd = _fileno(stream);
    if (fd < 0) return !feof(stream);
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE) return true;  // the read reports the failure at once
    switch (GetFileType(h)) {
        case FILE_TYPE_PIPE: {
            DWORD available = 0;
            if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr)) return available > 0;
            // Once the writer has closed its end and the pipe is empty, the end of input is
            // waiting (poll reports a hang-up). A pipe that cannot be peeked at all (Wine's view
            // of a Unix pipe) is taken as empty: the search goes on instead of blocking on a read.
            return GetLastError() == ERROR_BROKEN_PIPE;
        }
        case FILE_TYPE_CHAR: {
            DWORD events = 0;
            if (GetNumberOfConsoleInputEvents(h, &events)) return ConsoleLineWaiting(h, events);
            return true;  // another device, such as NUL, never blocks
        }
        default:
            return true;  // a disk file
    }
}

bool IsRegularFile(FILE* stream) {
    struct _stat64 info;
    return _fstat64(_fileno(stream), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

#else

// The engine reads the time of day only here, through gettimeofday (the fuzzing build replaces
// that function to make the clock reproducible).
void ReadWallClock(long* seconds, int* millis) {
    timeval tv;
    gettimeofday(&tv, nullptr);
    *seconds = tv.tv_sec;
    *millis = static_cast<int>(tv.tv_usec / 1000);
}

void WriteStandardOutput(const char* text, size_t len) {
    while (len > 0) {
        const ssize_t n = write(STDOUT_FILENO, text, len);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;  // the interface has gone; nothing sensible to do with the text
        }
        text += n;
        len -= static_cast<size_t>(n);
    }
}

bool InputWaiting(FILE* stream) {
    const int fd = fileno(stream);
    if (fd < 0) return !feof(stream);
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool IsRegularFile(FILE* stream) {
    struct stat info;
    return fstat(fileno(stream), &info) == 0 && S_ISREG(info.st_mode);
}

#endif

#if defined(__linux__)
namespace {
constexpr size_t kHugePage = size_t{1} << 21;
size_t MappedSize(size_t bytes) {
    return (bytes + kHugePage - 1) & ~(kHugePage - 1);
}
}  // namespace

void* AllocateLargeBlock(size_t bytes) {
    const size_t size = MappedSize(bytes);
    // Map one huge page more than needed and trim both ends to the aligned block.
    void* raw =
        mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const size_t tail = (start + size + kHugePage) - (aligned + size);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* block = reinterpret_cast<void*>(aligned);
    madvise(block, size, MADV_HUGEPAGE);  // advice only: without huge pages it works the same
    return block;
}

void ReleaseLargeBlock(void* block, size_t bytes) {
    if (block != nullptr) munmap(block, MappedSize(bytes));
}
#else
void* AllocateLargeBlock(size_t bytes) {
    return calloc(bytes, 1);
}
void ReleaseLargeBlock(void* block, size_t) {
    free(block);
}
#endif

#ifdef _WIN32
namespace {
std::thread startedThreads[kMaxStartedThreads];
}  // namespace

bool StartThread(int slot, ThreadEntry entry, int arg, size_t) {
    startedThreads[slot] = std::thread(entry, arg);
    return true;
}

void JoinThread(int slot) {
    if (startedThreads[slot].joinable()) startedThreads[slot].join();
}
#else
namespace {
struct StartedThread {
    pthread_t thread;
    bool running;
    ThreadEntry entry;
    int arg;
};
StartedThread startedThreads[kMaxStartedThreads];

void* RunStartedThread(void* slot) {
    const StartedThread& t = *static_cast<StartedThread*>(slot);
    t.entry(t.arg);
    return nullptr;
}
}  // namespace

bool StartThread(int slot, ThreadEntry entry, int arg, size_t stackBytes) {
    StartedThread& t = startedThreads[slot];
    t.entry = entry;
    t.arg = arg;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    // A size the system refuses (beyond a limit of its own) leaves the default in place.
    pthread_attr_setstacksize(&attr, stackBytes);
    int rc = pthread_create(&t.thread, &attr, RunStartedThread, &t);
    pthread_attr_destroy(&attr);
    if (rc != 0) rc = pthread_create(&t.thread, nullptr, RunStartedThread, &t);
    t.running = rc == 0;
    return t.running;
}

void JoinThread(int slot) {
    StartedThread& t = startedThreads[slot];
    if (!t.running) return;
    pthread_join(t.thread, nullptr);
    t.running = false;
}
#endif
