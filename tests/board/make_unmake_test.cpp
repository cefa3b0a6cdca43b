// Making and taking back moves: exact restoration over whole move trees, and the incremental
// keys, rights, sums and history entries of single moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;
using testing_support::FindMove;

namespace {

using testing_support::Sq;

// Everything that make followed by unmake must give back.
struct Snapshot {
    // The history fields further down hold single values, the entries at the current ply only.
    // Earlier entries are therefore not compared, and a walk that starts at a later ply checks
    // just the top of the history.
    uint8_t board[kBoardCells];
    // An unmake may put a piece back into another slot of its list. The order in the lists carries
    // no meaning for these tests, so both lists are merged and sorted before they are compared.
    uint32_t pieces[2 * kListSize];  // both lists as one sorted set: colour, square, code
    int pieceTotal;
    Square kingSquare[2];
    int32_t material[2];
    int16_t tableSum[2];
    uint8_t sideToMove;
    uint16_t ply;
    Square lastMoveTo;
    HashKey key;
    uint8_t castlingRights;
    uint16_t enPassantSquare;
    uint16_t lastIrreversiblePly;

    // This reads the global mainWorker, the same object that the tests make their moves on. A
    // snapshot must therefore be taken before the move whose undoing it is to check.
    static Snapshot Take() {
        Snapshot s;
        // The whole cell array is copied, cells off the playing area included, so a stray write
        // there shows up as a difference too.
        memcpy(s.board, mainWorker.pos.board, sizeof s.board);
        s.pieceTotal = 0;
        // Each piece is packed into one number with the colour in bit 24 and up, the square from
        // bit 8 and the code in the low byte. Colour 1, square 69 and code 3 give 1 << 24 | 69 <<
        // 8 | 3 = 16794883. The bound on i keeps a corrupt pieceCount from writing past the array,
        // which has room for two full lists.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < mainWorker.pos.pieceCount[c] && i < kListSize; ++i)
                s.pieces[s.pieceTotal++] =
                    static_cast<uint32_t>(c << 24 | mainWorker.pos.pieceList[c][i].square << 8 |
                                          mainWorker.pos.pieceList[c][i].code);
        // Only the first pieceTotal entries are filled; the rest of the array stays uninitialised
        // and must not be read or compared.
        std::sort(s.pieces, s.pieces + s.pieceTotal);
        for (int c = 0; c < 2; ++c) {
            s.kingSquare[c] = mainWorker.pos.kingSquare[c];
            s.material[c] = mainWorker.pos.material[c];
            s.tableSum[c] = mainWorker.pos.tableSum[c];
        }
        s.sideToMove = mainWorker.pos.sideToMove;
        s.ply = mainWorker.hist.ply;
        s.lastMoveTo = mainWorker.hist.lastMoveTo;
        // Key, rights, en passant square and irreversible ply are kept per ply, so they are read
        // at the current one. After a correct unmake, ply points at the old entries again.
        s.key = mainWorker.hist.hashKeys[mainWorker.hist.ply];
        s.castlingRights = mainWorker.hist.castlingRights[mainWorker.hist.ply];
        s.enPassantSquare = mainWorker.hist.enPassantSquare[mainWorker.hist.ply];
        s.lastIrreversiblePly = mainWorker.hist.lastIrreversiblePly[mainWorker.hist.ply];
        return s;
    }

