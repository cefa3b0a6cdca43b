// The engine hears the interface while it searches: lines sent through a pipe at set times
// end an analysis, Move Now plays at once, and the game goes on normally afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

using testing_support::RunEngineTimed;
using testing_support::TimedRun;

namespace {

// The first printed line that starts with the text, or nullptr.
const testing_support::TimedLine* Find(const TimedRun& run, const std::string& start) {
    for (const auto& l : run.lines)
        if (l.text.rfind(start, 0) == 0) return &l;
    return nullptr;
}

std::string Transcript(const TimedRun& run) {
    std::string t;
    for (const auto& l : run.lines)
        t += std::to_string(l.seconds).substr(0, 5) + " " + l.text + "\n";
    return t;
}

// Thinking lines: " 7 8 37 719198  e2-e3 ..." (depth, score, time, nodes, line).
int DepthOf(const std::string& text) {
    int depth = 0, score = 0;
    unsigned long cs = 0, nodes = 0;
    return sscanf(text.c_str(), "%d %d %lu %lu", &depth, &score, &cs, &nodes) == 4 ? depth : 0;
}

// The answer must come well within this many seconds; without the input check the engine
// would answer after its analysis budget of nearly three hours, or after 30 s for "st 30".
constexpr double kPrompt = 2.0;

}  // namespace

TEST(Responsive, AMoveOrUndoEndsTheAnalysisAndExitLeavesIt) {
    // A move during analysis: the new position is analysed, "exit" leaves analysis, and the move
    // is on the board (taking it back names it).
    const std::vector<testing_support::TimedStep> withMove = {
        {0, "xboard"},  {0, "protover 2"}, {0, "new"},    {0, "post"},   {0, "analyze"},
        {1000, "e2e4"}, {500, "exit"},     {0, "ping 1"}, {300, "undo"}, {0, "ping 2"}};
    TimedRun run = RunEngineTimed(withMove);
    const auto* pong = Find(run, "pong 1");
    ASSERT_NE(pong, nullptr) << Transcript(run);
    EXPECT_LT(pong->seconds - run.sent[7], kPrompt) << Transcript(run);
    EXPECT_NE(Find(run, "Undoing move 1. e2-e4"), nullptr) << Transcript(run);
    EXPECT_NE(Find(run, "pong 2"), nullptr);
    // After the move the analysis started again at depth 1, for black.
    bool restarted = false;
    for (const auto& l : run.lines)
        if (l.seconds > run.sent[5] && DepthOf(l.text) == 1) restarted = true;
    EXPECT_TRUE(restarted) << Transcript(run);
    EXPECT_EQ(run.exitStatus, 0);

    // The same with undo of a move played before the analysis.
    const std::vector<testing_support::TimedStep> withUndo = {
        {0, "xboard"},  {0, "new"},     {0, "force"},  {0, "e2e4"},  {0, "post"},
        {0, "analyze"}, {1000, "undo"}, {500, "exit"}, {0, "ping 3"}};
    run = RunEngineTimed(withUndo);
    const auto* undone = Find(run, "Undoing move 1. e2-e4");
    ASSERT_NE(undone, nullptr) << Transcript(run);
    EXPECT_LT(undone->seconds - run.sent[6], kPrompt);
    pong = Find(run, "pong 3");
    ASSERT_NE(pong, nullptr) << Transcript(run);
    EXPECT_LT(pong->seconds - run.sent[8], kPrompt);
}

