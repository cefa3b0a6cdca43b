// The parallel search: its helper threads leave the one-thread search as it was, count their
// nodes, touch neither the clock nor the input, are gone when Think returns, and a threaded
// search still finds what the position holds.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>

#include "hash/hash.h"
#include "platform/platform.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

#ifdef __linux__
#include <dirent.h>
#endif

using testing_support::CaptureOutput;
using testing_support::SetUpFen;

namespace {

const char* const kMiddlegame = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8";

SearchLimits DepthLimits(int depth) {
    SearchLimits limits;
    limits.depth = depth;
    limits.moveTimeMs = INT32_MAX;
    limits.post = false;
    return limits;
}

SearchResult Search(int depth) {
    SearchResult r;
    CaptureOutput([&] { Think(mainWorker, DepthLimits(depth), &r); });
    return r;
}

bool IsLegalHere(const Move& m) {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    bool legal = false;
    for (int i = 0; i < n; ++i) legal = legal || SameMove(list[i], m);
    if (n > 0) FreeMoveList(mainWorker, list);
    return legal;
}

#ifdef __linux__
// The threads of this process, from /proc.
int ThreadsOfProcess() {
    DIR* d = opendir("/proc/self/task");
    if (d == nullptr) return -1;
    int n = 0;
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}
#endif

// Clock and input hooks that note whether any thread but the test's called them.
std::thread::id testThread;
std::atomic<int> foreignCalls{0};
void NotingClock(long* seconds, int* millis) {
    if (std::this_thread::get_id() != testThread) ++foreignCalls;
    ReadWallClock(seconds, millis);
}
bool NotingInterrupt() {
    if (std::this_thread::get_id() != testThread) ++foreignCalls;
    return false;
}

}  // namespace

TEST(ParallelSearch, OneThreadAfterAThreadedSearchAsBefore) {
    // The same one-thread search from the same fresh start before and after a four-thread one:
    // the helpers change nothing the main thread or the process keeps (keys, settings, move
    // storage, the table beyond its slots).
    SetUpFen(kMiddlegame);
    const SearchResult before = Search(5);
    SetUpFen(kMiddlegame);
    settings.threads = 4;
    const SearchResult threaded = Search(5);
    EXPECT_TRUE(IsLegalHere(threaded.move));
    SetUpFen(kMiddlegame);
    ASSERT_EQ(settings.threads, 1);
    const SearchResult after = Search(5);
    EXPECT_EQ(after.nodes, before.nodes);
    EXPECT_TRUE(SameMove(after.move, before.move));
    EXPECT_EQ(after.score, before.score);
}

TEST(ParallelSearch, HelpersCountTheirNodesTouchNeitherClockNorInputAndAreGone) {
    SetUpFen(kMiddlegame);
    testThread = std::this_thread::get_id();
    foreignCalls = 0;
    readClock = NotingClock;
    interruptCheck = NotingInterrupt;
    settings.threads = 4;
#ifdef __linux__
    // Counted after a first threaded search: a sanitizer's runtime starts a thread of its own
    // with the first thread the program makes.
    Search(2);
    const int threadsBefore = ThreadsOfProcess();
#endif
    const SearchResult r = Search(6);
#ifdef __linux__
    EXPECT_EQ(ThreadsOfProcess(), threadsBefore);
#endif
    // The result counts every thread's nodes; search.nodeCount is the main thread's alone.
    EXPECT_GT(r.nodes, static_cast<uint64_t>(mainWorker.search.nodeCount));
    EXPECT_EQ(foreignCalls.load(), 0);
    EXPECT_TRUE(IsLegalHere(r.move));
    readClock = ReadWallClock;
}

TEST(ParallelSearch, ThreadedSearchesFindTheMates) {
    struct Case {
        const char* fen;
        const char* mate;  // the only mating first move
        int mateIn;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "d1d8", 1},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", "h5f7", 1},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", "g2g1", 2},
    };
    for (const Case& c : cases) {
        for (int threads : {2, 8}) {
            SetUpFen(c.fen);
            settings.threads = threads;
            const SearchResult r = Search(2 * c.mateIn + 1);
            char text[8];
            CoordinateText(r.move, text);
            EXPECT_EQ(std::string(text), c.mate) << c.fen << " threads " << threads;
            EXPECT_EQ(r.score, kMateScore - (2 * c.mateIn - 1)) << c.fen << " threads " << threads;
        }
    }
}
