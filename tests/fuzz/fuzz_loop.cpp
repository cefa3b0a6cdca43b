// Fuzz target: the command loop fed arbitrary bytes (commands, moves, edit mode, take-back),
// with the search capped at one or two plies so each input runs quickly.
#include <sys/time.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "hash/hash.h"
#include "output/output.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

// The engine reads the time of day only through gettimeofday, and the search stops at the first
// root move after its deadline. Here that clock advances one millisecond at each reading, so
// where a search stops depends on the input alone and not on how loaded the machine is: every
// finding replays the same way (libFuzzer's own timeouts use other clocks).
namespace {
constexpr long long kClockStart = 1000000000LL * 1000000;  // microseconds, reset for each input
long long clockMicros = kClockStart;
}  // namespace

extern "C" int gettimeofday(struct timeval* __restrict tv, void* __restrict) noexcept {
    const long long micros = clockMicros += 1000;
    tv->tv_sec = static_cast<time_t>(micros / 1000000);
    tv->tv_usec = static_cast<suseconds_t>(micros % 1000000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // "quit" ends the process by design; the fuzzer must not stop there.
    std::string input(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; (at = input.find("quit", at)) != std::string::npos;) input[at] = 'Q';
    static std::string sink;
    sink.clear();
    output::capture = &sink;
    // Most inputs search one ply, which is where the protocol paths are; one input size in four
    // searches two, so the paths only a deeper search takes (pruning, reductions, move ordering
    // from the table) stay covered at a fraction of the cost. The choice depends on the input
    // alone, so every finding replays the same way.
    searchCaps.depthCap = size % 4 == 0 ? 2 : 1;
    // Before the endgame every quiescence node also tries the king's quiet moves, so the
    // quiescence tree, not the commands, took most of each run: lines stop four plies below the
    // horizon, which still takes every quiescence path, the bound included. Replaying a corpus
    // of 11,479 inputs took 27 s with this bound and 43 s without it.
    searchCaps.quiesceCap = 4;
    ResetProcessState();
    fixedSeedEnabled = true;  // the same hash keys for every run, for the same reason
    clockMicros = kClockStart;
    settings.requestedTtBits = 10;  // a small table keeps each run quick
    // "memory" could choose tables of up to 160 MB, and every "new" empties the whole table,
    // so an input of a few hundred "new" lines would run for minutes: the command is turned
    // off as a hash-size option on the command line does. Its mapping has unit tests.
    settings.memoryCommandAllowed = 0;
    FILE* in = fmemopen(input.data(), input.size() ? input.size() : 1, "r");
    if (in == nullptr) return 0;
    if (input.empty()) fgetc(in);
    inputStream = in;
    CommandLoop();
    // UCI mode ("uci" in the input) mutes everything but its own lines; the counts are read here.
    output::muted = false;
    PrintAllocationCounts(mainWorker);
    inputStream = stdin;
    fclose(in);
    if (sink.find("Allocated move lists: 0\nAllocated path moves: 0\n") == std::string::npos)
        __builtin_trap();
    output::capture = nullptr;
    return 0;
}
