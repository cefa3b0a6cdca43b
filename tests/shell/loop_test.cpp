// The command loop: time arithmetic, memory sizes, hash options and the commands' effects.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hash/hash.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;

namespace {

// Runs one input line (an end-of-line is added) and returns what it printed.
std::string Line(const std::string& text) {
    char buffer[kLineSize] = {};
    const std::string line = text + "\n";
    strncpy(buffer, line.c_str(), kLineSize - 1);
    return CaptureOutput([&] { HandleLine(buffer); });
}

// Start-up state of the loop, with xboard mode on so that no prompts are printed.
void FreshLoop() {
    testing_support::ResetEngineState();
    shell.xboardMode = 1;
}

// One line as the console reads it, without the prompt that every console line prints first.
std::string ConsoleLine(const std::string& text) {
    shell.xboardMode = 0;
    std::string out = Line(text);
    shell.xboardMode = 1;
    const std::string prompt = "\n> ";
    if (out.compare(0, prompt.size(), prompt) == 0) out.erase(0, prompt.size());
    return out;
}

}  // namespace

TEST(LoopTimeBudget, FollowsTheClockArithmetic) {
    struct Case {
        int32_t centiseconds;
        int increment, timeAdjust, movesLeft;
        int32_t ms;
    } cases[] = {
        {6000, 0, 76, 0, 1000},   // one minute left: the fixed rule
        {6000, 2, 76, 35, 3000},  // the fixed rule ignores movesLeft and time_adjust
        {6000, 0, 0, 0, 1000},
        {30000, 0, 76, 0, 12500},  // 30000 / 24 = 1250, times 10
        {30000, 0, 0, 0, 3000},    // after a load without time_adjust: 1/100
        {30000, 0, 70, 0, 10000},
        {30000, 3, 76, 35, 3 + 3000 + 12500},  // movesLeft / 10 and the increment added
        {30000, 0, 76, 9, 12500},              // 9 / 10 truncates to 0
        {29999, 0, 76, 0, 12490},              // 29999 / 24 = 1249 before the times 10
        {3000, 0, 76, 0, 1250},                // below one minute the share rule holds again
        {30000, 0, 100, 0, 12500},             // divisor 0 guarded: the built-in 24
        {30000, 0, 150, 0, 12500},             // negative divisor guarded likewise
        {30000, 0, 99, 0, 100000},             // 300 s would be the whole clock: a third of it
        {300, 5, 0, 0, 1000},                  // 3 s left, 5 s increment: a third, not 5.03 s
        {6000, 30, 76, 0, 20000},              // the fixed rule is capped likewise
        {-500, 0, 76, 0, 0},                   // a clock already run out gives no negative budget
        {6000, -5, 76, 0, 0},
        {INT32_MAX, 0, 99, 0, INT32_MAX},  // saturates instead of overflowing
        {30000, INT32_MAX, 76, 0, 100000},
    };
    for (const Case& c : cases) {
        testing_support::ResetEngineState();
        timeman.incrementMs = c.increment * 1000LL;
        timeman.movesLeft = c.movesLeft;
        settings.timeAdjust = c.timeAdjust;
        EXPECT_EQ(TimeBudgetMs(timeman, c.centiseconds * 10LL), c.ms)
            << c.centiseconds << " inc " << c.increment << " adjust " << c.timeAdjust << " left "
            << c.movesLeft;
    }
}

TEST(LoopMemoryBits, MapsMegabytesToTableBits) {
    // The largest table of 20-byte slots that fits in N MiB, between 2^16 and 2^27 slots
    // (2,560 MiB, the largest within the 4,096 MiB an interface may ask for); xboard's default
    // "memory 68" gets 40 MiB (2^21 slots), not 80.
    const struct {
        long megabytes;
        int bits;
    } cases[] = {{-5, 16},  {0, 16},    {2, 16},    {3, 17},    {4, 17},     {5, 18},
                 {9, 18},   {10, 19},   {19, 19},   {20, 20},   {39, 20},    {40, 21},
                 {68, 21},  {79, 21},   {80, 22},   {159, 22},  {160, 23},   {319, 23},
                 {320, 24}, {2559, 26}, {2560, 27}, {4096, 27}, {100000, 27}};
    for (const auto& c : cases) {
        const int bits = MemoryBits(c.megabytes);
        EXPECT_EQ(bits, c.bits) << c.megabytes;
        if (c.megabytes >= 2) {
            EXPECT_LE(20LL << bits, c.megabytes * 1048576LL) << c.megabytes;
        }
    }
}

