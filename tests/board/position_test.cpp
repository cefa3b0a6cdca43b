// Building a position: clearing, placing pieces, the initial set-up and the geometry tables.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;

namespace {

using testing_support::Sq;

void PrepareEmptyBoard() {
    testing_support::ResetEngineState();
    CaptureOutput([] {
        InitHashKeys();
        ClearBoard(mainWorker);
        InitMoveTables();
        InitPieceLetters();
        FillPieceValues(mainWorker);
    });
}

TEST(InitialPosition, ListsKingsMaterialAndLetters) {
    testing_support::SetUpInitialPosition();
    EXPECT_EQ(mainWorker.pos.pieceCount[kWhite], 16);
    EXPECT_EQ(mainWorker.pos.pieceCount[kBlack], 16);
    EXPECT_EQ(mainWorker.pos.kingSquare[kWhite], 37);
    EXPECT_EQ(mainWorker.pos.kingSquare[kBlack], 149);
    // White's list: Nb1 first, the h2 pawn last; the king at index 7.
    EXPECT_EQ(mainWorker.pos.pieceList[kWhite][0].square, Sq("b1"));
    EXPECT_EQ(mainWorker.pos.pieceList[kWhite][0].code, 5);
    EXPECT_EQ(mainWorker.pos.pieceList[kWhite][15].square, Sq("h2"));
    EXPECT_EQ(mainWorker.pos.pieceList[kWhite][15].code, 3);
    EXPECT_EQ(mainWorker.pos.pieceList[kBlack][4].square, Sq("a8"));
    EXPECT_EQ(mainWorker.pos.pieceList[kBlack][4].code, 16);
    EXPECT_EQ(mainWorker.pos.pieceIndex[Sq("e1")], 7);
    EXPECT_EQ(mainWorker.pos.sideToMove, kWhite);
    EXPECT_EQ(mainWorker.pos.material[kWhite], 7020);
    EXPECT_EQ(mainWorker.pos.material[kBlack], 7020);
    EXPECT_EQ(mainWorker.hist.castlingRights[0], 15);
    EXPECT_EQ(mainWorker.hist.enPassantSquare[0], 1);
    EXPECT_EQ(pieceLetter[0], '#');
    EXPECT_EQ(pieceLetter[1], '#');
    EXPECT_EQ(pieceLetter[128], '#');
    EXPECT_EQ(pieceLetter[33], 'Q');
    EXPECT_EQ(pieceLetter[64], 'k');
    EXPECT_STREQ(PositionProblem(mainWorker), "");
}

TEST(ClearBoard, GuardCellsAndEmptyHistory) {
    PrepareEmptyBoard();
    for (int s = 0; s < kBoardCells; ++s) {
        const int row = s / 16, col = s % 16;
        const bool playing = row >= 2 && row <= 9 && col >= 1 && col <= 8;
        EXPECT_EQ(mainWorker.pos.board[s], playing ? 0 : 128) << "cell " << s;
    }
    EXPECT_EQ(mainWorker.hist.ply, 0);
    EXPECT_EQ(mainWorker.hist.storedPlies, 0);
    EXPECT_EQ(mainWorker.hist.enPassantSquare[0], 1);
    EXPECT_EQ(mainWorker.hist.castlingRights[0], 0);
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[0], HashKey{}));
    EXPECT_EQ(mainWorker.pos.tableSum[0], 0);
    EXPECT_EQ(mainWorker.pos.tableSum[1], 0);
    EXPECT_EQ(mainWorker.pos.kingSquare[0], 0);
    EXPECT_EQ(mainWorker.pos.kingSquare[1], 0);
}

TEST(PlacePiece, KeepsListsMaterialAndKey) {
    PrepareEmptyBoard();
    const HashKey before = mainWorker.hist.hashKeys[0];
    PlacePiece(mainWorker, 65, Sq("g1"));
    PlacePiece(mainWorker, 32, Sq("d8"));
    EXPECT_EQ(mainWorker.pos.board[Sq("g1")], 65);
    EXPECT_EQ(mainWorker.pos.kingSquare[kWhite], Sq("g1"));
    EXPECT_EQ(mainWorker.pos.pieceIndex[Sq("d8")], 0);
    EXPECT_EQ(mainWorker.pos.material[kWhite], 3200);
    EXPECT_EQ(mainWorker.pos.material[kBlack], 900);
    HashKey expected = before;
    XorKey(expected, keys.kingHashTable[1][Sq("g1")]);
    XorKey(expected, keys.queenHashTable[0][Sq("d8")]);
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[0], expected));
}

