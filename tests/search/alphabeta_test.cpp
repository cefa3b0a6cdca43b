// Alpha-beta: draws by repetition and by the fifty-move count, cut-offs from the table, the
// rejection of an implausible stored move, and the quiescence mark on lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/eval.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;
using testing_support::FindMove;
using testing_support::NodeText;
using testing_support::SetUpFen;
using testing_support::SetUpInitialPosition;

namespace {

void Play(std::initializer_list<const char*> moves) {
    for (const char* m : moves) MakeMove(mainWorker, FindMove(m));
}

void Store(int depth, int flag, int value, const Move& m) {
    StoreTransTable(mainWorker, mainWorker.hist.hashKeys[mainWorker.hist.ply], depth, flag, value,
                    m, 1, mainWorker.hist.ply, mainWorker.search.startPly);
}

// Walks the white king through 50 different squares while the black king steps between h8
// and g8: `plies` reversible plies without any position repeating.
void KingWalk(int plies) {
    SetUpFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    std::vector<std::string> path;
    for (int rank = 1; rank <= 6; ++rank)
        for (int i = 0; i < 8; ++i) {
            const int file = rank % 2 ? i : 7 - i;
            path.push_back(std::string(1, static_cast<char>('a' + file)) + std::to_string(rank));
        }
    path.insert(path.end(), {"a7", "b7", "c7"});
    for (int p = 0; p < plies; ++p) {
        const int n = p / 2;
        std::string move;
        if (p % 2 == 0)
            move = path[static_cast<size_t>(n)] + path[static_cast<size_t>(n) + 1];
        else
            move = n % 2 == 0 ? "h8g8" : "g8h8";
        MakeMove(mainWorker, FindMove(move));
    }
}

struct Counters {
    uint32_t nodes, leaves, calls;
};
Counters Now() {
    return {mainWorker.search.nodeCount, mainWorker.search.leafNodes,
            mainWorker.moveStats.generatorCalls};
}

}  // namespace

TEST(AlphaBetaDraws, RepeatedPositionScoresZeroAndSetsTheFlagOnlyWithTheSetting) {
    for (int setting : {0, 1}) {
        SetUpInitialPosition();
        Play({"g1f3", "g8f6", "f3g1", "f6g8"});  // back to the position of ply 0
        settings.useThreeFoldRep = setting;
        mainWorker.search.threeFoldSeen = mainWorker.search.fiftyMoveSeen = 0;
        PathMove* slot = NewPathMove(mainWorker);
        PathMove* const before = slot;
        const Counters c = Now();
        EXPECT_EQ(AlphaBeta(mainWorker, 3, -16000, 16000, &slot), 0) << setting;
        EXPECT_EQ(mainWorker.search.threeFoldSeen, setting);
        EXPECT_EQ(mainWorker.search.fiftyMoveSeen, 0);
        EXPECT_EQ(mainWorker.search.nodeCount, c.nodes + 1);
        EXPECT_EQ(mainWorker.search.leafNodes, c.leaves + 1);
        EXPECT_EQ(mainWorker.moveStats.generatorCalls, c.calls);
        EXPECT_EQ(slot, before);  // the slot is left as it was
        FreePath(mainWorker, slot);
    }
}

TEST(AlphaBetaDraws, NodeThatIsNoDrawClearsBothFlags) {
    SetUpInitialPosition();
    Play({"e2e4"});  // nothing below can repeat a position from before the pawn move
    settings.useThreeFoldRep = settings.useFiftyMoveRule = 1;
    mainWorker.search.threeFoldSeen = mainWorker.search.fiftyMoveSeen = 1;
    PathMove* slot = nullptr;
    const uint32_t calls = mainWorker.moveStats.generatorCalls;
    AlphaBeta(mainWorker, 1, -16000, 16000, &slot);
    EXPECT_GT(mainWorker.moveStats.generatorCalls, calls);
    // The flags describe the last node entered; none of the nodes below is a draw either.
    EXPECT_EQ(mainWorker.search.threeFoldSeen, 0);
    EXPECT_EQ(mainWorker.search.fiftyMoveSeen, 0);
    FreePath(mainWorker, slot);
}

