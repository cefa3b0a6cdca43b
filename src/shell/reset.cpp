// Start-up state for tools and tests that run many sessions in one process.
#include <cstdlib>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "platform/platform.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

void ResetProcessState() {
    settings = Settings{};
    shell = ShellState{};
    timeman = TimeManager{};
    ResetUciState();
    output::muted = false;  // UCI mode mutes everything but its own lines
    mainWorker.roles = GameRoles{};
    for (auto& p : mainWorker.search.rootPaths) FreePath(mainWorker, p);
    mainWorker.search = SearchState{};
    ClearHistoryTable(mainWorker);
    ClearQuietHistory(mainWorker);
    mainWorker.evalState.endgameReached = 0;
    mainWorker.evalState.bishopPair = 1;
    mainWorker.evalState.incentiveRaised = false;
    mainWorker.evalState.incentiveRaisedAt = 0;
    ClearPawnTable(mainWorker);
    // The table block stays allocated: the next initialisation reuses it when the size is
    // unchanged and empties it either way, which saves a fresh allocation for every test input.
    TtEntry* const block = mainWorker.tt.table;
    const uint32_t slots = mainWorker.tt.allocatedSlots;
    mainWorker.tt = TransTable{};
    mainWorker.tt.table = block;
    mainWorker.tt.allocatedSlots = slots;
    mainWorker.pos = Position{};
    StartHistory(mainWorker);
    ResetAllocationCounts(mainWorker);
    inputStream = stdin;
    inputQueue.first = inputQueue.count = inputQueue.ended = 0;
    inputWaiting = StreamHasInput;
    interruptCheck = CheckInputWhileSearching;
    readClock = ReadWallClock;
}
