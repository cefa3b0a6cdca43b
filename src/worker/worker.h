// The worker: everything one search thread changes, in one object that the search, the
// evaluation and move generation are handed by reference. The process owns one (mainWorker),
// with which the console, protocol 2 and UCI play and search; each helper thread of a parallel
// search has one of its own. What the threads share (settings, geometry, keys, the table's
// slots) is read-only while they search, apart from the table's slots themselves.
#pragma once

#include "board/board.h"
#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "search/search.h"

struct Worker {
    // The position, its game and who plays it.
    alignas(64) Position pos{};
    alignas(64) GameHistory hist{};
    GameRoles roles{};

    // The evaluation's piece values and bonus tables, its piece-square tables (built per search)
    // and the pawn table (one entry per pair of pawn boards), with whether an entry may have been
    // filled since it was last emptied (only the played engine's evaluation fills it).
    alignas(64) EvalState evalState{};
    alignas(64) EvalTables evalTables{};
    alignas(64) PawnEntry pawnTable[kPawnTableSize]{};
    bool pawnTableUsed = false;

    // Move generation: the check analysis of the latest position analysed, the squares of its
    // pins, the attack tests around the lifted king remembered since (memoKnown the squares
    // tested, memoAttacked those found attacked), the generator's buffer, where move lists and
    // path nodes come from, and the counters.
    alignas(64) CheckState chk{};
    uint64_t pinnedBoard = 0;
    uint64_t memoKnown = 0, memoAttacked = 0;
    alignas(64) Generation gen{};
    MoveStats moveStats{};
    alignas(64) MoveStore store{};

    // The transposition table as this thread uses it: the shared slots and this thread's counts.
    TransTable tt{};

    // The running search: its limits, counters and root lines.
    alignas(64) SearchState search{};
    // History counters per colour, [from][to], wrapping modulo 65536 (the engine's own order).
    alignas(64) uint16_t historyTable[2][kSquares][kSquares]{};
    // The played search's orders: the history scores per colour [from][to], the continuation
    // scores per colour [previous slot][reply slot], whether a writer may have left a score other
    // than 0 in either, the killers per ply below the root (the newer first) and the counter moves
    // per previous move [from][to].
    alignas(64) int16_t quietHistory[2][kSquares][kSquares]{};
    alignas(64) int16_t contHistory[2][kContSlots][kContSlots]{};
    bool quietHistoryUsed = false;
    bool contHistoryUsed = false;
    Move killerMoves[kKillerPlies][2]{};
    alignas(64) Move counterMoves[kSquares][kSquares]{};
    // The played search's evaluation cache.
    alignas(64) EvalCacheEntry evalCache[kEvalCacheSize]{};
};

// The process's own worker.
extern Worker mainWorker;

// A worker for a helper thread, on the heap (nullptr when there is no memory for one); it starts
// as mainWorker started, and DeleteWorker gives it and the path nodes it took back.
Worker* NewWorker();
void DeleteWorker(Worker* w);
