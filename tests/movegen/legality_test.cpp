// Check and pin analysis, the legality rules, and what the three generators list for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "support/support.h"
#include "worker/worker.h"

namespace {

using testing_support::Sq;

// Builds coordinate notation such as "g7h8n". FileOf and RankOf count from 1, hence the -1 on the
// file only. The promotion field is tested bit by bit because it also carries the colour: 5 is the
// white knight and adds 'n', and 0 adds nothing, which leaves four characters.
std::string Name(const Move& m) {
    std::string t;
    t += static_cast<char>('a' + FileOf(m.from) - 1);
    t += static_cast<char>('0' + RankOf(m.from));
    t += static_cast<char>('a' + FileOf(m.to) - 1);
    t += static_cast<char>('0' + RankOf(m.to));
    if (m.promotion & kQueen) t += 'q';
    if (m.promotion & kKnight) t += 'n';
    if (m.promotion & kRook) t += 'r';
    if (m.promotion & kBishop) t += 'b';
    return t;
}

// Runs one generator on mainWorker and returns a copy of its moves. On the way it checks the
// contract both generators share: exactly one list is taken from the worker when there are moves,
// and none is taken when there are none.
std::vector<Move> Collect(void (*generator)(Worker&, Move**, uint8_t*)) {
    Move* list = nullptr;
    uint8_t n = 0;
    const uint16_t listsBefore = mainWorker.moveStats.moveListCount;
    generator(mainWorker, &list, &n);
    // The copy is made before the list goes back to the worker, so the returned vector does not
    // depend on it. With no move this is the empty range from nullptr to nullptr.
    std::vector<Move> moves(list, list + n);
    if (n) {
        // The count is compared before FreeMoveList, while the list is still held.
        EXPECT_EQ(mainWorker.moveStats.moveListCount, listsBefore + 1);
        FreeMoveList(mainWorker, list);
    } else {
        EXPECT_EQ(list, nullptr) << "a list was handed out for no move";
        EXPECT_EQ(mainWorker.moveStats.moveListCount, listsBefore);
    }
    return moves;
}

std::vector<Move> Moves() {
    return Collect(GenerateMoves);
}
// The capture generator relies on the analysis left by HasLegalMove for the same position.
std::vector<Move> Captures() {
    // Only the analysis that this call leaves in the worker matters here, so its result is
    // dropped.
    HasLegalMove(mainWorker);
    return Collect(GenerateCaptures);
}

// Names in generation order, separated by blanks.
std::string InOrder(const std::vector<Move>& moves) {
    std::string t;
    for (const Move& m : moves) {
        // A blank goes before each name but the first, so an empty list gives the empty string and
        // compares equal to "".
        if (!t.empty()) t += ' ';
        t += Name(m);
    }
    return t;
}
// Names sorted, so that a set of moves can be written in any order.
std::string Sorted(const std::vector<Move>& moves) {
    // Duplicates are kept: a move listed twice appears twice in the text, and a comparison with a
    // list naming it once fails.
    std::vector<std::string> names;
    for (const Move& m : moves) names.push_back(Name(m));
    std::sort(names.begin(), names.end());
    std::string t;
    for (const auto& n : names) {
        if (!t.empty()) t += ' ';
        t += n;
    }
    return t;
}
// The counterpart for expected moves written by hand: splits the text at blanks, sorts the names
// and joins them again, so that both sides of a comparison have the same form.
std::string Sorted(std::string list) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at < list.size()) {
        size_t end = list.find(' ', at);
        if (end == std::string::npos) end = list.size();
        // An empty piece is skipped, so doubled or trailing blanks do no harm. For "e1d1 e1f1" the
        // pieces start at 0 and 5, and the last one ends at the length of the text.
        if (end > at) names.push_back(list.substr(at, end - at));
        at = end + 1;
    }
    std::sort(names.begin(), names.end());
    std::string t;
    for (const auto& n : names) {
        if (!t.empty()) t += ' ';
        t += n;
    }
    return t;
}

// Sets up a position for the generators in their endgame form, which lists each move once.
void SetUpPosition(const char* fen) {
    // The position is set up first because that clears the flag: the king-move test below expects
    // doubled king moves right after SetUpFen, although the flag was 1 before it.
    testing_support::SetUpFen(fen);
    mainWorker.evalState.endgameReached = 1;
}

// Returns the first move of that name, promotion letter included, or nullptr. The pointer leads
// into the caller's vector, so it holds only until that vector is reassigned or destroyed, and a
// temporary vector must not be passed if the result is kept.
const Move* Find(const std::vector<Move>& moves, const char* name) {
    for (const Move& m : moves)
        if (Name(m) == name) return &m;
    return nullptr;
}

// The tests all work on the global mainWorker, so the endgame flag is cleared after each one.
// Otherwise the next test could start with single king moves where it expects double ones.
class Generators : public ::testing::Test {
   protected:
    void TearDown() override { mainWorker.evalState.endgameReached = 0; }
};

// The direction is the board step from the king towards the pinned piece. One rank up is 16 and
// one file to the left is -1, so a piece on d2 pinned to a king on e1 has 15.
struct Pin {
    const char* square;
    int direction;
};

