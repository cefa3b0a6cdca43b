// The played search's parts (the captures-only quiescence list, killers, static exchange,
// reductions, the history orders, the time extension) and the played search as a whole against
// the engine's own search as the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "search/internal.h"
#include "search/ordering.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::SetUpFen;

namespace {

std::string Text(const Move& m) {
    char t[8];
    CoordinateText(m, t);
    return std::string(t) + "/" + std::to_string(m.kind) + "/" + std::to_string(m.captured);
}

std::vector<std::string> Texts(const Move* list, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(Text(list[i]));
    return out;
}

}  // namespace

TEST(CapturesOnlyQuiescence, ListIsTheLegalCapturesOrEveryEvasionOnce) {
    struct Case {
        const char* what;
        const char* fen;
        bool kingQuietMovesListed;  // the capture generator's list has quiet king moves to drop
    };
    const Case cases[] = {
        {"king capture and castling", "r3k2r/pp3ppp/2n5/3q4/8/2N5/PPP2nPP/R3K2R w KQkq - 0 1",
         true},
        {"promotions and en passant", "4k3/1P6/8/3pP3/8/8/6p1/4K2R w K d6 0 1", true},
        {"black, captures by pieces",
         "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3", true},
        {"no capture at all", "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2", true},
        {"check by a bishop", "4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1", false},
        {"check that a capture ends", "4k3/8/8/8/1b6/3N4/8/4K3 w - - 0 1", false},
        {"double check", "4k3/8/8/8/1b6/8/4r3/4K3 w - - 0 1", false},
    };
    for (const Case& c : cases) {
        SetUpFen(c.fen);
        mainWorker.evalState.endgameReached = 0;  // the second listing of the king's moves happens
        const int side = mainWorker.pos.sideToMove;
        const bool inCheck =
            IsSquareAttacked(mainWorker, mainWorker.pos.kingSquare[side], 1 - side);
        ASSERT_EQ(inCheck, !c.kingQuietMovesListed) << c.what;

        // The oracle: the full legal list, of which a quiet position keeps the captures and
        // promotions and a position in check keeps everything.
        Move* full = nullptr;
        uint8_t nFull = 0;
        GenerateMoves(mainWorker, &full, &nFull);
        std::vector<std::string> expected;
        for (int i = 0; i < nFull; ++i)
            if (inCheck || (full[i].kind & (Capture | Promotion)))
                expected.push_back(Text(full[i]));
        if (nFull != 0) FreeMoveList(mainWorker, full);

        Move* list = nullptr;
        uint8_t n = 0;
        GenerateCaptures(mainWorker, &list, &n);
        int quietKing = 0;
        for (int i = 0; i < n; ++i)
            if (list[i].from == mainWorker.pos.kingSquare[side] && !(list[i].kind & Capture))
                ++quietKing;
        if (c.kingQuietMovesListed) {
            EXPECT_GT(quietKing, 0) << c.what;
        }
        const int kept = n ? KeepCapturesOnly(mainWorker, list, n) : 0;
        std::vector<std::string> got = Texts(list, kept);
        if (n != 0) FreeMoveList(mainWorker, list);

        // The full list of a side in check names the king's moves twice before the endgame too,
        // so the oracle is the set of its moves; the kept list has each of them once.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.what;
    }
}

TEST(KillerMoves, RecordKeepsTheTwoNewestDistinctMoves) {
    ClearKillerMoves(mainWorker);
    Move a, b, c;
    a.from = 12, a.to = 28;
    b.from = 7, b.to = 22;
    c.from = 2, c.to = 19;
    RecordKiller(mainWorker, 3, a);
    RecordKiller(mainWorker, 3, a);  // a repeat changes nothing: b would otherwise push a out below
    RecordKiller(mainWorker, 3, b);
    EXPECT_TRUE(SameMove(mainWorker.killerMoves[3][0], b));
    EXPECT_TRUE(SameMove(mainWorker.killerMoves[3][1], a));
    RecordKiller(mainWorker, 3, c);
    EXPECT_TRUE(SameMove(mainWorker.killerMoves[3][0], c));
    EXPECT_TRUE(SameMove(mainWorker.killerMoves[3][1], b));
    EXPECT_EQ(mainWorker.killerMoves[2][0].from, 0);  // other plies are untouched
    RecordKiller(mainWorker, kKillerPlies, a);        // beyond the table: ignored
    RecordKiller(mainWorker, -1, a);
    EXPECT_EQ(mainWorker.killerMoves[0][0].from, 0);
}

