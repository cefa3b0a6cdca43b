// Piece values, the scaled pawn and king bonus tables, and the piece-square tables.
#include "eval/eval.h"

#include <gtest/gtest.h>

#include <string>

#include "hash/hash.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;

namespace {

using testing_support::Sq;

// The initial position built as a new game does, in the current phase.
void BuildInitialPosition() {
    // The build runs inside CaptureOutput because steps such as ClearBoard print to the output.
    // "Current phase" means evalState.endgameReached: nothing here sets it, so a caller that wants
    // endgame values must raise it first.
    CaptureOutput([] {
        InitHashKeys();
        ClearBoard(mainWorker);
        InitMoveTables();
        InitPieceLetters();
        FillPieceValues(mainWorker);
        SetInitialPosition(mainWorker);
        GrantAllCastlingRights(mainWorker);
        RescaleBonusTables(mainWorker);
    });
}

// Every test here works on the shared mainWorker and settings, so each starts from a reset state,
// and the phase flag is lowered afterwards to keep endgame values out of later tests.
class Eval : public ::testing::Test {
   protected:
    void SetUp() override { testing_support::ResetEngineState(); }
    void TearDown() override { mainWorker.evalState.endgameReached = 0; }
};

TEST_F(Eval, PieceValuesInBothPhases) {
    struct Phase {
        int endgame;
        int values[6];  // pawn, knight, bishop, rook, queen, king
        // One side's full material, e.g. middle game 8 * 80 + 2 * 310 + 2 * 330 + 500 * 2 + 900 +
        // 3200 = 7020. The bishop's 330 already holds the 10 points that the bishopPair flag adds.
        int32_t fullSide;
    } phases[] = {
        {0, {80, 310, 330, 500, 900, 3200}, 7020},
        {1, {100, 320, 340, 500, 1000, 3200}, 7320},
    };
    for (const Phase& p : phases) {
        SCOPED_TRACE(p.endgame ? "endgame" : "middle game");
        testing_support::ResetEngineState();
        // The flag has to be set before FillPieceValues, which picks the values of one phase and
        // writes them into the single pieceValue table.
        mainWorker.evalState.endgameReached = p.endgame;
        FillPieceValues(mainWorker);
        const int types[6] = {kPawn, kKnight, kBishop, kRook, kQueen, kKing};
        // The lowest bit of a code is the colour, so it is masked off before the comparison: 8 and
        // 9 are both bishops. Codes that are no single piece type, such as 0, 1 or 6, must have
        // the value 0.
        for (int code = 0; code < 128; ++code) {
            int expected = 0;
            for (int t = 0; t < 6; ++t)
                if ((code & ~1) == types[t]) expected = p.values[t];
            EXPECT_EQ(mainWorker.evalState.pieceValue[code], expected) << "code " << code;
        }
        BuildInitialPosition();
        EXPECT_EQ(mainWorker.pos.material[kWhite], p.fullSide);
        EXPECT_EQ(mainWorker.pos.material[kBlack], p.fullSide);
    }
}

// A changed setting reaches pieceValue only through FillPieceValues, hence the refill after each
// change. A value of 0 is taken as it stands, and the flag adds 10 to a bishop: 300 becomes 310.
TEST_F(Eval, BishopPairFlagAndZeroValues) {
    mainWorker.evalState.bishopPair = 0;
    settings.knightValue = 0;
    FillPieceValues(mainWorker);
    EXPECT_EQ(mainWorker.evalState.pieceValue[9], 320);
    EXPECT_EQ(mainWorker.evalState.pieceValue[8], 320);
    EXPECT_EQ(mainWorker.evalState.pieceValue[5], 0);
    mainWorker.evalState.bishopPair = 1;
    settings.bishopValue = 300;
    FillPieceValues(mainWorker);
    EXPECT_EQ(mainWorker.evalState.pieceValue[9], 310);
    // Settings values are stored truncated to 16 bits.
    settings.queenValue = 65536 + 950;
    // 65536 + 950 = 66486, whose low 16 bits are 950.
    FillPieceValues(mainWorker);
    EXPECT_EQ(mainWorker.evalState.pieceValue[33], 950);
}

// The bonuses shrink as the pawn's value grows; the divisors used here agree with 1000 / pawn
// value in whole numbers: 80 gives 12, 100 gives 10, 600 gives 1.
TEST_F(Eval, RescaleBonusTablesExamples) {
    FillPieceValues(mainWorker);  // pawn 80: divisor 12
    for (int i = 0; i < kSquares; ++i) {
        // Marker values that no rescaling here would produce, so the checks below can tell an
        // untouched table from a rewritten one.
        mainWorker.evalState.pawnBonusEndgame[i] = 777;
        mainWorker.evalState.kingBonusEndgame[i] = -777;
    }
    RescaleBonusTables(mainWorker);
    EXPECT_EQ(mainWorker.evalState.pawnBonus[Sq("d2")], 1);    // 14 / 12
    EXPECT_EQ(mainWorker.evalState.pawnBonus[Sq("f7")], 13);   // 160 / 12
    // Division truncates toward zero, so a small penalty vanishes; rounding down would give -1
    // here and -14 for c6.
    EXPECT_EQ(mainWorker.evalState.pawnBonus[Sq("f5")], 0);    // -10 / 12
    EXPECT_EQ(mainWorker.evalState.pawnBonus[Sq("c6")], -13);  // -160 / 12
    EXPECT_EQ(mainWorker.evalState.kingBonus[Sq("g8")], 6);    // 80 / 12
    // The endgame tables keep their contents while the flag is not set.
    EXPECT_EQ(mainWorker.evalState.pawnBonusEndgame[Sq("a2")], 777);
    EXPECT_EQ(mainWorker.evalState.kingBonusEndgame[Sq("d4")], -777);

    mainWorker.evalState.endgameReached = 1;
    FillPieceValues(mainWorker);  // pawn 100: divisor 10
    RescaleBonusTables(mainWorker);
    // Repeating the call is harmless because the results come from the source tables, not from the
    // previous results: dividing in place would turn a2's 6 into 0.
    RescaleBonusTables(mainWorker);                                 // a second run changes nothing
    EXPECT_EQ(mainWorker.evalState.pawnBonusEndgame[Sq("a2")], 6);  // 60 / 10
    EXPECT_EQ(mainWorker.evalState.pawnBonusEndgame[Sq("h1")], 8);  // 80 / 10
    EXPECT_EQ(mainWorker.evalState.kingBonusEndgame[Sq("d4")], 1);  // 16 / 10
    EXPECT_EQ(mainWorker.evalState.kingBonusEndgame[Sq("a7")], 0);  // 1 / 10
    // The middle-game tables are rescaled in the endgame too, with the endgame pawn's divisor.
    EXPECT_EQ(mainWorker.evalState.pawnBonus[Sq("f7")], 16);        // 160 / 10
    EXPECT_EQ(mainWorker.evalState.pawnBonus[Sq("c6")], -16);

    // A pawn value from 501 to 1000 gives divisor 1: the tables equal their sources.
    settings.pawnValueEndgame = 600;
    // endgameReached is still 1, so the endgame pawn value set above is the one that decides the
    // divisor for both kinds of table.
    FillPieceValues(mainWorker);
    RescaleBonusTables(mainWorker);
    for (int s = 0; s < kSquares; ++s) {
        EXPECT_EQ(mainWorker.evalState.pawnBonus[s], pawnSource[s]) << s;
        EXPECT_EQ(mainWorker.evalState.kingBonusEndgame[s], kingSourceEndgame[s]) << s;
    }
}

TEST_F(Eval, PrepareEvalTablesMiddleGame) {
    BuildInitialPosition();
    // PrepareEvalTables also leaves tableSum up to date for the pieces on the board, which the
    // sums at the end of this test rely on.
    EXPECT_EQ(CaptureOutput([] { PrepareEvalTables(mainWorker); }), "\n");
    const EvalTables& t = mainWorker.evalTables;
    // A middle-game pawn entry is the rescaled bonus plus further terms that depend on the square
    // and colour, so the tables of the two colours differ.
    EXPECT_EQ(t.pawnTable[kWhite][Sq("e2")], 43);  // 14 / 12 + 42
    EXPECT_EQ(t.pawnTable[kBlack][Sq("e7")], 42);  // 0 + 42
    EXPECT_EQ(t.pawnTable[kWhite][Sq("c6")], 5);   // -13 + 54 - 36
    EXPECT_EQ(t.pawnTable[kWhite][Sq("f7")], 25);  // 13 + 12
    EXPECT_EQ(t.pawnTable[kBlack][Sq("a2")], 13);  // 1 + 12
    EXPECT_EQ(t.knightTable[kWhite][Sq("b1")], 0);
    EXPECT_EQ(t.knightTable[kBlack][Sq("b8")], -10);
    // Both colours read the same knight value for a square, so the starting knights cost Black 20
    // points and White nothing.
    EXPECT_EQ(t.knightTable[kWhite][Sq("b8")], -10);  // not mirrored
    EXPECT_EQ(t.bishopTable[kBlack][Sq("d2")], 37);
    EXPECT_EQ(t.rookTable[kWhite][Sq("d7")], 36);
    EXPECT_EQ(t.queenTable[kBlack][Sq("d1")], 80);
    EXPECT_EQ(t.kingTable[kWhite][Sq("c8")], 6);
    // Cells that are no square of the board stay 0.
    for (int s : {0, 32, 41, 57, 144}) {
        EXPECT_EQ(t.pawnTable[kWhite][s], 0) << s;
        EXPECT_EQ(t.pawnTable[kBlack][s], 0) << s;
        EXPECT_EQ(t.rookTable[kWhite][s], 0) << s;
    }
    // White: bishops 12 + 12, rooks 7 + 10, queen 80, pawns 5 * 43 + 3 * 42 = 341.
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], 462);
    // Black: knights -10 - 10, rooks 15 + 10, queen 80, pawns 6 * 42 + 2 * 55 = 362.
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], 447);
}