// One position with the analysis and the legal moves expected for it. Checker directions also run
// from the king to the checker: a bishop on c5 checking g1 gives 15. A knight's direction is 0,
// the same as an unused entry's, so checkCount is what tells the two apart.
struct CheckCase {
    const char* title;
    const char* fen;
    int checkCount;
    const char* checker0;  // square, or nullptr
    int direction0;
    const char* checker1;
    int direction1;
    std::vector<Pin> pins;  // pins of the listed own pieces (0 = not pinned)
    const char* legal;      // every legal move
};

// The en passant cases need a rule of their own. With the king on a5 and a rook on h5, both pawns
// stand between them, so e5 counts as not pinned (0), yet e5d6 takes both off the rank at once and
// must not be listed. With the king on a4 the same capture is legal.
TEST_F(Generators, CheckAndPinCases) {
    const CheckCase cases[] = {
        {"knight pinned on the file",
         "k3r3/8/8/8/8/8/4N3/4K3 w - - 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"e2", 16}},
         "e1d1 e1d2 e1f1 e1f2"},
        {"two pieces on the file: no pin",
         "k3r3/8/8/8/8/4P3/4N3/4K3 w - - 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"e2", 0}, {"e3", 0}},
         "e3e4 e2c1 e2c3 e2d4 e2f4 e2g3 e2g1 e1d1 e1d2 e1f1 e1f2"},
        {"pawn pinned on the diagonal",
         "k7/8/8/8/1b6/8/3P4/4K3 w - - 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"d2", 15}},
         "e1d1 e1e2 e1f1 e1f2"},
        {"pinned pawn takes its pinner",
         "k7/8/8/8/8/2b5/3P4/4K3 w - - 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"d2", 15}},
         "d2c3 e1d1 e1e2 e1f1 e1f2"},
        {"pinned pawn pushes along the file",
         "k3r3/8/8/8/8/8/4P3/4K3 w - - 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"e2", 16}},
         "e2e3 e2e4 e1d1 e1d2 e1f1 e1f2"},
        {"pinned bishop stays on its diagonal",
         "k7/8/8/8/1b6/8/3B4/4K3 w - - 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"d2", 15}},
         "d2c3 d2b4 e1d1 e1e2 e1f1 e1f2"},
        {"pinned rook stays on its file",
         "k3r3/8/8/8/8/8/4R3/4K3 w - - 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"e2", 16}},
         "e2e3 e2e4 e2e5 e2e6 e2e7 e2e8 e1d1 e1d2 e1f1 e1f2"},
        {"double check: bishop first, then knight",
         "k7/5R2/8/2b5/8/5n2/8/6K1 w - - 0 1",
         2,
         "c5",
         15,
         "f3",
         0,
         {},
         "g1f1 g1g2 g1h1"},
        {"rook check: no step along the file, no capture on it",
         "k3r3/8/8/8/4K3/4n3/8/8 w - - 0 1",
         1,
         "e8",
         16,
         nullptr,
         0,
         {},
         "e4d3 e4d4 e4f3 e4f4"},
        {"adjacent rook may be taken",
         "k7/8/8/4r3/4K3/8/8/8 w - - 0 1",
         1,
         "e5",
         16,
         nullptr,
         0,
         {},
         "e4e5 e4d4 e4f4 e4d3 e4f3"},
        {"defended adjacent rook may not",
         "k7/8/3p4/4r3/4K3/8/8/8 w - - 0 1",
         1,
         "e5",
         16,
         nullptr,
         0,
         {},
         "e4d4 e4f4 e4d3 e4f3"},
        {"knight check: capture or king move only",
         "k7/8/8/4N3/8/5n2/8/R3K3 w - - 0 1",
         1,
         "f3",
         0,
         nullptr,
         0,
         {},
         "e5f3 e1d1 e1e2 e1f1 e1f2"},
        {"block by a double step",
         "7k/8/8/8/K1r5/8/1P6/8 w - - 0 1",
         1,
         "c4",
         1,
         nullptr,
         0,
         {},
         "b2b4 a4a5 a4a3 a4b5 a4b3"},
        {"block by a single step, or take",
         "7k/8/8/8/K1r5/1P6/8/8 w - - 0 1",
         1,
         "c4",
         1,
         nullptr,
         0,
         {},
         "b3b4 b3c4 a4a5 a4a3 a4b5"},
        {"en passant would open the rank",
         "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {{"e5", 0}},
         "e5e6 a5a4 a5a6 a5b4 a5b5 a5b6"},
        {"en passant with the king off the rank",
         "8/8/8/3pP2r/K7/8/8/7k w - d6 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {},
         "e5e6 e5d6 a4a3 a4a5 a4b3 a4b4 a4b5"},
        {"black en passant would open the rank",
         "7K/8/8/8/k2Pp2R/8/8/8 b - d3 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {},
         "e4e3 a4a3 a4a5 a4b3 a4b4 a4b5"},
        {"black en passant with the king off the rank",
         "7K/8/8/k7/3Pp2R/8/8/8 b - d3 0 1",
         0,
         nullptr,
         0,
         nullptr,
         0,
         {},
         "e4e3 e4d3 a5a4 a5a6 a5b4 a5b5 a5b6"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.title);
        SetUpPosition(c.fen);
        // GenerateMoves leaves its check and pin analysis in mainWorker.chk, and the checks below
        // read it from there, so this call has to come before them.
        const std::vector<Move> moves = Moves();
        EXPECT_EQ(mainWorker.chk.checkCount, c.checkCount);
        if (c.checker0) {
            EXPECT_EQ(mainWorker.chk.checkers[0].square, Sq(c.checker0));
            EXPECT_EQ(mainWorker.chk.checkers[0].direction, c.direction0);
        } else {
            // For an unused entry only the direction is compared; its square is left open.
            EXPECT_EQ(mainWorker.chk.checkers[0].direction, 0);
        }
        if (c.checker1) {
            EXPECT_EQ(mainWorker.chk.checkers[1].square, Sq(c.checker1));
            EXPECT_EQ(mainWorker.chk.checkers[1].direction, c.direction1);
        } else {
            EXPECT_EQ(mainWorker.chk.checkers[1].direction, 0);
        }
        for (const Pin& p : c.pins)
            EXPECT_EQ(mainWorker.chk.pinDirection[Sq(p.square)], p.direction) << p.square;
        // The king's own square must never carry a pin direction, whatever stands around it.
        EXPECT_EQ(mainWorker.chk.pinDirection[mainWorker.pos.kingSquare[mainWorker.pos.sideToMove]],
                  0);
        // Both sides are sorted because the generation order is not the subject here. A move
        // listed twice would still show.
        EXPECT_EQ(Sorted(moves), Sorted(c.legal));
        // The quick test for a legal move has to agree with the full list in every case, pins and
        // double check included.
        EXPECT_EQ(HasLegalMove(mainWorker), !moves.empty());
    }
}