    // The first difference from another snapshot, or an empty text.
    std::string Difference(const Snapshot& o) const {
        // The fields are tested in a fixed order and the first mismatch is returned, so a wrong
        // board hides a wrong key. The text names where to start looking, not the full damage.
        if (memcmp(board, o.board, sizeof board) != 0) return "board";
        // The totals are compared first, because std::equal reads pieceTotal entries from both
        // arrays and is only meaningful when the two have the same number.
        if (pieceTotal != o.pieceTotal || !std::equal(pieces, pieces + pieceTotal, o.pieces))
            return "piece lists";
        for (int c = 0; c < 2; ++c) {
            if (kingSquare[c] != o.kingSquare[c]) return "kingSquare";
            if (material[c] != o.material[c]) return "material";
            if (tableSum[c] != o.tableSum[c]) return "tableSum";
        }
        if (sideToMove != o.sideToMove) return "sideToMove";
        if (ply != o.ply) return "ply";
        if (lastMoveTo != o.lastMoveTo) return "lastMoveTo";
        // Keys go through SameKey rather than a comparison of bytes, as HashKey is a type of its
        // own with its own notion of equality.
        if (!SameKey(key, o.key)) return "key";
        if (castlingRights != o.castlingRights) return "castlingRights";
        if (enPassantSquare != o.enPassantSquare) return "enPassantSquare";
        if (lastIrreversiblePly != o.lastIrreversiblePly) return "lastIrreversiblePly";
        return "";
    }
};

// FileOf and RankOf count from 1, so file 5 gives 'a' + 5 - 1 = 'e' and rank 4 gives '4'. The
// promotion piece is left out: a pawn going from e7 to d8 reads "e7d8" whatever it becomes.
std::string Name(const Move& m) {
    std::string t;
    t += static_cast<char>('a' + FileOf(m.from) - 1);
    t += static_cast<char>('0' + RankOf(m.from));
    t += static_cast<char>('a' + FileOf(m.to) - 1);
    t += static_cast<char>('0' + RankOf(m.to));
    return t;
}

// The line of moves being walked, for failure messages.
std::string LineText(const std::vector<Move>& line) {
    // A space goes before each move, so the text can be put straight after words such as "after
    // taking back" in a failure message.
    std::string t;
    for (const Move& m : line) {
        t += ' ';
        t += Name(m);
    }
    return t;
}

// Makes and takes back every move of the tree to the given depth, checking consistency after
// each make and exact restoration after each unmake. Returns the number of moves made.
long Walk(int depth, std::vector<Move>& line) {
    // Each level of the recursion owns the list it generates and gives it back at its end. The
    // list must stay valid while deeper levels generate and free their own.
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    long made = 0;
    // A failure anywhere ends the loops at all levels, which avoids a flood of follow-up messages.
    // The levels above still take back their move and free their list on the way out.
    for (int i = 0; i < n && !::testing::Test::HasFailure(); ++i) {
        const Move m = list[i];
        // The snapshot belongs to this one move, so a faulty unmake is reported at the move that
        // caused it and not only at the root.
        const Snapshot before = Snapshot::Take();
        MakeMove(mainWorker, m);
        line.push_back(m);
        // Moves at inner levels count as well as those at the last one. With 20 moves at the root
        // and 20 replies to each, a depth of 2 returns 20 + 400 = 420.
        ++made;
        EXPECT_STREQ(PositionProblem(mainWorker), "") << LineText(line);
        // The key updated move by move must equal one computed from the pieces and state alone.
        // Comparing before and after an unmake could not show this, since the old key is simply
        // read back from its ply.
        EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[mainWorker.hist.ply],
                            ComputeKeyFromScratch(mainWorker, mainWorker.hist.ply)))
            << LineText(line);
        EXPECT_EQ(mainWorker.hist.ply, before.ply + 1) << LineText(line);
        // The side to move is coded 0 or 1, so 1 - x is the other side.
        EXPECT_EQ(mainWorker.pos.sideToMove, 1 - before.sideToMove) << LineText(line);
        EXPECT_EQ(mainWorker.hist.lastMoveTo, m.to) << LineText(line);
        // The recursion runs between make and unmake, so this unmake is also tested after a whole
        // subtree has used the same worker and history.
        if (depth > 1) made += Walk(depth - 1, line);
        UnmakeMove(mainWorker);
        EXPECT_EQ(Snapshot::Take().Difference(before), "") << "after taking back" << LineText(line);
        EXPECT_STREQ(PositionProblem(mainWorker), "") << "after taking back" << LineText(line);
        // The move leaves the line only after the checks on its unmake, so their messages still
        // include it.
        line.pop_back();
    }
    // A position without moves leaves n at 0, and then there is no list to give back.
    if (n) FreeMoveList(mainWorker, list);
    return made;
}

