// The search switches' own parts: the captures-only quiescence list against the full move list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "search/ordering.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"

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
        evalState.endgameReached = 0;  // the second listing of the king's moves happens
        const int side = pos.sideToMove;
        const bool inCheck = IsSquareAttacked(pos.kingSquare[side], 1 - side);
        ASSERT_EQ(inCheck, !c.kingQuietMovesListed) << c.what;

        // The oracle: the full legal list, of which a quiet position keeps the captures and
        // promotions and a position in check keeps everything.
        Move* full = nullptr;
        uint8_t nFull = 0;
        GenerateMoves(&full, &nFull);
        std::vector<std::string> expected;
        for (int i = 0; i < nFull; ++i)
            if (inCheck || (full[i].kind & (Capture | Promotion)))
                expected.push_back(Text(full[i]));
        if (nFull != 0) FreeMoveList(full);

        Move* list = nullptr;
        uint8_t n = 0;
        GenerateCaptures(&list, &n);
        int quietKing = 0;
        for (int i = 0; i < n; ++i)
            if (list[i].from == pos.kingSquare[side] && !(list[i].kind & Capture)) ++quietKing;
        if (c.kingQuietMovesListed) {
            EXPECT_GT(quietKing, 0) << c.what;
        }
        const int kept = n ? KeepCapturesOnly(list, n) : 0;
        std::vector<std::string> got = Texts(list, kept);
        if (n != 0) FreeMoveList(list);

        // The full list of a side in check names the king's moves twice before the endgame too,
        // so the oracle is the set of its moves; the kept list has each of them once.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.what;
    }
}

namespace {

// A quiescence search written out plainly from the full legal list: mate and stalemate first,
// no stand-pat in check (every evasion), otherwise the static score and the captures and
// promotions; a line stops `cap` plies below its start with the static score.
int ReferenceQuiesce(int alpha, int beta, int left) {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(&list, &n);
    const int side = pos.sideToMove;
    const bool inCheck = IsSquareAttacked(pos.kingSquare[side], 1 - side);
    if (n == 0) return inCheck ? (hist.ply - search.startPly) - kMateScore : 0;
    int stand = inCheck ? -kInfinity : StaticScore();
    if (left == 0 || stand >= beta) {
        FreeMoveList(list);
        return left == 0 ? StaticScore() : stand;
    }
    int best = stand;
    if (stand > alpha) alpha = stand;
    for (int i = 0; i < n && best < beta; ++i) {
        if (!inCheck && !(list[i].kind & (Capture | Promotion))) continue;
        MakeMove(list[i]);
        const int s = -ReferenceQuiesce(-beta, -alpha, left - 1);
        UnmakeMove();
        if (s > best) best = s;
        if (best > alpha) alpha = best;
    }
    FreeMoveList(list);
    return best;
}

int16_t EngineQuiesce(int capturesOnly) {
    settings.quiesceCapturesOnly = capturesOnly;
    search.quiesceRootPly = hist.ply;
    search.startPly = static_cast<uint16_t>(hist.ply);
    search.rootPly = hist.ply;
    PathMove* slot = nullptr;
    const int16_t s = Quiesce(-kInfinity, kInfinity, &slot, NotProbed());
    if (slot) FreePath(slot);
    settings.quiesceCapturesOnly = 0;
    return s;
}

}  // namespace