// Checks what a move records beside its squares. The kinds are compared for equality, not by mask,
// so a stray extra bit fails as well.
TEST_F(Generators, MoveKindsAndFields) {
    SetUpPosition("8/8/8/3pP2r/K7/8/8/7k w - d6 0 1");
    std::vector<Move> moves = Moves();
    const Move* ep = Find(moves, "e5d6");
    ASSERT_NE(ep, nullptr);
    EXPECT_EQ(ep->kind, EnPassant | Capture);
    // The captured piece is the black pawn (2) on d5, although the target square d6 is empty.
    EXPECT_EQ(ep->captured, 2);
    EXPECT_EQ(ep->promotion, 0);

    SetUpPosition("7k/8/8/8/K1r5/8/1P6/8 w - - 0 1");
    // This replaces the vector that ep points into, so ep must not be used from here on.
    moves = Moves();
    ASSERT_NE(Find(moves, "b2b4"), nullptr);
    EXPECT_EQ(Find(moves, "b2b4")->kind, DoublePush);
    SetUpPosition("7k/8/8/8/K1r5/1P6/8/8 w - - 0 1");
    moves = Moves();
    ASSERT_NE(Find(moves, "b3b4"), nullptr);
    // A single step carries no kind bit at all, unlike the double step above.
    EXPECT_EQ(Find(moves, "b3b4")->kind, 0);
    ASSERT_NE(Find(moves, "b3c4"), nullptr);
    EXPECT_EQ(Find(moves, "b3c4")->kind, Capture);
    // 16 is the black rook; the white one is 17, as the lowest bit of a piece code is the colour.
    EXPECT_EQ(Find(moves, "b3c4")->captured, 16);

    // A pawn in front of the double-step square still makes its single step only.
    SetUpPosition("4k3/8/8/8/4p3/8/4P3/4K3 w - - 0 1");
    EXPECT_EQ(Sorted(Moves()), Sorted("e2e3 e1d1 e1d2 e1f1 e1f2"));
    // The pawn on e3 blocks both steps of e2 and also covers d2 and f2, which leaves the king only
    // d1 and f1.
    SetUpPosition("4k3/8/8/8/8/4p3/4P3/4K3 w - - 0 1");
    EXPECT_EQ(Sorted(Moves()), Sorted("e1d1 e1f1"));
}