// Starts with an empty line, so failure messages show the moves from the position that was set up.
long Walk(int depth) {
    std::vector<Move> line;
    return Walk(depth, line);
}

// Each line of the data file holds a position, then fields separated by semicolons; just the text
// before the first one is kept. Lines without a semicolon are skipped. A file that cannot be
// opened gives an empty list, which the caller's check on the count turns into a failure.
std::vector<std::string> PerftFens() {
    std::vector<std::string> fens;
    std::ifstream in(VEXARON_TEST_DATA "/standard.epd");
    std::string line;
    while (std::getline(in, line))
        if (line.find(';') != std::string::npos) fens.push_back(line.substr(0, line.find(';')));
    return fens;
}

// The tests that expect certain values of tableSum set up their position through this function,
// since those values come from the piece-square tables. What PrepareEvalTables prints is captured
// so it does not mix with the test output.
void SetUpWithTables(const std::string& fen) {
    testing_support::SetUpFen(fen);
    CaptureOutput([] { PrepareEvalTables(mainWorker); });
}

TEST(MakeUnmake, TreeWalkRestoresEveryPosition) {
    const std::vector<std::string> fens = PerftFens();
    // This has to be an ASSERT: with no positions read the loop below would do nothing and the
    // test would pass.
    ASSERT_EQ(fens.size(), 6u);
    for (const std::string& fen : fens) {
        SetUpWithTables(fen);
        // With the flag set, king moves are not listed twice, so the walk meets each of them once.
        // It is set after the position, just before the root snapshot.
        mainWorker.evalState.endgameReached = 1;
        const Snapshot root = Snapshot::Take();
        const long made = Walk(3);
        // A lower bound guards against a generator that yields few or no moves, in which case the
        // checks inside Walk would hardly run.
        EXPECT_GT(made, 1000) << fen;
        EXPECT_EQ(Snapshot::Take().Difference(root), "") << fen;
        // Each list taken during the walk must have been given back; a count above 0 means some
        // level kept its list.
        EXPECT_EQ(mainWorker.moveStats.moveListCount, 0);
        if (HasFailure()) break;
    }
    // mainWorker outlives the test, so the flag is put back. The next test walks the tree with the
    // flag clear and does not set it itself.
    mainWorker.evalState.endgameReached = 0;
}

