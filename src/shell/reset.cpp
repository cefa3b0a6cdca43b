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

void ResetProcessState() {
    settings = Settings{};
    shell = ShellState{};
    timeman = TimeManager{};
    ResetUciState();
    output::muted = false;  // UCI mode mutes everything but its own lines
    roles = GameRoles{};
    for (auto& p : search.rootPaths) FreePath(p);
    search = SearchState{};
    ClearHistoryTable();
    ClearQuietHistory();
    evalState.endgameReached = 0;
    evalState.bishopPair = 1;
    evalState.incentiveRaised = false;
    evalState.incentiveRaisedAt = 0;
    ClearPawnTable();
    // The table block stays allocated: the next initialisation reuses it when the size is
    // unchanged and empties it either way, which saves a fresh allocation for every test input.
    TtEntry* const block = tt.table;
    const uint32_t slots = tt.allocatedSlots;
    tt = TransTable{};
    tt.table = block;
    tt.allocatedSlots = slots;
    pos = Position{};
    StartHistory();
    ResetAllocationCounts();
    inputStream = stdin;
    inputQueue.first = inputQueue.count = inputQueue.ended = 0;
    inputWaiting = StreamHasInput;
    interruptCheck = CheckInputWhileSearching;
    readClock = ReadWallClock;
}