TEST(CapturesOnlyQuiescence, ScoreIsTheReferenceSearchOverCapturesAndEvasions) {
    const char* const fens[] = {
        "r3k2r/pp3ppp/2n5/3q4/8/2N5/PPP2nPP/R3K2R w KQkq - 0 1",
        "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3",
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "4k3/1P6/8/3pP3/8/8/6p1/4K2R w K d6 0 1",
        "3qk3/8/8/3r4/8/2N5/4Q3/4K3 w - - 0 1",
        "4k3/8/8/8/1b6/8/4r3/4K3 w - - 0 1",
        "6k1/5ppp/8/8/8/8/5PPP/3r2K1 w - - 0 1",
        "r1bq1rk1/pppp1ppp/2n5/4p3/2B1P3/2N2n2/PPPP1PPP/R1BQK2R w KQ - 0 1",
        // A quiet king move uncovers the rook's mate: only the designed quiescence sees it.
        "R2K3k/6pp/8/8/8/8/8/8 w - - 0 1",
    };
    constexpr int kCap = 6;
    searchCaps.quiesceCap = kCap;
    int differsWithoutSwitch = 0;
    for (const char* fen : fens) {
        SetUpFen(fen);
        tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
        evalState.endgameReached = 0;
        search.startPly = static_cast<uint16_t>(hist.ply);
        const int ref = ReferenceQuiesce(-kInfinity, kInfinity, kCap);
        EXPECT_EQ(EngineQuiesce(1), ref) << fen;
        if (EngineQuiesce(0) != ref) ++differsWithoutSwitch;
    }
    searchCaps.quiesceCap = 0;
    // The quiet king moves of the designed quiescence change a score here (the uncovered mate),
    // so the comparison sees whether they are really left out.
    EXPECT_GT(differsWithoutSwitch, 0);
}

namespace {

struct TreeResult {
    int score;
    uint32_t nodes;
};

// A full-window search of the position to the depth with the table off and fresh counters.
TreeResult FixedDepth(int depth, int killers) {
    settings.killerMoves = killers;
    ClearHistoryTable();
    ClearKillerMoves();
    PrepareEvalTables();
    search.rootPly = hist.ply;
    search.startPly = static_cast<uint16_t>(hist.ply);
    search.nodeCount = 0;
    PathMove* slot = nullptr;
    const int score = AlphaBeta(depth, -kInfinity, kInfinity, &slot);
    if (slot) FreePath(slot);
    settings.killerMoves = 0;
    return {score, search.nodeCount};
}

}  // namespace

namespace {

const char* const kOrderFens[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
    "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b - - 0 1",
    "r3k2r/pp3ppp/2n5/3q4/8/2N5/PPP2nPP/R3K2R w KQkq - 0 1",
};

// Each of kOrderFens searched to depths 3 and 4 with the table off, each search from a fresh
// engine (the node counts compare trees): once as before, once as after sets it up (with the
// killer switch as given). The full-window scores must agree; recorded(fen, depth) then checks
// what the second search left. Returns how many trees differ in size.
template <typename After, typename Recorded>
int TreesChangedByOrder(int killersBefore, int killersAfter, After after, Recorded recorded) {
    int changed = 0;
    for (const char* fen : kOrderFens) {
        for (int depth : {3, 4}) {
            SetUpFen(fen);
            tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
            const TreeResult plain = FixedDepth(depth, killersBefore);
            SetUpFen(fen);
            tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
            after();
            const TreeResult ordered = FixedDepth(depth, killersAfter);
            EXPECT_EQ(ordered.score, plain.score) << fen << " depth " << depth;
            if (ordered.nodes != plain.nodes) ++changed;
            recorded(fen, depth);
        }
    }
    return changed;
}

}  // namespace

TEST(KillerMoves, OrderChangesTheTreeButNotTheFullWindowScore) {
    int killersRecorded = 0;
    const int changed = TreesChangedByOrder(
        0, 1, [] {},
        [&](const char* fen, int depth) {
            // What the search recorded: quiet moves only.
            for (int ply = 0; ply <= depth; ++ply)
                for (const Move& k : killerMoves[ply]) {
                    if (k.from != 0) ++killersRecorded;
                    EXPECT_EQ(k.kind & (Capture | Promotion), 0) << fen << " ply " << ply;
                }
        });
    // The switch really reorders: most of these trees differ in size.
    EXPECT_GE(changed, 5);
    EXPECT_GT(killersRecorded, 10);
}