TEST(AlphaBetaDraws, HundredReversiblePliesAreADrawNinetyNineAreNot) {
    for (int setting : {0, 1}) {
        KingWalk(100);
        settings.useFiftyMoveRule = setting;
        mainWorker.search.threeFoldSeen = mainWorker.search.fiftyMoveSeen = 0;
        ASSERT_EQ(mainWorker.hist.ply, 100);
        ASSERT_EQ(mainWorker.hist.lastIrreversiblePly[mainWorker.hist.ply], 0);
        PathMove* slot = nullptr;
        const Counters c = Now();
        EXPECT_EQ(AlphaBeta(mainWorker, 2, -16000, 16000, &slot), 0);
        EXPECT_EQ(mainWorker.search.fiftyMoveSeen, setting);
        EXPECT_EQ(mainWorker.search.threeFoldSeen, 0);
        EXPECT_EQ(mainWorker.search.nodeCount, c.nodes + 1);
        EXPECT_EQ(mainWorker.moveStats.generatorCalls, c.calls);
        EXPECT_EQ(slot, nullptr);
    }

    KingWalk(99);
    settings.useFiftyMoveRule = 1;
    PathMove* slot = nullptr;
    const Counters c = Now();
    AlphaBeta(mainWorker, 1, -16000, 16000, &slot);
    EXPECT_GT(mainWorker.moveStats.generatorCalls, c.calls);  // searched normally
    EXPECT_GT(mainWorker.search.interiorNodes, 0u);
    EXPECT_NE(slot, nullptr);
    FreePath(mainWorker, slot);
}

TEST(AlphaBetaTable, DeeperExactEntryAnswersWithoutGenerating) {
    SetUpInitialPosition();
    Play({"e2e4", "e7e5"});
    const Move stored = FindMove("g1f3");
    Store(5, 1, 123, stored);
    PathMove* slot = NewPathMove(mainWorker);
    slot->next = NewPathMove(mainWorker);
    const Counters c = Now();
    EXPECT_EQ(AlphaBeta(mainWorker, 3, -16000, 16000, &slot), 123);
    EXPECT_EQ(mainWorker.moveStats.generatorCalls, c.calls);
    EXPECT_EQ(mainWorker.search.nodeCount, c.nodes + 1);
    EXPECT_EQ(mainWorker.search.leafNodes, c.leaves + 1);
    // The slot holds one node with the stored move.
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(NodeText(slot), "Ng1-f3 ");
    EXPECT_TRUE(SameMove(slot->move, stored));
    EXPECT_EQ(slot->next, nullptr);
    FreePath(mainWorker, slot);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
}

TEST(AlphaBetaTable, ShallowerEntryOrSwitchedOffValuesDoNotAnswer) {
    for (int variant : {0, 1}) {
        SetUpInitialPosition();
        Play({"e2e4", "e7e5"});
        Store(variant == 0 ? 2 : 5, 1, 123, FindMove("g1f3"));
        if (variant == 1) mainWorker.tt.ttValue = 0;
        PathMove* slot = nullptr;
        const uint32_t calls = mainWorker.moveStats.generatorCalls;
        AlphaBeta(mainWorker, 3, -16000, 16000, &slot);
        EXPECT_GT(mainWorker.moveStats.generatorCalls, calls) << variant;
        FreePath(mainWorker, slot);
    }
}

