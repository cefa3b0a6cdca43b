// The bench: a fixed list of positions searched to a fixed depth from a clean state, whose node
// total is a search's signature. vexaron-bench runs it for the designed engine; "vexaron bench"
// for the played one.
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hash/hash.h"
#include "output/output.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {

// Openings, middlegames, endgames, checks and promotions.
const char* const kPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp2pppp/3p1n2/8/3NP3/8/PPP2PPP/RNBQKB1R w KQkq - 1 5",
    "rnbqkb1r/ppp1pppp/5n2/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq - 1 3",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 6 5",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 8",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11",
    "r2q1rk1/ppp2ppp/2n1bn2/2b1p3/3pP3/3P1NPP/PPP1NPB1/R1BQ1RK1 b - - 0 9",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 12",
    "3r1rk1/p4ppp/1qp1b3/2b5/4P3/1BN5/PPP2PPP/R2Q1RK1 w - - 0 16",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "4rrk1/pp1n3p/3q2pQ/2p1pb2/2PP4/2P3N1/P2B2PP/4RRK1 b - - 7 19",
    "r3r1k1/2p2ppp/p1p1bn2/8/1q2P3/2NPQN2/PPP3PP/R4RK1 b - - 2 15",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/8/8/4k3/8/8/4P3/4K3 w - - 0 1",
    "8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1",
    "6k1/5p2/6p1/8/7p/8/6PP/6K1 b - - 0 1",
    "8/8/3k4/8/8/3K4/3Q4/8 w - - 0 1",
    "6k1/6p1/8/6KQ/1r6/q2b4/8/8 w - - 0 1",
    "5k2/7R/4P2p/5K2/p1r2P1p/8/8/8 b - - 0 1",
    "8/3P3k/n2K3p/2p3n1/1b4N1/2p1p1P1/8/3B4 w - - 0 1",
    "8/1P6/8/8/8/4k3/8/4K3 w - - 0 1",
    "3k4/8/8/8/8/8/5p2/3K4 b - - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "rnbqkbnr/pppp1ppp/8/4p3/6P1/5P2/PPPPP2P/RNBQKBNR b KQkq g3 0 2",
    "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",
    "2kr3r/ppp2ppp/2n5/2b1q3/4P3/2N5/PPPB1PPP/R2QKB1R w KQ - 0 1",
};

// The played engine's bench depth: about two seconds on one thread of a current desktop.
constexpr int kPlayedBenchDepth = 10;

}  // namespace

int BenchPositionCount() {
    return static_cast<int>(sizeof kPositions / sizeof kPositions[0]);
}

const char* BenchPosition(int i) {
    return kPositions[i];
}

BenchResult BenchSearch(const char* fen, int depth, int threads, bool played) {
    std::string sink;
    output::capture = &sink;
    ResetProcessState();
    interruptCheck = [] { return false; };  // the bench reads no input
    fixedSeedEnabled = true;
    fixedSeed = 20261214;
    // The built-in settings, with the engine chosen.
    settings.playedEngine = played ? 1 : 0;
    InitTransTable(mainWorker);
    BenchResult r;
    if (!LoadFen(fen)) {
        output::capture = nullptr;
        fprintf(stderr, "vexaron: bench cannot read the FEN '%s'\n", fen);
        r.ok = false;
        return r;
    }
    mainWorker.roles.engineColour = mainWorker.pos.sideToMove;
    mainWorker.roles.forceMode = 0;
    shell.postThinking = 0;
    timeman.budgetMs = INT32_MAX;
    PrepareEngineSearch();
    SearchLimits limits = ShellSearchLimits();
    limits.depth = static_cast<int8_t>(depth);
    limits.hardLimitMs = 0;
    settings.threads = threads;
    const auto start = std::chrono::steady_clock::now();
    SearchResult result;
    Think(mainWorker, limits, &result);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.nodes = result.nodes;
    output::capture = nullptr;
    return r;
}

int RunPlayedBench(int argc, char** argv) {
    int depth = kPlayedBenchDepth;
    if (argc > 2) {
        char* end = nullptr;
        const long d = strtol(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || d < 1 || d > 30) {
            fprintf(stderr, "usage: vexaron bench [depth 1 to 30]\n");
            return 2;
        }
        depth = static_cast<int>(d);
    }
    uint64_t total = 0;
    double seconds = 0;
    for (int i = 0; i < BenchPositionCount(); ++i) {
        const BenchResult r = BenchSearch(kPositions[i], depth, 1, true);
        if (!r.ok) return 1;
        printf("Position %2d: %12llu nodes %8.3f s\n", i + 1,
               static_cast<unsigned long long>(r.nodes), r.seconds);
        total += r.nodes;
        seconds += r.seconds;
    }
    // The last line is what OpenBench and fishtest read: the node total and the speed.
    printf("%llu nodes %llu nps\n", static_cast<unsigned long long>(total),
           static_cast<unsigned long long>(seconds > 0 ? total / seconds : 0));
    return 0;
}
