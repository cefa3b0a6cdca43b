// Leaf evaluation and quiescence: mate and stalemate at the horizon, no stand-pat in check, the
// static score, table values overruling or bounding it, and the depth bound of a line.
#include <gtest/gtest.h>

#include "eval/eval.h"
#include "search/search.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::FindMove;
using testing_support::NodeText;
using testing_support::SetUpFen;
using testing_support::SetUpInitialPosition;

namespace {

// White queen and king against the black king: material 4100 against 3200.
const char* const kQueenUpWhite = "4k3/8/8/8/8/8/8/3QK3 w - - 0 1";
const char* const kQueenUpBlack = "4k3/8/8/8/8/8/8/3QK3 b - - 0 1";

void Play(const char* moves[], int n) {
    for (int i = 0; i < n; ++i) MakeMove(mainWorker, FindMove(moves[i]));
}

// Stores an entry for the current position the way the search does.
void Store(int depth, int flag, int value, const Move& m = Move{}, uint32_t nodes = 0) {
    StoreTransTable(mainWorker, mainWorker.hist.hashKeys[mainWorker.hist.ply], depth, flag, value,
                    m, nodes, mainWorker.hist.ply, mainWorker.search.startPly);
}

int16_t Leaf() {
    TtResult probe = NotProbed();
    return EvaluateLeaf(mainWorker, probe);
}

}  // namespace

TEST(EvaluateLeaf, MateAtTheHorizonCountsPliesFromTheRoot) {
    // 1.e4 f6 2.d4 g5 3.Qh5 mate: black is mated five plies below a root at ply 0.
    SetUpInitialPosition();
    const char* moves[] = {"e2e4", "f7f6", "d2d4", "g7g5", "d1h5"};
    Play(moves, 5);
    mainWorker.search.startPly = 0;
    EXPECT_EQ(Leaf(), 5 - 10000);
    mainWorker.search.startPly = 2;
    EXPECT_EQ(Leaf(), 3 - 10000);
    // A table entry for the mated position is not consulted.
    mainWorker.search.startPly = 0;
    Store(4, 1, 123);
    EXPECT_EQ(Leaf(), 5 - 10000);
    EXPECT_EQ(mainWorker.chk.checkCount, 1);
}

