// vexaron-bench: searches a fixed list of positions to a fixed depth and prints the node total,
// the engine's search signature. Keys are seeded with a constant; table, history and settings
// are reset between positions, so the total depends on nothing but the search itself. With
// --threads N the search runs N threads: the total then counts every thread's nodes, varies
// from run to run, and the figures to read are the nodes per second and the time to the depth.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "hash/hash.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/output.h"
#include "shell/shell.h"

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

struct Result {
    uint64_t nodes = 0;
    double seconds = 0;
};

Result SearchPosition(const char* fen, int depth, int threads) {
    std::string sink;
    output::capture = &sink;
    ResetProcessState();
    interruptCheck = [] { return false; };  // the bench reads no input
    fixedSeedEnabled = true;
    fixedSeed = 20261214;
    InitTransTable();
    Result r;
    if (!LoadFen(fen)) {
        output::capture = nullptr;
        fprintf(stderr, "vexaron-bench: cannot read the FEN '%s'\n", fen);
        return r;
    }
    roles.engineColour = pos.sideToMove;
    roles.forceMode = 0;
    shell.postThinking = 0;
    shell.moveTimeMs = INT32_MAX;
    PrepareEngineSearch();
    SearchLimits limits = ShellSearchLimits();
    limits.depth = static_cast<int8_t>(depth);
    limits.hardLimitMs = 0;
    settings.threads = threads;
    const auto start = std::chrono::steady_clock::now();
    SearchResult result;
    Think(limits, &result);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.nodes = result.nodes;
    output::capture = nullptr;
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    int depth = 5;
    int threads = 1;
    std::vector<const char*> fens(std::begin(kPositions), std::end(kPositions));
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--depth") && i + 1 < argc) {
            depth = atoi(argv[++i]);
            if (depth < 1 || depth > 30) {
                fprintf(stderr, "vexaron-bench: depth must be 1 to 30\n");
                return 2;
            }
        } else if (!strcmp(argv[i], "--threads") && i + 1 < argc) {
            threads = atoi(argv[++i]);
            if (threads < 1 || threads > kMaxThreads) {
                fprintf(stderr, "vexaron-bench: threads must be 1 to %d\n", kMaxThreads);
                return 2;
            }
        } else if (!strcmp(argv[i], "--fen") && i + 1 < argc) {
            fens.assign(1, argv[++i]);
        } else {
            fprintf(stderr, "usage: vexaron-bench [--depth N] [--threads N] [--fen FEN]\n");
            return 2;
        }
    }
    uint64_t total = 0;
    double seconds = 0;
    for (size_t i = 0; i < fens.size(); ++i) {
        const Result r = SearchPosition(fens[i], depth, threads);
        printf("Position %2zu: %12llu nodes %8.3f s\n", i + 1,
               static_cast<unsigned long long>(r.nodes), r.seconds);
        total += r.nodes;
        seconds += r.seconds;
    }
    printf("Nodes searched: %llu\n", static_cast<unsigned long long>(total));
    printf("Nodes/second: %llu\n",
           static_cast<unsigned long long>(seconds > 0 ? total / seconds : 0));
    printf("Threads: %d\n", SearchThreadCount());  // the count the search used
    printf("Time to depth %d: %.3f s\n", depth, seconds);
    return 0;
}