TEST_F(Eval, PrepareEvalTablesEndgame) {
    // Raised before the position is built, since the build fills the piece values and rescales the
    // bonus tables for the phase it finds.
    mainWorker.evalState.endgameReached = 1;
    BuildInitialPosition();
    EXPECT_EQ(CaptureOutput([] { PrepareEvalTables(mainWorker); }), "\n");
    const EvalTables& t = mainWorker.evalTables;
    EXPECT_EQ(t.pawnTable[kWhite][Sq("a2")], 6);
    // In the endgame a pawn entry is the rescaled bonus alone, without the 42 seen in the middle
    // game, and is not mirrored: a2 gives 6 to either colour.
    EXPECT_EQ(t.pawnTable[kBlack][Sq("a2")], 6);
    EXPECT_EQ(t.pawnTable[kBlack][Sq("e7")], 0);
    EXPECT_EQ(t.kingTable[kBlack][Sq("e1")], 1);
    EXPECT_EQ(t.knightTable[kBlack][Sq("b8")], -10);
    // White: 12 + 12 + 7 + 10 + 80, king 11 / 10, pawns 8 * 6. Black: -20 + 25 + 80.
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], 170);
    // Black's king and pawns on their starting squares add 0 here, while White's add 1 + 48, which
    // accounts for much of the gap between the sums.
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], 85);
}