TEST(AlphaBetaTable, BoundsNarrowTheWindowAndCutWhenItCloses) {
    struct Case {
        const char* what;
        int flag, value, alpha, beta;
        bool cut;
    } cases[] = {
        {"lower bound at or above beta", 3, 500, -16000, 400, true},
        {"lower bound below beta", 3, 500, -16000, 600, false},
        {"upper bound at or below alpha", 2, -500, -400, 16000, true},
        {"upper bound above alpha", 2, -500, -600, 16000, false},
    };
    for (const Case& c : cases) {
        SetUpInitialPosition();
        Play({"e2e4", "e7e5"});
        Store(5, c.flag, c.value, FindMove("g1f3"));
        PathMove* slot = nullptr;
        const uint32_t calls = mainWorker.moveStats.generatorCalls;
        const int score = AlphaBeta(mainWorker, 3, c.alpha, c.beta, &slot);
        if (c.cut) {
            EXPECT_EQ(score, c.value) << c.what;
            EXPECT_EQ(mainWorker.moveStats.generatorCalls, calls) << c.what;
            ASSERT_NE(slot, nullptr) << c.what;
            EXPECT_EQ(NodeText(slot), "Ng1-f3 ") << c.what;
        } else {
            EXPECT_GT(mainWorker.moveStats.generatorCalls, calls) << c.what;
        }
        FreePath(mainWorker, slot);
    }
}

TEST(AlphaBetaTable, ImplausibleStoredMoveIsReportedAndIgnored) {
    SetUpInitialPosition();
    Play({"e2e4", "e7e5"});
    Move bad;
    bad.from = MakeSquare(5, 3);  // e3 is empty
    bad.to = MakeSquare(5, 4);
    Store(5, 1, 123, bad);
    PathMove* slot = nullptr;
    mainWorker.tt.ttIllegalMoves = 0;
    // The search reports the move; the console's reporter writes the diagnostics.
    mainWorker.search.limits.reporter = ConsoleReporter(false, false);
    const uint32_t calls = mainWorker.moveStats.generatorCalls;
    int score = 0;
    const std::string out =
        CaptureOutput([&] { score = AlphaBeta(mainWorker, 1, -16000, 16000, &slot); });
    mainWorker.search.limits.reporter = SearchReporter{};
    // The text of a move from an empty square carries the filler letter of the empty code.
    // Marked as comments, so that xboard does not take them for a refusal of its move.
    EXPECT_EQ(out, "# Illegal move: #e3-e4 \n# Error (Illegal move): #e3-e4 \n");
    EXPECT_EQ(mainWorker.tt.ttIllegalMoves, 1u);
    EXPECT_GT(mainWorker.moveStats.generatorCalls, calls);
    FreePath(mainWorker, slot);
    // The entry counts for nothing: the score is the one the search finds without it.
    SetUpInitialPosition();
    Play({"e2e4", "e7e5"});
    slot = nullptr;
    const int plain = AlphaBeta(mainWorker, 1, -16000, 16000, &slot);
    EXPECT_EQ(score, plain);
    FreePath(mainWorker, slot);
}

TEST(AlphaBetaLines, QuiescencePartOfALineIsMarked) {
    // White pawn e4 takes the black queen on d5, and the c6 pawn takes back.
    SetUpFen("4k3/8/2p5/3q4/4P3/8/8/4K3 w - - 0 1");
    PrepareEvalTables(mainWorker);
    PathMove* slot = nullptr;
    AlphaBeta(mainWorker, 0, -16000, 16000, &slot);
    ASSERT_NE(slot, nullptr);
    // '.' in front, the text moved right and cut to 7 characters.
    EXPECT_EQ(NodeText(slot), ". e4-d5");

    // One ply deeper the same line is followed first: its mark is taken off again, and what the
    // quiescence search adds below it is marked.
    AlphaBeta(mainWorker, 1, -16000, 16000, &slot);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(NodeText(slot), " e4-d5 ");
    ASSERT_NE(slot->next, nullptr) << "black's answer comes from the quiescence search";
    EXPECT_EQ(NodeText(slot->next)[0], '.') << NodeText(slot->next);
    FreePath(mainWorker, slot);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
    EXPECT_EQ(mainWorker.moveStats.moveListCount, 0);
}