TEST(Responsive, StatusRequestsDoNotDisturbTheAnalysis) {
    // xboard sends "." every few seconds in analysis: the search neither ends nor starts over.
    const std::vector<testing_support::TimedStep> steps = {
        {0, "xboard"}, {0, "new"}, {0, "post"},   {0, "analyze"},
        {600, "."},    {600, "."}, {600, "exit"}, {0, "ping 1"}};
    const TimedRun run = RunEngineTimed(steps);
    int lastDepth = 0;
    for (const auto& l : run.lines) {
        const int d = DepthOf(l.text);
        if (d == 0) continue;
        // A depth may show several lines (each new best move), but never goes back.
        EXPECT_TRUE(d == lastDepth || d == lastDepth + 1)
            << "the analysis started over at " << l.seconds << "\n"
            << Transcript(run);
        lastDepth = d;
    }
    EXPECT_GE(lastDepth, 5) << Transcript(run);
    EXPECT_EQ(Find(run, "Error"), nullptr);
    EXPECT_EQ(Find(run, "Illegal"), nullptr);
    ASSERT_NE(Find(run, "pong 1"), nullptr) << Transcript(run);
}

TEST(Responsive, MoveNowPlaysAtOnceAndTheGameGoesOn) {
    // 30 s a move; "?" after a second makes the engine move at once, every time.
    const std::vector<testing_support::TimedStep> steps = {
        {0, "xboard"}, {0, "new"},    {0, "st 30"}, {0, "go"},
        {1000, "?"},   {500, "e7e5"}, {1000, "?"},  {500, "ping 1"}};
    const TimedRun run = RunEngineTimed(steps);
    std::vector<const testing_support::TimedLine*> moves;
    for (const auto& l : run.lines)
        if (l.text.rfind("move ", 0) == 0) moves.push_back(&l);
    ASSERT_EQ(moves.size(), 2u) << Transcript(run);
    EXPECT_GT(moves[0]->seconds, run.sent[4]);
    EXPECT_LT(moves[0]->seconds - run.sent[4], kPrompt);
    EXPECT_GT(moves[1]->seconds, run.sent[6]);
    EXPECT_LT(moves[1]->seconds - run.sent[6], kPrompt);
    EXPECT_NE(Find(run, "pong 1"), nullptr) << Transcript(run);
    EXPECT_EQ(Find(run, "Illegal"), nullptr) << Transcript(run);
}

TEST(Responsive, LinesSentDuringAGameSearchAreHandledAfterTheMoveInOrder) {
    // Sent while the engine thinks (st 2): they wait until its move, and are then handled in
    // the order sent; quit at the end ends the process.
    const std::vector<testing_support::TimedStep> steps = {
        {0, "xboard"},   {0, "new"},      {0, "st 2"},   {0, "go"},
        {300, "ping 1"}, {0, "otim 100"}, {0, "ping 2"}, {3000, "quit"}};
    const TimedRun run = RunEngineTimed(steps);
    const auto* move = Find(run, "move ");
    const auto* pong1 = Find(run, "pong 1");
    const auto* pong2 = Find(run, "pong 2");
    ASSERT_TRUE(move && pong1 && pong2) << Transcript(run);
    EXPECT_GT(move->seconds - run.sent[3], 1.0);  // the search was not cut short
    EXPECT_LE(move->seconds, pong1->seconds);
    EXPECT_LE(pong1->seconds, pong2->seconds);
    EXPECT_NE(Find(run, "vexaron terminating!"), nullptr);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Responsive, CommandsThatLeaveTheGameEndItsSearchWithNoMove) {
    // 30 s a move: "force", "new" or "result" sent after half a second ends the search at once,
    // no move follows, and the ping after it is answered at once.
    for (const char* leave : {"force", "new", "result 1-0 {White resigns}"}) {
        const std::vector<testing_support::TimedStep> steps = {
            {0, "xboard"}, {0, "new"},    {0, "st 30"},  {0, "go"},
            {500, leave},  {0, "ping 1"}, {1500, "quit"}};
        const TimedRun run = RunEngineTimed(steps);
        const auto* pong = Find(run, "pong 1");
        ASSERT_NE(pong, nullptr) << Transcript(run);
        EXPECT_LT(pong->seconds - run.sent[5], kPrompt) << leave << "\n" << Transcript(run);
        EXPECT_EQ(Find(run, "move "), nullptr) << leave << "\n" << Transcript(run);
    }
}