TEST_F(Eval, ComputeTableSumsPrintsOneEmptyLine) {
    CaptureOutput([] {
        InitHashKeys();
        ClearBoard(mainWorker);
        InitMoveTables();
        FillPieceValues(mainWorker);
    });
    // No pieces have been placed, so the sums must be 0 both before and after the call.
    EXPECT_EQ(mainWorker.pos.tableSum[0], 0);
    EXPECT_EQ(mainWorker.pos.tableSum[1], 0);
    EXPECT_EQ(CaptureOutput([] { ComputeTableSums(mainWorker); }), "\n");
    EXPECT_EQ(mainWorker.pos.tableSum[0], 0);
    EXPECT_EQ(mainWorker.pos.tableSum[1], 0);
    // ClearBoard prints the same empty line, so a caller that compares output exactly has to allow
    // for it.
    EXPECT_EQ(CaptureOutput([] { ClearBoard(mainWorker); }), "\n");
}

// The colour bit is ignored (3 is a pawn code, 2 with the colour bit), and the result points into
// the worker's own tables rather than at a copy.
TEST_F(Eval, GetEvalTableByTypeBit) {
    EXPECT_EQ(GetEvalTable(mainWorker, 3), &mainWorker.evalTables.pawnTable);
    EXPECT_EQ(GetEvalTable(mainWorker, 4), &mainWorker.evalTables.knightTable);
    EXPECT_EQ(GetEvalTable(mainWorker, 9), &mainWorker.evalTables.bishopTable);
    EXPECT_EQ(GetEvalTable(mainWorker, 16), &mainWorker.evalTables.rookTable);
    EXPECT_EQ(GetEvalTable(mainWorker, 33), &mainWorker.evalTables.queenTable);
    EXPECT_EQ(GetEvalTable(mainWorker, 65), &mainWorker.evalTables.kingTable);
    EXPECT_EQ(GetEvalTable(mainWorker, 2 | 64),
              &mainWorker.evalTables.pawnTable);  // the lowest type bit decides
    // None of these codes has a type bit from 2 to 64: they hold only the colour bit, the bit 128,
    // both or neither.
    for (int code : {0, 1, 128, 129}) {
        // Starts as a valid pointer so that the nullptr check proves the call returned null.
        EvalTable* table = &mainWorker.evalTables.pawnTable;
        const std::string out =
            CaptureOutput([&] { table = GetEvalTable(mainWorker, static_cast<PieceCode>(code)); });
        EXPECT_EQ(table, nullptr) << code;
        EXPECT_EQ(out, "ERROR: wrong piece " + std::to_string(code) + " in GetEvalTable\n");
    }
}

}  // namespace