// Before the endgame flag king moves stand twice in the lists; making them twice changes nothing.
TEST(MakeUnmake, TreeWalkBeforeEndgameFlag) {
    // Both sides can still castle either way here, so the walk covers castling and the loss of
    // rights along with captures.
    SetUpWithTables("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Snapshot root = Snapshot::Take();
    Walk(2);
    EXPECT_EQ(Snapshot::Take().Difference(root), "");
}

// A hand-made position may leave the side not to move in check, and then its king can be
// taken (found by fuzzing the command loop: e7xd8=Q took the king, and black's moves from the
// old king square then moved the white queen as if it were black's king). The side without a
// king plays on as in a set-up without one, and taking the capture back brings the king back.
TEST(MakeUnmake, TakingAKingLeavesThatSideWithoutOne) {
    // Black's pawn on d2 matters: once the king is gone it is the only black piece left, and
    // without it black would have no move for the walk to try.
    SetUpWithTables("3k4/4P3/8/8/8/8/3pK3/7R w - - 0 1");
    mainWorker.evalState.endgameReached = 1;
    const Snapshot root = Snapshot::Take();
    MakeMove(mainWorker, FindMove("e7d8q"));
    // 0 in kingSquare means that this side has no king.
    EXPECT_EQ(mainWorker.pos.kingSquare[kBlack], 0);
    EXPECT_STREQ(PositionProblem(mainWorker), "");
    std::vector<Move> line;
    // This walk starts after the capture, so the move e7d8 itself does not appear in its failure
    // messages.
    EXPECT_GT(Walk(3, line), 10);  // every black move, and the replies, keep the lists sound
    UnmakeMove(mainWorker);
    EXPECT_EQ(mainWorker.pos.kingSquare[kBlack], Sq("d8"));
    EXPECT_EQ(Snapshot::Take().Difference(root), "");
    mainWorker.evalState.endgameReached = 0;
}

// The key is taken by value, so the caller's copy stays as it was. As the parts are combined by
// exclusive or, their order does not matter, and applying the same part twice removes it again.
HashKey Xor(HashKey k, std::initializer_list<HashKey> parts) {
    for (const HashKey& p : parts) XorKey(k, p);
    return k;
}

TEST(MakeMove, DoubleStepSetsEnPassantSquareAndKey) {
    testing_support::SetUpInitialPosition();
    // Ply 0 is the position as set up. The entry made by the n-th move is at index n, which is why
    // the checks below read index 1 after one move.
    const HashKey k0 = mainWorker.hist.hashKeys[0];
    const Move e4 = FindMove("e2e4");
    EXPECT_EQ(e4.kind, DoublePush);
    MakeMove(mainWorker, e4);
    EXPECT_EQ(mainWorker.hist.enPassantSquare[1], 69);
    // A pawn move cannot be reversed, so the mark moves up to the ply just reached. The rights
    // stay at 15, all four bits set.
    EXPECT_EQ(mainWorker.hist.lastIrreversiblePly[1], 1);
    EXPECT_EQ(mainWorker.hist.castlingRights[1], 15);
    // The pawn leaves e2 and enters e4, the key of the e-file (5) comes in for en passant, and
    // movedHash switches the side to move.
    const HashKey k1 = Xor(k0, {keys.pawnHashTable[1][Sq("e2")], keys.pawnHashTable[1][Sq("e4")],
                                keys.enPassantHashTable[5], keys.movedHash});
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[1], k1));

    MakeMove(mainWorker, FindMove("e7e5"));
    EXPECT_EQ(mainWorker.hist.enPassantSquare[2], 117);
    EXPECT_EQ(mainWorker.hist.lastIrreversiblePly[2], 2);
    // The file-5 key is removed and added again: it stands once in the key.
    const HashKey k2 =
        Xor(k1, {keys.pawnHashTable[0][Sq("e7")], keys.pawnHashTable[0][Sq("e5")], keys.movedHash});
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[2], k2));
    EXPECT_STREQ(PositionProblem(mainWorker), "");
}

TEST(MakeMove, KnightMoveRemovesEnPassantKey) {
    testing_support::SetUpInitialPosition();
    MakeMove(mainWorker, FindMove("e2e4"));
    const HashKey k1 = mainWorker.hist.hashKeys[1];
    MakeMove(mainWorker, FindMove("g8f6"));
    // 1 stands for no en passant square. The knight move is reversible, so lastIrreversiblePly
    // keeps the 1 that e2e4 left there instead of moving on to 2.
    EXPECT_EQ(mainWorker.hist.enPassantSquare[2], 1);
    EXPECT_EQ(mainWorker.hist.lastIrreversiblePly[2], 1);
    // The en passant key that e2e4 put in is taken out again although no pawn is involved in this
    // move. If it stayed, the position would not match the same one reached by another route.
    const HashKey k2 =
        Xor(k1, {keys.knightHashTable[0][Sq("g8")], keys.knightHashTable[0][Sq("f6")],
                 keys.enPassantHashTable[5], keys.movedHash});
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[2], k2));
}