TEST(CounterMoves, OrderChangesTheTreeButNotTheFullWindowScore) {
    int countersRecorded = 0;
    const int changed = TreesChangedByOrder(
        1, 1,
        [] {
            settings.counterMoves = 1;
            ClearCounterMoves();
        },
        [&](const char* fen, int) {
            settings.counterMoves = 0;
            // What the search recorded: quiet replies only.
            for (const auto& from : counterMoves)
                for (const Move& c : from)
                    if (c.from != 0) {
                        ++countersRecorded;
                        EXPECT_EQ(c.kind & (Capture | Promotion), 0) << fen;
                    }
        });
    EXPECT_GE(changed, 2);  // often the counter move is a killer already
    EXPECT_GT(countersRecorded, 10);
}

TEST(KillerMoves, RecordKeepsTheTwoNewestDistinctMoves) {
    ClearKillerMoves();
    Move a, b, c;
    a.from = 12, a.to = 28;
    b.from = 7, b.to = 22;
    c.from = 2, c.to = 19;
    RecordKiller(3, a);
    RecordKiller(3, a);  // a repeat changes nothing: b would otherwise push a out below
    RecordKiller(3, b);
    EXPECT_TRUE(SameMove(killerMoves[3][0], b));
    EXPECT_TRUE(SameMove(killerMoves[3][1], a));
    RecordKiller(3, c);
    EXPECT_TRUE(SameMove(killerMoves[3][0], c));
    EXPECT_TRUE(SameMove(killerMoves[3][1], b));
    EXPECT_EQ(killerMoves[2][0].from, 0);  // other plies are untouched
    RecordKiller(kKillerPlies, a);         // beyond the table: ignored
    RecordKiller(-1, a);
    EXPECT_EQ(killerMoves[0][0].from, 0);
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
        PrepareEvalTables();
        const uint16_t* v = evalState.pieceValue;
        const int expected = c.p * v[PieceOf(kPawn, kWhite)] + c.n * v[PieceOf(kKnight, kWhite)] +
                             c.b * v[PieceOf(kBishop, kWhite)] + c.r * v[PieceOf(kRook, kWhite)] +
                             c.q * v[PieceOf(kQueen, kWhite)];
        EXPECT_EQ(StaticExchange(testing_support::FindMove(c.move)), expected) << c.what;
    }
}

TEST(GrowingReductions, ReductionGrowsWithDepthAndMoveNumberAndLeavesDepth) {
    struct Case {
        int depth, searched, plain, growing;
    };
    const Case cases[] = {
        {3, 3, 1, 1},  {5, 20, 1, 1},  {6, 5, 1, 1},   {6, 6, 1, 2},   {9, 11, 1, 2},
        {9, 40, 1, 2}, {10, 11, 1, 2}, {10, 12, 1, 3}, {30, 60, 1, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LateMoveReduction(c.depth, c.searched, false), c.plain)
            << c.depth << " " << c.searched;
        EXPECT_EQ(LateMoveReduction(c.depth, c.searched, true), c.growing)
            << c.depth << " " << c.searched;
    }
    // The reduced search keeps at least one ply at every depth where reductions apply.
    for (int depth = 3; depth < 40; ++depth)
        for (int searched = 3; searched < 80; ++searched)
            EXPECT_GE(depth - 1 - LateMoveReduction(depth, searched, true), 1);
}