TEST(AlphaBetaLines, MateInOneTwoPliesBelowTheRoot) {
    // Back-rank mate for white; the node sits two plies below a root at ply 0.
    SetUpFen("6k1/1p3ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    PrepareEvalTables(mainWorker);
    MakeMove(mainWorker, FindMove("h2h3"));
    MakeMove(mainWorker, FindMove("b7b6"));
    mainWorker.search.startPly = 0;
    PathMove* slot = nullptr;
    EXPECT_EQ(AlphaBeta(mainWorker, 1, -16000, 16000, &slot), 10000 - 3);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(NodeText(slot), "Ra1-a8 ");
    FreePath(mainWorker, slot);
}

namespace {

// A plain minimax to a fixed depth over the legal moves, with the search's own leaf (a
// quiescence search with a full window at the horizon), its mate and stalemate scores and its
// draw rules: no windows, no ordering, no table, no line from an earlier iteration.
int Minimax(int depth, int rootPly) {
    const int ply = mainWorker.hist.ply;
    if (ReversiblePlies(mainWorker.hist, ply) >= 100) return 0;
    for (int i = ply - 2; i >= mainWorker.hist.lastIrreversiblePly[ply]; i -= 2)
        if (SameKey(mainWorker.hist.hashKeys[i], mainWorker.hist.hashKeys[ply])) return 0;
    if (depth <= 0) {
        mainWorker.search.quiesceRootPly = ply;
        PathMove* line = nullptr;
        const int score = Quiesce(mainWorker, -kInfinity, kInfinity, &line, NotProbed());
        FreePath(mainWorker, line);
        return score;
    }
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    if (n == 0) {
        const int side = mainWorker.pos.sideToMove;
        return IsSquareAttacked(mainWorker, mainWorker.pos.kingSquare[side], 1 - side)
                   ? (ply - rootPly) - kMateScore
                   : 0;
    }
    int best = -kInfinity;
    for (int i = 0; i < n; ++i) {
        MakeMove(mainWorker, list[i]);
        const int v = -Minimax(depth - 1, rootPly);
        UnmakeMove(mainWorker);
        if (v > best) best = v;
    }
    FreeMoveList(mainWorker, list);
    return best;
}

// The search's state for a tree search from the current position, as a root search makes it,
// with the table off.
void PrepareTreeSearch() {
    mainWorker.tt.transpo = 0;
    mainWorker.tt.ttValue = 0;
    mainWorker.tt.ttMove = 0;
    mainWorker.search.startPly = mainWorker.hist.ply;
    mainWorker.search.rootPly = mainWorker.hist.ply;
    mainWorker.search.aborted = 0;
    mainWorker.search.pollCountdown = 0;
    ClearHistoryTable(mainWorker);
    PrepareEvalTables(mainWorker);
}

// Quiescence lines stop four plies below the horizon (in both searches alike) while it lives,
// so that the full-window leaves of the minimax stay affordable.
struct ShortQuiescence {
    ShortQuiescence() { searchCaps.quiesceCap = 4; }
    ~ShortQuiescence() { searchCaps.quiesceCap = 0; }
};

const char* const kOraclePositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",                                // mate in one
    "7k/8/6K1/8/8/8/8/R7 b - - 0 1",                                       // mated in one
    "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1",                                     // a quiet ending
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5Q2/PPPP1PPP/RNB1K1NR w KQkq - 2 3",  // mate threat
};

}  // namespace

TEST(AlphaBetaOracle, FullWindowScoreEqualsMinimax) {
    // With the table off, fail-soft alpha-beta with a full window must give exactly the
    // minimax score over the same leaves, whatever the move order and the windows inside.
    const ShortQuiescence cap;
    for (const char* fen : kOraclePositions) {
        for (int depth = 1; depth <= 3; ++depth) {
            SCOPED_TRACE(std::string(fen) + " depth " + std::to_string(depth));
            SetUpFen(fen);
            PrepareTreeSearch();
            const int expected = Minimax(depth, mainWorker.hist.ply);
            PathMove* line = nullptr;
            const int got = AlphaBeta(mainWorker, depth, -kInfinity, kInfinity, &line);
            FreePath(mainWorker, line);
            EXPECT_EQ(got, expected) << fen << " depth " << depth;
            EXPECT_EQ(PositionProblem(mainWorker), std::string());
        }
    }
}

