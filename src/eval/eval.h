// Piece values, the pawn and king bonus tables, and the piece-square tables built per search.
#pragma once
#include <array>
#include <cstdint>

#include "board/board.h"

struct Worker;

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

// Piece-square tables, [colour][square]; not mirrored for black.
using EvalTable = int16_t[2][kSquares];
struct EvalTables {
    EvalTable pawnTable, knightTable, bishopTable, rookTable, queenTable, kingTable;
};

// The pawn table: the pawn structure's sums and passed pawns per pair of pawn boards, checked
// by the whole boards (no two structures share an entry's answer). Its entries hold sums of the
// weights, so a change of the weights empties it.
struct PawnEntry {
    uint64_t pawns[2];
    uint64_t passed[2];
    int32_t mg, eg;
    bool used;
};
constexpr int kPawnTableSize = 4096;  // entries; a power of two

// Constant source tables indexed by square (only the 64 playing squares hold values).
using SourceTable = std::array<int16_t, kSquares>;
extern const SourceTable pawnSource, kingSource, pawnSourceEndgame, kingSourceEndgame;
extern const SourceTable knightSource, bishopSource, rookSource, queenSource;

// Start-of-process state: no values yet, bishop pair on, bonus tables equal to their sources.
void StartEvalState(EvalState& e);
// Rebuilds pieceValue from the settings, the endgame flag and the bishop pair.
void FillPieceValues(Worker& w);
// Rescales the bonus tables to the current white pawn value.
void RescaleBonusTables(Worker& w);
// Rebuilds the twelve piece-square tables and the table sums.
void PrepareEvalTables(Worker& w);
// One colour's sum of table entries under its pieces, in 16-bit arithmetic.
int16_t TableSumOf(Worker& w, int colour);
// Recomputes tableSum from the piece lists (prints one empty line).
void ComputeTableSums(Worker& w);
// The castling incentive in force: the settings' value, or 200 once raised (see EvalState).
int CastlingIncentive(Worker& w);
// The table-sum award of castling (long castling earns half). TakeCastlingAward is the award of
// a castling move being made: castling while the engine is not playing white raises the
// incentive first. CastlingAward is the award to take back.
int TakeCastlingAward(Worker& w, bool isShort);
int CastlingAward(Worker& w, bool isShort);
// The table of the piece's kind, or nullptr (with an error line) for a code without a type bit.
EvalTable* GetEvalTable(Worker& w, PieceCode code);

// The full evaluation, the played engine's: material and piece-square values by game phase,
// mobility, pawn structure, king safety, piece terms, threats, king attackers, outposts, and
// scores scaled down in endings that are hard to win. The weights are pairs of a middlegame and
// an endgame value, blended by the game phase; tools/tune fits them to the results of games (see
// weights.cpp).
struct EvalPair {
    int16_t mg, eg;
};
struct EvalWeights {
    EvalPair material[5];  // pawn, knight, bishop, rook, queen
    // Piece-square values from White's point of view, [kind][a1 = 0 .. h8 = 63], kinds pawn to
    // king; a black piece reads the square mirrored across the middle.
    EvalPair squares[6][64];
    EvalPair tempo;  // for the side to move
    // By the number of squares a piece reaches that neither hold a piece of its own side nor are
    // attacked by an enemy pawn.
    EvalPair knightMobility[9], bishopMobility[14], rookMobility[15], queenMobility[28];
    // Pawns, ranks counted from the pawn's own side (0 = first rank).
    EvalPair passedPawn[8];
    EvalPair passedBlocked[8];  // a passed pawn whose next square holds a piece
    // Per step that the enemy king is farther than the own king from the passed pawn's next square.
    EvalPair passedKingDistance[8];
    EvalPair connectedPawn[8];  // defended by a pawn or beside one
    EvalPair isolatedPawn, doubledPawn, backwardPawn;
    // The king: own pawns in front of a king on its first two ranks, one and two
    // ranks ahead on its own and the neighbouring files; no own pawn on the king's file; and per
    // square next to the king (or the king's own) that an enemy knight, bishop, rook or queen
    // attacks.
    EvalPair pawnShield[2];
    EvalPair kingOpenFile;
    EvalPair kingZoneAttack[4];
    // Pieces.
    EvalPair bishopPair, rookOpenFile, rookHalfOpenFile, rookSeventh;
    // Threats: per enemy knight, bishop, rook and queen attacked by an own pawn; per
    // enemy rook and queen attacked by an own knight or bishop; per enemy queen attacked by an
    // own rook; per enemy piece (no pawn, no king) attacked and not defended.
    EvalPair pawnThreat[4];
    EvalPair minorThreat[2];
    EvalPair rookThreat, hangingPiece;
    // King attackers: by the number of own knights, bishops, rooks and queens
    // that attack the enemy king's square or a square next to it (1, 2, 3, 4 or more).
    EvalPair kingAttackers[4];
    // Outposts: a knight or bishop on the fourth to sixth rank (counted from its
    // side), defended by an own pawn, where no enemy pawn on a neighbouring file can attack it.
    EvalPair knightOutpost, bishopOutpost;
};
// The weights in force (the tuner changes them in its own process) and the tuned ones they start
// from.
extern EvalWeights evalWeights;
extern const EvalWeights kTunedWeights;
// The number of weight pairs, for the tuner, which reads the weights as one array of pairs.
constexpr int kEvalWeightCount = sizeof(EvalWeights) / sizeof(EvalPair);
static_assert(sizeof(EvalWeights) == kEvalWeightCount * sizeof(EvalPair), "pairs only");

// What went into one evaluation, for the tuner: per weight pair the count (White's less
// Black's) with which it entered the middlegame and endgame sums, the phase, and the scale of a
// known draw. The score is (mg * phase + eg * (24 - phase)) / 24 * scale / 64.
struct EvalTrace {
    int16_t count[kEvalWeightCount];
    int phase;
    int scale;
};
// The full evaluation's material values by piece code, blended by the game phase of the position
// (0 for codes that are no piece; a king kFullKingValue, more than any exchange can win): the
// played search's scale for its static exchanges and the captures it prunes.
constexpr uint16_t kFullKingValue = 10000;
void FullPieceValues(Worker& w, uint16_t* values);
// The full evaluation (the played engine's): every term, from the side to move's point of
// view. Where the processor has the bit-count instruction it runs a copy compiled to use it;
// EvaluateFullCounting is the copy for processors without it (the same score).
int16_t EvaluateFull(Worker& w);
int16_t EvaluateFullCounting(Worker& w);
// The same evaluation from White's point of view, recording what went into it (the tuner's
// view; no pawn table involved).
int TraceEvaluation(Worker& w, EvalTrace* trace);
// Empties the pawn table (its entries depend on the weights).
void ClearPawnTable(Worker& w);
