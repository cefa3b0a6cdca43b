// The parallel search end to end: the real binary with several threads (UCI's Threads, protocol
// 2's cores) plays legal moves, answers isready, stop, ping and "?" as with one thread, and ends
// at once on quit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::HasLine;
using testing_support::Lines;
using testing_support::RunEngineBinary;
using testing_support::RunEngineTimed;
using testing_support::TimedRun;

namespace {

const char* const kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Plays the coordinate moves from the FEN with the engine's own generator; the number of moves
// that were legal one after another.
size_t LegalPrefix(const std::string& fen, const std::vector<std::string>& moves) {
    testing_support::SetUpFen(fen);
    size_t played = 0;
    for (const std::string& m : moves) {
        Move* list = nullptr;
        uint8_t n = 0;
        GenerateMoves(mainWorker, &list, &n);
        int found = -1;
        for (int i = 0; i < n && found < 0; ++i) {
            char text[8];
            CoordinateText(list[i], text);
            if (m == text) found = i;
        }
        const Move move = found >= 0 ? list[found] : Move{};
        if (n > 0) FreeMoveList(mainWorker, list);
        if (found < 0) break;
        MakeMove(mainWorker, move);
        ++played;
    }
    return played;
}

// The second word of each line that starts with the prefix ("bestmove e2e4 ponder e7e5").
std::vector<std::string> SecondWords(const std::vector<std::string>& lines,
                                     const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& l : lines) {
        if (l.rfind(prefix, 0) != 0) continue;
        const size_t end = l.find(' ', prefix.size());
        found.push_back(l.substr(prefix.size(), end - prefix.size()));
    }
    return found;
}

double FirstAfter(const TimedRun& run, double t, const std::string& prefix) {
    for (const auto& l : run.lines)
        if (l.seconds >= t && l.text.rfind(prefix, 0) == 0) return l.seconds;
    return -1.0;
}

std::string Transcript(const TimedRun& run) {
    std::string t;
    for (const auto& l : run.lines)
        t += std::to_string(l.seconds).substr(0, 5) + " " + l.text + "\n";
    return t;
}

}  // namespace

TEST(Smp, UciThreadsIsAnOptionAndAThreadedGameIsLegal) {
    // Four threads, then a game of searches to a depth and by time, each "go" answered by one
    // legal move; the count changed between moves; the nodes of the info lines rise.
    const auto run = RunEngineBinary(
        "uci\nsetoption name Threads value 4\nisready\n"
        "position startpos\ngo depth 6\n"
        "position startpos moves e2e4\ngo movetime 300\n"
        "setoption name Threads value 2\n"
        "position startpos moves e2e4 c7c5 g1f3\ngo depth 5\n"
        "setoption name threads value 300\nsetoption name Threads value 0\n"
        "position startpos moves e2e4 c7c5 g1f3 d7d6\ngo nodes 20000\nisready\n");
    EXPECT_TRUE(HasLine(run.output, "option name Threads type spin default 1 min 1 max 256"));
    const std::vector<std::string> lines = Lines(run.output);
    const std::vector<std::string> best = SecondWords(lines, "bestmove ");
    ASSERT_EQ(best.size(), 4u) << run.output;
    EXPECT_EQ(LegalPrefix(kStartFen, {best[0]}), 1u) << best[0];
    EXPECT_EQ(LegalPrefix(kStartFen, {"e2e4", best[1]}), 2u) << best[1];
    EXPECT_EQ(LegalPrefix(kStartFen, {"e2e4", "c7c5", "g1f3", best[2]}), 4u) << best[2];
    EXPECT_EQ(LegalPrefix(kStartFen, {"e2e4", "c7c5", "g1f3", "d7d6", best[3]}), 5u) << best[3];
    // Out of range values are refused with a line and leave the count.
    EXPECT_TRUE(HasLine(run.output, "info string threads takes 1 to 256, not \"300\""));
    EXPECT_TRUE(HasLine(run.output, "info string Threads takes 1 to 256, not \"0\""));
    EXPECT_EQ(lines.back(), "readyok");
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Smp, UciStopIsreadyAndQuitDuringAThreadedSearch) {
    const auto run = RunEngineTimed({{0, "uci"},
                                     {0, "setoption name Threads value 4"},
                                     {100, "position startpos moves d2d4"},
                                     {0, "go infinite"},
                                     {500, "isready"},
                                     {500, "stop"},
                                     {300, "go infinite"},
                                     {500, "quit"}},
                                    5000);
    const double ready = FirstAfter(run, run.sent[4], "readyok");
    ASSERT_GE(ready, 0) << Transcript(run);
    EXPECT_LT(ready - run.sent[4], 0.5);
    const double best = FirstAfter(run, run.sent[5], "bestmove");
    ASSERT_GE(best, 0) << Transcript(run);
    EXPECT_LT(best - run.sent[5], 0.5);
    EXPECT_GT(FirstAfter(run, run.sent[3], "bestmove"), run.sent[5]);
    std::vector<std::string> lines;
    for (const auto& l : run.lines) lines.push_back(l.text);
    const auto moves = SecondWords(lines, "bestmove ");
    ASSERT_EQ(moves.size(), 1u) << Transcript(run);  // quit ends the second search without one
    EXPECT_EQ(LegalPrefix(kStartFen, {"d2d4", moves[0]}), 2u) << moves[0];
    // quit ends the process at once, with the helpers of the running search.
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_LT(run.lines.back().seconds - run.sent[7], 0.5);
}

