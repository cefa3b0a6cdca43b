// The root search: mates found and announced, lost positions, analysis, the time and depth
// limits, no legal move at the root, reproducibility, and the thinking output.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;
using testing_support::FindMove;
using testing_support::SetUpFen;
using testing_support::SetUpInitialPosition;

namespace {

std::string Coordinates(const Move& m) {
    if (m.from == 0) return "none";
    std::string s;
    s += static_cast<char>('a' + FileOf(m.from) - 1);
    s += static_cast<char>('0' + RankOf(m.from));
    s += static_cast<char>('a' + FileOf(m.to) - 1);
    s += static_cast<char>('0' + RankOf(m.to));
    return s;
}

struct SearchRun {
    std::string output;
    Move move;
    int16_t score = 0;
};

// A search of the current position as the shell starts one (its limits from the shell's state,
// the result and any announcement of mate or stalemate back to it), to the given depth and
// with the given previous score.
SearchRun RunThink(int8_t limit, int16_t scoreBefore = 0) {
    SearchRun run;
    shell.maxDepth = limit;
    shell.searchScore = scoreBefore;
    run.output = CaptureOutput([&] { SearchFromShell(); });
    run.move = shell.bestMove;
    run.score = shell.searchScore;
    return run;
}

// The iteration numbers of the thinking lines in the output, in order.
std::vector<int> Iterations(const std::string& output) {
    static const std::regex line(R"((^|\n) ?(\d+) -?\d+ \d+ \d+ )");
    std::vector<int> out;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
         it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[2]));
    return out;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

void PrepareSearch(const char* fen) {
    SetUpFen(fen);
    timeman.budgetMs = 100000000;
    shell.postThinking = 1;
}

const char* const kStopMate = "--> Shortest mate found, stop searching\n";
const char* const kStopLoses = "--> Best value loses, stop searching\n";

}  // namespace

TEST(ThinkMates, FindsTheShortestMateAndStops) {
    struct Case {
        const char* fen;
        const char* move;
        int score;
        int iteration;  // the iteration that sees the mate at its shortest distance
    } cases[] = {
        // Mate in one: back rank for white and for black, king and queen against king.
        {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "a1a8", 9999, 1},
        {"1r4k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "b8b1", 9999, 1},
        {"7k/8/5K2/8/8/8/8/6Q1 w - - 0 1", "g1g7", 9999, 1},
        // Mate in two: king and rook against king (both colours), and a back-rank mate after a
        // rook check that the other rook must block.
        {"4k3/8/3K4/8/8/8/8/7R w - - 0 1", "h1f1", 9997, 3},
        {"7r/8/8/8/8/3k4/8/4K3 b - - 0 1", "h8f8", 9997, 3},
        {"6k1/4rppp/8/8/8/8/5PPP/3RR1K1 w - - 0 1", "d1d8", 9997, 3},
        // Mate in three: king and rook against king, each with a single first move that mates
        // in three (the alternatives were checked with another engine).
        {"8/8/8/1R6/4K3/8/8/3k4 w - - 0 1", "e4d3", 9995, 5},
        {"8/8/R7/8/2K5/8/8/3k4 w - - 0 1", "c4d3", 9995, 5},
        {"3K4/8/8/4k3/1r6/8/8/8 b - - 0 1", "e5d6", 9995, 5},
        {"3K4/8/8/2k5/8/r7/8/8 b - - 0 1", "c5d6", 9995, 5},
    };
    for (const auto& c : cases) {
        PrepareSearch(c.fen);
        const SearchRun run = RunThink(static_cast<int8_t>(c.iteration + 1));
        EXPECT_EQ(run.score, c.score) << c.fen;
        EXPECT_EQ(Coordinates(run.move), c.move) << c.fen;
        EXPECT_EQ(Count(run.output, kStopMate), 1) << c.fen << "\n" << run.output;
        // The message ends the output: nothing is searched after it.
        const std::string tail(kStopMate);
        EXPECT_EQ(run.output.substr(run.output.size() - std::min(run.output.size(), tail.size())),
                  tail)
            << c.fen;
        const std::vector<int> iterations = Iterations(run.output);
        ASSERT_FALSE(iterations.empty()) << c.fen;
        EXPECT_EQ(iterations.back(), c.iteration) << c.fen << "\n" << run.output;
        EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0) << c.fen;
        EXPECT_EQ(mainWorker.moveStats.moveListCount, 0) << c.fen;
    }
}