TEST(MakeMove, KingMoveRemovesBothRights) {
    SetUpWithTables("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const HashKey k0 = mainWorker.hist.hashKeys[0];
    MakeMove(mainWorker, FindMove("e1f1"));
    // White's rights are bits 1 and 2, black's 4 and 8, so 15 becomes 12. In castlingHashTable the
    // first index is the colour and the second is 0 for short and 1 for long; both white keys
    // leave.
    EXPECT_EQ(mainWorker.hist.castlingRights[1], 12);
    EXPECT_EQ(mainWorker.pos.kingSquare[kWhite], Sq("f1"));
    const HashKey k1 =
        Xor(k0, {keys.kingHashTable[1][Sq("e1")], keys.kingHashTable[1][Sq("f1")],
                 keys.castlingHashTable[1][0], keys.castlingHashTable[1][1], keys.movedHash});
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[1], k1));
    // Black's king move takes black's rights, short first then long.
    MakeMove(mainWorker, FindMove("e8d8"));
    // From 12 the black king's move clears bits 4 and 8, leaving no rights at all.
    EXPECT_EQ(mainWorker.hist.castlingRights[2], 0);
    EXPECT_STREQ(PositionProblem(mainWorker), "");
}

TEST(MakeMove, RookCaptureOnHomeSquareRemovesTheVictimsRight) {
    SetUpWithTables("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const HashKey k0 = mainWorker.hist.hashKeys[0];
    const int16_t blackSum = mainWorker.pos.tableSum[kBlack];
    const Move m = FindMove("h1h8");
    EXPECT_EQ(m.kind, Capture);
    // Piece codes carry the colour in their lowest bit: 16 is a black rook, 17 a white one.
    EXPECT_EQ(m.captured, 16);
    MakeMove(mainWorker, m);
    // h1 loses bit 1 by leaving, h8 loses bit 4 by being captured on.
    EXPECT_EQ(mainWorker.hist.castlingRights[1], 10);
    // The king counts 3200 and the rook left on a8 500, so just the captured rook's value has
    // gone.
    EXPECT_EQ(mainWorker.pos.material[kBlack], 3200 + 500);
    // rookTable[black][h8] is 10: the victim's sum drops by 10 + 1.
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], blackSum - 11);
    // Five piece and right keys change besides the side to move: the white rook on its old and new
    // square, the black rook taken, and the short castling right of each side.
    const HashKey k1 = Xor(k0, {keys.rookHashTable[1][Sq("h1")], keys.rookHashTable[1][Sq("h8")],
                                keys.rookHashTable[0][Sq("h8")], keys.castlingHashTable[1][0],
                                keys.castlingHashTable[0][0], keys.movedHash});
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[1], k1));
    EXPECT_EQ(mainWorker.hist.lastIrreversiblePly[1], 1);
    UnmakeMove(mainWorker);
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], blackSum);
    EXPECT_EQ(mainWorker.pos.board[Sq("h8")], 16);
    EXPECT_STREQ(PositionProblem(mainWorker), "");
}

TEST(MakeMove, CastlingWithEngineBlackRaisesTheIncentiveTo200) {
    SetUpWithTables("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    // The engine plays black (0) while white castles here, and it is this combination that raises
    // the incentive. The setting of 40 differs from 200, so the source of the bonus can be told
    // from the sum.
    mainWorker.roles.engineColour = 0;
    settings.castlingIncentive = 40;
    const int16_t whiteSum = mainWorker.pos.tableSum[kWhite];
    const HashKey k0 = mainWorker.hist.hashKeys[0];
    const Move m = FindMove("e1g1");
    EXPECT_EQ(m.kind, CastleShort);
    MakeMove(mainWorker, m);
    EXPECT_EQ(CastlingIncentive(mainWorker), 200);
    EXPECT_EQ(settings.castlingIncentive, 40);  // the settings are not written
    // 200, the king's table difference (0 on the first rank), rookTable f1 9 - h1 10.
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], whiteSum + 200 + 0 + 9 - 10);
    // The rook must move along with the king: 17 is the white rook and 65 the white king.
    EXPECT_EQ(mainWorker.pos.board[Sq("f1")], 17);
    EXPECT_EQ(mainWorker.pos.board[Sq("h1")], 0);
    EXPECT_EQ(mainWorker.pos.board[Sq("g1")], 65);
    EXPECT_EQ(mainWorker.hist.castlingRights[1], 12);
    const HashKey k1 =
        Xor(k0, {keys.kingHashTable[1][Sq("e1")], keys.kingHashTable[1][Sq("g1")],
                 keys.rookHashTable[1][Sq("h1")], keys.rookHashTable[1][Sq("f1")],
                 keys.castlingHashTable[1][0], keys.castlingHashTable[1][1], keys.movedHash});
    // Castling changes four piece keys, two for the king and two for the rook, and takes out both
    // of white's rights.
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[1], k1));
    EXPECT_STREQ(PositionProblem(mainWorker), "");
    UnmakeMove(mainWorker);
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], whiteSum);
    EXPECT_EQ(CastlingIncentive(mainWorker), 200);  // raised for good
    EXPECT_EQ(mainWorker.pos.board[Sq("h1")], 17);
    EXPECT_EQ(mainWorker.pos.board[Sq("e1")], 65);
    // Until the settings set the incentive again, to any value (the same one included).
    CaptureOutput([] { ApplySetting("castling_incentive", "40"); });
    EXPECT_EQ(CastlingIncentive(mainWorker), 40);
    mainWorker.roles.engineColour = 1;
    // The position is back to what it was when m was found, so the same move can be made again
    // without looking it up.
    MakeMove(mainWorker, m);
    EXPECT_EQ(CastlingIncentive(mainWorker), 40);  // castling with the engine white raises nothing
    UnmakeMove(mainWorker);
}