TEST(EvaluateLeaf, StalemateIsZeroAndCheckHasNoStandPat) {
    SetUpFen("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    Store(2, 1, 321);
    EXPECT_EQ(Leaf(), 0);

    // In check with a legal move: no stand-pat score, whatever the table says.
    SetUpFen("4k3/8/8/8/8/8/4R3/4K3 b - - 0 1");
    Store(2, 1, 321);
    EXPECT_EQ(Leaf(), -16000);
}

TEST(EvaluateLeaf, StaticScoreIsMaterialPlusTableSumsForTheSideToMove) {
    SetUpFen(kQueenUpWhite);
    ASSERT_EQ(mainWorker.pos.material[kWhite], 4100);
    ASSERT_EQ(mainWorker.pos.material[kBlack], 3200);
    mainWorker.pos.tableSum[kWhite] = 15;
    mainWorker.pos.tableSum[kBlack] = -7;
    EXPECT_EQ(Leaf(), 900 + 22);

    SetUpFen(kQueenUpBlack);
    mainWorker.pos.tableSum[kWhite] = 15;
    mainWorker.pos.tableSum[kBlack] = -7;
    EXPECT_EQ(Leaf(), -922);
}

TEST(EvaluateLeaf, TableValuesOverruleOrBoundTheStaticScore) {
    struct Case {
        const char* what;
        int flag, value;
        int expected;
    } cases[] = {
        {"exact value replaces the static score", 1, 250, 250},
        {"upper bound below the static score", 2, 500, 500},
        {"upper bound above the static score", 2, 1000, 922},
        {"lower bound above the static score", 3, 1000, 1000},
        {"lower bound below the static score", 3, 500, 922},
    };
    for (const Case& c : cases) {
        SetUpFen(kQueenUpWhite);
        mainWorker.pos.tableSum[kWhite] = 15;
        mainWorker.pos.tableSum[kBlack] = -7;
        // The stored depth is never compared: depth 0 counts like any other.
        Store(0, c.flag, c.value, FindMove("d1d2"));
        const uint32_t reads = mainWorker.tt.ttReads;
        EXPECT_EQ(Leaf(), c.expected) << c.what;
        EXPECT_EQ(mainWorker.tt.ttReads, reads + 1) << c.what;
    }

    // With stored values switched off, or the table off, the static score stands.
    SetUpFen(kQueenUpWhite);
    mainWorker.pos.tableSum[kWhite] = 15;
    mainWorker.pos.tableSum[kBlack] = -7;
    Store(0, 1, 250);
    mainWorker.tt.ttValue = 0;
    EXPECT_EQ(Leaf(), 922);
    mainWorker.tt.ttValue = 1;
    mainWorker.tt.transpo = 0;
    const uint32_t reads = mainWorker.tt.ttReads;
    EXPECT_EQ(Leaf(), 922);
    EXPECT_EQ(mainWorker.tt.ttReads, reads);
}

TEST(EvaluateLeaf, HandedInProbeIsNotReadAgainAndBigAllCreditsNodes) {
    SetUpFen(kQueenUpWhite);
    Store(0, 1, 250, Move{}, 500);
    TtResult given;
    given.depth = 3;
    given.flag = 1;
    given.value = 42;
    const uint32_t reads = mainWorker.tt.ttReads;
    EXPECT_EQ(EvaluateLeaf(mainWorker, given), 42);
    EXPECT_EQ(mainWorker.tt.ttReads, reads);

    mainWorker.tt.keepMethod = kKeepBigAll;
    mainWorker.search.nodeCount = 10;
    mainWorker.search.creditedNodes = 0;
    EXPECT_EQ(Leaf(), 250);
    EXPECT_EQ(mainWorker.search.creditedNodes, 500u);
    EXPECT_EQ(mainWorker.search.nodeCount, 510u);
    mainWorker.tt.keepMethod = kKeepBig1;
    EXPECT_EQ(Leaf(), 250);
    EXPECT_EQ(mainWorker.search.creditedNodes, 500u);
}

TEST(Quiesce, StandPatAtOrAboveBetaEmptiesTheSlotWithoutGenerating) {
    SetUpFen(kQueenUpWhite);
    mainWorker.pos.tableSum[kWhite] = mainWorker.pos.tableSum[kBlack] = 0;
    PathMove* slot = NewPathMove(mainWorker);
    slot->next = NewPathMove(mainWorker);
    const uint32_t calls = mainWorker.moveStats.generatorCalls;
    const uint32_t leaves = mainWorker.search.leafNodes;
    EXPECT_EQ(Quiesce(mainWorker, -16000, 900, &slot, NotProbed()), 900);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(mainWorker.moveStats.generatorCalls, calls);
    EXPECT_EQ(mainWorker.search.leafNodes, leaves + 1);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
}

TEST(Quiesce, WinsTheHangingQueenAndLeavesItsLine) {
    // White pawn e4 can take the black queen on d5.
    SetUpFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    PrepareEvalTables(mainWorker);
    PathMove* slot = nullptr;
    const int score = Quiesce(mainWorker, -16000, 16000, &slot, NotProbed());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(NodeText(slot), " e4-d5 ");
    EXPECT_TRUE(SameMove(slot->move, FindMove("e4d5")));
    EXPECT_GT(score, 0);
    FreePath(mainWorker, slot);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
    EXPECT_EQ(mainWorker.moveStats.moveListCount, 0);
}

TEST(Quiesce, InCheckTheFirstEvasionBecomesBest) {
    // Black in check from the rook, far behind in material: every evasion scores below any
    // stand-pat, yet one becomes the line.
    SetUpFen("4k3/8/8/8/8/8/4R3/3QK3 b - - 0 1");
    PrepareEvalTables(mainWorker);
    PathMove* slot = nullptr;
    const int score = Quiesce(mainWorker, -16000, 16000, &slot, NotProbed());
    EXPECT_GT(score, -16000);
    EXPECT_LT(score, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(NodeText(slot)[0], 'K');
    FreePath(mainWorker, slot);
}

namespace {
// In a position where a pawn can take a hanging queen: with the line `limit` plies below the
// ply kept in `origin` (the root or the start of the quiescence search) the capture is not
// searched; one ply higher it is. A `cap` above 0 is set as the quiescence cap.
void ExpectCaptureStopsAt(int& origin, int limit, int cap = 0) {
    SetUpFen("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    PrepareEvalTables(mainWorker);
    searchCaps.quiesceCap = cap;
    const int stand = Leaf();
    ASSERT_LT(stand, -700);  // a queen down for a pawn
    mainWorker.search.rootPly = mainWorker.search.quiesceRootPly = mainWorker.hist.ply;
    origin = mainWorker.hist.ply - limit;
    PathMove* slot = NewPathMove(mainWorker);
    const uint32_t calls = mainWorker.moveStats.generatorCalls;
    EXPECT_EQ(Quiesce(mainWorker, -16000, 16000, &slot, NotProbed()), stand);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(mainWorker.moveStats.generatorCalls, calls);

    origin = mainWorker.hist.ply - limit + 1;
    EXPECT_GT(Quiesce(mainWorker, -16000, 16000, &slot, NotProbed()), stand);
    EXPECT_GT(mainWorker.moveStats.generatorCalls, calls);
    FreePath(mainWorker, slot);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
}
}  // namespace

TEST(Quiesce, LinesStopAtTheDeepestPlyBelowTheRoot) {
    ExpectCaptureStopsAt(mainWorker.search.rootPly, kMaxSearchPly);
}

TEST(Quiesce, LinesStopAtTheDeepestPlyBelowTheHorizon) {
    // However near the root the horizon is.
    ExpectCaptureStopsAt(mainWorker.search.quiesceRootPly, kMaxQuiescePly);
}

TEST(Quiesce, ACapStopsLinesNearerTheHorizon) {
    struct CapOff {
        ~CapOff() { searchCaps.quiesceCap = 0; }
    } capOff;  // later tests search without the cap even when this one fails
    ExpectCaptureStopsAt(mainWorker.search.quiesceRootPly, 3, 3);
}

TEST(Quiesce, SideInCheckAtTheBoundGetsItsStaticScore) {
    // In check there is no stand-pat score, but a stopped line needs a real one: -16000 would
    // hand the checking side a score beyond any mate.
    SetUpFen("4k3/8/8/8/8/8/4R3/3QK3 b - - 0 1");
    PrepareEvalTables(mainWorker);
    ASSERT_EQ(Leaf(), -16000);
    mainWorker.search.rootPly = mainWorker.hist.ply;
    mainWorker.search.quiesceRootPly = mainWorker.hist.ply - kMaxQuiescePly;
    PathMove* slot = nullptr;
    EXPECT_EQ(Quiesce(mainWorker, -16000, 16000, &slot, NotProbed()), StaticScore(mainWorker));
    EXPECT_LT(StaticScore(mainWorker), -1000);  // two heavy pieces down
    EXPECT_EQ(slot, nullptr);
}