// With every piece at the largest value its option allows, the largest lead in material there
// can be (nine queens, two rooks, bishops and knights against a bare king) still scores as the
// sum of the values and bonuses: no 16-bit wrap into a score of the other side.
TEST(EvalBounds, TheLargestLeadAtTheLargestValuesFitsTheScore) {
    for (int endgame = 0; endgame < 2; ++endgame) {
        SCOPED_TRACE(endgame);
        testing_support::ResetEngineState();
        CaptureOutput([] {
            // Each maximum goes in as text through SetSettingOption, so the test also shows that
            // an option accepts its own upper limit. Raising a limit in kSettingKeys therefore
            // makes the lead tested below larger.
            for (const SettingKey& k : kSettingKeys) {
                if (k.kind != SettingKind::Piece) continue;
                ASSERT_TRUE(SetSettingOption(k.key, std::to_string(k.max).c_str())) << k.key;
            }
        });
        mainWorker.evalState.endgameReached = endgame;
        bool ok = false;
        CaptureOutput([&] {
            // Nine queens are the original one and eight promoted pawns, so no pawns are left.
            // FillPieceValues is not called directly: the material checks below hold only if these
            // calls pick up the new settings for this phase.
            ok = LoadFen("QQQQKQQQ/QRRBBNNQ/8/8/8/8/8/7k b - - 0 1");
            RescaleBonusTables(mainWorker);
            PrepareEvalTables(mainWorker);
        });
        ASSERT_TRUE(ok);
        const Settings& s = settings;
        const int bishop = (endgame ? s.bishopValueEndgame : s.bishopValue) +
                           (mainWorker.evalState.bishopPair ? 10 : 0);
        // The expected material is worked out from the settings, independently of pieceValue; the
        // queens alone make 9 * 2000 = 18000.
        const int white = 9 * (endgame ? s.queenValueEndgame : s.queenValue) +
                          2 * (endgame ? s.rookValueEndgame : s.rookValue) + 2 * bishop +
                          2 * (endgame ? s.knightValueEndgame : s.knightValue) +
                          (endgame ? s.kingValueEndgame : s.kingValue);
        EXPECT_EQ(s.queenValue, 2000);
        EXPECT_EQ(mainWorker.pos.material[kWhite], white);
        EXPECT_EQ(mainWorker.pos.material[kBlack], endgame ? s.kingValueEndgame : s.kingValue);
        const int lead = mainWorker.pos.material[kWhite] - mainWorker.pos.material[kBlack] +
                         mainWorker.pos.tableSum[kWhite] - mainWorker.pos.tableSum[kBlack];
        // The lower bound shows that the position really comes near the limit; the upper one is
        // the largest 16-bit signed value.
        EXPECT_GT(lead, 25000);
        EXPECT_LT(lead, 32767);
        // The score is seen from the side to move, so White's lead is negative here. A wrap would
        // flip the sign: a lead of 33000 kept in 16 bits would read as -32536.
        EXPECT_EQ(StaticScore(mainWorker), -lead);  // Black to move
    }
    // This test has no fixture to tidy up after it, so it lowers the flag and resets the shared
    // state itself.
    mainWorker.evalState.endgameReached = 0;
    testing_support::ResetEngineState();
}
