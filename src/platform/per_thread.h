// Per-thread state: the search's globals are one per thread, so that helper threads can search
// beside the main one. Where thread-local storage is emulated (MinGW's GCC calls a function for
// every access, which made the engine three times slower), the state stays process-wide and the
// search runs on one thread.
#pragma once

#if defined(_WIN32) && defined(__GNUC__) && !defined(__clang__)
#define VEXARON_PER_THREAD
constexpr bool kSearchThreadsAvailable = false;
#else
#define VEXARON_PER_THREAD thread_local
constexpr bool kSearchThreadsAvailable = true;
#endif
