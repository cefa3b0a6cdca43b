// vexaron-bench: searches a fixed list of positions to a fixed depth and prints the node total,
// the engine's search signature. Keys are seeded with a constant; table, history and settings
// are reset between positions, so the total depends on nothing but the search itself. With
// --threads N the search runs N threads: the total then counts every thread's nodes, varies
// from run to run, and the figures to read are the nodes per second and the time to the depth.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "search/search.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    int depth = 5;
    int threads = 1;
    std::vector<const char*> fens;
    for (int i = 0; i < BenchPositionCount(); ++i) fens.push_back(BenchPosition(i));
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
        const BenchResult r = BenchSearch(fens[i], depth, threads, false);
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