namespace {

// The search switches beyond killers that change the tree, each 0 or 1.
struct TreeSwitches {
    int narrowResearch = 0, logReductions = 0, futilityPruning = 0, moveCountPruning = 0,
        historyOrder = 0, internalReduction = 0, deeperNullMove = 0, nullMove = 0,
        historyReductions = 0, exchangeOrder = 0;
};

void ApplySwitches(const TreeSwitches& s) {
    settings.historyReductions = s.historyReductions;
    settings.exchangeOrder = s.exchangeOrder;
    settings.internalReduction = s.internalReduction;
    settings.deeperNullMove = s.deeperNullMove;
    settings.nullMove = s.nullMove;
    settings.historyOrder = s.historyOrder;
    settings.narrowResearch = s.narrowResearch;
    settings.logReductions = s.logReductions;
    settings.futilityPruning = s.futilityPruning;
    settings.moveCountPruning = s.moveCountPruning;
}

// FixedDepth with the switches set for the one search.
TreeResult FixedDepthWith(int depth, const TreeSwitches& s) {
    ApplySwitches(s);
    const TreeResult r = FixedDepth(depth, 0);
    ApplySwitches(TreeSwitches{});
    return r;
}

SearchResult ThinkToDepth(int depth, const TreeSwitches& s) {
    ApplySwitches(s);
    SearchLimits limits;
    limits.depth = depth;
    limits.moveTimeMs = INT32_MAX;
    limits.post = false;
    SearchResult r;
    testing_support::CaptureOutput([&] { Think(limits, &r); });
    ApplySwitches(TreeSwitches{});
    return r;
}

}  // namespace