TEST(AlphaBetaOracle, NullWindowsTellOnWhichSideTheScoreLies) {
    // A search with the window (v - 1, v) fails high exactly when the true score is at least v,
    // and its fail-soft result is a bound on the same side.
    const ShortQuiescence cap;
    for (const char* fen : kOraclePositions) {
        const int depth = 2;
        SetUpFen(fen);
        PrepareTreeSearch();
        const int exact = Minimax(depth, mainWorker.hist.ply);
        for (int v : {exact - 50, exact - 1, exact, exact + 1, exact + 50}) {
            SetUpFen(fen);
            PrepareTreeSearch();
            PathMove* line = nullptr;
            const int got = AlphaBeta(mainWorker, depth, v - 1, v, &line);
            FreePath(mainWorker, line);
            if (exact >= v) {
                EXPECT_GE(got, v) << fen << " v " << v;
                EXPECT_LE(got, exact) << fen << " v " << v;
            } else {
                EXPECT_LE(got, v - 1) << fen << " v " << v;
                EXPECT_GE(got, exact) << fen << " v " << v;
            }
        }
    }
}

namespace {
// The positions of the random games (captures, checks, promotions, castling and en passant
// positions among them), every third one.
std::vector<std::string> GamePositions() {
    std::vector<std::string> fens;
    FILE* f = fopen(VEXARON_TEST_DATA "/random_games.epd", "r");
    if (f == nullptr) return fens;
    char line[512];
    for (int i = 0; fgets(line, sizeof line, f) != nullptr; ++i) {
        std::string text(line);
        const size_t end = text.find(" ;");
        if (i % 3 == 0 && end != std::string::npos) fens.push_back(text.substr(0, end));
    }
    fclose(f);
    return fens;
}
}  // namespace

TEST(AlphaBetaOracle, GamePositionsAgreeWithMinimaxInFullAndAspirationWindows) {
    // Over positions of many kinds: the full-window score equals minimax, and so does the score
    // of a window a pawn wide on either side of it (the root's aspiration window); a window that
    // misses the score fails on the right side with a bound that holds.
    const ShortQuiescence cap;
    const std::vector<std::string> fens = GamePositions();
    ASSERT_GT(fens.size(), 150u);
    for (const std::string& fen : fens) {
        for (int depth = 1; depth <= 2; ++depth) {
            SCOPED_TRACE(fen + " depth " + std::to_string(depth));
            SetUpFen(fen);
            PrepareTreeSearch();
            const int exact = Minimax(depth, mainWorker.hist.ply);
            struct Window {
                int alpha, beta;
            } windows[] = {{-kInfinity, kInfinity},
                           {exact - 80, exact + 80},
                           {exact + 1, exact + 81},
                           {exact - 81, exact - 1}};
            for (const Window& win : windows) {
                SetUpFen(fen);
                PrepareTreeSearch();
                PathMove* line = nullptr;
                const int got = AlphaBeta(mainWorker, depth, win.alpha, win.beta, &line);
                FreePath(mainWorker, line);
                if (exact <= win.alpha) {
                    EXPECT_LE(got, win.alpha);
                    EXPECT_GE(got, exact);
                } else if (exact >= win.beta) {
                    EXPECT_GE(got, win.beta);
                    EXPECT_LE(got, exact);
                } else {
                    EXPECT_EQ(got, exact) << "window " << win.alpha << " " << win.beta;
                }
            }
        }
    }
}

TEST(AlphaBetaOracle, EndingsAgreeWithMinimaxAtDepthFour) {
    const ShortQuiescence cap;
    for (const char* fen :
         {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "7k/8/6K1/8/8/8/8/R7 b - - 0 1",
          "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
          "8/8/8/1R6/4K3/8/8/3k4 w - - 0 1", "8/5k2/8/3P4/8/8/5K2/8 b - - 0 1"}) {
        SCOPED_TRACE(fen);
        SetUpFen(fen);
        PrepareTreeSearch();
        const int expected = Minimax(4, mainWorker.hist.ply);
        PathMove* line = nullptr;
        const int got = AlphaBeta(mainWorker, 4, -kInfinity, kInfinity, &line);
        FreePath(mainWorker, line);
        EXPECT_EQ(got, expected);
    }
}