TEST(LoopOptions, HashOptionsSetTheTableSize) {
    struct Case {
        std::vector<std::string> args;
        int bits, memoryAllowed;
    } cases[] = {
        {{}, 0, 1},
        {{"-hash-3"}, 16, 0},
        {{"-hash-6"}, 17, 0},
        {{"-hash-12"}, 18, 0},
        {{"-hash-22"}, 20, 0},
        {{"-hash-32"}, 19, 0},
        {{"-hash-82"}, 22, 0},
        {{"-hash-164"}, 23, 0},
        {{"-hash-22", "-hash-3"}, 20, 0},  // the argument after an option is skipped
        {{"-hash-3", "word", "-hash-6"}, 17, 0},
        {{"-hash-12", "-hash-3", "-hash-82"}, 22, 0},
        {{"-HASH-3"}, 0, 1},
        {{"-hash-64"}, 0, 1},
        {{"word", "-hash-3"}, 16, 0},
    };
    for (const Case& c : cases) {
        testing_support::ResetEngineState();
        std::vector<std::string> args = {"vexaron"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ReadOptions(static_cast<int>(args.size()), argv.data());
        std::string name;
        for (auto& a : c.args) name += a + " ";
        EXPECT_EQ(settings.requestedTtBits, c.bits) << name;
        EXPECT_EQ(settings.memoryCommandAllowed, c.memoryAllowed) << name;
    }
}

TEST(LoopCommands, PromptRule) {
    testing_support::ResetEngineState();
    EXPECT_EQ(Line(""), "");
    EXPECT_EQ(Line("   "), "\n> ");
    EXPECT_EQ(Line("ping 3"), "\n> pong 3\n");
    EXPECT_EQ(Line("xboard"), "\n> \nfeature done=0\n");
    EXPECT_EQ(Line("ping 4"), "pong 4\n");
    EXPECT_EQ(Line("   "), "");
}

TEST(LoopCommands, GoHalvesTheMoveCounter) {
    testing_support::SetUpInitialPosition();
    shell.xboardMode = 1;
    shell.gameStarted = 1;
    for (const char* move :
         {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "d2d3", "d7d6", "b1c3", "g8f6"})
        EXPECT_EQ(Line(move), "") << move;
    ASSERT_EQ(shell.moveCounter, 10);
    ASSERT_EQ(mainWorker.hist.ply, 10);
    timeman.budgetMs = 2000;
    EXPECT_EQ(Line("go"), "");
    EXPECT_EQ(shell.moveCounter, 6);
    EXPECT_EQ(timeman.movesLeft, 35);
    EXPECT_EQ(timeman.budgetMs, 2003);
    EXPECT_EQ(mainWorker.roles.forceMode, 0);
    EXPECT_EQ(mainWorker.roles.engineColour, kWhite);
}

TEST(LoopCommands, GoCounterTable) {
    struct Case {
        int moveCounter, blackStarts, movesPerSession;
        int32_t moveTime;
        int newCounter, movesLeft;
        int32_t newMoveTime;
    } cases[] = {
        {0, 0, 40, 500, 1, 0, 500},   // no moves yet: counter 1, nothing else
        {1, 0, 40, 500, 1, 40, 504},  // c = 1 halves to 0: 40 moves left
        {3, 0, 40, 0, 2, 39, 3},      {10, 1, 40, 0, 5, 36, 3},   // black started: c = 9, then 4
        {0, 1, 40, 0, 0, 0, 0},                                   // c = -1
        {11, 0, 20, 100, 6, 15, 101}, {90, 0, 40, 0, 46, -5, 0},  // -5 / 10 truncates toward zero
        {130, 0, 40, 0, 66, -25, -2},
    };
    for (const Case& c : cases) {
        testing_support::SetUpInitialPosition();
        shell.xboardMode = 1;
        shell.gameStarted = 1;
        shell.moveCounter = c.moveCounter;
        shell.blackStarts = c.blackStarts;
        timeman.movesPerSession = c.movesPerSession;
        timeman.budgetMs = c.moveTime;
        Line("go");
        EXPECT_EQ(shell.moveCounter, c.newCounter)
            << c.moveCounter << " black starts " << c.blackStarts;
        EXPECT_EQ(timeman.movesLeft, c.movesLeft) << c.moveCounter;
        EXPECT_EQ(timeman.budgetMs, c.newMoveTime) << c.moveCounter;
        EXPECT_EQ(mainWorker.roles.forceMode, 0);
        // "go" gives the engine the side on move and never changes which side that is.
        EXPECT_EQ(mainWorker.pos.sideToMove, kWhite);
        EXPECT_EQ(mainWorker.roles.engineColour, kWhite);
    }
}

TEST(LoopCommands, A2a3IsAnOrdinaryMove) {
    // A game that starts 1.a3 is played as such, also as the very first move.
    FreshLoop();
    Line("new");
    EXPECT_EQ(Line("a2a3"), "");
    EXPECT_EQ(mainWorker.hist.ply, 1);
    EXPECT_EQ(mainWorker.pos.sideToMove, kBlack);
    EXPECT_EQ(shell.moveCounter, 1);
    // The engine (black after "new") answers it.
    EXPECT_TRUE(EnginesTurn());
}

TEST(LoopCommands, SetUpKeepsTheSideOnMoveOrTheDeclaredOne) {
    // xboard's two ways to set up a position with black on move, one with white on move, and
    // the console's edit after a move. Each ends with the side to move given here.
    const struct {
        const char* before;
        int side;
    } cases[] = {
        {"new\nforce\na2a3\n", kBlack},          // the protocol's own idiom
        {"new\nforce\nblack\nforce\n", kBlack},  // when the set-up has no white pawn on a2
        {"new\nforce\n", kWhite},
        {"new\nforce\ne2e4\n", kBlack},          // edit does not change the side on move
        {"new\nforce\ne2e4\nwhite\n", kWhite},   // unless a side was declared since
        {"new\nforce\nblack\ne2e4\n", kBlack},   // a move settles the declaration
        {"new\nforce\nblack\nwhite\n", kWhite},  // the last declaration counts
    };
    for (const auto& c : cases) {
        FreshLoop();
        for (const char* p = c.before; *p;) {
            const char* e = strchr(p, '\n');
            Line(std::string(p, e));
            p = e + 1;
        }
        // The edit lines come from the input stream.
        static char editLines[] = "#\nKe1\nPd2\nc\nKe8\nPh7\n.\n";
        FILE* edit = testing_support::OpenInputText(editLines, strlen(editLines));
        ASSERT_NE(edit, nullptr);
        inputStream = edit;
        Line("edit");
        inputStream = stdin;
        fclose(edit);
        EXPECT_EQ(mainWorker.pos.sideToMove, c.side) << c.before;
        EXPECT_EQ(shell.blackStarts, c.side == kBlack ? 1 : 0) << c.before;
        EXPECT_EQ(mainWorker.hist.ply, 0);
        EXPECT_STREQ(PositionProblem(mainWorker), "");
        // "go" lets the engine play the side on move.
        Line("go");
        EXPECT_EQ(mainWorker.roles.engineColour, c.side) << c.before;
        EXPECT_TRUE(EnginesTurn());
    }
}

TEST(LoopCommands, NoLaterGoGivesOneSideTwoMovesInARow) {
    // Found by fuzzing the command loop: a black start once handed black the move at every
    // "go"; after h7-h6, e2-e3 and g7-g5 black moved again and took its own pawn en passant.
    for (const char* command : {"go", "analyze"}) {
        SCOPED_TRACE(command);
        FreshLoop();
        Line("new");
        Line("force");
        Line("black");
        Line("go");
        EXPECT_EQ(mainWorker.pos.sideToMove, kWhite);
        EXPECT_EQ(mainWorker.roles.engineColour, kWhite);
        Line("force");
        Line("e2e3");
        Line("h7h6");
        Line("e3e4");
        Line("g7g5");
        Line("e4e5");
        Line("f7f5");
        ASSERT_EQ(mainWorker.hist.ply, 6);
        ASSERT_EQ(mainWorker.pos.sideToMove, kWhite);
        if (!strcmp(command, "go")) {
            Line("black");
            Line("go");
            EXPECT_EQ(mainWorker.roles.engineColour, kWhite);
        } else {
            searchCaps.depthCap = 1;
            Line("analyze");
            searchCaps.depthCap = 0;
            Line("exit");
        }
        EXPECT_EQ(mainWorker.pos.sideToMove, kWhite);
        EXPECT_EQ(mainWorker.hist.ply, 6);
        EXPECT_STREQ(PositionProblem(mainWorker), "");
    }
}

TEST(LoopCommands, LevelTimeAndSt) {
    FreshLoop();
    timeman.incrementMs = 7 * 1000;
    timeman.budgetMs = 1234;
    // xboard writes a base with seconds as minutes:seconds; the increment after it is read.
    EXPECT_EQ(Line("level 40 5:30 0"), "");
    EXPECT_EQ(timeman.movesPerSession, 40);
    EXPECT_EQ(timeman.clockMs, 5 * 10);
    EXPECT_EQ(timeman.incrementMs, 0);
    EXPECT_EQ(timeman.budgetMs, 1234);  // level allots nothing
    Line("level 0 0:03 5");
    EXPECT_EQ(timeman.movesPerSession, 0);
    EXPECT_EQ(timeman.clockMs, 0 * 10);
    EXPECT_EQ(timeman.incrementMs, 5000);
    Line("level 0 1 0.1");  // a fractional increment is kept in milliseconds
    EXPECT_EQ(timeman.incrementMs, 100);
    Line("level 30 2 12");
    EXPECT_EQ(timeman.movesPerSession, 30);
    EXPECT_EQ(timeman.clockMs, 2 * 10);
    EXPECT_EQ(timeman.incrementMs, 12000);
    Line("level");
    Line("level 20 x 3");  // reading stops at the base that is no number
    EXPECT_EQ(timeman.movesPerSession, 20);
    EXPECT_EQ(timeman.clockMs, 2 * 10);
    EXPECT_EQ(timeman.incrementMs, 12000);

    timeman.incrementMs = 0 * 1000;
    settings.timeAdjust = 76;
    EXPECT_EQ(Line("time 30000"), "");
    EXPECT_EQ(timeman.clockMs, 30000 * 10);
    EXPECT_EQ(timeman.budgetMs, 12500);
    Line("time 6000");
    EXPECT_EQ(timeman.budgetMs, 1000);
    timeman.budgetMs = 1;
    Line("time");  // computes again with the previous reading
    EXPECT_EQ(timeman.clockMs, 6000 * 10);
    EXPECT_EQ(timeman.budgetMs, 1000);

    // st: the seconds less a twentieth (50 to 500 ms) for the move to reach the interface; the
    // time lines that follow report the clock but leave the move time alone.
    EXPECT_EQ(Line("st 5"), "");
    EXPECT_EQ(timeman.budgetMs, 4750);
    Line("time 500");
    EXPECT_EQ(timeman.budgetMs, 4750);
    EXPECT_EQ(timeman.clockMs, 500 * 10);
    EXPECT_EQ(HardLimitMs(), 4750);
    Line("st 1");
    EXPECT_EQ(timeman.budgetMs, 950);
    Line("st");
    EXPECT_EQ(timeman.budgetMs, 950000 - 500);
    Line("st 3000000");
    EXPECT_EQ(timeman.budgetMs, INT32_MAX);  // saturated
    Line("st 0.5");                          // fractions of a second, as python-chess sends them
    EXPECT_EQ(timeman.budgetMs, 450);
    Line("st 0.01");  // shorter than the margin: all of it
    EXPECT_EQ(timeman.budgetMs, 10);
    Line("st x");  // no number: the old value times 1000, less the margin
    EXPECT_EQ(timeman.budgetMs, 10000 - 500);
    // A move overhead from the settings replaces the margin, but takes at most a tenth less a
    // millisecond (the clock's resolution): the rest of a fixed move time is spent.
    settings.moveOverheadMs = 300;
    const struct {
        const char* st;
        int32_t ms;
    } overheadCases[] = {{"st 1", 901},    {"st 0.5", 451},          {"st 3", 2701},
                         {"st 3.5", 3200}, {"st 10", 9700},          {"st 0.01", 10},
                         {"st 0.02", 19},  {"st 0.001", 1},          {"st 0", 0},
                         {"st -1", -1000}, {"st 3000000", INT32_MAX}};
    for (const auto& c : overheadCases) {
        Line(c.st);
        EXPECT_EQ(timeman.budgetMs, c.ms) << c.st;
    }
    settings.moveOverheadMs = 0;
    // level ends the fixed move time: time computes the budget again. In sudden death (5 min, no
    // increment) a tenth of the base, at most 3 s, is kept back: (30000 - 300) / 24 * 10.
    Line("level 0 5 0");
    Line("time 30000");
    EXPECT_EQ(timeman.budgetMs, 12370);
    Line("time 250");  // below the reserve: the engine answers at once
    EXPECT_EQ(timeman.budgetMs, 0);
    Line("level 0 0:15 0");  // 15 s: a reserve of 1.5 s
    Line("time 1500");
    EXPECT_EQ(timeman.budgetMs, 560);
    Line("level 0 5 1");  // with an increment nothing is kept back
    Line("time 30000");
    EXPECT_EQ(timeman.budgetMs, 13500);
    Line("level 40 5 0");  // nor with moves per session
    Line("time 30000");
    EXPECT_EQ(timeman.budgetMs, 12500);
    // A move overhead of 1 s comes off the clock first: 29900 cs give (29900 / 24) * 10; a
    // clock below it counts as empty.
    settings.moveOverheadMs = 1000;
    Line("time 30000");
    EXPECT_EQ(timeman.clockMs, 29900 * 10);
    EXPECT_EQ(timeman.budgetMs, 12450);
    Line("time 60");
    EXPECT_EQ(timeman.clockMs, 0 * 10);
    EXPECT_EQ(timeman.budgetMs, 0);
    settings.moveOverheadMs = 0;
}

TEST(LoopCommands, HardLimitFollowsTheReportedClock) {
    FreshLoop();
    shell.xboardMode = 0;
    EXPECT_EQ(HardLimitMs(), 0);  // no clock reported: no limit at the console
    settings.timeAdjust = 76;
    Line("time 1500");  // 15 s: budget 620 ms, limit an eighth of the clock
    EXPECT_EQ(timeman.budgetMs, 620);
    EXPECT_EQ(HardLimitMs(), 1875);
    Line("level 0 0:03 5");
    Line("time 300");  // 3 s with a 5 s increment: budget a third, the limit not below it
    EXPECT_EQ(timeman.budgetMs, 1000);
    EXPECT_EQ(HardLimitMs(), 1000);
    Line("time 0");
    EXPECT_EQ(HardLimitMs(), 1);
    shell.analyzeMode = 1;
    EXPECT_EQ(HardLimitMs(), 0);  // analysis has no clock
    shell.analyzeMode = 0;
    Line("new");
    EXPECT_EQ(HardLimitMs(), 0);
}

TEST(LoopCommands, ExitFromAnalysisGivesBackTheGamesLimits) {
    // An analysis searches with 10,000 s and depth 96; after "exit" the next "go" thinks on the
    // game's clock again, and its hard limit is the clock's eighth, not the analysis's time.
    const struct {
        const char* name;
        std::vector<std::string> before;
        int depth;
        int32_t budget;  // what a move may take after "exit"
        int32_t hardLimit;
    } cases[] = {
        {"a reported clock", {"level 0 1 0", "time 6000", "otim 6000"}, 80, -1, 6000 * 10 / 8},
        {"a fixed time per move", {"st 2"}, 80, 1900, 1900},
        {"a depth and a clock", {"sd 5", "level 40 5 0", "time 30000"}, 5, -1, 30000 * 10 / 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshLoop();
        settings.timeAdjust = 76;
        Line("new");
        for (const std::string& l : c.before) Line(l);
        Line("force");
        searchCaps.depthCap = 1;
        Line("analyze");
        searchCaps.depthCap = 0;
        EXPECT_EQ(shell.maxDepth, 96);
        Line("exit");
        EXPECT_EQ(shell.maxDepth, c.depth);
        const int32_t budget = c.budget >= 0 ? c.budget : TimeBudgetMs(timeman, timeman.clockMs);
        EXPECT_EQ(timeman.budgetMs, budget);
        EXPECT_EQ(HardLimitMs(), c.hardLimit);
    }
    // A depth given during the analysis is the game's after it.
    FreshLoop();
    Line("new");
    Line("force");
    searchCaps.depthCap = 1;
    Line("analyze");
    Line("sd 7");
    searchCaps.depthCap = 0;
    Line("exit");
    EXPECT_EQ(shell.maxDepth, 7);
}

TEST(LoopCommands, ProtocolModeAlwaysHasAClock) {
    FreshLoop();
    Line("new");
    // No clock command at all: the default time per move, as budget and as limit.
    PrepareEngineSearch();
    EXPECT_EQ(timeman.budgetMs, kDefaultMoveMs);
    EXPECT_EQ(HardLimitMs(), kDefaultMoveMs);
    // "level" without "time": the base time stands for the clock.
    settings.timeAdjust = 76;
    Line("level 40 5 0");
    PrepareEngineSearch();
    EXPECT_EQ(timeman.budgetMs, TimeBudgetMs(timeman, 30000 * 10));
    EXPECT_EQ(HardLimitMs(), 30000 * 10 / kHardClockShare);
    // "sd" alone limits the depth only.
    Line("new");
    Line("sd 4");
    PrepareEngineSearch();
    EXPECT_EQ(shell.maxDepth, 4);
    EXPECT_EQ(HardLimitMs(), 0);
    EXPECT_GT(timeman.budgetMs, 1000000);
    // "sd" and "st" are separate limits, in either order.
    Line("st 2");
    PrepareEngineSearch();
    EXPECT_EQ(shell.maxDepth, 4);
    EXPECT_EQ(HardLimitMs(), 1900);
    Line("sd 6");
    PrepareEngineSearch();
    EXPECT_EQ(shell.maxDepth, 6);
    EXPECT_EQ(timeman.budgetMs, 1900);
    EXPECT_EQ(HardLimitMs(), 1900);
    // "level" after "st" replaces it, and "st" after "level" replaces that.
    Line("level 0 1 0");
    Line("time 6000");
    PrepareEngineSearch();
    EXPECT_EQ(timeman.fixedMoveMs, 0);
    EXPECT_EQ(timeman.budgetMs, TimeBudgetMs(timeman, 6000 * 10));
    Line("st 3");
    Line("time 6000");
    PrepareEngineSearch();
    EXPECT_EQ(timeman.budgetMs, 2850);
}

TEST(LoopCommands, SdClampsTheDepthAndEchoesTheNumber) {
    struct Case {
        const char* line;
        const char* reply;
        int depth;
    } cases[] = {
        {"sd 10", "\ndepth set to 10\n", 10},    {"sd 1", "\ndepth set to 1\n", 1},
        {"sd 127", "\ndepth set to 127\n", 127}, {"sd 0", "\ndepth set to 0\n", 1},
        {"sd -5", "\ndepth set to -5\n", 1},     {"sd 200", "\ndepth set to 200\n", 127},
        {"sd 300", "\ndepth set to 300\n", 127},
    };
    for (const Case& c : cases) {
        FreshLoop();
        EXPECT_EQ(ConsoleLine(c.line), c.reply);
        EXPECT_EQ(shell.maxDepth, c.depth) << c.line;
        EXPECT_EQ(timeman.budgetMs, 33554432) << c.line;  // the console's depth ends the time limit
        FreshLoop();
        timeman.budgetMs = 77;
        EXPECT_EQ(Line(c.line), c.reply);
        EXPECT_EQ(shell.maxDepth, c.depth) << c.line;
        EXPECT_EQ(timeman.budgetMs, 77) << c.line;  // in protocol mode it leaves the clock
    }
    FreshLoop();
    timeman.budgetMs = 77;
    EXPECT_EQ(Line("sd"), "");
    EXPECT_EQ(shell.maxDepth, 96);
    EXPECT_EQ(timeman.budgetMs, 77);
}

TEST(LoopCommands, MemoryChoosesTheLargestTableThatFits) {
    FreshLoop();
    Line("memory 12");
    EXPECT_EQ(settings.requestedTtBits, 19);
    Line("memory 68");
    EXPECT_EQ(settings.requestedTtBits, 21);
    Line("memory 250");
    EXPECT_EQ(settings.requestedTtBits, 23);
    Line("memory 4");
    Line("memory");  // maps the previous number again
    EXPECT_EQ(settings.requestedTtBits, 17);
    EXPECT_EQ(mainWorker.tt.nrTtBits, 18);  // the table itself is rebuilt only by a new game
    settings.memoryCommandAllowed = 0;
    Line("memory 100");
    EXPECT_EQ(settings.requestedTtBits, 17);
    // The remembered number is loop state: a fresh start forgets it, as a new process would.
    FreshLoop();
    Line("memory 150");
    EXPECT_EQ(settings.requestedTtBits, 22);
    FreshLoop();
    Line("memory");
    EXPECT_EQ(settings.requestedTtBits, 16);
}

TEST(LoopCommands, RepliesOfTheSimpleCommands) {
    struct Case {
        const char* line;
        const char* reply;
    } cases[] = {
        {"ping 7", "pong 7\n"},
        {"ping -2 x", "pong -2\n"},
        {"ping", ""},
        {"variant normal", ""},
        {"variant nocastle", ""},
        {"variant suicide", "unknown variant\n"},
        {"name Fred Smith", "opponent's name is Fred Smith\n"},
        {"post", "Thinking output (pv lines) is on\n"},
        {"nopost", "Thinking output (pv lines) is off\n"},
        {"told hello there", "tellics kibitz hello there\n\ntellics draw\n"},
        {"whispered x", ""},
        {"heardkibitz x", ""},
        {"heardshout x", ""},
        {"heardsshout x", ""},
        {"rating 1 2", ""},
        {"otim 100", ""},
        {"random", ""},
        {"computer", ""},
        {"easy", ""},
        {"hard", ""},
        {"accepted draw", ""},
        {"rejected x", ""},
        {"exit", "Error (unknown command): exit\n"},  // no command outside analysis
        {"hint", "Error (unknown command): hint\n"},
        {"Ping 5", "Error (unknown command): Ping\n"},  // commands are case-sensitive
    };
    // After a move, where an unknown word is answered: the commands without effect stay silent.
    for (const Case& c : cases) {
        FreshLoop();
        shell.moveCounter = 1;
        EXPECT_EQ(ConsoleLine(c.line), c.reply) << c.line;
    }
    // In protocol mode the name is kept whole and not echoed, "exit" outside analysis is
    // harmless, and unknown words are answered from the start.
    const Case protocol[] = {{"name Fred Smith", ""},
                             {"exit", ""},
                             {"hint", "Error (unknown command): hint\n"},
                             {"ping 7", "pong 7\n"},
                             {"bk", "Error (unknown command): bk\n"}};
    for (const Case& c : protocol) {
        FreshLoop();
        EXPECT_EQ(Line(c.line), c.reply) << c.line;
    }
    FreshLoop();
    Line("name  DrawMaster 2000 ");
    EXPECT_STREQ(shell.opponentName, "DrawMaster 2000");
    FreshLoop();
    Line("nopost");
    EXPECT_EQ(shell.postThinking, 0);
    Line("post");
    EXPECT_EQ(shell.postThinking, 1);
}

TEST(LoopCommands, UnknownWordsAfterTheFirstMove) {
    FreshLoop();
    shell.moveCounter = 1;
    EXPECT_EQ(ConsoleLine("hint"), "Error (unknown command): hint\n");
    EXPECT_EQ(ConsoleLine("exit now"), "Error (unknown command): exit\n");
    EXPECT_EQ(ConsoleLine("e4xd5"), "Error (unknown command): e4xd5\n");
    EXPECT_EQ(ConsoleLine("Ping 5"), "Error (unknown command): Ping\n");
    EXPECT_EQ(shell.maxDepth, 96);
    shell.analyzeMode = 1;
    EXPECT_EQ(Line("exit"), "");
    EXPECT_EQ(shell.analyzeMode, 0);
    EXPECT_EQ(mainWorker.roles.forceMode, 1);
}

TEST(LoopCommands, IcsModeAddsTellicsLines) {
    FreshLoop();
    Line("ics freechess.org");
    EXPECT_EQ(shell.icsMode, 1);
    EXPECT_EQ(ConsoleLine("name Bob"),
              "opponent's name is Bob\ntellics say Vexaron is playing Bob\n");
    EXPECT_EQ(Line("name Bob Fischer"), "tellics say Vexaron is playing Bob Fischer\n");
    Line("ics -");
    EXPECT_EQ(shell.icsMode, 0);
    EXPECT_EQ(ConsoleLine("name Bob"), "opponent's name is Bob\n");
}

TEST(LoopCommands, ColourAndModeCommands) {
    FreshLoop();
    Line("new");
    Line("white");
    EXPECT_EQ(mainWorker.roles.engineColour, kBlack);
    Line("black");
    EXPECT_EQ(mainWorker.roles.engineColour, kWhite);
    EXPECT_EQ(shell.moveCounter, 1);
    // The engine now has white, white is on move and force mode is off, yet it waits for "go".
    EXPECT_EQ(mainWorker.roles.forceMode, 0);
    EXPECT_FALSE(EnginesTurn());
    Line("go");
    EXPECT_TRUE(EnginesTurn());
    Line("result 1-0 {White mates}");
    EXPECT_EQ(mainWorker.roles.engineColour, kBlack);
    EXPECT_EQ(mainWorker.roles.forceMode, 1);  // the game is over: no further move until a new game
    mainWorker.roles.engineColour = kWhite;
    Line("force");
    EXPECT_EQ(mainWorker.roles.engineColour, kBlack);
    EXPECT_EQ(mainWorker.roles.forceMode, 1);

    // With bookthinker the colours are the other way round.
    FreshLoop();
    settings.useBookthinker = 1;
    Line("white");
    EXPECT_EQ(mainWorker.roles.engineColour, kWhite);
    Line("black");
    EXPECT_EQ(mainWorker.roles.engineColour, kBlack);
}

TEST(LoopCommands, QuestionMarkOutsideASearchChangesNothing) {
    // Move Now is read by the search itself; as a command it has nothing to stop.
    for (const int found : {0, 1}) {
        FreshLoop();
        mainWorker.roles.forceMode = 0;
        mainWorker.roles.engineColour = kWhite;
        if (found) shell.bestMove.from = MakeSquare(5, 2);
        EXPECT_EQ(Line("?"), "");
        EXPECT_EQ(mainWorker.roles.forceMode, 0);
        EXPECT_EQ(mainWorker.roles.engineColour, kWhite);
        EXPECT_EQ(mainWorker.search.stopSearch, 0);
        EXPECT_EQ(mainWorker.search.gameOver, 0);
    }
}

TEST(LoopRegression, FuzzedGameWithCappedDepthFinishes) {
    // Found by fuzzing the command loop: a self-played game at depth 2 reached a middle-game
    // position with both kings in the open, where the quiescence search (which tries the king's
    // quiet moves before the endgame) ran for more than a quarter of an hour. With its depth
    // bound every "go" is answered at once.
    static const char kInput[] =
        "ce\377\001\212\0002#\366\321\365\000\221\231\231\314rve\014\000o\nem\213o\ne\ngo\n\neme\n"
        "go\ne\ne\n+e\ngo\ne\ne\ngo\ne\ne\ne\ngo\321\365\000\nem\n\neo\nem\ne\ngo\ne\000\000\000"
        "\006\000\000\000g";
    std::string input(kInput, sizeof kInput - 1);
    ASSERT_EQ(input.size(), 94u);
    FreshLoop();
    searchCaps.depthCap = 2;
    ResetProcessState();
    settings.requestedTtBits = 10;
    FILE* in = testing_support::OpenInputText(input.data(), input.size());
    ASSERT_NE(in, nullptr);
    inputStream = in;
    const std::string out = CaptureOutput([] {
        CommandLoop();
        PrintAllocationCounts(mainWorker);
    });
    inputStream = stdin;
    fclose(in);
    searchCaps.depthCap = 0;
    size_t moves = 0;
    for (size_t at = 0; (at = out.find("\nmove ", at)) != std::string::npos; ++at) ++moves;
    EXPECT_GE(moves, 8u);
    EXPECT_NE(out.find("Allocated move lists: 0\nAllocated path moves: 0\n"), std::string::npos);
    EXPECT_LT(mainWorker.search.nodeCount, 2000000u);
}

namespace {
// Runs CheckInputWhileSearching on a memory stream holding the text.
struct QueuedInput {
    explicit QueuedInput(const char* text) : data(text) {
        stream = testing_support::OpenInputText(data.data(), data.size());
        inputStream = stream;
        inputWaiting = StreamHasInput;
    }
    ~QueuedInput() {
        inputStream = stdin;
        fclose(stream);
    }
    std::string data;
    FILE* stream;
};

std::string NextLine() {
    char line[kLineSize];
    return ReadLine(line) ? std::string(line) : std::string("(end)");
}
}  // namespace

TEST(LoopInput, AGameSearchQueuesLinesAndStopsOnlyForMoveNow) {
    FreshLoop();
    shell.xboardMode = 0;  // at the console only "?" ends a game search
    QueuedInput input("ping 1\n?\nforce\n.\n");
    EXPECT_TRUE(CheckInputWhileSearching());  // "?" is used up: play now
    EXPECT_EQ(inputQueue.count, 1);
    EXPECT_FALSE(CheckInputWhileSearching());  // the rest is queued, the search goes on
    EXPECT_EQ(inputQueue.count, 3);
    EXPECT_FALSE(CheckInputWhileSearching());  // the end of input does not stop a game search
    EXPECT_EQ(inputQueue.ended, 1);
    EXPECT_EQ(NextLine(), "ping 1\n");
    EXPECT_EQ(NextLine(), "force\n");
    EXPECT_EQ(NextLine(), ".\n");
    EXPECT_EQ(NextLine(), "(end)");
}

TEST(LoopInput, InProtocolModeCommandsThatLeaveTheGameEndItsSearch) {
    const char* leaving[] = {"result 1-0 {x}",
                             "force",
                             "new",
                             "edit",
                             "undo",
                             "remove",
                             "setboard 8/8/8/8/8/8/8/8 w - - 0 1",
                             "exit"};
    for (const char* word : leaving) {
        FreshLoop();
        const std::string text = std::string("ping 1\n") + word + "\nping 2\n";
        QueuedInput input(text.c_str());
        EXPECT_TRUE(CheckInputWhileSearching()) << word;
        EXPECT_EQ(shell.searchAbandoned, 1) << word;
        EXPECT_EQ(NextLine(), "ping 1\n");
        EXPECT_EQ(NextLine(), std::string(word) + "\n");
    }
    // Everything else waits for the move.
    FreshLoop();
    QueuedInput input("ping 1\ntime 100\notim 100\nusermove e7e5\n");
    EXPECT_FALSE(CheckInputWhileSearching());
    EXPECT_EQ(shell.searchAbandoned, 0);
    EXPECT_EQ(inputQueue.count, 4);
}

TEST(LoopInput, ALineTooLongIsRefusedWhole) {
    FreshLoop();
    // A name whose tail at the buffer's end would read as "quit".
    const std::string longLine = "name " + std::string(kLineSize - 6, 'z') + "quit\nping 3\n";
    QueuedInput input(longLine.c_str());
    char line[kLineSize];
    ASSERT_TRUE(ReadLine(line));
    EXPECT_EQ(line[0], kOverlongLine);
    const std::string out = CaptureOutput([&] { HandleLine(line); });
    EXPECT_EQ(out.rfind("Error (line too long): name zzz", 0), 0u) << out;
    EXPECT_EQ(shell.opponentName[0], '\0');
    EXPECT_EQ(NextLine(), "ping 3\n");
    // A line of exactly 255 characters is still read whole.
    FreshLoop();
    const std::string full = "ping 4" + std::string(kLineSize - 8, ' ') + "\n";
    QueuedInput input2(full.c_str());
    ASSERT_TRUE(ReadLine(line));
    EXPECT_EQ(std::string(line), full);
}

TEST(LoopInput, AnyLineButAStatusRequestEndsAnAnalysis) {
    FreshLoop();
    shell.analyzeMode = 1;
    QueuedInput input(".\n.\ne2e4\nexit\n");
    EXPECT_TRUE(CheckInputWhileSearching());  // both "." skipped, e2e4 ends the search
    EXPECT_EQ(inputQueue.count, 1);
    EXPECT_EQ(NextLine(), "e2e4\n");
    EXPECT_TRUE(CheckInputWhileSearching());
    EXPECT_EQ(NextLine(), "exit\n");
    EXPECT_TRUE(CheckInputWhileSearching());  // the interface has gone: the analysis ends
    EXPECT_EQ(inputQueue.ended, 1);
    EXPECT_EQ(NextLine(), "(end)");
}

TEST(LoopInput, AFullQueueLeavesTheRestInTheStream) {
    FreshLoop();
    std::string text;
    for (int i = 0; i < kQueuedLines + 5; ++i) text += "ping " + std::to_string(i) + "\n";
    QueuedInput input(text.c_str());
    EXPECT_FALSE(CheckInputWhileSearching());
    EXPECT_EQ(inputQueue.count, kQueuedLines);
    EXPECT_EQ(inputQueue.ended, 0);
    for (int i = 0; i < kQueuedLines + 5; ++i)
        EXPECT_EQ(NextLine(), "ping " + std::to_string(i) + "\n");
    EXPECT_EQ(NextLine(), "(end)");
}

TEST(LoopCommands, NumbersBeyond32BitsSaturate) {
    // "time 4294967295" once wrapped to -1: no time at all, the engine moved at once.
    FreshLoop();
    settings.timeAdjust = 76;
    Line("time 4294967295");
    EXPECT_EQ(timeman.clockMs, INT32_MAX * 10LL);
    EXPECT_GT(timeman.budgetMs, 1000000);
    EXPECT_EQ(Line("ping 99999999999"), "pong 2147483647\n");
    EXPECT_EQ(Line("ping -99999999999"), "pong -2147483648\n");
    EXPECT_EQ(Line("ping 12abc"), "pong 12\n");
    EXPECT_EQ(Line("ping abc"), "");
    Line("sd 99999999999");
    EXPECT_EQ(shell.maxDepth, 127);
}

// A new game, a set-up and a loaded position start with empty history counters: counters from
// the previous game would otherwise order the first search's moves.
TEST(LoopCommands, NewGameAndSetUpsEmptyTheHistoryCounters) {
    struct Case {
        std::vector<std::string> before;
        std::string line;  // the line that must empty the counters
        std::vector<std::string> after;
    } cases[] = {
        {{}, "new", {}},
        {{"new", "force"}, "edit", {"#", "Ke1", "Pe2", "c", "Ke8", "."}},
    };
    for (const Case& c : cases) {
        FreshLoop();
        for (const std::string& l : c.before) Line(l);
        mainWorker.historyTable[1][0x24][0x34] = 77;
        mainWorker.historyTable[0][0x95][0x85] = 5;
        Line(c.line);
        for (const std::string& l : c.after) Line(l);
        EXPECT_EQ(mainWorker.historyTable[1][0x24][0x34], 0) << c.line;
        EXPECT_EQ(mainWorker.historyTable[0][0x95][0x85], 0) << c.line;
    }
    mainWorker.historyTable[1][0x24][0x34] = 77;
    CaptureOutput([] { EXPECT_TRUE(LoadFen("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1")); });
    EXPECT_EQ(mainWorker.historyTable[1][0x24][0x34], 0) << "LoadFen";
}