TEST(NarrowResearch, FullWindowScoreIsTheDesignedOneInFewerNodes) {
    const char* const fens[] = {
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 1",
        "r3k2r/pp3ppp/2n5/3q4/8/2N5/PPP2nPP/R3K2R w KQkq - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    TreeSwitches narrow;
    narrow.narrowResearch = 1;
    uint64_t designedNodes = 0, narrowNodes = 0;
    for (const char* fen : fens) {
        for (int depth : {3, 4}) {
            SetUpFen(fen);
            tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
            const TreeResult designed = FixedDepthWith(depth, TreeSwitches{});
            SetUpFen(fen);
            tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
            const TreeResult withSwitch = FixedDepthWith(depth, narrow);
            // Without reductions or pruning both are exact alpha-beta: the same minimax value.
            EXPECT_EQ(withSwitch.score, designed.score) << fen << " depth " << depth;
            designedNodes += designed.nodes;
            narrowNodes += withSwitch.nodes;
        }
    }
    // The open-window searches of moves that failed low are gone.
    EXPECT_LT(narrowNodes, designedNodes);
}

TEST(GrowingAspiration, RootScoreIsTheFullWindowOneThroughWideningWindows) {
    // With the table off and the narrow research, every window gives the exact alpha-beta
    // value, so the root's windows may change the work but never the score. The mates and the
    // sacrifice make the score jump between iterations beyond the first windows.
    const char* const fens[] = {
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r5rk/5p1p/5R2/4B3/8/8/7P/7K w - - 0 1",
        "6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1",
        "r1b3kr/ppp1Bp1p/1b6/n2P4/2p3q1/2Q2N2/P4PPP/RN2R1K1 w - - 1 1",
    };
    TreeSwitches exact;
    exact.narrowResearch = 1;
    int failed = 0;
    for (const char* fen : fens) {
        for (int depth : {4, 5}) {
            SetUpFen(fen);
            tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
            const SearchResult designed = ThinkToDepth(depth, exact);
            SetUpFen(fen);
            tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
            settings.growingAspiration = 1;
            ApplySwitches(exact);
            SearchLimits limits;
            limits.depth = depth;
            limits.moveTimeMs = INT32_MAX;
            limits.reporter = UciReporter();
            SearchResult growing;
            const std::string out =
                testing_support::CaptureOutput([&] { Think(limits, &growing); });
            ApplySwitches(TreeSwitches{});
            settings.growingAspiration = 0;
            EXPECT_EQ(growing.score, designed.score) << fen << " depth " << depth;
            for (size_t at = out.find("bound"); at != std::string::npos;
                 at = out.find("bound", at + 1))
                ++failed;
        }
    }
    // The windows did fail and widen along the way.
    EXPECT_GE(failed, 6);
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

// Switches that cut the tree at a small cost in accuracy: each on against off, from a fresh
// engine with the table off and the switches it works with. The tree shrinks; the full-window
// score moves a little at most.
TEST(PruningSwitches, FewerNodesForLittleChangeInScore) {
    const char* const middlegames[] = {
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 1",
        "r3k2r/pp3ppp/2n5/3q4/8/2N5/PPP2nPP/R3K2R w KQkq - 0 1",
    };
    // One side well ahead: the side behind razors, the side ahead passes.
    const char* const lopsided[] = {
        "r1bqkb1r/pppp1ppp/2n5/4p3/2B1n3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 5",
        "2r3k1/pp3ppp/2n1b3/8/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    struct Case {
        const char* name;
        int32_t Settings::*key;
        int32_t Settings::*with;  // the switch it works with (beside the narrow research)
        int depth, tolerance;
        const char* const* fens;
        int count;
        int fewerTenths;  // at least this many tenths fewer nodes
    };
    const Case cases[] = {
        // The exchange misses pins and threats, so the score may move, not by a piece.
        {"shallow_see_pruning", &Settings::shallowSeePruning, &Settings::narrowResearch, 4, 150,
         middlegames, 4, 1},
        {"improving_reductions", &Settings::improvingReductions, &Settings::logReductions, 6, 100,
         middlegames, 3, 0},
        {"razoring", &Settings::razoring, &Settings::nullMove, 5, 100, lopsided, 3, 0},
        {"null_move_margin", &Settings::nullMoveMargin, &Settings::nullMove, 6, 100, lopsided, 3,
         0},
    };
    for (const Case& c : cases) {
        uint64_t plainNodes = 0, fewerNodes = 0;
        for (int i = 0; i < c.count; ++i) {
            TreeResult r[2];
            for (int on : {0, 1}) {
                SetUpFen(c.fens[i]);
                tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
                settings.narrowResearch = settings.*c.with = 1;
                settings.*c.key = on;
                r[on] = FixedDepth(c.depth, 0);
            }
            EXPECT_NEAR(r[1].score, r[0].score, c.tolerance) << c.name << " " << c.fens[i];
            plainNodes += r[0].nodes;
            fewerNodes += r[1].nodes;
        }
        EXPECT_LT(fewerNodes * 10, plainNodes * (10 - c.fewerTenths)) << c.name;
    }
}

TEST(EvalCache, TheSameSearchFromStoredScores) {
    // With the table on and the full evaluation; the keys are the same in both runs, so a cache
    // that gave any score but the evaluation's own would change the tree.
    const char* const fens[] = {
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/pp3ppp/2n5/3q4/8/2N5/PPP2nPP/R3K2R w KQkq - 0 1",
    };
    for (const char* fen : fens) {
        SearchResult r[2];
        int filled = 0;
        for (int cache : {0, 1}) {
            SetUpFen(fen);
            settings.taperedEval = settings.mobility = settings.pawnStructure = 1;
            settings.kingSafety = settings.pieceTerms = settings.knownDraws = 1;
            settings.nullMove = settings.killerMoves = settings.historyOrder = 1;
            settings.evalCache = cache;
            r[cache] = ThinkToDepth(6, TreeSwitches{});
            if (cache)
                for (const EvalCacheEntry& e : evalCache) filled += e.filled;
        }
        EXPECT_EQ(r[1].score, r[0].score) << fen;
        EXPECT_TRUE(SameMove(r[1].move, r[0].move)) << fen;
        EXPECT_EQ(r[1].nodes, r[0].nodes) << fen;
        EXPECT_GT(filled, 1000) << fen;
    }
}

TEST(QuietPruning, ReducedAndPrunedSearchesFindTheDesignedMates) {
    // Mates whose first move is quiet, a check, a sacrifice or a king move; the designed search
    // at the mate's depth is the oracle for the score.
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
    TreeSwitches all;
    all.narrowResearch = all.logReductions = all.futilityPruning = all.moveCountPruning =
        all.historyOrder = all.internalReduction = all.deeperNullMove = all.nullMove =
            all.historyReductions = all.exchangeOrder = 1;
    for (const Case& c : cases) {
        const int depth = 2 * c.mateIn + 1;
        SetUpFen(c.fen);
        const SearchResult designed = ThinkToDepth(depth, TreeSwitches{});
        ASSERT_EQ(designed.score, kMateScore - (2 * c.mateIn - 1)) << c.fen;
        SetUpFen(c.fen);  // which also resets the settings
        settings.killerMoves = 1;
        settings.counterMoves = settings.continuationHistory = settings.growingAspiration = 1;
        settings.shallowSeePruning = settings.improvingReductions = 1;
        settings.razoring = settings.nullMoveMargin = 1;
        const SearchResult r = ThinkToDepth(depth, all);
        EXPECT_EQ(r.score, designed.score) << c.fen;
        // The move played mates as fast: after it the designed search sees the mate against.
        SetUpFen(c.fen);
        MakeMove(r.move);
        const SearchResult reply = ThinkToDepth(depth - 1, TreeSwitches{});
        if (c.mateIn == 1) {
            EXPECT_EQ(reply.end, SearchEnd::NoLegalMove) << c.fen;
        } else {
            EXPECT_EQ(reply.score, -(kMateScore - (2 * c.mateIn - 2))) << c.fen;
        }
    }
}

TEST(HistoryOrder, CutOffsRaiseAndEarlierQuietMovesLowerWithinTheLimit) {
    ClearQuietHistory();
    Move cut, other, third;
    cut.from = 35, cut.to = 55;
    other.from = 36, other.to = 56;
    third.from = 37, third.to = 57;
    const Move tried[] = {other, third, cut};
    UpdateQuietHistory(kWhite, cut, tried, 3, 4);
    EXPECT_EQ(quietHistory[kWhite][35][55], 16);
    EXPECT_EQ(quietHistory[kWhite][36][56], -16);
    EXPECT_EQ(quietHistory[kWhite][37][57], -16);
    EXPECT_EQ(quietHistory[kBlack][35][55], 0);  // the other colour's scores are apart
    // Drawn back as it grows: 16 + 100 - 16 * 100 / 16384 (0 in integers) = 116, and so on;
    // however often it cuts off, it stays within the limit.
    UpdateQuietHistory(kWhite, cut, tried, 0, 10);
    EXPECT_EQ(quietHistory[kWhite][35][55], 116);
    for (int i = 0; i < 2000; ++i) UpdateQuietHistory(kWhite, cut, tried, 2, 40);
    EXPECT_LE(quietHistory[kWhite][35][55], kHistoryLimit);
    EXPECT_GT(quietHistory[kWhite][35][55], kHistoryLimit / 2);
    EXPECT_GE(quietHistory[kWhite][36][56], -kHistoryLimit);
    EXPECT_LT(quietHistory[kWhite][36][56], -kHistoryLimit / 2);
    AgeQuietHistory();
    EXPECT_LE(quietHistory[kWhite][35][55], kHistoryLimit / 2);
    ClearQuietHistory();
    EXPECT_EQ(quietHistory[kWhite][35][55], 0);
}

TEST(HistoryOrder, OrderChangesTheTreeButNotTheFullWindowScore) {
    const char* const fens[] = {
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "2r3k1/pp3ppp/2n1b3/3p4/3P4/2N1B3/PP3PPP/2R3K1 b - - 0 1",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    int treesChanged = 0;
    for (const char* fen : fens) {
        for (int depth : {3, 4}) {
            SetUpFen(fen);
            tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
            // With the narrow research the tree search is plain alpha-beta, whose full-window
            // score no move order changes (the designed search's open-window research of a move
            // that failed low can lower the best score below an earlier move's bound, which
            // makes its score depend on the order).
            settings.narrowResearch = 1;
            ClearQuietHistory();
            const TreeResult plain = FixedDepth(depth, 0);
            settings.historyOrder = 1;
            const TreeResult ordered = FixedDepth(depth, 0);
            // A second search starts from the first one's scores, which order it differently.
            const TreeResult again = FixedDepth(depth, 0);
            settings.historyOrder = settings.narrowResearch = 0;
            EXPECT_EQ(ordered.score, plain.score) << fen << " depth " << depth;
            EXPECT_EQ(again.score, plain.score) << fen << " depth " << depth;
            if (ordered.nodes != plain.nodes) ++treesChanged;
        }
    }
    EXPECT_GE(treesChanged, 5);
    ClearQuietHistory();
}

TEST(HistoryOrder, CapturesFirstThenQuietMovesByScoreThenLosingCaptures) {
    // White's Qxd4 loses the queen for a pawn and a knight; Nxd4 trades knights.
    SetUpFen("r1bqkbnr/pppp1ppp/2n5/8/3pP3/5N2/PPP2PPP/RNBQKB1R w KQkq - 0 4");
    for (const bool exchange : {false, true}) {
        ClearQuietHistory();
        Move* list = nullptr;
        uint8_t n = 0;
        GenerateMoves(&list, &n);
        ASSERT_GT(n, 10);
        // Scores by the move's place in the list, some negative, all different.
        for (int i = 0; i < n; ++i)
            quietHistory[pos.sideToMove][list[i].from][list[i].to] =
                static_cast<int16_t>((i * 37) % 23 * 50 - 500 + i);
        quietHistoryUsed = true;
        KeyedPicker picker;
        StartHistoryKeyed(picker, list, n, exchange);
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
            else if (exchange && StaticExchange(x) < 0)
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
                    return quietHistory[pos.sideToMove][q.from][q.to];
                };
                std::stable_sort(quiet.begin(), quiet.end(),
                                 [&](const Move& a, const Move& b) { return score(a) > score(b); });
                for (const Move& q : quiet) expected.push_back(Text(q));
                continue;
            }
            KeyedPicker designed;
            StartKeyedPicking(designed, part->data(), static_cast<int>(part->size()));
            while (NextKeyedMove(designed, &m)) expected.push_back(Text(m));
        }
        EXPECT_EQ(got, expected) << "exchange " << exchange;
        FreeMoveList(list);
    }
    ClearQuietHistory();
}