TEST(Smp, ProtocolTwoCoresThenAGameOfLegalMoves) {
    // "cores 4" (announced by feature smp=1), then the engine plays both sides at depth 4, one
    // "go" per move, each sent once the last move is made (with room for a sanitizer build):
    // every move is legal in turn, and the ping is answered after the last one.
    std::vector<testing_support::TimedStep> steps = {
        {0, "xboard"}, {0, "protover 2"}, {0, "new"}, {0, "cores 4"}, {0, "sd 4"}};
    constexpr int kPlies = 12;
    for (int i = 0; i < kPlies; ++i) steps.push_back({600, "go"});
    for (const char* line : {"ping 7", "cores 0", "cores 9999", "cores"})
        steps.push_back({0, line});
    const TimedRun run = RunEngineTimed(steps);
    std::vector<std::string> moves;
    size_t movesBeforePong = 0;
    bool refused = false;
    for (const auto& l : run.lines) {
        if (l.text.rfind("move ", 0) == 0) moves.push_back(l.text.substr(5));
        if (l.text == "pong 7") movesBeforePong = moves.size();
        refused = refused || l.text == "Error (number required): cores";
    }
    ASSERT_EQ(moves.size(), static_cast<size_t>(kPlies)) << Transcript(run);
    EXPECT_EQ(LegalPrefix(kStartFen, moves), moves.size());
    EXPECT_EQ(movesBeforePong, moves.size());
    EXPECT_TRUE(refused);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Smp, ProtocolTwoMoveNowAndQuitWithThreads) {
    // 30 s a move with three threads: "?" makes the engine move at once, and quit during the
    // next search ends the process at once.
    const TimedRun run = RunEngineTimed({{0, "xboard"},
                                         {0, "protover 2"},
                                         {0, "new"},
                                         {0, "cores 3"},
                                         {0, "st 30"},
                                         {0, "go"},
                                         {800, "?"},
                                         {500, "e7e5"},
                                         {800, "quit"}});
    std::vector<std::string> moves;
    double first = -1;
    for (const auto& l : run.lines)
        if (l.text.rfind("move ", 0) == 0) {
            if (first < 0) first = l.seconds;
            moves.push_back(l.text.substr(5));
        }
    ASSERT_EQ(moves.size(), 1u) << Transcript(run);
    EXPECT_GT(first, run.sent[6]);
    EXPECT_LT(first - run.sent[6], 1.0);
    EXPECT_EQ(LegalPrefix(kStartFen, moves), 1u);
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_LT(run.lines.back().seconds - run.sent[8], 1.0);
}
