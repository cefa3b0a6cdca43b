// Piece values, the pawn and king bonus tables, and the piece-square tables built per search.
#pragma once
#include <array>
#include <cstdint>

#include "board/board.h"

struct EvalState {
    uint16_t pieceValue[128];  // indexed by PieceCode; 0 for codes that are no piece
    int endgameReached = 0;
    int bishopPair = 1;
    // Scaled copies of the constant pawn and king sources.
    int16_t pawnBonus[kSquares], kingBonus[kSquares];
    int16_t pawnBonusEndgame[kSquares], kingBonusEndgame[kSquares];
    // Castling while the engine does not play white raises the castling incentive to 200 until
    // the settings set it again: raised, and the count of those settings writes at the time.
    bool incentiveRaised = false;
    uint32_t incentiveRaisedAt = 0;
};
extern VEXARON_PER_THREAD constinit EvalState evalState;

// Piece-square tables, [colour][square]; not mirrored for black.
using EvalTable = int16_t[2][kSquares];
struct EvalTables {
    EvalTable pawnTable, knightTable, bishopTable, rookTable, queenTable, kingTable;
};
extern VEXARON_PER_THREAD constinit EvalTables evalTables;

// Constant source tables indexed by square (only the 64 playing squares hold values).
using SourceTable = std::array<int16_t, kSquares>;
extern const SourceTable pawnSource, kingSource, pawnSourceEndgame, kingSourceEndgame;
extern const SourceTable knightSource, bishopSource, rookSource, queenSource;

// Rebuilds pieceValue from the settings, the endgame flag and the bishop pair.
void FillPieceValues();
// Rescales the bonus tables to the current white pawn value.
void RescaleBonusTables();
// Rebuilds the twelve piece-square tables and the table sums.
void PrepareEvalTables();
// One colour's sum of table entries under its pieces, in 16-bit arithmetic.
int16_t TableSumOf(int colour);
// Recomputes tableSum from the piece lists (prints one empty line).
void ComputeTableSums();
// The castling incentive in force: the settings' value, or 200 once raised (see EvalState).
int CastlingIncentive();
// The table-sum award of castling (long castling earns half). TakeCastlingAward is the award of
// a castling move being made: castling while the engine is not playing white raises the
// incentive first. CastlingAward is the award to take back.
int TakeCastlingAward(bool isShort);
int CastlingAward(bool isShort);
// The table of the piece's kind, or nullptr (with an error line) for a code without a type bit.
EvalTable* GetEvalTable(PieceCode code);