// Fixes the order of promotions: queen, knight, rook, bishop for each target square, with the push
// before the capture, and all of them ahead of the king's moves.
TEST_F(Generators, PromotionsQueenKnightRookBishop) {
    SetUpPosition("7r/6P1/8/8/8/8/8/K6k w - - 0 1");
    const std::vector<Move> moves = Moves();
    // Guards the range below: taking eight elements from a shorter vector would run past its end.
    ASSERT_GE(moves.size(), 8u);
    const std::vector<Move> first(moves.begin(), moves.begin() + 8);
    EXPECT_EQ(InOrder(first), "g7g8q g7g8n g7g8r g7g8b g7h8q g7h8n g7h8r g7h8b");
    // White's piece codes in generation order, repeated for each target square through i % 4.
    // Moves 0 to 3 are the pushes to g8 and 4 to 7 the captures on h8, so i = 5 is g7h8n with
    // promotion 5 and captured 16.
    const PieceCode promoted[4] = {33, 5, 17, 9};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(first[i].promotion, promoted[i % 4]) << i;
        EXPECT_EQ(first[i].kind, i < 4 ? Promotion : Capture | Promotion) << i;
        EXPECT_EQ(first[i].captured, i < 4 ? 0 : 16) << i;
    }

    SetUpPosition("K7/8/8/8/8/8/1p5k/R7 b - - 0 1");
    const std::vector<Move> black = Moves();
    ASSERT_GE(black.size(), 8u);
    EXPECT_EQ(InOrder(std::vector<Move>(black.begin(), black.begin() + 8)),
              "b2b1q b2b1n b2b1r b2b1b b2a1q b2a1n b2a1r b2a1b");
    // Black's codes are white's without the colour bit: 32 for 33 and 4 for 5. Entry 5 is b2a1n,
    // the second move of the capturing group, and it takes the white rook, 17.
    EXPECT_EQ(black[0].promotion, 32);
    EXPECT_EQ(black[5].promotion, 4);
    EXPECT_EQ(black[5].kind, Capture | Promotion);
    EXPECT_EQ(black[5].captured, 17);
}

