// Piece values and piece-square tables.
#include "eval/eval.h"

#include <array>

#include "output/output.h"
#include "settings/settings.h"
#include "worker/worker.h"

namespace {

using Rows = std::array<std::array<int16_t, 8>, 8>;  // rank 8 first, files a to h

// Spreads an 8x8 table given rank 8 first over the square indexes.
constexpr std::array<int16_t, kSquares> Spread(const Rows& rows) {
    // The value initialisation matters: indexes outside the 64 playing squares keep 0. The first
    // entry, r = 0 and f = 0, lands on 1 + 16 * 9 = 145, and the last, r = 7 and f = 7, on 8 + 16
    // * 2 = 40.
    std::array<int16_t, kSquares> t{};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) t[(f + 1) + 16 * ((8 - r) + 1)] = rows[r][f];
    return t;
}

}  // namespace

// In units for a pawn worth 1000; RescaleBonusTables divides them down, so 160 becomes 16 when a
// pawn is worth 100. Both colours read the same entries.
constexpr SourceTable pawnSource = Spread({{{0, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 0, 160, 0, 160},
                                            {10, 10, -160, -160, -160, -10, 160, -10},
                                            {20, 20, 20, 14, 14, -10, -10, -10},
                                            {30, 30, 30, 18, 18, 0, 0, 0},
                                            {30, 30, 30, 18, 18, 0, 0, 0},
                                            {20, 20, 20, 14, 14, 0, 0, 0},
                                            {20, 20, 10, 0, 0, 0, 6, 0}}});
constexpr SourceTable kingSource = Spread({{{0, 0, 80, 0, 0, 0, 80, 0},
                                            {-10, -10, -10, -10, -10, -10, -10, -10},
                                            {0, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 0, 0, 0, 0},
                                            {0, 0, 0, 0, 0, 0, 0, 0}}});
constexpr SourceTable pawnSourceEndgame = Spread({{{0, 0, 0, 0, 0, 0, 0, 0},
                                                   {0, 0, 0, 0, 0, 0, 0, 0},
                                                   {20, 20, 20, 20, 20, 20, 20, 20},
                                                   {30, 30, 30, 30, 30, 30, 30, 30},
                                                   {40, 40, 40, 40, 40, 40, 40, 40},
                                                   {50, 50, 50, 50, 50, 50, 50, 50},
                                                   {60, 60, 60, 60, 60, 60, 60, 60},
                                                   {80, 80, 80, 80, 80, 80, 80, 80}}});
// Small numbers lose most of their detail in scaling: with a pawn worth 100 the divisor is 10, so
// 16 and 11 both become 1 and entries below 10 become 0.
constexpr SourceTable kingSourceEndgame = Spread({{{0, 0, 0, 0, 0, 0, 0, 0},
                                                   {1, 3, 5, 7, 7, 5, 3, 1},
                                                   {2, 5, 8, 11, 11, 8, 5, 2},
                                                   {4, 7, 11, 16, 16, 11, 7, 4},
                                                   {4, 7, 11, 16, 16, 11, 7, 4},
                                                   {4, 7, 11, 16, 16, 11, 7, 4},
                                                   {4, 7, 11, 16, 16, 11, 7, 4},
                                                   {2, 5, 8, 11, 11, 8, 5, 2}}});
// This table and the three after it are copied into the piece-square tables as they stand, without
// the division that the pawn and king sources go through. The files are not symmetrical here: the
// fourth row has 16 on the c file but 7 on the f file.
constexpr SourceTable knightSource = Spread({{{-16, -10, -8, -8, -8, -8, -10, -16},
                                              {-10, 0, 3, 4, 4, 3, 0, -10},
                                              {-10, 0, 3, 4, 4, 3, 0, -10},
                                              {-8, 4, 16, 16, 16, 7, 4, -8},
                                              {-8, 4, 8, 8, 8, 6, 4, -8},
                                              {-8, 2, 8, 8, 8, 5, 2, -8},
                                              {-8, 4, 16, 16, 16, 7, 4, -8},
                                              {-10, 0, 3, 4, 4, 3, 0, -10}}});
constexpr SourceTable bishopSource = Spread({{{0, 0, 0, 0, 0, 0, 0, 0},
                                              {11, 14, 12, 12, 12, 12, 14, 11},
                                              {11, 14, 12, 12, 12, 12, 14, 11},
                                              {33, 34, 36, 36, 36, 36, 34, 33},
                                              {12, 13, 15, 17, 17, 15, 14, 12},
                                              {13, 14, 16, 16, 16, 16, 14, 13},
                                              {32, 33, 35, 37, 37, 35, 34, 32},
                                              {11, 14, 12, 12, 12, 12, 14, 11}}});