TEST(MakeMove, LongCastlingWithEngineWhiteEarnsHalfTheIncentive) {
    SetUpWithTables("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    mainWorker.roles.engineColour = 1;
    // An odd value shows that the half is cut to a whole number. With the rook's 29 points, the
    // sum rises by 49.
    settings.castlingIncentive = 41;
    const int16_t whiteSum = mainWorker.pos.tableSum[kWhite];
    const Move m = FindMove("e1c1");
    EXPECT_EQ(m.kind, CastleLong);
    MakeMove(mainWorker, m);
    EXPECT_EQ(CastlingIncentive(mainWorker), 41);
    // 41 / 2 = 20, rookTable d1 36 - a1 7.
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], whiteSum + 20 + 36 - 7);
    EXPECT_EQ(mainWorker.pos.board[Sq("d1")], 17);
    EXPECT_EQ(mainWorker.pos.board[Sq("a1")], 0);
    UnmakeMove(mainWorker);
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], whiteSum);
}

TEST(MakeMove, CaptureLowersVictimSumByEntryPlusOne) {
    SetUpWithTables("4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1");
    // Black pawn d5: 14 / 12 + 6 * 5 = 31; white pawn e4: 18 / 12 + 54 - 24 = 31.
    ASSERT_EQ(mainWorker.pos.tableSum[kBlack], 31);
    ASSERT_EQ(mainWorker.pos.tableSum[kWhite], 31);
    MakeMove(mainWorker, FindMove("e4d5"));
    // The pawn was black's only piece with a table value, so its entry of 31 and the extra 1 take
    // the sum from 31 to -1.
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], -1);
    // White pawn d5: 14 / 12 + 54 - 30 = 25.
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], 25);
    EXPECT_EQ(mainWorker.pos.material[kBlack], 3200);
    UnmakeMove(mainWorker);
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], 31);
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], 31);
}

TEST(MakeMove, EnPassantLowersVictimSumByEntryOnly) {
    SetUpWithTables("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
    // The pawn on d5 is worth the same 31 as in the test of the ordinary capture, so the two
    // results can be compared: -1 there, 0 here.
    ASSERT_EQ(mainWorker.pos.tableSum[kBlack], 31);
    const HashKey k0 = mainWorker.hist.hashKeys[0];
    const Move m = FindMove("e5d6");
    // The kind holds both flags, so code that tests for captures also sees this move. The pawn
    // taken stands on d5, not on the target square d6.
    EXPECT_EQ(m.kind, EnPassant | Capture);
    EXPECT_EQ(m.captured, 2);
    MakeMove(mainWorker, m);
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], 0);
    EXPECT_EQ(mainWorker.pos.board[Sq("d5")], 0);
    EXPECT_EQ(mainWorker.pos.board[Sq("d6")], 3);
    EXPECT_EQ(mainWorker.pos.material[kBlack], 3200);
    // The victim's key is removed at d5, and the en passant key of the d-file (4), present since
    // the position was set up, goes out too.
    const HashKey k1 =
        Xor(k0, {keys.pawnHashTable[1][Sq("e5")], keys.pawnHashTable[1][Sq("d6")],
                 keys.pawnHashTable[0][Sq("d5")], keys.enPassantHashTable[4], keys.movedHash});
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[1], k1));
    UnmakeMove(mainWorker);
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], 31);
    EXPECT_EQ(mainWorker.pos.board[Sq("d5")], 2);
    EXPECT_EQ(mainWorker.pos.board[Sq("d6")], 0);
    EXPECT_STREQ(PositionProblem(mainWorker), "");
}