TEST(ContinuationHistory, CutOffsScoreTheReplyUnderThePreviousMovesPieceAndSquare) {
    SetUpFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    ClearQuietHistory();
    EXPECT_EQ(PreviousContSlot(), -1);  // no move in the record yet
    MakeMove(testing_support::FindMove("f1c4"));
    // The bishop (kind 3) on c4 (bit 26).
    const int prev = PreviousContSlot();
    ASSERT_EQ(prev, 2 * 64 + 26);
    const Move cut = testing_support::FindMove("g8f6"), other = testing_support::FindMove("f8c5"),
               third = testing_support::FindMove("d7d6");
    const Move tried[] = {other, third, cut};
    UpdateContinuationHistory(kBlack, prev, cut, tried, 3, 4);
    const int16_t* row = contHistory[kBlack][prev];
    EXPECT_EQ(row[ContSlot(kKnight, cut.to)], 16);  // knight (kind 2) to f6
    EXPECT_EQ(row[(2 - 1) * 64 + 45], 16);
    EXPECT_EQ(row[ContSlot(kBishop, other.to)], -16);
    EXPECT_EQ(row[ContSlot(kPawn, third.to)], -16);
    EXPECT_EQ(contHistory[kWhite][prev][ContSlot(kKnight, cut.to)], 0);  // the other colour's
    UpdateContinuationHistory(kBlack, -1, cut, tried, 3, 4);             // no previous move
    EXPECT_EQ(row[ContSlot(kKnight, cut.to)], 16);
    MakeNullMove();
    EXPECT_EQ(PreviousContSlot(), -1);  // after a pass
    UnmakeNullMove();
    ClearQuietHistory();
    EXPECT_EQ(row[ContSlot(kKnight, cut.to)], 0);
}