TEST(ThinkMates, MateMessageOnlyWhenPosting) {
    PrepareSearch("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    shell.postThinking = 0;
    const SearchRun run = RunThink(3);
    EXPECT_EQ(run.output, "\n");  // the empty line of the table preparation only
    EXPECT_EQ(run.score, 9999);
    EXPECT_EQ(Coordinates(run.move), "a1a8");
}

TEST(ThinkMates, LostPositionStopsWithItsMessage) {
    // Black's only move is Kb8, after which Rh8 mates.
    PrepareSearch("k7/8/1K6/8/8/8/8/7R b - - 0 1");
    const SearchRun run = RunThink(6);
    EXPECT_EQ(run.score, -9998);
    EXPECT_EQ(Coordinates(run.move), "a8b8");
    EXPECT_EQ(Count(run.output, kStopLoses), 1) << run.output;
    EXPECT_EQ(Iterations(run.output), (std::vector<int>{1, 2})) << run.output;
    // Iteration 1 sees no mate; at iteration 2 the first move fails low out of the window of
    // one pawn around it, and its line shows the failing score.
    EXPECT_NE(run.output.find("\n 2 -9998 "), std::string::npos) << run.output;
}

TEST(ThinkAnalysis, GoesOnAfterAMateAndMarksItInEditedPositions) {
    for (int edited : {0, 1}) {
        PrepareSearch("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
        shell.analyzeMode = 1;
        shell.positionEdited = edited;
        const SearchRun run = RunThink(3);
        EXPECT_EQ(Count(run.output, "stop searching"), 0) << run.output;
        EXPECT_EQ(Iterations(run.output), (std::vector<int>{1, 2, 3})) << run.output;
        EXPECT_EQ(mainWorker.search.mateFound, 1);
        EXPECT_EQ(Coordinates(run.move), "a1a8");
        // The remark follows the lines printed once the mate is known (from iteration 2 on).
        EXPECT_EQ(Count(run.output, " (--> Shortest mate found!)\n"), edited ? 2 : 0) << run.output;
        const std::string firstLine = run.output.substr(0, run.output.find('\n'));
        EXPECT_EQ(firstLine.find("(-->"), std::string::npos) << run.output;
    }

    // A lost position is analysed to the limit too.
    PrepareSearch("k7/8/1K6/8/8/8/8/7R b - - 0 1");
    shell.analyzeMode = 1;
    const SearchRun run = RunThink(3);
    EXPECT_EQ(Count(run.output, kStopLoses), 0);
    EXPECT_EQ(Iterations(run.output), (std::vector<int>{1, 2, 3}));
}

TEST(ThinkLimits, NoTimeAnswersTheFirstOrderedMoveWithScoreZero) {
    // The capture of the queen is ordered first.
    PrepareSearch("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    timeman.budgetMs = 0;
    const SearchRun run = RunThink(5, 77);
    EXPECT_EQ(Coordinates(run.move), "e4d5");
    EXPECT_EQ(run.score, 0);
    EXPECT_EQ(run.output, "\n");
    EXPECT_EQ(mainWorker.search.nodeCount, 1u);  // only the root was counted
}

TEST(ThinkLimits, DepthLimitZeroAndNegative) {
    PrepareSearch("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");
    SearchRun run = RunThink(0, 77);
    EXPECT_EQ(run.move.from, 0);
    EXPECT_EQ(run.score, 77);
    EXPECT_EQ(run.output, "\n");
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);

    run = RunThink(-3, 77);
    EXPECT_EQ(Coordinates(run.move), "e4d5");
    EXPECT_EQ(run.score, 77);
    EXPECT_EQ(run.output, "\n");
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
}

TEST(ThinkRoot, NoLegalMoveAnnouncesByThePreviousScore) {
    enum Position { kStalemate, kWhiteMated, kBlackMated };
    struct Case {
        Position position;
        float shownScore;
        int useResign;
        int gameOverBefore;
        const char* expected;
    } cases[] = {
        {kStalemate, 0.0f, 0, 0, "1/2-1/2 {Stalemate}\n"},
        // The start clears gameOver before the test for it.
        {kStalemate, 0.0f, 0, 1, "1/2-1/2 {Stalemate}\n"},
        {kWhiteMated, 0.0f, 0, 0, ""},
        // The mated side loses whichever score brought it there.
        {kWhiteMated, 9999.0f, 0, 0, "0-1 {Black mates}\n"},
        {kBlackMated, 9999.0f, 0, 0, "1-0 {White mates}\n"},
        {kWhiteMated, 9998.0f, 0, 0, ""},
        {kWhiteMated, -9999.0f, 0, 0, ""},
        {kWhiteMated, -9999.0f, 1, 0, "0-1 {Black mates}\n"},
        {kBlackMated, -9999.0f, 1, 0, "1-0 {White mates}\n"},
    };
    for (const Case& c : cases) {
        switch (c.position) {
            case kStalemate:
                PrepareSearch("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");
                break;
            case kWhiteMated:
                PrepareSearch("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3");
                break;
            case kBlackMated:
                SetUpInitialPosition();
                timeman.budgetMs = 100000000;
                for (const char* m : {"e2e4", "f7f6", "d2d4", "g7g5", "d1h5"})
                    MakeMove(mainWorker, FindMove(m));
                break;
        }
        shell.shownScore = c.shownScore;
        settings.useResign = c.useResign;
        mainWorker.search.gameOver = c.gameOverBefore;
        mainWorker.roles.forceMode = 0;
        mainWorker.roles.engineColour = 1;
        const SearchRun run = RunThink(4, 55);
        // The empty line of the table preparation comes first.
        EXPECT_EQ(run.output, std::string("\n") + c.expected) << c.position << " " << c.shownScore;
        EXPECT_EQ(run.move.from, 0);
        EXPECT_EQ(run.score, 55);
        EXPECT_EQ(mainWorker.search.gameOver, 1);
        EXPECT_EQ(mainWorker.roles.forceMode, 1);
        EXPECT_EQ(mainWorker.roles.engineColour, 0);
    }
}

TEST(ThinkRoot, SameSearchTwiceWithTheFixedSeedCountsTheSameNodes) {
    const char* const fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3";
    SearchRun first, second;
    uint32_t firstNodes = 0;
    PrepareSearch(fen);
    shell.postThinking = 0;
    first = RunThink(4);
    firstNodes = mainWorker.search.nodeCount;
    PrepareSearch(fen);
    shell.postThinking = 0;
    second = RunThink(4);
    EXPECT_GT(firstNodes, 1000u);
    EXPECT_EQ(mainWorker.search.nodeCount, firstNodes);
    EXPECT_TRUE(SameMove(first.move, second.move));
    EXPECT_EQ(first.score, second.score);
}

TEST(ThinkRoot, RootMoveGetsHistoryForEachIteration) {
    // Iteration 1 only: the answer's counter is raised by 2^1 (it is no capture).
    PrepareSearch("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    shell.postThinking = 0;
    const SearchRun run = RunThink(1);
    ASSERT_EQ(Coordinates(run.move), "a1a8");
    EXPECT_EQ(mainWorker.historyTable[kWhite][run.move.from][run.move.to], 2);
}

TEST(ThinkRoot, PositionWith218MovesIsSearched) {
    PrepareSearch("3Q4/1Q4Q1/4Q3/2Q4R/Q4Q2/3Q4/1Q4Rp/1K1BBNNk w - - 0 1");
    shell.postThinking = 0;
    const SearchRun run = RunThink(1);
    EXPECT_NE(run.move.from, 0);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
    EXPECT_EQ(mainWorker.moveStats.moveListCount, 0);
}

// ---- Thinking output ----

namespace {

// The console's columns of the given texts.
std::string PathText(const std::vector<const char*>& texts) {
    return CaptureOutput([&] {
        int i = 0;
        for (const char* t : texts) PrintLineColumn(i++, t);
        EndLineColumns(i);
    });
}

const std::string kPad(8, ' ');
const std::string kWrap = "\n" + std::string(21, ' ');

}  // namespace

TEST(ThinkOutput, PrintPathColumnsAndWrapping) {
    testing_support::ResetEngineState();
    EXPECT_EQ(PathText({}), "");
    EXPECT_EQ(PathText({" e2-e4 "}), " e2-e4  " + kPad + kPad + kPad + kPad + kPad);
    EXPECT_EQ(PathText({"a", "b", "c", "d", "e", "f"}),
              "a       b       c       d       e       f       ");
    EXPECT_EQ(PathText({"a", "b", "c", "d", "e", "f", "g"}),
              "a       b       c       d       e       f       " + kWrap + "g       " + kPad +
                  kPad + kPad + kPad + kPad);
    EXPECT_EQ(PathText({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"}),
              "1       2       3       4       5       6       " + kWrap +
                  "7       8       9       10      11      12      " + kWrap + "13      " + kPad +
                  kPad + kPad + kPad + kPad);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
}

TEST(ThinkOutput, ThinkingAndWhisperLines) {
    // The rook takes on a8 with mate; as the only capture it is ordered first.
    PrepareSearch("r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    shell.icsMode = 1;
    const SearchRun run = RunThink(3);
    // One iteration: the mating move, whose line ends in the mated position.
    static const std::regex expected(
        "\n 1 9999 (\\d+) (\\d+) Ra1-a8                                          \n"
        "tellics whisper kibitz  1 9999 \\1 \\2 Ra1-a8                                          \n"
        "--> Shortest mate found, stop searching\n");
    EXPECT_TRUE(std::regex_match(run.output, expected)) << run.output;

    // Without posting neither line is printed, in ICS mode too.
    PrepareSearch("r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    shell.icsMode = 1;
    shell.postThinking = 0;
    EXPECT_EQ(RunThink(3).output, "\n");
}

namespace {
// A clock that advances one millisecond each time it is read.
long fakeClockMs = 0;
void FakeClock(long* seconds, int* millis) {
    ++fakeClockMs;
    *seconds = fakeClockMs / 1000;
    *millis = static_cast<int>(fakeClockMs % 1000);
}

bool IsLegal(const Move& m) {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    bool found = false;
    for (int i = 0; i < n; ++i) found = found || SameMove(list[i], m);
    if (n) FreeMoveList(mainWorker, list);
    return found;
}

const char* const kMiddleGame =
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 8";
}  // namespace

TEST(ThinkInterrupt, HardLimitEndsASearchInsideItsFirstRootMove) {
    // The budget would allow a depth of 30, which takes hours; the clock is read once per 4096
    // nodes (and a few times per iteration), so 40 ms pass within some 160,000 nodes.
    PrepareSearch(kMiddleGame);
    const int ply = mainWorker.hist.ply;
    fakeClockMs = 5000000;
    readClock = FakeClock;
    timeman.fixedMoveMs = 40;  // the hard limit of a fixed time per move
    const SearchRun run = RunThink(30, 0);
    readClock = ReadWallClock;
    EXPECT_EQ(mainWorker.search.aborted, 1);
    EXPECT_EQ(shell.lastSearch.end, SearchEnd::Stopped);
    EXPECT_LT(mainWorker.search.nodeCount, 200000u);
    EXPECT_TRUE(IsLegal(run.move)) << run.output;
    // Unwound cleanly: every list and path released, the position as it was.
    EXPECT_EQ(mainWorker.moveStats.moveListCount, 0);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
    EXPECT_EQ(mainWorker.hist.ply, ply);
    EXPECT_STREQ(PositionProblem(mainWorker), "");
    // The last thinking line belongs to an iteration that was completed or whose first root
    // move was; the interrupted one printed nothing.
    const std::vector<int> iterations = Iterations(run.output);
    ASSERT_FALSE(iterations.empty()) << run.output;
    EXPECT_LT(iterations.back(), 30);
}

TEST(ThinkInterrupt, InputEndsTheSearchWithTheBestMoveSoFar) {
    static int calls = 0;
    calls = 0;
    PrepareSearch(kMiddleGame);
    interruptCheck = [] { return ++calls == 20; };
    const SearchRun run = RunThink(30, 0);
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(mainWorker.search.aborted, 1);
    EXPECT_TRUE(IsLegal(run.move));
    EXPECT_EQ(mainWorker.moveStats.moveListCount, 0);
    EXPECT_EQ(mainWorker.moveStats.pathMoveCount, 0);
    EXPECT_STREQ(PositionProblem(mainWorker), "");
    // The answer is the first move of the last thinking line: the best root move so far.
    const size_t last = run.output.rfind("\n", run.output.size() - 2);
    ASSERT_NE(last, std::string::npos);
    char text[kMoveTextSize];
    FormatMove(run.move, false, text);
    EXPECT_NE(run.output.find(text, last), std::string::npos) << run.output;
}

TEST(ThinkLimits, TheDeadlineIsReadAfterEveryRootMove) {
    // A clock of one millisecond a reading: the start reads it twice, iteration 1 once, and the
    // first root move's thinking line and the check after that move once each, so a budget of
    // 4 ms runs out right after the first of the twenty root moves.
    SetUpInitialPosition();
    shell.postThinking = 1;
    timeman.budgetMs = 4;
    fakeClockMs = 5000000;
    readClock = FakeClock;
    const SearchRun run = RunThink(20, 0);
    readClock = ReadWallClock;
    EXPECT_EQ(Iterations(run.output), std::vector<int>{1});
    EXPECT_LE(mainWorker.search.nodeCount, 3u)
        << "root, iteration and the first root move's leaf only";
    EXPECT_NE(run.move.from, 0);
}

TEST(ThinkLimits, AGameOverSearchReturnsTheFirstMoveWithScoreZero) {
    // With gameOver set (as "?" once did, and a game's end does) the search looks at the first
    // root move of iteration 1 only, and the score it returns is 0 whatever that move scored.
    PrepareSearch("4k3/8/8/3q4/4P3/8/8/4K3 w - - 0 1");  // e4xd5 wins the queen
    mainWorker.search.gameOver = 1;
    const SearchRun run = RunThink(5, 77);
    EXPECT_EQ(Coordinates(run.move), "e4d5");
    EXPECT_EQ(run.score, 0);
    EXPECT_EQ(Iterations(run.output), std::vector<int>{1});
    EXPECT_EQ(mainWorker.search.gameOver, 0);
}

// The search as a routine with inputs and outputs: limits in, result out, no game result
// printed and no shell state read.
TEST(ThinkResult, TellsWhatWasFoundAndWhyTheSearchEnded) {
    struct Case {
        const char* title;
        const char* fen;
        int depth;
        int32_t moveTimeMs;
        bool analysis;
        const char* exclude;  // a root move to leave out, or nullptr
        SearchEnd end;
        int resultDepth;   // the last iteration begun (-1: not checked)
        const char* move;  // the move found, or "none"
    } cases[] = {
        {"depth reached", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 3, 100000000,
         false, nullptr, SearchEnd::DepthReached, 3, nullptr},
        {"budget spent", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 30, 0, false,
         nullptr, SearchEnd::Budget, 1, nullptr},
        {"mate in one ends a game search", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 8, 100000000, false,
         nullptr, SearchEnd::MateFound, 1, "a1a8"},
        {"but not an analysis", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 3, 100000000, true, nullptr,
         SearchEnd::DepthReached, 3, "a1a8"},
        {"an excluded mate is not played", "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 2, 100000000, true,
         "a1a8", SearchEnd::DepthReached, 2, nullptr},
        {"lost: Kg8 allows Ra8 mate", "7k/8/6K1/8/8/8/8/R7 b - - 0 1", 6, 100000000, false, nullptr,
         SearchEnd::Lost, -1, "h8g8"},
        {"mated: no move", "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3", 4,
         100000000, false, nullptr, SearchEnd::NoLegalMove, 0, "none"},
        {"stalemated: no move", "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", 4, 100000000, false, nullptr,
         SearchEnd::NoLegalMove, 0, "none"},
        {"everything excluded", "7k/8/5QK1/8/8/8/8/8 b - - 0 1", 4, 100000000, true, "h8g8",
         SearchEnd::AllExcluded, 0, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        SetUpFen(c.fen);
        RootExclusions excluded;
        if (c.exclude) excluded.moves[excluded.count++] = FindMove(c.exclude);
        SearchLimits limits;
        limits.depth = c.depth;
        limits.moveTimeMs = c.moveTimeMs;
        limits.analysis = c.analysis;
        limits.excluded = &excluded;
        limits.previousScore = 55;
        limits.post = false;
        SearchResult r;
        const std::string output = CaptureOutput([&] { Think(mainWorker, limits, &r); });
        EXPECT_EQ(r.end, c.end);
        if (c.resultDepth >= 0) {
            EXPECT_EQ(r.depth, c.resultDepth);
        }
        if (c.move) {
            EXPECT_EQ(Coordinates(r.move), c.move);
        }
        if (c.exclude && r.move.from != 0) {
            EXPECT_NE(Coordinates(r.move), c.exclude);
        }
        if (r.end == SearchEnd::NoLegalMove || r.end == SearchEnd::AllExcluded) {
            EXPECT_EQ(r.score, 55);  // no iteration: the previous score stands
        } else {
            EXPECT_TRUE(IsLegal(r.move));
            EXPECT_GT(r.nodes, 0u);
        }
        if (r.end == SearchEnd::NoLegalMove) {
            EXPECT_EQ(r.inCheck, c.fen[0] == 'r');
        }
        // The search names no result: that is the shell's.
        for (const char* result : {"1-0", "0-1", "1/2-1/2"})
            EXPECT_EQ(output.find(result), std::string::npos) << output;
    }
}