TEST(MakeMove, CapturingPromotionReplacesThePawn) {
    SetUpWithTables("3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    const int16_t whiteSum = mainWorker.pos.tableSum[kWhite],
                  blackSum = mainWorker.pos.tableSum[kBlack];
    const HashKey k0 = mainWorker.hist.hashKeys[0];
    const Move m = FindMove("e7d8n");
    EXPECT_EQ(m.kind, Capture | Promotion);
    // The promotion is stored as a full piece code with its colour: 5 is a white knight.
    EXPECT_EQ(m.promotion, 5);
    MakeMove(mainWorker, m);
    EXPECT_EQ(mainWorker.pos.board[Sq("d8")], 5);
    // The pawn's 80 goes and the knight's 310 comes, so white moves from 3280 to 3510.
    EXPECT_EQ(mainWorker.pos.material[kWhite], 3200 + 310);
    EXPECT_EQ(mainWorker.pos.material[kBlack], 3200);
    // knightTable d8 -8 replaces the white pawn's e7 entry 0 / 12 + 54 - 42 = 12.
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], whiteSum - 8 - 12);
    // rookTable d8 36, plus one.
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], blackSum - 37);
    // No pawn key is added at d8, because the pawn never stands there: the knight's key enters
    // directly.
    const HashKey k1 = Xor(k0, {keys.pawnHashTable[1][Sq("e7")], keys.knightHashTable[1][Sq("d8")],
                                keys.rookHashTable[0][Sq("d8")], keys.movedHash});
    EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[1], k1));
    EXPECT_STREQ(PositionProblem(mainWorker), "");
    UnmakeMove(mainWorker);
    // The knight must become a pawn again and the rook must return to the square the knight
    // leaves.
    EXPECT_EQ(mainWorker.pos.board[Sq("e7")], 3);
    EXPECT_EQ(mainWorker.pos.board[Sq("d8")], 16);
    EXPECT_EQ(mainWorker.pos.material[kWhite], 3280);
    EXPECT_EQ(mainWorker.pos.tableSum[kWhite], whiteSum);
    EXPECT_EQ(mainWorker.pos.tableSum[kBlack], blackSum);
    EXPECT_STREQ(PositionProblem(mainWorker), "");
}

TEST(UnmakeMove, LastMoveToFollowsThePreviousMove) {
    testing_support::SetUpInitialPosition();
    MakeMove(mainWorker, FindMove("e2e4"));
    MakeMove(mainWorker, FindMove("c7c5"));
    EXPECT_EQ(mainWorker.hist.lastMoveTo, Sq("c5"));
    UnmakeMove(mainWorker);
    // The value is not just cleared on an unmake: it goes back to the target of the move before,
    // and to 0 when no move is left.
    EXPECT_EQ(mainWorker.hist.lastMoveTo, Sq("e4"));
    UnmakeMove(mainWorker);
    EXPECT_EQ(mainWorker.hist.lastMoveTo, 0);
}