// A seventeenth piece of one colour is refused: the lists stay at 16 and nothing is written.
TEST(PlacePiece, SeventeenthPieceOfOneColourIsRefused) {
    PrepareEmptyBoard();
    PlacePiece(mainWorker, 65, Sq("e1"));
    for (int f = 1; f <= 8; ++f) PlacePiece(mainWorker, 3, MakeSquare(f, 2));
    for (int f = 1; f <= 7; ++f) PlacePiece(mainWorker, 33, MakeSquare(f, 3));
    PlacePiece(mainWorker, 64, Sq("e8"));
    ASSERT_EQ(mainWorker.pos.pieceCount[kWhite], 16);
    const Position snapshot = mainWorker.pos;
    const HashKey key = mainWorker.hist.hashKeys[0];

    PlacePiece(mainWorker, 33, Sq("h3"));
    EXPECT_EQ(mainWorker.pos.pieceCount[kWhite], 16);
    EXPECT_EQ(mainWorker.pos.board[Sq("h3")], 0);
    EXPECT_EQ(mainWorker.pos.material[kWhite], snapshot.material[kWhite]);
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[0], key));
    // The black list that follows the white one in memory is untouched.
    EXPECT_EQ(mainWorker.pos.pieceCount[kBlack], 1);
    EXPECT_EQ(mainWorker.pos.pieceList[kBlack][0].square, Sq("e8"));
    EXPECT_EQ(0, memcmp(mainWorker.pos.pieceIndex, snapshot.pieceIndex,
                        sizeof mainWorker.pos.pieceIndex));
    EXPECT_EQ(
        0, memcmp(mainWorker.pos.pieceList, snapshot.pieceList, sizeof mainWorker.pos.pieceList));
    EXPECT_STREQ(PositionProblem(mainWorker), "");
}

TEST(GeometryTables, WorkedEntries) {
    PrepareEmptyBoard();
    const Square a1[8] = {Sq("b3"), Sq("c2"), 0, 0, 0, 0, 0, 0};
    const Square h8[8] = {Sq("g6"), Sq("f7"), 0, 0, 0, 0, 0, 0};
    const Square e4[8] = {Sq("f6"), Sq("d6"), Sq("f2"), Sq("d2"),
                          Sq("g5"), Sq("g3"), Sq("c5"), Sq("c3")};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(geo.knightSteps[Sq("a1")][i], a1[i]) << i;
        EXPECT_EQ(geo.knightSteps[Sq("h8")][i], h8[i]) << i;
        EXPECT_EQ(geo.knightSteps[Sq("e4")][i], e4[i]) << i;
    }
    const char* diagonal[7] = {"g7", "f6", "e5", "d4", "c3", "b2", "a1"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(geo.diagonalRays[Sq("h8")][3][i], Sq(diagonal[i])) << i;
    for (int i = 7; i < 13; ++i) EXPECT_EQ(geo.diagonalRays[Sq("h8")][3][i], 0) << i;
    EXPECT_EQ(geo.straightRays[Sq("a1")][3][0], 0);
    EXPECT_EQ(geo.straightRays[Sq("a1")][0][6], Sq("a8"));
    EXPECT_EQ(geo.straightRays[Sq("a1")][0][7], 0);
    EXPECT_EQ(geo.pawnPushTable[kWhite][Sq("e2")].single, Sq("e3"));
    EXPECT_EQ(geo.pawnPushTable[kWhite][Sq("e2")].doubleStep, Sq("e4"));
    EXPECT_EQ(geo.pawnPushTable[kWhite][Sq("e3")].doubleStep, 0);
    EXPECT_EQ(geo.pawnPushTable[kBlack][Sq("e7")].single, Sq("e6"));
    EXPECT_EQ(geo.pawnPushTable[kBlack][Sq("e7")].doubleStep, Sq("e5"));
    EXPECT_EQ(geo.pawnPushTable[kBlack][Sq("e2")].doubleStep, 0);
    EXPECT_EQ(geo.pawnCaptureTable[kWhite][Sq("a2")][0], Sq("b3"));
    EXPECT_EQ(geo.pawnCaptureTable[kWhite][Sq("a2")][1], 0);
    EXPECT_EQ(geo.pawnCaptureTable[kWhite][Sq("h2")][0], 0);
    EXPECT_EQ(geo.pawnCaptureTable[kWhite][Sq("h2")][1], Sq("g3"));
    EXPECT_EQ(geo.pawnCaptureTable[kBlack][Sq("a7")][0], Sq("b6"));
    EXPECT_EQ(geo.pawnCaptureTable[kBlack][Sq("a7")][1], 0);
    EXPECT_EQ(geo.pawnCaptureTable[kWhite][Sq("e8")][0], 0);
    EXPECT_EQ(geo.pawnCaptureTable[kBlack][Sq("e1")][1], 0);
}

}  // namespace
