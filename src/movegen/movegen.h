// Check and pin analysis, legal move generation, the legal-move test, move lists and paths.
#pragma once
#include <cstdint>

#include "board/board.h"

struct Worker;

struct Checker {
    Square square;
    int16_t direction;  // ray offset from the king toward a sliding checker; 0 for knight, pawn
};

// Check state of the side to move for the latest FindChecksAndPins, and the key of the
// position it describes.
struct CheckState {
    uint8_t checkCount;  // may exceed 2 in a hand-made position; only two checkers are recorded
    Checker checkers[2];
    int16_t pinDirection[kSquares];
    HashKey key;
};

// Allocation counters of move storage and the generators' statistics.
struct MoveStats {
    uint16_t moveListCount;
    uint16_t pathMoveCount;
    uint32_t generatorCalls;
    uint32_t generatedMoves;
};

// The collection buffer holds up to 255 moves (the count is 8 bits); with at most 16 pieces a
// side no position reaches that, and a move beyond it would be dropped rather than written.
constexpr int kMoveBufferSize = 255;

// One move of a search's line. Its text is written only when the line is shown, from the move,
// its context (the position and roles it was made in) and its mark: 0 none; kQuiescenceStart
// for the first move of the quiescence part of a line ('.' in front, the text cut to 6
// characters); kQuiescenceEnded once that mark is taken off again (the cut text, padded with
// blanks to 7 characters).
constexpr uint8_t kQuiescenceStart = 1;
constexpr uint8_t kQuiescenceEnded = 2;
struct PathMove {
    Move move;
    MoveTextContext context;
    uint8_t mark;
    PathMove* next;
};

// The generator's working state: the collection buffer, the side it generates for, and in an
// existence test whether a move has been found (the first one ends the search for more).
struct Generation {
    Move buffer[kMoveBufferSize];
    int count = 0;
    int side = 0;
    int opp = 1;
    bool found = false;
    // Before the endgame the king's moves end every list a second time. Where the generator
    // has listed them already, the second listing repeats that list: nothing it depends on
    // (board, rights, attack memo) has changed in between.
    bool kingListed = false;
    int kingCount = 0;
    Move kingMoves[10];
};

// Move storage. Move lists live on a stack arena: search frames release their lists in the
// reverse order of allocation, so a list is a bump of exactly n records and its release pops it.
// A list released out of order is marked and popped once everything above it is gone; when the
// arena is full, lists come from the general heap. Path nodes come from a free list refilled in
// blocks, chained so that they can be given back when the worker is done with them.
constexpr int kArenaMoves = 1 << 16;
constexpr int kArenaRecords = 4096;
constexpr int kPathBlock = 1024;
struct ArenaRecord {
    int start;
    int count;
    bool released;
};
struct PathBlock {
    PathBlock* next;
    PathMove nodes[kPathBlock];
};
struct MoveStore {
    Move arenaMoves[kArenaMoves];
    ArenaRecord arenaRecords[kArenaRecords];
    int arenaTop;
    int recordCount;
    PathMove* freeNodes;
    PathBlock* pathBlocks;
};

void FindChecksAndPins(Worker& w);
bool IsSquareAttacked(Worker& w, Square s, int byColour);
// Whether the side to move is in check, from the type boards: the same answer as IsSquareAttacked
// on its king's square whenever the board and the boards agree (between moves); false without a
// king.
bool SideToMoveInCheck(const Worker& w);

// Both generators store an exact-size list in *list when count > 0 (the caller frees it).
// GenerateCaptures reuses the check analysis of the legal-move test at the same position (each
// quiescence node makes both) and analyses afresh when the position is another.
void GenerateMoves(Worker& w, Move** list, uint8_t* count);
void GenerateCaptures(Worker& w, Move** list, uint8_t* count);
bool HasLegalMove(Worker& w);
// The number of moves GenerateMoves would list, without making a list or counting a call.
int CountLegalMoves(Worker& w);

void FreeMoveList(Worker& w, Move* list);
PathMove* NewPathMove(Worker& w);
void FreePath(Worker& w, PathMove* path);
// Frees every block of path nodes the worker has taken and lifts the address sanitizer's marks
// from its move arena; none of its lists or paths may be in use (before a helper's worker is
// deleted).
void ReleaseMoveStorage(Worker& w);
void PrintAllocationCounts(Worker& w);
void ResetAllocationCounts(Worker& w);
// Ends the process after the allocation failure message.
[[noreturn]] void AllocationFailed();

// Leaves of the legal-move tree to the given depth; bulk counts the last ply from the list size.
uint64_t Perft(Worker& w, int depth, bool bulk);
// Perft split by the first move: each legal move of the position into moves and the leaves below
// it to depth - 1 into leaves (room for kMoveBufferSize each); returns the number of moves.
int PerftByMove(Worker& w, int depth, bool bulk, Move* moves, uint64_t* leaves);