constexpr SourceTable rookSource = Spread({{{15, 16, 12, 36, 36, 16, 15, 10},
                                            {7, 8, 9, 36, 36, 9, 8, 7},
                                            {7, 8, 9, 36, 36, 9, 8, 7},
                                            {0, 1, 2, 36, 36, 2, 1, 0},
                                            {0, 1, 2, 36, 36, 2, 1, 0},
                                            {7, 8, 9, 36, 36, 9, 8, 7},
                                            {30, 31, 32, 36, 36, 32, 31, 30},
                                            {7, 7, 9, 36, 36, 9, 8, 10}}});
constexpr SourceTable queenSource = Spread({{{0, 0, 0, 80, 0, 0, 0, 0},
                                             {5, 6, 7, 8, 8, 7, 6, 5},
                                             {5, 6, 7, 8, 8, 7, 6, 5},
                                             {5, 6, 6, 6, 6, 7, 6, 5},
                                             {6, 7, 6, 6, 6, 8, 7, 6},
                                             {5, 6, 6, 6, 6, 7, 6, 5},
                                             {6, 7, 6, 6, 6, 8, 7, 6},
                                             {8, 8, 8, 80, 8, 8, 8, 8}}});

// Has to run before RescaleBonusTables, which takes its divisor from the pawn value set here.
// PrepareEvalTables comes after both, because it copies the rescaled bonus tables.
void FillPieceValues(Worker& w) {
    EvalState& e = w.evalState;
    const Settings& s = settings;
    for (auto& v : e.pieceValue) v = 0;
    const bool end = e.endgameReached != 0;
    int32_t values[6] = {
        end ? s.pawnValueEndgame : s.pawnValue,     end ? s.knightValueEndgame : s.knightValue,
        end ? s.bishopValueEndgame : s.bishopValue, end ? s.rookValueEndgame : s.rookValue,
        end ? s.queenValueEndgame : s.queenValue,   end ? s.kingValueEndgame : s.kingValue};
    // The flag raises the value of each bishop by 10 in both phases; the bishops on the board are
    // not counted here.
    if (e.bishopPair) values[2] += 10;
    const PieceCode types[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
    for (int i = 0; i < 6; ++i) {
        e.pieceValue[types[i]] = static_cast<uint16_t>(values[i]);
        // The lowest bit of a piece code is the colour, so both colours get the same value.
        e.pieceValue[types[i] | 1] = static_cast<uint16_t>(values[i]);
    }
}

void RescaleBonusTables(Worker& w) {
    EvalState& e = w.evalState;
    // A white pawn value outside 1..1000 would give a zero or undefined divisor; such values
    // use divisor 1, so the bonus tables equal their sources.
    const int pawn = e.pieceValue[kWhitePawn];
    // Integer division: a pawn of 100 gives 10, one of 300 gives 3, and anything from 501 to 1000
    // gives 1.
    int k = (pawn >= 1 && pawn <= 1000) ? 1000 / pawn : 1;
    for (int i = 0; i < kSquares; ++i) {
        // Divides the constant source rather than the previous result, so repeated calls do not
        // shrink the bonuses further. Division truncates towards zero: with k = 10, 14 becomes 1
        // and -10 becomes -1.
        e.pawnBonus[i] = static_cast<int16_t>(pawnSource[i] / k);
        e.kingBonus[i] = static_cast<int16_t>(kingSource[i] / k);
        // Outside the endgame these two tables keep their earlier contents. PrepareEvalTables
        // reads them only with the flag set, so after the flag changes this function has to run
        // before it.
        if (e.endgameReached) {
            e.pawnBonusEndgame[i] = static_cast<int16_t>(pawnSourceEndgame[i] / k);
            e.kingBonusEndgame[i] = static_cast<int16_t>(kingSourceEndgame[i] / k);
        }
    }
}

// Looks only at the type bits, so both colours of a kind share one result; the caller picks the
// colour with the first index.
EvalTable* GetEvalTable(Worker& w, PieceCode code) {
    EvalTables& t = w.evalTables;
    if (code & kPawn) return &t.pawnTable;
    if (code & kKnight) return &t.knightTable;
    if (code & kBishop) return &t.bishopTable;
    if (code & kRook) return &t.rookTable;
    if (code & kQueen) return &t.queenTable;
    if (code & kKing) return &t.kingTable;
    Print("ERROR: wrong piece %d in GetEvalTable\n", code);
    return nullptr;
}

// A code without a type bit adds 0 (after its error line).
int16_t TableSumOf(Worker& w, int c) {
    // Unsigned, so that sums wrap modulo 65536; the cast on return restores the sign. For example,
    // 5 plus -10 is held as 65531 and returned as -5.
    uint16_t sum = 0;
    for (int i = 0; i < w.pos.pieceCount[c] && i < kListSize; ++i) {
        const PieceEntry& p = w.pos.pieceList[c][i];
        EvalTable* t = GetEvalTable(w, p.code);
        if (t) sum = static_cast<uint16_t>(sum + (*t)[c][p.square]);
    }
    return static_cast<int16_t>(sum);
}

void ComputeTableSums(Worker& w) {
    w.pos.tableSum[1] = TableSumOf(w, 1);
    // Falls between the two sums, so error lines for colour 1 appear before the empty line and
    // those for colour 0 after it.
    Print("\n");
    w.pos.tableSum[0] = TableSumOf(w, 0);
}

void PrepareEvalTables(Worker& w) {
    EvalTables& t = w.evalTables;
    const EvalState& e = w.evalState;
    // The loops below write only the 64 playing squares, so the other indexes are set to 0 here.
    for (EvalTable* table :
         {&t.pawnTable, &t.knightTable, &t.bishopTable, &t.rookTable, &t.queenTable, &t.kingTable})
        for (auto& row : *table)
            for (auto& v : row) v = 0;
    for (int f = 1; f <= 8; ++f) {
        for (int r = 1; r <= 8; ++r) {
            const Square s = MakeSquare(f, r);
            for (int c = 0; c < 2; ++c) {
                t.knightTable[c][s] = knightSource[s];
                t.bishopTable[c][s] = bishopSource[s];
                t.rookTable[c][s] = rookSource[s];
                t.queenTable[c][s] = queenSource[s];
            }
            // The endgame pawn table has no rank term; its rank differences come from the source
            // alone.
            if (e.endgameReached) {
                t.pawnTable[0][s] = t.pawnTable[1][s] = e.pawnBonusEndgame[s];
                t.kingTable[0][s] = t.kingTable[1][s] = e.kingBonusEndgame[s];
            } else {
                t.kingTable[0][s] = t.kingTable[1][s] = e.kingBonus[s];
                const int p = e.pawnBonus[s];
                // The rank term runs in opposite directions for the two colours, 6 to 48 for
                // colour 0 and 48 to 6 for colour 1. With p = 2 and r = 2 the entries are 14 and
                // 44.
                t.pawnTable[0][s] = static_cast<int16_t>(p + 6 * r);
                t.pawnTable[1][s] = static_cast<int16_t>(p + 54 - 6 * r);
            }
        }
    }
    // Comes last because the sums are read from the tables just filled; sums kept from the old
    // tables would no longer fit them.
    ComputeTableSums(w);
}

// Leaves every piece value at 0 until FillPieceValues runs, and drops a raised castling incentive.
// The bonus tables match what RescaleBonusTables gives with divisor 1.
void StartEvalState(EvalState& e) {
    e = EvalState{};
    for (int i = 0; i < kSquares; ++i) {
        e.pawnBonus[i] = pawnSource[i];
        e.kingBonus[i] = kingSource[i];
        e.pawnBonusEndgame[i] = pawnSourceEndgame[i];
        e.kingBonusEndgame[i] = kingSourceEndgame[i];
    }
}

// A raise is tied to the count of settings writes at that moment. Once the count moves on, the
// comparison fails and the settings' value applies again, without anyone clearing the flag.
int CastlingIncentive(Worker& w) {
    const EvalState& e = w.evalState;
    return e.incentiveRaised && e.incentiveRaisedAt == settings.castlingIncentiveWrites
               ? 200
               : settings.castlingIncentive;
}

int TakeCastlingAward(Worker& w, bool isShort) {
    // The raise comes before the award is computed, so this very move already earns 200, or 100
    // for long castling.
    if (w.roles.engineColour == 0) {
        w.evalState.incentiveRaised = true;
        w.evalState.incentiveRaisedAt = settings.castlingIncentiveWrites;
    }
    return CastlingAward(w, isShort);
}

// Changes no state, so taking a move back cannot raise the incentive. It returns the amount that
// was awarded only if the incentive in force is still the same. Halving truncates: an incentive of
// 75 gives 37 for long castling.
int CastlingAward(Worker& w, bool isShort) {
    const int bonus = CastlingIncentive(w);
    return isShort ? bonus : bonus / 2;
}