TEST(MakeMove, TextIsFormattedOnlyForANewMoveAtThePly) {
    testing_support::SetUpInitialPosition();
    auto text = [](int ply) {
        char t[kMoveTextSize];
        RecordedMoveText(ply, t);
        return std::string(t);
    };
    const Move e4 = FindMove("e2e4");
    MakeMove(mainWorker, e4);
    EXPECT_EQ(text(0), " e2-e4 ");
    // storedPlies counts the recorded moves, including those already taken back. It stays at 2
    // after both unmakes below, so the line can be played again.
    EXPECT_EQ(mainWorker.hist.storedPlies, 1);
    MakeMove(mainWorker, FindMove("e7e5"));
    EXPECT_EQ(mainWorker.hist.storedPlies, 2);
    UnmakeMove(mainWorker);
    UnmakeMove(mainWorker);

    // The same move again at ply 0 keeps what was recorded (a changed marker survives) and the
    // later entries.
    mainWorker.hist.moveContext[0].mover = kKnight | 1;
    MakeMove(mainWorker, e4);
    EXPECT_EQ(text(0), "Ne2-e4 ");
    EXPECT_EQ(mainWorker.hist.storedPlies, 2);
    EXPECT_EQ(text(1), " e7-e5 ");

    // Another move at ply 1 is recorded and cuts the stored line there.
    MakeMove(mainWorker, FindMove("d7d5"));
    EXPECT_EQ(text(1), " d7-d5 ");
    // The record at ply 1 is replaced and the line ends after it, so the count is 2 again. A new
    // move at ply 0 further down drops the entry at ply 1 and gives 1.
    EXPECT_EQ(mainWorker.hist.storedPlies, 2);
    UnmakeMove(mainWorker);
    UnmakeMove(mainWorker);
    MakeMove(mainWorker, FindMove("d2d4"));
    EXPECT_EQ(text(0), " d2-d4 ");
    EXPECT_EQ(mainWorker.hist.storedPlies, 1);
    EXPECT_EQ(mainWorker.hist.moveHistory[0].from, Sq("d2"));
}

}  // namespace

TEST(MakeNullMove, PassesTheMoveAndIsTakenBackExactly) {
    // The FEN with the other side to move and no en passant square is the position after the
    // pass: the same legal moves, the key the pieces and rights give, no repetition across it.
    struct Case {
        // The position in which the side to move passes; passed is the same position written with
        // the turn handed over.
        const char* fen;
        const char* passed;
    } cases[] = {
        {"rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2"},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
         "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fen);
        testing_support::SetUpFen(c.passed);
        // The count for the expected position is taken first, as both set-ups use mainWorker and
        // the second replaces the first.
        const int expectedMoves = CountLegalMoves(mainWorker);
        testing_support::SetUpFen(c.fen);
        const Snapshot before = Snapshot::Take();
        MakeNullMove(mainWorker);
        EXPECT_EQ(CountLegalMoves(mainWorker), expectedMoves);
        EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[mainWorker.hist.ply],
                            ComputeKeyFromScratch(mainWorker, mainWorker.hist.ply)));
        EXPECT_EQ(mainWorker.hist.enPassantSquare[mainWorker.hist.ply], 1);
        // With 0 reversible plies a search for repetitions stops at the pass and does not compare
        // positions on either side of it.
        EXPECT_EQ(ReversiblePlies(mainWorker.hist, mainWorker.hist.ply), 0);
        // A move after the pass is made and taken back as any other.
        Move* list = nullptr;
        uint8_t n = 0;
        GenerateMoves(mainWorker, &list, &n);
        // The first move is made without further checks, so the test must stop here if the list is
        // empty.
        ASSERT_GT(n, 0);
        MakeMove(mainWorker, list[0]);
        EXPECT_TRUE(SameKey(mainWorker.hist.hashKeys[mainWorker.hist.ply],
                            ComputeKeyFromScratch(mainWorker, mainWorker.hist.ply)));
        UnmakeMove(mainWorker);
        FreeMoveList(mainWorker, list);
        // The pass is taken back last, after the move made on top of it, since the history is
        // undone in reverse order.
        UnmakeNullMove(mainWorker);
        EXPECT_EQ(Snapshot::Take().Difference(before), "");
        EXPECT_STREQ(PositionProblem(mainWorker), "");
    }
}