TEST(ContinuationHistory, QuietMovesByTheSumOfBothScores) {
    SetUpFen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    MakeMove(testing_support::FindMove("f1c4"));
    ClearQuietHistory();
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(&list, &n);
    ASSERT_GT(n, 20);
    const int side = pos.sideToMove;
    int16_t* row = contHistory[side][PreviousContSlot()];
    // Two unrelated score patterns whose sum orders differently from either.
    for (int i = 0; i < n; ++i) {
        quietHistory[side][list[i].from][list[i].to] = static_cast<int16_t>((i * 37) % 23 * 40);
        row[ContSlot(pos.board[list[i].from], list[i].to)] =
            static_cast<int16_t>((i * 11) % 17 * 60 - 400 + i);
    }
    quietHistoryUsed = true;
    KeyedPicker picker;
    StartHistoryKeyed(picker, list, n, false, row);
    std::vector<int> got;
    Move m;
    while (NextKeyed(picker, &m))
        if (!(m.kind & (Capture | Promotion)))
            got.push_back(quietHistory[side][m.from][m.to] +
                          row[ContSlot(pos.board[m.from], m.to)]);
    ASSERT_GT(got.size(), 20u);
    EXPECT_TRUE(std::is_sorted(got.rbegin(), got.rend()));
    FreeMoveList(list);
    ClearQuietHistory();
}

