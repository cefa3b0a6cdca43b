// Start-up state for tools and tests that run many sessions in one process.
#include <cstdlib>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"

void ResetProcessState() {
    settings = Settings{};
    shell = ShellState{};
    for (auto& p : search.rootPaths) FreePath(p);
    const int cap = search.depthCap;
    search = SearchState{};
    search.depthCap = cap;
    evalState.endgameReached = 0;
    evalState.bishopPair = 1;
    castlingKeysFolded = 0;
    free(tt.table);
    tt = TransTable{};
    pos = Position{};
    StartHistory();
    ResetAllocationCounts();
    inputStream = stdin;
}