// Takes the conditions of castling one at a time. The king may not start on, cross or land on an
// attacked square, while b1 must be empty for the long castling but may be attacked, since only
// the rook passes over it.
TEST_F(Generators, CastlingRule) {
    struct Case {
        const char* title;
        const char* fen;
        const char* castlings;  // the castling moves listed, in order
    } cases[] = {
        {"short castling", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1"},
        {"no right", "4k3/8/8/8/8/8/8/4K2R w - - 0 1", ""},
        {"through an attacked f1", "4k3/8/8/8/2b5/8/8/4K2R w K - 0 1", ""},
        {"into an attacked g1", "4k1r1/8/8/8/8/8/8/4K2R w K - 0 1", ""},
        {"out of check", "4r1k1/8/8/8/8/8/8/4K2R w K - 0 1", ""},
        {"attacked rook square does not matter", "4k2r/8/8/8/8/8/8/4K2R w K - 0 1", "e1g1"},
        {"long castling with b1 attacked", "4k3/8/8/8/8/8/b7/R3K3 w Q - 0 1", "e1c1"},
        {"long castling into an attacked c1", "4k3/8/8/8/8/b7/8/R3K3 w Q - 0 1", ""},
        {"long castling through an attacked d1", "3rk3/8/8/8/8/8/8/R3K3 w Q - 0 1", ""},
        {"long castling with b1 occupied", "4k3/8/8/8/8/8/8/RN2K3 w Q - 0 1", ""},
        {"black castles both ways, short first", "r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", "e8g8 e8c8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetUpPosition(c.fen);
        std::vector<Move> castlings;
        for (const Move& m : Moves())
            if (m.kind & (CastleShort | CastleLong)) castlings.push_back(m);
        // Compared in generation order, so the last case also fixes that the short castling comes
        // before the long one.
        EXPECT_EQ(InOrder(castlings), c.castlings);
        for (const Move& m : castlings) {
            // The king moves towards the higher square number in the short castling and the lower
            // one in the long, for both colours. Equality shows that no other kind bit is set.
            EXPECT_EQ(m.kind, m.to > m.from ? CastleShort : CastleLong);
            EXPECT_EQ(m.captured, 0);
        }
    }
}

TEST_F(Generators, KingMovesStandTwiceUntilTheEndgameFlag) {
    // SetUpPosition would set the flag, so the position is set up directly to get the doubled form
    // first.
    testing_support::SetUpFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    const std::vector<Move> before = Moves();
    // Only the flag changes between the two lists; the position stays the same, so any difference
    // comes from the flag alone.
    mainWorker.evalState.endgameReached = 1;
    const std::vector<Move> after = Moves();
    const char* kingMoves[] = {"e1d1", "e1d2", "e1e2", "e1f1", "e1f2", "e1g1", "e1c1"};
    for (const char* k : kingMoves) {
        const auto count = [&](const std::vector<Move>& list) {
            return std::count_if(list.begin(), list.end(),
                                 [&](const Move& m) { return Name(m) == k; });
        };
        EXPECT_EQ(count(before), 2) << k;
        EXPECT_EQ(count(after), 1) << k;
    }
    // The king has five steps and two castlings here, seven moves in all. The position has 26
    // legal moves, so the list holds 33 before the flag and 26 after it.
    EXPECT_EQ(before.size(), after.size() + 7);

    // The initial position has no king move: 20 moves either way.
    testing_support::SetUpInitialPosition();
    EXPECT_EQ(Moves().size(), 20u);
    mainWorker.evalState.endgameReached = 1;
    EXPECT_EQ(Moves().size(), 20u);

    // In double check, the king's moves twice and nothing else.
    testing_support::SetUpFen("k7/5R2/8/2b5/8/5n2/8/6K1 w - - 0 1");
    // Setting up the position has cleared the flag again, so the three king moves appear twice,
    // six entries in all.
    EXPECT_EQ(Sorted(Moves()), Sorted("g1f1 g1g2 g1h1 g1f1 g1g2 g1h1"));
}

// Stalemate: the count must be set to 0 whatever it held, while the caller's list pointer keeps
// its value and no list is taken. Callers can therefore free a list exactly when the count is not
// 0.
TEST_F(Generators, NoMoveLeavesTheListUntouched) {
    SetUpPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    Move sentinel;
    Move* list = &sentinel;
    uint8_t n = 99;
    const uint32_t calls = mainWorker.moveStats.generatorCalls;
    const uint16_t lists = mainWorker.moveStats.moveListCount;
    GenerateMoves(mainWorker, &list, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, &sentinel);
    EXPECT_EQ(mainWorker.moveStats.moveListCount, lists);
    // The call is counted even though it finds nothing.
    EXPECT_EQ(mainWorker.moveStats.generatorCalls, calls + 1);
}

// A king cannot escape a slider by stepping back along its line. On e1 it shields f1 from the rook
// on a1, so f1 looks free until the king is taken off the board, and an attack test for a king
// step has to be made with the king lifted.
TEST_F(Generators, IsSquareAttackedThroughTheLiftedKing) {
    SetUpPosition("4k3/8/8/8/8/8/8/r3K3 w - - 0 1");
    EXPECT_FALSE(IsSquareAttacked(mainWorker, Sq("f1"), kBlack));
    mainWorker.pos.board[Sq("e1")] = 0;
    EXPECT_TRUE(IsSquareAttacked(mainWorker, Sq("f1"), kBlack));
    // 65 is the white king's code. The board was changed by hand, so it is restored by hand before
    // the remaining checks.
    mainWorker.pos.board[Sq("e1")] = 65;
    EXPECT_TRUE(IsSquareAttacked(mainWorker, Sq("d1"), kBlack));
    EXPECT_FALSE(IsSquareAttacked(mainWorker, Sq("d2"), kBlack));
    // Kings, knights and pawns attack too.
    EXPECT_TRUE(IsSquareAttacked(mainWorker, Sq("d7"), kBlack));
    // The last argument is the attacking side: d2 is covered by the white king on e1 and, as
    // checked above, not by black.
    EXPECT_TRUE(IsSquareAttacked(mainWorker, Sq("d2"), kWhite));
}

// Covers what the capture generator adds to plain captures: promotions without capture, all
// evasions in check, and the king's moves while the flag is off. In the last case the pinned
// knight on e2 could otherwise take on c1 or g3, and the bishop on c1.
TEST_F(Generators, CaptureGeneratorCases) {
    struct Case {
        const char* title;
        const char* fen;
        // The value of the endgame flag. With 0 the king's moves are appended after the captures,
        // so a king capture comes twice: e1f2 first as a capture, then again among f1, f2 and d2.
        int endgame;
        const char* moves;  // in generation order
    } cases[] = {
        {"quiet position after the flag: nothing", "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 1, ""},
        {"quiet position before the flag: the king's moves and castling",
         "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1", 0, "e1f1 e1d1 e1f2 e1d2 e1g1"},
        {"undefended piece taken by the king: twice before the flag",
         "4k3/8/8/8/8/8/4Pn2/4K3 w - - 0 1", 0, "e1f2 e1f1 e1f2 e1d2"},
        {"king capture once after the flag", "4k3/8/8/8/8/8/4Pn2/4K3 w - - 0 1", 1, "e1f2"},
        {"promotions, then capturing promotions", "7r/6P1/8/8/8/8/8/K6k w - - 0 1", 1,
         "g7g8q g7g8n g7g8r g7g8b g7h8q g7h8n g7h8r g7h8b"},
        {"en passant, no push", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", 1, "e5d6"},
        {"en passant that would open the rank", "8/8/8/K2pP2r/8/8/8/7k w - d6 0 1", 1, ""},
        {"in check: quiet blocks and king steps too", "4k3/8/8/8/r3K3/8/8/5B2 w - - 0 1", 1,
         "f1c4 e4e5 e4e3 e4f5 e4d5 e4f3 e4d3"},
        {"pinned bishop takes only its pinner, pinned knight nothing",
         "4r2k/8/8/8/1b6/6p1/3BN3/2n1K3 w - - 0 1", 1, "d2b4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        testing_support::SetUpFen(c.fen);
        // Set after the position, which clears it, and before the generator, which reads it.
        mainWorker.evalState.endgameReached = c.endgame;
        const std::vector<Move> captures = Captures();
        EXPECT_EQ(InOrder(captures), c.moves);
    }
}

// The same contract as for the full generator: the count goes from 7 to 0 and the pointer is left
// alone.
TEST_F(Generators, CaptureGeneratorLeavesTheListUntouchedWhenEmpty) {
    SetUpPosition("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    HasLegalMove(mainWorker);
    Move sentinel;
    Move* list = &sentinel;
    uint8_t n = 7;
    GenerateCaptures(mainWorker, &list, &n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(list, &sentinel);
}

// The capture generator reuses the check analysis only for the position it was made for: after
// the analysis of a quiet position, a position in check gets its evasions, not its captures.
TEST_F(Generators, CaptureGeneratorAnalysesAnotherPositionAfresh) {
    SetUpPosition("4k3/8/8/8/8/8/3PP3/3QK3 w - - 0 1");
    // Leaves behind an analysis without check, which would be wrong for the next position.
    HasLegalMove(mainWorker);
    SetUpPosition("4k3/8/8/8/1b6/8/2P5/4K3 w - - 0 1");
    // Collect is called directly because Captures would run HasLegalMove first and so refresh the
    // analysis, which would hide the case under test.
    const std::string evasions = InOrder(Collect(GenerateCaptures));
    // c2c3 blocks the bishop's check without taking anything, so it can only be listed if the
    // check was noticed.
    EXPECT_NE(evasions.find("c2c3"), std::string::npos) << evasions;
    EXPECT_EQ(evasions, InOrder(Moves()));
}

// Many cases have one legal move or none, so a single missed or wrongly allowed kind of move
// changes the answer. In the last case en passant removes the checking pawn on d5 although the
// capturing pawn lands on d6.
TEST_F(Generators, HasLegalMoveCases) {
    struct Case {
        const char* title;
        const char* fen;
        bool expected;
        int checkCount;
    } cases[] = {
        {"initial position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", true, 0},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, 0},
        {"back-rank mate", "7k/8/8/8/8/8/6PP/r6K w - - 0 1", false, 1},
        {"back-rank check with a block on d1", "3R4/8/8/8/8/k7/6PP/r6K w - - 0 1", true, 1},
        {"only a double step blocks", "1r5k/2b5/8/8/K6r/8/4P3/2b5 w - - 0 1", true, 1},
        {"double step itself blocked: mate", "1r5k/2b5/8/8/K6r/4p3/4P3/2b5 w - - 0 1", false, 1},
        {"only en passant", "K7/8/4p3/2bpP3/8/8/8/1r5k w - d6 0 1", true, 0},
        {"en passant opening the king's rank does not count",
         "1rb5/8/4p3/K2pP2r/8/8/2b5/7k w - d6 0 1", false, 0},
        {"the same without the rook", "1rb5/8/4p3/K2pP3/8/8/2b5/7k w - d6 0 1", true, 0},
        {"double check, a checker could be taken, no king move",
         "5R2/8/8/8/8/k7/5nPP/r6K w - - 0 1", false, 2},
        {"only en passant takes the checking pawn", "7k/8/2p5/3pP3/4K3/r7/8/b4r2 w - d6 0 1", true,
         1},
    };
    // Every case also with the colours exchanged (the board mirrored, black to move): the rules
    // for black's pawns run the other way and are written apart.
    auto mirrored = [](const std::string& fen) {
        // Only the first four fields are read; the move counters are replaced by "0 1" at the end.
        std::istringstream in(fen);
        std::string board, side, castling, ep;
        in >> board >> side >> castling >> ep;
        std::vector<std::string> ranks;
        std::string rank;
        // The added slash closes the last rank, so that it is stored like the others. Each rank
        // goes to the front, which reverses their order: "7k/5Q2/6K1/8/8/8/8/8" becomes
        // "8/8/8/8/8/6k1/5q2/7K".
        for (char ch : board + "/") {
            if (ch == '/') {
                ranks.insert(ranks.begin(), rank);
                rank.clear();
            } else {
                // Changing the case of a letter changes the piece's colour; digits pass through
                // toupper unchanged.
                rank += static_cast<char>(isupper(static_cast<unsigned char>(ch)) ? tolower(ch)
                                                                                  : toupper(ch));
            }
        }
        std::string out;
        for (size_t i = 0; i < ranks.size(); ++i) out += (i ? "/" : "") + ranks[i];
        for (char& ch : castling)
            ch = static_cast<char>(isupper(static_cast<unsigned char>(ch)) ? tolower(ch)
                                                                           : toupper(ch));
        // The en passant square moves to the mirrored rank, 9 minus the old one: d6 becomes d3.
        // The file stays, as the board is mirrored only top to bottom.
        if (ep != "-") ep[1] = static_cast<char>('9' - ep[1] + '0');
        return out + (side == "w" ? " b " : " w ") + castling + " " + ep + " 0 1";
    };
    for (const Case& c : cases) {
        for (const std::string& fen : {std::string(c.fen), mirrored(c.fen)}) {
            SCOPED_TRACE(std::string(c.title) + ": " + fen);
            SetUpPosition(fen.c_str());
            uint8_t board[kBoardCells];
            // A copy of the whole board array, border cells included, to show that the search for
            // a legal move leaves every cell as it found it.
            memcpy(board, mainWorker.pos.board, sizeof board);
            EXPECT_EQ(HasLegalMove(mainWorker), c.expected);
            EXPECT_EQ(mainWorker.chk.checkCount, c.checkCount);
            EXPECT_EQ(memcmp(board, mainWorker.pos.board, sizeof board), 0) << "board changed";
            // The full generator must give the same answer, which ties the two implementations
            // together for both colours.
            EXPECT_EQ(Moves().empty(), !c.expected);
        }
    }
    // The one legal move of each of these positions.
    SetUpPosition("1r5k/2b5/8/8/K6r/8/4P3/2b5 w - - 0 1");
    std::vector<Move> moves = Moves();
    EXPECT_EQ(InOrder(moves), "e2e4");
    // Stops the test before moves[0] is read from an empty vector.
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].kind, DoublePush);
    SetUpPosition("K7/8/4p3/2bpP3/8/8/8/1r5k w - d6 0 1");
    moves = Moves();
    EXPECT_EQ(InOrder(moves), "e5d6");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].kind, EnPassant | Capture);
}

// More than two checkers, possible only in a hand-made position: counted, two recorded, and
// answered as a double check is, by the king's moves (the legal sets are python-chess's).
TEST_F(Generators, MoreThanTwoCheckers) {
    // The king on e4 is attacked by the rooks on e8 and a4 and the bishop on b1. All three are
    // counted, but only e8 and b1 are recorded, as there are two entries.
    SetUpPosition("k3r3/8/8/8/r3K3/8/8/1b6 w - - 0 1");
    // Marker values that the analysis has no reason to write. They must survive the call below, in
    // which a third checker is found.
    mainWorker.chk.pinDirection[0] = 1234;
    mainWorker.chk.pinDirection[1] = -4321;
    FindChecksAndPins(mainWorker);
    EXPECT_EQ(mainWorker.chk.checkCount, 3);
    EXPECT_EQ(mainWorker.chk.checkers[0].square, Sq("e8"));
    EXPECT_EQ(mainWorker.chk.checkers[0].direction, 16);
    EXPECT_EQ(mainWorker.chk.checkers[1].square, Sq("b1"));
    // From e4 to b1 each step goes one rank down and one file to the left, -16 - 1 = -17.
    EXPECT_EQ(mainWorker.chk.checkers[1].direction, -17);
    // Nothing written past the two entries.
    EXPECT_EQ(mainWorker.chk.pinDirection[0], 1234);
    EXPECT_EQ(mainWorker.chk.pinDirection[1], -4321);

    const struct {
        const char* fen;
        std::set<std::string> legal;
    } cases[] = {
        // Rooks on the file and the rank and a bishop on the diagonal: two escapes.
        {"k3r3/8/8/8/r3K3/8/8/1b6 w - - 0 1", {"e4d5", "e4f3"}},
        // Two rooks on the first rank and a pawn: the pawn can be taken.
        {"4k3/8/8/8/8/2n5/3p4/r3K2r w - - 0 1", {"e1d2", "e1f2"}},
        // Four checkers, the queen covering the king's last squares: mate.
        {"k7/8/8/8/8/4q3/2n5/r3K2r w - - 0 1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        SetUpPosition(c.fen);
        std::set<std::string> listed;
        for (const Move& m : Moves()) listed.insert(Name(m));
        EXPECT_EQ(listed, c.legal);
        EXPECT_EQ(HasLegalMove(mainWorker), !c.legal.empty());
        // The count read here is the one left by HasLegalMove just above; the last position has
        // four checkers.
        EXPECT_GE(mainWorker.chk.checkCount, 3);
        std::set<std::string> captures;
        for (const Move& m : Collect(GenerateCaptures)) captures.insert(Name(m));
        EXPECT_EQ(captures, c.legal);  // in check the capture generator lists every evasion
    }
}

// The published maximum of 218 legal moves lies beyond 200 and within the 8-bit count.
TEST_F(Generators, PositionWithMoreThan200Moves) {
    const char* fen = "R6R/3Q4/1Q4Q1/4Q3/2Q4Q/Q4Q2/pp1Q4/kBNN1KB1 w - - 0 1";
    SetUpPosition(fen);
    const std::vector<Move> moves = Moves();
    // The count is held in a uint8_t, which ends at 255, so 218 fits, but a signed 8-bit count
    // would not hold it.
    EXPECT_EQ(moves.size(), 218u);
    std::vector<std::string> names;
    for (const Move& m : moves) names.push_back(Name(m));
    std::sort(names.begin(), names.end());
    // After sorting, equal names stand side by side, so looking at neighbours is enough to find
    // any repeated move.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end())
        << "a move is listed twice";
    for (const Move& m : moves) {
        EXPECT_TRUE(IsPlayingSquare(m.from) && IsPlayingSquare(m.to)) << Name(m);
        // The lowest bit of a piece code is its colour, so every move must start from a white
        // piece.
        EXPECT_EQ((mainWorker.pos.board[m.from] & 1), kWhite) << Name(m);
    }
    // Before the flag the king's moves come twice: still within the list.
    testing_support::SetUpFen(fen);
    const std::vector<Move> doubled = Moves();
    // A king has at most eight steps and there is no castling right here, so the doubled list
    // holds at most 226 moves, still below 256.
    const long kingMoves =
        std::count_if(moves.begin(), moves.end(), [](const Move& m) { return m.from == Sq("f1"); });
    EXPECT_GT(kingMoves, 0);
    EXPECT_EQ(static_cast<long>(doubled.size()), 218 + kingMoves);
}

}  // namespace

namespace {
// Every position of the legal-move tree to the depth, each visited once per path.
void VisitTree(int depth, const std::function<void()>& visit) {
    // The visitor runs before the moves are generated, so whatever it leaves in mainWorker shapes
    // the list walked next. It must leave the position itself unchanged, and the endgame flag it
    // leaves decides whether king moves are listed once or twice.
    visit();
    if (depth == 0) return;
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    // The list of this level stays in use while deeper levels take and free lists of their own, so
    // it is freed only after the loop.
    for (int i = 0; i < n; ++i) {
        MakeMove(mainWorker, list[i]);
        VisitTree(depth - 1, visit);
        // Takes back the move before the next one is made: the moves of the list are valid only in
        // the position they were generated for.
        UnmakeMove(mainWorker);
    }
    if (n) FreeMoveList(mainWorker, list);
}
}  // namespace

TEST_F(Generators, CaptureGeneratorAgreesWithTheFullGenerator) {
    // Over the trees of the standard perft positions (with checks, pins, promotions, castling
    // and en passant): out of check the capture generator lists exactly the full list's captures
    // and promotions (once the king's quiet moves are no longer added, after the endgame flag);
    // in check it lists every evasion. Before the flag it lists those and more.
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    };
    int positions = 0, inCheck = 0, withCaptures = 0;
    for (const char* fen : fens) {
        SetUpPosition(fen);
        VisitTree(2, [&] {
            ++positions;
            // Set again at every node, since the second half of the visitor clears it.
            mainWorker.evalState.endgameReached = 1;
            const std::vector<Move> all = Moves();
            const std::vector<Move> captures = Captures();
            std::vector<Move> expected;
            // Run afresh so that the check count read on the next line surely belongs to this
            // position.
            FindChecksAndPins(mainWorker);
            const bool check = mainWorker.chk.checkCount > 0;
            for (const Move& m : all)
                if (check || (m.kind & (Capture | Promotion))) expected.push_back(m);
            inCheck += check;
            withCaptures += !captures.empty();
            // Compared as sorted text, so a missing, extra or repeated move fails while the order
            // may differ.
            EXPECT_EQ(Sorted(captures), Sorted(expected))
                << fen << " after " << mainWorker.hist.ply << " plies";
            // Without the flag the king's moves are added, so the lists can no longer be equal. It
            // is only checked that each expected move is still there.
            mainWorker.evalState.endgameReached = 0;
            const std::vector<Move> before = Captures();
            for (const Move& m : expected)
                EXPECT_NE(Find(before, Name(m).c_str()), nullptr) << Name(m);
        });
    }
    // The trees hold what the test is about.
    EXPECT_GT(positions, 3000);
    // Lower bounds, so that the test cannot pass on trees that hardly contain checks or captures.
    EXPECT_GT(inCheck, 50);
    EXPECT_GT(withCaptures, 1000);
}

namespace {

// The check test from the type boards against the walk of the board array, at every node two
// plies below each position of random games (both sides' kings, so that every attacker kind and
// blocked and open lines all occur).
void CompareCheckTests(int depth, int* nodes, int* checks) {
    Worker& w = mainWorker;
    const Square king = w.pos.kingSquare[w.pos.sideToMove];
    // The sides are numbered 0 and 1, so 1 - sideToMove is the opponent, whose attack on the king
    // means check.
    const bool expected = IsSquareAttacked(w, king, 1 - w.pos.sideToMove);
    // A failed ASSERT leaves only this call, not its callers, so each level has to look for the
    // failure itself.
    ASSERT_EQ(SideToMoveInCheck(w), expected) << PositionProblem(w);
    ++*nodes;
    *checks += expected;
    if (depth == 0) return;
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(w, &list, &n);
    for (int i = 0; i < n; ++i) {
        MakeMove(w, list[i]);
        CompareCheckTests(depth - 1, nodes, checks);
        UnmakeMove(w);
        // Tested after UnmakeMove, so that on the way out every level has taken back its move, and
        // the break still reaches FreeMoveList.
        if (::testing::Test::HasFatalFailure()) break;
    }
    if (n != 0) FreeMoveList(w, list);
}

TEST(CheckTest, TheTypeBoardsAgreeWithTheBoardWalk) {
    std::ifstream in(VEXARON_TEST_DATA "/random_games.epd");
    std::string line;
    int nodes = 0, checks = 0;
    // Stops at the first fatal failure instead of reporting the same disagreement for every later
    // game position.
    while (std::getline(in, line) && !::testing::Test::HasFatalFailure()) {
        // The position is the text before " ;". On a line without that mark, find returns npos and
        // substr takes the whole line.
        const std::string fen = line.substr(0, line.find(" ;"));
        testing_support::SetUpFen(fen);
        CompareCheckTests(2, &nodes, &checks);
    }
    // A data file that cannot be opened gives no lines and therefore no nodes; this bound turns
    // that into a failure instead of an empty pass.
    EXPECT_GT(nodes, 100000);
    EXPECT_GT(checks, 1000);
    // Without a king (a fresh worker's empty board) the side is never in check.
    Worker* const empty = NewWorker();
    // Must stop the test on failure, because the worker is dereferenced on the next line.
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(SideToMoveInCheck(*empty));
    DeleteWorker(empty);
}

}  // namespace