TEST(ContinuationHistory, OrderChangesTheTreeButNotTheFullWindowScore) {
    const char* const fens[] = {
        "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/2N2N2/PPPP1PPP/R1BQK2R w KQkq - 4 5",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    };
    int treesChanged = 0;
    for (const char* fen : fens) {
        for (int depth : {4, 5}) {
            TreeResult r[2];
            for (int cont : {0, 1}) {
                SetUpFen(fen);
                tt.transpo = tt.ref = tt.ttValue = tt.ttMove = 0;
                settings.narrowResearch = settings.historyOrder = 1;
                settings.continuationHistory = cont;
                r[cont] = FixedDepth(depth, 0);
            }
            EXPECT_EQ(r[1].score, r[0].score) << fen << " depth " << depth;
            if (r[1].nodes != r[0].nodes) ++treesChanged;
        }
    }
    EXPECT_GE(treesChanged, 3);
    ClearQuietHistory();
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
    search = SearchState{};
    search.hardLimitMs = 2000;
    search.moveTimeMs = 1000;
    BudgetState state;
    for (const Step& s : steps) {
        AdjustBudget(state, s.depth, *s.best, s.score);
        EXPECT_EQ(search.moveTimeMs, s.budget) << "depth " << s.depth;
    }
    // A budget the interface sets meanwhile is the new base.
    search.moveTimeMs = 3000;
    search.hardLimitMs = 10000;
    AdjustBudget(state, 11, a, -60);
    EXPECT_EQ(search.moveTimeMs, 4800);
    // No clock (no hard limit), an analysis, a helper thread or a fixed time per move (the hard
    // limit at the budget): the budget stays.
    for (int c = 0; c < 4; ++c) {
        search = SearchState{};
        search.moveTimeMs = 1000;
        search.hardLimitMs = c == 0 ? 0 : c == 3 ? 1000 : 2000;
        search.limits.analysis = c == 1;
        search.helper = c == 2 ? 1 : 0;
        BudgetState fresh;
        for (const Step& s : steps) {
            AdjustBudget(fresh, s.depth, *s.best, s.score);
            EXPECT_EQ(search.moveTimeMs, 1000) << "case " << c << " depth " << s.depth;
        }
    }
    search = SearchState{};
}
