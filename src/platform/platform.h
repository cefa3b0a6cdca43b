// What differs between Windows and POSIX systems: the clock, the console streams, the interrupt
// signal, raw output, and whether input is waiting on a stream.
#pragma once
#include <cstddef>
#include <cstdio>

// The wall clock: whole seconds since 1970 and the milliseconds within the second.
void ReadWallClock(long* seconds, int* millis);

// Makes standard input and output unbuffered and ignores the interrupt signal. Output must reach
// the interface the moment it is written; input must not be read ahead, so that a line still in
// the pipe is what InputWaiting sees (stdio never holds more than the line being read). xboard
// sends the interrupt signal to its engines; it must not end the engine. Where there is a
// broken-pipe signal it is ignored too.
void SetUpConsoleStreams();

// Writes len bytes to standard output at once, bypassing stdio. On Windows the descriptor is in
// text mode, so each "\n" goes out as "\r\n". Gives up quietly when the interface has gone.
void WriteStandardOutput(const char* text, size_t len);

// True when a line, or the end of input, is waiting on the stream: a read would not block for
// long. Never reads. A stream without a descriptor (a memory stream) holds all of its input from
// the start; a disk file always has input (its end counts); a pipe has input when bytes are in
// it or its writer has gone; a Windows console when a key press of Enter is among its events.
// The stream must be unbuffered, or a line that stdio has already read ahead goes unseen.
bool InputWaiting(FILE* stream);

// A zeroed block of its own for a large table; the system supplies zero pages as they are first
// used, so nothing is cleared up front. On Linux the block is aligned to 2 MiB and marked for
// huge pages (advice the system may ignore); elsewhere it comes from calloc. Null when memory
// runs out. ReleaseLargeBlock takes the size it was allocated with.
void* AllocateLargeBlock(size_t bytes);
void ReleaseLargeBlock(void* block, size_t bytes);

// True when the open stream is a regular file (not a directory or a device).
bool IsRegularFile(FILE* stream);

// Threads with a stack of a chosen size: the search's recursion takes several times more stack
// in an instrumented build, so its helpers ask for more than a POSIX thread's default. Slot i
// (0 to kMaxStartedThreads - 1) holds one running thread at a time: StartThread runs entry(arg)
// on a new thread in it, false when the system refuses one (nothing then runs there); JoinThread
// waits for the thread in a slot to end. On Windows the size is left to the system.
constexpr int kMaxStartedThreads = 256;
using ThreadEntry = void (*)(int);
bool StartThread(int slot, ThreadEntry entry, int arg, size_t stackBytes);
void JoinThread(int slot);
