// Leaf counts of the legal-move tree for the published reference positions, in process and
// through the vexaron-perft tool.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "support/support.h"
#include "worker/worker.h"

namespace {

struct EpdPosition {
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;  // depth, published leaf count
};

const char* EpdPath() {
    return VEXARON_TEST_DATA "/standard.epd";
}

std::vector<EpdPosition> ReadEpd() {
    std::vector<EpdPosition> positions;
    std::ifstream in(EpdPath());
    std::string line;
    while (std::getline(in, line)) {
        const size_t semi = line.find(';');
        if (semi == std::string::npos) continue;
        EpdPosition p;
        p.fen = line.substr(0, semi);
        size_t at = semi;
        while ((at = line.find(";D", at)) != std::string::npos) {
            int depth = 0;
            unsigned long long count = 0;
            if (sscanf(line.c_str() + at, ";D%d %llu", &depth, &count) != 2) break;
            p.counts.emplace_back(depth, count);
            at += 2;
        }
        positions.push_back(p);
    }
    return positions;
}

const std::vector<EpdPosition>& Positions() {
    static const std::vector<EpdPosition> positions = ReadEpd();
    return positions;
}

// Keeps each position's tree small enough for the sanitizer build.
constexpr uint64_t kLeafBudget = 200000;

class PerftTest : public ::testing::TestWithParam<EpdPosition> {};

TEST(PerftData, ReadsTheSixPublishedPositions) {
    ASSERT_EQ(Positions().size(), 6u) << "from " << EpdPath();
    for (const EpdPosition& p : Positions()) {
        EXPECT_FALSE(p.counts.empty()) << p.fen;
        EXPECT_EQ(p.counts.front().first, 1) << p.fen;
    }
}

TEST_P(PerftTest, CountsMatchPublishedValues) {
    const EpdPosition& p = GetParam();
    int checked = 0;
    for (const auto& [depth, expected] : p.counts) {
        if (expected > kLeafBudget) break;
        testing_support::SetUpFen(p.fen);
        // Perft counts each legal move once: the endgame form lists king moves a single time.
        mainWorker.evalState.endgameReached = 1;
        EXPECT_EQ(Perft(mainWorker, depth, false), expected) << p.fen << " depth " << depth;
        EXPECT_EQ(mainWorker.moveStats.moveListCount, 0) << "a move list was not released";
        EXPECT_STREQ(PositionProblem(mainWorker), "") << "position changed by the walk";
        ++checked;
    }
    EXPECT_GE(checked, 3) << "too few depths within the leaf budget";
    // Bulk counting at the last ply gives the same totals.
    testing_support::SetUpFen(p.fen);
    mainWorker.evalState.endgameReached = 1;
    EXPECT_EQ(Perft(mainWorker, 2, true), p.counts[1].second);
    mainWorker.evalState.endgameReached = 0;
}

// Counting without a list must give the list's size at every node, and the legal-move test
// must agree with it: both have their own whole-board rules for the usual cases.
int CountMismatches(int depth) {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    int wrong = CountLegalMoves(mainWorker) == n ? 0 : 1;
    if (wrong) ADD_FAILURE() << "counted " << CountLegalMoves(mainWorker) << ", listed " << int{n};
    if (HasLegalMove(mainWorker) != (n > 0)) {
        ADD_FAILURE() << "the legal-move test says " << HasLegalMove(mainWorker) << ", listed "
                      << int{n};
        ++wrong;
    }
    for (int i = 0; i < n && depth > 1 && wrong == 0; ++i) {
        MakeMove(mainWorker, list[i]);
        wrong += CountMismatches(depth - 1);
        UnmakeMove(mainWorker);
    }
    if (n) FreeMoveList(mainWorker, list);
    return wrong;
}

TEST(BulkCount, CountAndLegalMoveTestAgreeWithTheListThroughoutTheTree) {
    std::vector<std::string> fens;
    for (const EpdPosition& p : Positions()) fens.push_back(p.fen);
    // En passant that uncovers the king's rank, a pawn pinned on a file and one on a diagonal that
    // may take its pinner, promotions by push and capture, castling through an attacked square,
    // a king in check with blocks and captures.
    fens.push_back("8/8/8/K2Pp2r/8/8/8/7k w - e6 0 2");
    fens.push_back("4r2k/8/8/4P3/2b5/3P4/4K3/8 w - - 0 1");
    fens.push_back("1q2n1k1/P1P5/8/8/8/8/1p3p2/R3K2R w KQ - 0 1");
    fens.push_back("r3k2r/8/8/8/8/8/6q1/R3K2R w KQkq - 0 1");
    fens.push_back("4k3/8/8/b7/8/2N5/3P4/r3K3 w - - 0 1");
    // Stalemates, one with a pinned knight; and a side whose only knight is pinned and whose
    // pawn is blocked.
    fens.push_back("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
    fens.push_back("8/8/8/3b4/8/8/5kN1/6bK w - - 0 1");
    fens.push_back("4k3/8/8/8/1b6/2N1p3/4P3/4K3 w - - 0 1");
    for (const std::string& fen : fens) {
        for (int endgame = 0; endgame <= 1; ++endgame) {
            testing_support::SetUpFen(fen);
            mainWorker.evalState.endgameReached = endgame;
            EXPECT_EQ(CountMismatches(4), 0) << fen << " endgame flag " << endgame;
        }
        if (HasFailure()) break;
    }
    mainWorker.evalState.endgameReached = 0;
}

INSTANTIATE_TEST_SUITE_P(Standard, PerftTest, ::testing::ValuesIn(Positions()),
                         [](const ::testing::TestParamInfo<EpdPosition>& info) {
                             return "Position" + std::to_string(info.index + 1);
                         });

// The tool is run through popen and a POSIX shell; the Windows build runs it from
// tools/windows_test.sh instead.
#ifndef _WIN32
struct ToolRun {
    std::string output;
    int exitStatus = -1;
};

ToolRun RunPerftTool(const std::string& args) {
    ToolRun run;
    const std::string command = "'" VEXARON_PERFT_BINARY "' " + args + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) run.output.append(buf, n);
    const int status = pclose(pipe);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string LastLine(const std::string& text) {
    std::string t = text;
    while (!t.empty() && t.back() == '\n') t.pop_back();
    const size_t nl = t.rfind('\n');
    return nl == std::string::npos ? t : t.substr(nl + 1);
}

TEST(PerftTool, EpdModePassesEveryLineToDepthTwo) {
    const ToolRun run = RunPerftTool(std::string("--epd '") + EpdPath() + "' --max-depth 2");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    // Six positions, depths 1 and 2 each.
    EXPECT_EQ(LastLine(run.output), "12 passed, 0 failed") << run.output;
    EXPECT_EQ(run.output.find("FAILED"), std::string::npos) << run.output;
}

TEST(PerftTool, RandomGamePositionsMatchAnIndependentCounter) {
    // 528 positions of random games weighted toward captures, checks, promotions, castling and
    // en passant, with the counts to depth 3 of another program's generator (Stockfish's
    // "go perft", written by tools/perft_positions.py).
    const ToolRun run =
        RunPerftTool(std::string("--epd '") + VEXARON_TEST_DATA "/random_games.epd' --max-depth 3");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(LastLine(run.output), "1584 passed, 0 failed") << run.output;
}

TEST(PerftTool, FischerRandomPositionsMatchAnIndependentCounter) {
    // Positions of random Fischer random games (tools/perft_positions.py --chess960, seed 960),
    // with Shredder-FEN castling letters and Stockfish's counts with UCI_Chess960 on.
    const ToolRun run = RunPerftTool(std::string("--chess960 --epd '") + VEXARON_TEST_DATA +
                                     "/chess960.epd' --max-depth 3");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(LastLine(run.output), "1449 passed, 0 failed") << run.output;
}

TEST(PerftTool, FischerRandomCastlingInEveryShape) {
    // Hand-made castling positions for both colours and wings, counted by Stockfish to depth 4
    // (python-chess agreed at depth 1): the king on b, d, f or g; king and rook changing
    // squares; a king that stays; a rook on b shielding the king's destination from a queen on
    // a; attacks on the king's path (castling refused) and on the rook's path only (allowed);
    // a piece on the rook's path; X-FEN K and Q naming the outer of two rooks and file letters
    // the inner; castling out of check; knight and bishop attacks on the destinations.
    const ToolRun run = RunPerftTool(std::string("--chess960 --epd '") + VEXARON_TEST_DATA +
                                     "/chess960_castling.epd' --max-depth 4");
    EXPECT_EQ(run.exitStatus, 0) << run.output;
    EXPECT_EQ(LastLine(run.output), "92 passed, 0 failed") << run.output;
}

TEST(PerftTool, WrongCountsFailTheRun) {
    char path[] = "/tmp/vexaron-perft-epd-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path)
        << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 401\n";
    const ToolRun run = RunPerftTool(std::string("--epd '") + path + "' --max-depth 2");
    remove(path);
    EXPECT_EQ(run.exitStatus, 1) << run.output;
    EXPECT_EQ(LastLine(run.output), "1 passed, 1 failed") << run.output;
}

TEST(PerftTool, UnreadableFenGivesStatusTwo) {
    EXPECT_EQ(RunPerftTool("1 'rnbqkbnr/pppppppp/8/8/8 w'").exitStatus, 2);
    EXPECT_EQ(RunPerftTool("1 'not a position'").exitStatus, 2);
    const ToolRun ok = RunPerftTool("2 '4k3/8/8/8/8/8/8/4K3 w - - 0 1'");
    EXPECT_EQ(ok.exitStatus, 0);
    // Kings apart on e1 and e8: 5 moves each way.
    EXPECT_EQ(LastLine(ok.output), "25");
}

#endif  // _WIN32

}  // namespace