TEST(StaticExchange, TableOfExchangesWithKnownOutcomes) {
    // The outcome as so many pawns, knights, bishops, rooks and queens won (negative: lost).
    struct Case {
        const char* what;
        const char* fen;
        const char* move;
        int p, n, b, r, q;
    };
    const Case cases[] = {
        {"pawn takes a free pawn", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", "e4d5", 1, 0, 0, 0, 0},
        {"black takes a free pawn", "4k3/8/8/3p4/4P3/8/8/4K3 b - - 0 1", "d5e4", 1, 0, 0, 0, 0},
        {"knight takes a defended pawn", "4k3/8/4p3/3p4/8/4N3/8/4K3 w - - 0 1", "e3d5", 1, -1, 0, 0,
         0},
        {"single rook against a rook behind the pawn", "3r2k1/3p4/8/8/8/8/8/3RK3 w - - 0 1", "d1d7",
         1, 0, 0, -1, 0},
        {"doubled rooks win the pawn", "3r2k1/3p4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 1, 0, 0, 0,
         0},
        {"the king joins the defence", "3rk3/3p4/8/8/8/8/3R4/3RK3 w - - 0 1", "d2d7", 1, 0, 0, -1,
         0},
        {"queen behind the bishop", "4k3/8/3p4/4p3/8/8/1B6/Q3K3 w - - 0 1", "b2e5", 2, 0, -1, 0, 0},
        {"no queen behind the bishop", "4k3/8/3p4/4p3/8/8/1B6/4K3 w - - 0 1", "b2e5", 1, 0, -1, 0,
         0},
        {"the king cannot take back a guarded piece", "5k2/5p2/8/8/2B5/8/8/4KQ2 w - - 0 1", "f1f7",
         1, 0, 0, 0, 0},
        {"the king takes back", "5k2/5p2/8/8/2B5/8/8/4K3 w - - 0 1", "c4f7", 1, 0, -1, 0, 0},
        {"queen takes a pawn the king defends", "5k2/5p2/8/8/8/8/8/4KQ2 w - - 0 1", "f1f7", 1, 0, 0,
         0, -1},
        {"en passant into a pawn's guard", "4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, 0, 0,
         0, 0},
        {"free en passant", "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 1, 0, 0, 0, 0},
        {"promotion onto a guarded square", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7b8q", -1, 0, 0,
         0, 0},
        {"promotion taking a rook", "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", "b7a8q", -1, 0, 0, 1, 1},
        {"rook takes a knight the pawn guards", "4k3/8/2p5/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 0, 1,
         0, -1, 0},
    };
    for (const Case& c : cases) {
        SetUpFen(c.fen);
        PrepareEvalTables(mainWorker);
        const uint16_t* v = mainWorker.evalState.pieceValue;
        const int expected = c.p * v[PieceOf(kPawn, kWhite)] + c.n * v[PieceOf(kKnight, kWhite)] +
                             c.b * v[PieceOf(kBishop, kWhite)] + c.r * v[PieceOf(kRook, kWhite)] +
                             c.q * v[PieceOf(kQueen, kWhite)];
        EXPECT_EQ(StaticExchange(mainWorker, testing_support::FindMove(c.move),
                                 mainWorker.evalState.pieceValue),
                  expected)
            << c.what;
    }
}

TEST(LogReductions, ReductionByLogarithmsLessForKillersAndOpenWindows) {
    // 0.75 + ln d ln n / 2.25, worked out by hand, rounded down.
    struct Case {
        int depth, searched;
        bool killer, open;
        int plies;
    };
    const Case cases[] = {
        {3, 3, false, false, 1},    // 0.75 + 1.099 * 1.099 / 2.25 = 1.29
        {3, 3, true, false, 0},     // one less for a killer
        {4, 10, false, false, 2},   // 0.75 + 1.386 * 2.303 / 2.25 = 2.17: depth 4 keeps its 1 ply
        {6, 10, false, false, 2},   // 0.75 + 1.792 * 2.303 / 2.25 = 2.58
        {10, 20, false, false, 3},  // 0.75 + 2.303 * 2.996 / 2.25 = 3.82
        {10, 20, true, false, 2},   {10, 20, true, true, 1},
        {20, 40, false, false, 5},   // 0.75 + 2.996 * 3.689 / 2.25 = 5.66
        {63, 63, false, false, 8},   // 0.75 + 4.143 * 4.143 / 2.25 = 8.38
        {90, 200, false, false, 8},  // beyond the table: as at 63 and 63
        {2, 30, false, false, 0},    // a depth-2 node keeps its one ply
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogReduction(c.depth, c.searched, c.killer, c.open), c.plies)
            << c.depth << " " << c.searched << " " << c.killer << " " << c.open;
    // The reduced search keeps at least one ply and never reduces by a negative amount.
    for (int depth = 2; depth < 70; ++depth)
        for (int searched = 1; searched < 120; ++searched) {
            const int r = LogReduction(depth, searched, false, false);
            EXPECT_GE(r, 0);
            EXPECT_GE(depth - 1 - r, 1);
        }
}

TEST(HistoryOrder, CutOffsRaiseAndEarlierQuietMovesLowerWithinTheLimit) {
    ClearQuietHistory(mainWorker);
    Move cut, other, third;
    cut.from = 35, cut.to = 55;
    other.from = 36, other.to = 56;
    third.from = 37, third.to = 57;
    const Move tried[] = {other, third, cut};
    UpdateQuietHistory(mainWorker, kWhite, cut, tried, 3, 4);
    EXPECT_EQ(mainWorker.quietHistory[kWhite][35][55], 16);
    EXPECT_EQ(mainWorker.quietHistory[kWhite][36][56], -16);
    EXPECT_EQ(mainWorker.quietHistory[kWhite][37][57], -16);
    EXPECT_EQ(mainWorker.quietHistory[kBlack][35][55], 0);  // the other colour's scores are apart
    // Drawn back as it grows: 16 + 100 - 16 * 100 / 16384 (0 in integers) = 116, and so on;
    // however often it cuts off, it stays within the limit.
    UpdateQuietHistory(mainWorker, kWhite, cut, tried, 0, 10);
    EXPECT_EQ(mainWorker.quietHistory[kWhite][35][55], 116);
    for (int i = 0; i < 2000; ++i) UpdateQuietHistory(mainWorker, kWhite, cut, tried, 2, 40);
    EXPECT_LE(mainWorker.quietHistory[kWhite][35][55], kHistoryLimit);
    EXPECT_GT(mainWorker.quietHistory[kWhite][35][55], kHistoryLimit / 2);
    EXPECT_GE(mainWorker.quietHistory[kWhite][36][56], -kHistoryLimit);
    EXPECT_LT(mainWorker.quietHistory[kWhite][36][56], -kHistoryLimit / 2);
    AgeQuietHistory(mainWorker);
    EXPECT_LE(mainWorker.quietHistory[kWhite][35][55], kHistoryLimit / 2);
    ClearQuietHistory(mainWorker);
    EXPECT_EQ(mainWorker.quietHistory[kWhite][35][55], 0);
}

TEST(HistoryOrder, CapturesFirstThenQuietMovesByScoreThenLosingCaptures) {
    // White's Qxd4 loses the queen for a pawn and a knight; Nxd4 trades knights.
    SetUpFen("r1bqkbnr/pppp1ppp/2n5/8/3pP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4");
    FullPieceValues(
        mainWorker,
        mainWorker.search.pieceValue);  // the played search's scale, as its root sets it
    for (const bool exchange : {false, true}) {
        ClearQuietHistory(mainWorker);
        Move* list = nullptr;
        uint8_t n = 0;
        GenerateMoves(mainWorker, &list, &n);
        ASSERT_GT(n, 10);
        // Scores by the move's place in the list, some negative, all different.
        for (int i = 0; i < n; ++i)
            mainWorker.quietHistory[mainWorker.pos.sideToMove][list[i].from][list[i].to] =
                static_cast<int16_t>((i * 37) % 23 * 50 - 500 + i);
        mainWorker.quietHistoryUsed = true;
        KeyedPicker picker;
        StartHistoryKeyed(mainWorker, picker, list, n, exchange);
        std::vector<std::string> got;
        Move m;
        while (NextKeyed(picker, &m)) got.push_back(Text(m));
        ASSERT_EQ(static_cast<int>(got.size()), static_cast<int>(n));
        // The oracle: the captures that keep material in the designed order (a keyed picker
        // over them alone), the quiet moves by falling score, then (with the exchange order)
        // the losing captures, again in the designed order.
        std::vector<Move> captures, quiet, losing;
        for (int i = 0; i < n; ++i) {
            const Move& x = list[i];
            if (!(x.kind & (Capture | Promotion)))
                quiet.push_back(x);
            else if (exchange && StaticExchange(mainWorker, x, mainWorker.search.pieceValue) < 0)
                losing.push_back(x);
            else
                captures.push_back(x);
        }
        ASSERT_FALSE(captures.empty());
        if (exchange) {
            ASSERT_EQ(losing.size(), 1u);
            EXPECT_EQ(Text(losing[0]).substr(0, 4), "d1d4");
        }
        std::vector<std::string> expected;
        for (std::vector<Move>* part : {&captures, &quiet, &losing}) {
            if (part == &quiet) {
                const auto score = [](const Move& q) {
                    return mainWorker.quietHistory[mainWorker.pos.sideToMove][q.from][q.to];
                };
                std::stable_sort(quiet.begin(), quiet.end(),
                                 [&](const Move& a, const Move& b) { return score(a) > score(b); });
                for (const Move& q : quiet) expected.push_back(Text(q));
                continue;
            }
            KeyedPicker designed;
            StartKeyedPicking(mainWorker, designed, part->data(), static_cast<int>(part->size()));
            while (NextKeyedMove(designed, &m)) expected.push_back(Text(m));
        }
        EXPECT_EQ(got, expected) << "exchange " << exchange;
        FreeMoveList(mainWorker, list);
    }
    ClearQuietHistory(mainWorker);
}

TEST(ContinuationHistory, CutOffsScoreTheReplyUnderThePreviousMovesPieceAndSquare) {
    SetUpFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    ClearQuietHistory(mainWorker);
    EXPECT_EQ(PreviousContSlot(mainWorker), -1);  // no move in the record yet
    MakeMove(mainWorker, testing_support::FindMove("f1c4"));
    // The bishop (kind 3) on c4 (bit 26).
    const int prev = PreviousContSlot(mainWorker);
    ASSERT_EQ(prev, 2 * 64 + 26);
    const Move cut = testing_support::FindMove("g8f6"), other = testing_support::FindMove("f8c5"),
               third = testing_support::FindMove("d7d6");
    const Move tried[] = {other, third, cut};
    UpdateContinuationHistory(mainWorker, kBlack, prev, cut, tried, 3, 4);
    const int16_t* row = mainWorker.contHistory[kBlack][prev];
    EXPECT_EQ(row[ContSlot(kKnight, cut.to)], 16);  // knight (kind 2) to f6
    EXPECT_EQ(row[(2 - 1) * 64 + 45], 16);
    EXPECT_EQ(row[ContSlot(kBishop, other.to)], -16);
    EXPECT_EQ(row[ContSlot(kPawn, third.to)], -16);
    EXPECT_EQ(mainWorker.contHistory[kWhite][prev][ContSlot(kKnight, cut.to)],
              0);                                                         // the other colour's
    UpdateContinuationHistory(mainWorker, kBlack, -1, cut, tried, 3, 4);  // no previous move
    EXPECT_EQ(row[ContSlot(kKnight, cut.to)], 16);
    MakeNullMove(mainWorker);
    EXPECT_EQ(PreviousContSlot(mainWorker), -1);  // after a pass
    UnmakeNullMove(mainWorker);
    ClearQuietHistory(mainWorker);
    EXPECT_EQ(row[ContSlot(kKnight, cut.to)], 0);
}

TEST(ContinuationHistory, QuietMovesByTheSumOfBothScores) {
    SetUpFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    MakeMove(mainWorker, testing_support::FindMove("f1c4"));
    ClearQuietHistory(mainWorker);
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    ASSERT_GT(n, 20);
    const int side = mainWorker.pos.sideToMove;
    int16_t* row = mainWorker.contHistory[side][PreviousContSlot(mainWorker)];
    // Two unrelated score patterns whose sum orders differently from either.
    for (int i = 0; i < n; ++i) {
        mainWorker.quietHistory[side][list[i].from][list[i].to] =
            static_cast<int16_t>((i * 37) % 23 * 40);
        row[ContSlot(mainWorker.pos.board[list[i].from], list[i].to)] =
            static_cast<int16_t>((i * 11) % 17 * 60 - 400 + i);
    }
    mainWorker.quietHistoryUsed = true;
    KeyedPicker picker;
    StartHistoryKeyed(mainWorker, picker, list, n, false, row);
    std::vector<int> got;
    Move m;
    while (NextKeyed(picker, &m))
        if (!(m.kind & (Capture | Promotion)))
            got.push_back(mainWorker.quietHistory[side][m.from][m.to] +
                          row[ContSlot(mainWorker.pos.board[m.from], m.to)]);
    ASSERT_GT(got.size(), 20u);
    EXPECT_TRUE(std::is_sorted(got.rbegin(), got.rend()));
    FreeMoveList(mainWorker, list);
    ClearQuietHistory(mainWorker);
}

TEST(TimeExtension, BudgetFollowsTheBestMoveAndScoreWithinTheHardLimit) {
    Move a, b;
    a.from = 35, a.to = 55;
    b.from = 36, b.to = 56;
    // Iterations one after another: depth, best move, score, and the budget after it, from an
    // interface budget of 1000 ms and a hard limit of 2000 ms.
    struct Step {
        int depth;
        const Move* best;
        int score;
        int32_t budget;
    };
    const Step steps[] = {
        {1, &a, 10, 1000},  // nothing before depth 4
        {2, &a, 12, 1000},   {3, &b, 15, 1000},
        {4, &b, 15, 1000},                       // the same move as at depth 3, once
        {5, &a, 20, 1600},                       // changed: 1.6
        {6, &a, -20, 1400},                      // the score fell by 40: 1 + 0.4
        {7, &a, -15, 1000},  {8, &a, -10, 750},  // the same move three times: 0.75
        {9, &b, -60, 2000},                      // changed and fell: 2.0, the hard limit
        {10, &b, -60, 1000},
    };
    mainWorker.search = SearchState{};
    mainWorker.search.hardLimitMs = 2000;
    mainWorker.search.moveTimeMs = 1000;
    BudgetState state;
    for (const Step& s : steps) {
        AdjustBudget(mainWorker, state, s.depth, *s.best, s.score);
        EXPECT_EQ(mainWorker.search.moveTimeMs, s.budget) << "depth " << s.depth;
    }
    // A budget the interface sets meanwhile is the new base.
    mainWorker.search.moveTimeMs = 3000;
    mainWorker.search.hardLimitMs = 10000;
    AdjustBudget(mainWorker, state, 11, a, -60);
    EXPECT_EQ(mainWorker.search.moveTimeMs, 4800);
    // No clock (no hard limit), an analysis, a helper thread or a fixed time per move (the hard
    // limit at the budget): the budget stays.
    for (int c = 0; c < 4; ++c) {
        mainWorker.search = SearchState{};
        mainWorker.search.moveTimeMs = 1000;
        mainWorker.search.hardLimitMs = c == 0 ? 0 : c == 3 ? 1000 : 2000;
        mainWorker.search.limits.analysis = c == 1;
        mainWorker.search.helper = c == 2 ? 1 : 0;
        BudgetState fresh;
        for (const Step& s : steps) {
            AdjustBudget(mainWorker, fresh, s.depth, *s.best, s.score);
            EXPECT_EQ(mainWorker.search.moveTimeMs, 1000) << "case " << c << " depth " << s.depth;
        }
    }
    mainWorker.search = SearchState{};
}

namespace {

// A search of the current position to the depth by the chosen engine, its output captured.
SearchResult ThinkToDepth(int depth, bool played) {
    settings.playedEngine = played ? 1 : 0;
    SearchLimits limits;
    limits.depth = depth;
    limits.moveTimeMs = INT32_MAX;
    limits.post = false;
    SearchResult r;
    testing_support::CaptureOutput([&] { Think(mainWorker, limits, &r); });
    settings.playedEngine = 0;
    return r;
}

}  // namespace

TEST(PlayedSearch, FindsTheMatesOfTheEnginesOwnSearch) {
    // Mates whose first move is quiet, a check, a sacrifice or a king move: the played search
    // prunes and reduces, and must still find each at its depth. The engine's own search, which
    // does neither, is the oracle for the score.
    struct Case {
        const char* fen;
        int mateIn;
    };
    const Case cases[] = {
        {"7k/8/5K2/8/8/8/8/6R1 w - - 0 1", 2},
        {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2},
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
        {"r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1", 3},
        {"2r3k1/p4p2/3Rp2p/1p2P1pK/8/1P4P1/P3Q2P/1q6 b - - 0 1", 3},
        {"r1b3kr/ppp1Bp1p/1b6/n2P4/2p3q1/2Q2N2/P4PPP/RN2R1K1 w - - 1 1", 3},
    };
    for (const Case& c : cases) {
        const int depth = 2 * c.mateIn + 1;
        SetUpFen(c.fen);
        const SearchResult own = ThinkToDepth(depth, false);
        ASSERT_EQ(own.score, kMateScore - (2 * c.mateIn - 1)) << c.fen;
        SetUpFen(c.fen);
        const SearchResult r = ThinkToDepth(depth, true);
        EXPECT_EQ(r.score, own.score) << c.fen;
        // The move played mates as fast: after it the engine's own search sees the mate against.
        SetUpFen(c.fen);
        MakeMove(mainWorker, r.move);
        const SearchResult reply = ThinkToDepth(depth - 1, false);
        if (c.mateIn == 1) {
            EXPECT_EQ(reply.end, SearchEnd::NoLegalMove) << c.fen;
        } else {
            EXPECT_EQ(reply.score, -(kMateScore - (2 * c.mateIn - 2))) << c.fen;
        }
    }
}

TEST(PlayedSearch, KillersCountersAndCacheHoldWhatTheSearchLeft) {
    // After a played search: killers and counter moves are quiet moves, the history scores
    // moved, the cache holds evaluations, and each cached score is the full evaluation's.
    const char* const fens[] = {
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    for (const char* fen : fens) {
        SetUpFen(fen);
        ThinkToDepth(7, true);
        int killers = 0, counters = 0, filled = 0, moved = 0;
        for (const auto& ply : mainWorker.killerMoves)
            for (const Move& k : ply)
                if (k.from != 0) {
                    ++killers;
                    EXPECT_EQ(k.kind & (Capture | Promotion), 0) << fen;
                }
        for (const auto& from : mainWorker.counterMoves)
            for (const Move& c : from)
                if (c.from != 0) {
                    ++counters;
                    EXPECT_EQ(c.kind & (Capture | Promotion), 0) << fen;
                }
        for (const auto& side : mainWorker.quietHistory)
            for (const auto& from : side)
                for (int16_t h : from) moved += h != 0;
        for (const EvalCacheEntry& e : mainWorker.evalCache) filled += e.filled;
        EXPECT_GT(killers, 5) << fen;
        EXPECT_GT(counters, 10) << fen;
        EXPECT_GT(moved, 20) << fen;
        EXPECT_GT(filled, 1000) << fen;
    }
    // The cached score of the position is its full evaluation.
    SetUpFen(fens[0]);
    ClearEvalCache(mainWorker);
    const int full = EvaluateFull(mainWorker);
    EXPECT_EQ(PlayedStaticScore(mainWorker), full);
    EXPECT_EQ(PlayedStaticScore(mainWorker), full);  // from the cache
}

TEST(PlayedSearch, TheSettingChoosesTheEngine) {
    // The same position and depth: the engine's own search and the played one differ in their
    // trees; each is the same search again when asked again.
    SetUpFen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5");
    const SearchResult own = ThinkToDepth(4, false);
    SetUpFen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5");
    const SearchResult played = ThinkToDepth(4, true);
    SetUpFen("r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5");
    const SearchResult ownAgain = ThinkToDepth(4, false);
    EXPECT_NE(own.nodes, played.nodes);
    EXPECT_EQ(own.nodes, ownAgain.nodes);
    EXPECT_EQ(own.score, ownAgain.score);
}
