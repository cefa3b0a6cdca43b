// Check and pin analysis, legal move generation, the legal-move test, move lists and paths.
#pragma once
#include <cstdint>

#include "board/board.h"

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
extern VEXARON_PER_THREAD constinit CheckState chk;

// Allocation counters of move storage and the generators' statistics.
struct MoveStats {
    uint16_t moveListCount;
    uint16_t pathMoveCount;
    uint32_t generatorCalls;
    uint32_t generatedMoves;
};
extern VEXARON_PER_THREAD constinit MoveStats moveStats;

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

void FindChecksAndPins();
bool IsSquareAttacked(Square s, int byColour);

// Both generators store an exact-size list in *list when count > 0 (the caller frees it).
// GenerateCaptures reuses the check analysis of the legal-move test at the same position (each
// quiescence node makes both) and analyses afresh when the position is another.
void GenerateMoves(Move** list, uint8_t* count);
void GenerateCaptures(Move** list, uint8_t* count);
bool HasLegalMove();
// The number of moves GenerateMoves would list, without making a list or counting a call.
int CountLegalMoves();

void FreeMoveList(Move* list);
PathMove* NewPathMove();
void FreePath(PathMove* path);
// Frees every block of path nodes this thread has taken and lifts the address sanitizer's marks
// from its move arena; none of its lists or paths may be in use (a helper thread of the search
// calls it as it ends).
void ReleaseThreadStorage();
void PrintAllocationCounts();
void ResetAllocationCounts();
// Ends the process after the allocation failure message.
[[noreturn]] void AllocationFailed();

// Leaves of the legal-move tree to the given depth; bulk counts the last ply from the list size.
uint64_t Perft(int depth, bool bulk);
// Perft split by the first move: each legal move of the position into moves and the leaves below
// it to depth - 1 into leaves (room for kMoveBufferSize each); returns the number of moves.
int PerftByMove(int depth, bool bulk, Move* moves, uint64_t* leaves);
