// The protocol mode as clients other than xboard drive it: set-ups by FEN, thinking lines that
// clients parse, excluded moves, mate scores, games that go on after their end, long games.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

using testing_support::HasLine;
using testing_support::Lines;
using testing_support::RunEngineBinary;
using testing_support::RunEngineTimed;
using testing_support::TimedStep;

namespace {

const char* const kStart = "xboard\nprotover 2\nnew\nforce\n";

// Thinking lines: depth, score, centiseconds, nodes and the moves, one blank apart.
struct Thinking {
    int depth;
    long score;
    std::vector<std::string> pv;
};
std::vector<Thinking> ThinkingLines(const std::string& text) {
    static const std::regex form(
        "^(\\d+) (-?\\d+) (\\d+) (\\d+)((?: [a-h][1-8][a-h][1-8][qrbn]?)+)$");
    std::vector<Thinking> found;
    for (const std::string& line : Lines(text)) {
        std::smatch m;
        if (!std::regex_match(line, m, form)) continue;
        Thinking t{std::stoi(m[1]), std::stol(m[2]), {}};
        std::istringstream moves(m[5].str());
        for (std::string mv; moves >> mv;) t.pv.push_back(mv);
        found.push_back(t);
    }
    return found;
}

std::vector<std::string> MovesPlayed(const std::string& text) {
    std::vector<std::string> moves;
    for (const std::string& line : Lines(text))
        if (line.rfind("move ", 0) == 0) moves.push_back(line.substr(5));
    return moves;
}

}  // namespace

TEST(Protocol2Setboard, LegalPositionsAreSetUpAndOthersRefused) {
    struct Case {
        const char* fen;
        bool legal;
        const char* move;  // tried after the set-up
        bool moveLegal;
    } cases[] = {
        // The en passant square is kept: exf6 is legal at once.
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", true, "e5f6", true},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", true, "e5f6", false},
        // Castling only with the right in the FEN, even with king and rook at home.
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", true, "e1g1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", true, "e1g1", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w K - 0 1", true, "e1c1", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R b kq - 0 1", true, "e8c8", true},
        // A right whose rook has left is dropped.
        {"r3k3/8/8/8/8/8/8/R3K2R b kq - 0 1", true, "e8g8", false},
        // Black to move, counters missing.
        {"4k3/8/8/8/8/8/4P3/4K3 b - -", true, "e8d7", true},
        {"4k3/8/8/8/8/8/4P3/4K3 b - -", true, "e2e4", false},
        // Not positions of chess: the old game (the start position) stays.
        {"8/8/8/8/8/8/8/8 w - - 0 1", false, "e2e4", true},  // how pychess parks an analysis engine
        {"4k3/8/8/8/8/8/8/4KK2 w - - 0 1", false, "e2e4", true},
        {"4k2P/8/8/8/8/8/8/4K3 w - - 0 1", false, "e2e4", true},
        {"4k2R/8/8/8/8/8/8/4K3 w - - 0 1", false, "e2e4",
         true},  // white on move could take the king
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", false, "e2e4", true},
        {"4k3/8/8/8/8/8/8/4K4 w - - 0 1", false, "e2e4", true},
        {"4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", false, "e2e4", true},
        {"PPPPPPPP/PPPPPPPP/PPPPPPPP/8/8/8/k7/K7 w - - 0 1", false, "e2e4", true},
        {"4k3/8/8/8/8/8/8/4K3 w XY - 0 1", false, "e2e4", true},
        {"", false, "e2e4", true},
    };
    for (const Case& c : cases) {
        const auto run = RunEngineBinary(std::string(kStart) + "setboard " + c.fen + "\nusermove " +
                                         c.move + "\nping 1\n");
        EXPECT_EQ(HasLine(run.output, std::string("tellusererror Illegal position: ") + c.fen),
                  !c.legal)
            << c.fen << "\n"
            << run.output;
        EXPECT_EQ(HasLine(run.output, std::string("Illegal move: ") + c.move), !c.moveLegal)
            << c.fen << " " << c.move;
        EXPECT_TRUE(HasLine(run.output, "pong 1"));
    }
}

TEST(Protocol2Setboard, TheEngineMovesFromTheSetUpForEitherSide) {
    const char* fens[] = {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                          "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"};
    for (const char* fen : fens) {
        const auto run =
            RunEngineBinary(std::string(kStart) + "setboard " + fen + "\nsd 3\ngo\nping 1\n");
        const auto moves = MovesPlayed(run.output);
        ASSERT_EQ(moves.size(), 1u) << run.output;
        // Black's first move starts on rank 7 or 8, white's on rank 5 or lower here.
        const char rank = moves[0][1];
        if (std::string(fen).find(" b ") != std::string::npos)
            EXPECT_TRUE(rank == '7' || rank == '8') << moves[0];
        else
            EXPECT_LE(rank, '5') << moves[0];
    }
}

TEST(Protocol2GameEnd, ClaimsUseTheSetUpsClockAndTheEngineStaysForTheNextGame) {
    // Halfmove clock 100: the engine claims the draw at once; with 0 it plays. After its claim
    // it answers and plays the next game.
    const std::string fen = "8/8/8/4k3/8/8/3QK3/8 w - - ";
    auto run =
        RunEngineBinary(std::string(kStart) + "option use_fifty_move_rule=1\nsetboard " + fen +
                        "100 80\nsd 2\ngo\nping 1\nnew\nsd 2\nusermove e2e4\nping 2\n");
    EXPECT_TRUE(HasLine(run.output, "1/2-1/2 {Draw by fifty move rule}")) << run.output;
    auto moves = MovesPlayed(run.output);
    ASSERT_EQ(moves.size(), 1u) << run.output;  // black's reply in the next game
    EXPECT_TRUE(HasLine(run.output, "pong 2"));
    run = RunEngineBinary(std::string(kStart) + "option use_fifty_move_rule=1\nsetboard " + fen +
                          "98 80\nsd 2\ngo\nping 1\n");
    EXPECT_FALSE(HasLine(run.output, "1/2-1/2 {Draw by fifty move rule}")) << run.output;
    EXPECT_EQ(MovesPlayed(run.output).size(), 1u);
    // A resignation ends the game, not the process.
    run = RunEngineBinary(std::string(kStart) +
                          "option use_resign=1\noption resign_count=1\noption resign_score=50\n"
                          "setboard 4k3/8/8/8/8/8/8/qqq1K3 w - - 0 1\nsd 2\ngo\nping 1\nnew\nsd "
                          "1\nusermove d2d4\nping 2\n");
    EXPECT_TRUE(HasLine(run.output, "resign")) << run.output;
    EXPECT_TRUE(HasLine(run.output, "pong 2")) << run.output;
    EXPECT_EQ(MovesPlayed(run.output).size(), 1u) << run.output;
}

TEST(Protocol2Thinking, LinesCarryCoordinateMovesAndTheLastShowsTheMovePlayed) {
    const char* fens[] = {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    for (const char* fen : fens) {
        const auto run =
            RunEngineBinary(std::string(kStart) + "setboard " + fen + "\npost\nsd 5\ngo\n");
        const auto lines = ThinkingLines(run.output);
        const auto moves = MovesPlayed(run.output);
        ASSERT_EQ(moves.size(), 1u) << run.output;
        ASSERT_GE(lines.size(), 5u) << run.output;
        EXPECT_EQ(lines.back().pv.front(), moves[0]) << run.output;
        EXPECT_EQ(lines.back().depth, 5);
        for (const auto& t : lines) EXPECT_LT(t.score > 0 ? t.score : -t.score, 100000) << fen;
    }
}

TEST(Protocol2Thinking, MateScoresCountMovesAndHoldInLongGames) {
    // Scholar's mate is one move away; before it, 480 plies of knight moves, beyond the ply at
    // which mate distances once went wrong.
    std::string shuffle;
    for (int i = 0; i < 120; ++i) shuffle += "g1f3\ng8f6\nf3g1\nf6g8\n";
    const std::string mateInOne = "e2e4\ne7e5\nf1c4\nb8c6\nd1h5\ng8f6\n";
    for (const std::string& before : {std::string(), shuffle}) {
        const auto run =
            RunEngineBinary(std::string(kStart) + before + mateInOne + "post\nsd 4\ngo\nping 1\n");
        const auto lines = ThinkingLines(run.output);
        ASSERT_FALSE(lines.empty()) << run.output;
        EXPECT_EQ(lines.back().score, 100001) << run.output.substr(run.output.size() - 600);
        EXPECT_EQ(MovesPlayed(run.output), std::vector<std::string>{"h5f7"});
        EXPECT_TRUE(HasLine(run.output, "1-0 {White mates}"));
        EXPECT_TRUE(HasLine(run.output, "pong 1"));
    }
    // Black's only move, Kg8, allows Ra8 mate: black is mated in one, -100001.
    const auto run = RunEngineBinary(std::string(kStart) +
                                     "setboard 7k/8/6K1/8/8/8/8/R7 b - - 0 1\npost\nsd 4\ngo\n");
    const auto lines = ThinkingLines(run.output);
    ASSERT_FALSE(lines.empty()) << run.output;
    EXPECT_EQ(lines.back().score, -100001) << run.output;
}

TEST(Protocol2Analysis, ExcludedMovesAreLeftOut) {
    const std::vector<TimedStep> steps = {
        {0, "xboard"},       {0, "protover 2"},    {0, "new"},          {0, "post"},
        {0, "analyze"},      {200, "exclude all"}, {0, "include g1f3"}, {600, "include b1c3"},
        {0, "exclude g1f3"}, {600, "exit"},        {0, "ping 1"}};
    const auto run = RunEngineTimed(steps, 5000);
    std::string afterFirst, afterSecond;
    for (const auto& l : run.lines) {
        // Lines printed well after a change and before the next one.
        if (l.seconds > run.sent[9]) break;
        if (l.seconds > run.sent[8] + 0.05)
            afterSecond += l.text + "\n";
        else if (l.seconds > run.sent[6] + 0.05 && l.seconds < run.sent[7])
            afterFirst += l.text + "\n";
    }
    const auto first = ThinkingLines(afterFirst), second = ThinkingLines(afterSecond);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    for (const auto& t : first) EXPECT_EQ(t.pv.front(), "g1f3");
    for (const auto& t : second) EXPECT_EQ(t.pv.front(), "b1c3");
    bool pong = false;
    for (const auto& l : run.lines) pong = pong || l.text == "pong 1";
    EXPECT_TRUE(pong);
}

TEST(Protocol2Names, ANameIsNeverEchoedWhereAClientCouldMisreadIt) {
    const auto run = RunEngineBinary(std::string(kStart) +
                                     "name DrawMaster offers a draw\nname resign\nping 1\n");
    for (const std::string& line : Lines(run.output)) {
        EXPECT_EQ(line.find("DrawMaster"), std::string::npos) << line;
        EXPECT_NE(line, "resign");
    }
    EXPECT_EQ(testing_support::XboardReactions(run.output), std::vector<std::string>{})
        << run.output;
    EXPECT_TRUE(HasLine(run.output, "pong 1"));
}

TEST(Protocol2Analysis, GoWithEveryMoveExcludedLeavesTheEngineAnswering) {
    // Found by the command-loop fuzzer: the engine, told to move with every move excluded, has
    // nothing to play; it must not search again and again.
    const auto run = RunEngineBinary("xboard\nnew\nforce\nanalyze\nexclude all\ngo\nping 1\n");
    EXPECT_TRUE(HasLine(run.output, "pong 1")) << run.output;
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Protocol2Clock, AFixedTimePerMoveIsUsedInFull) {
    // "st N" with the recommended settings (a move overhead of 300 ms and the soft time stop):
    // the overhead is kept back for the interface's lag, never more than a tenth, so the move
    // comes between 0.9 N and N + 100 ms. The engine without a settings file keeps its own
    // margin of a twentieth, which "st 1" shows inside the same bounds.
    const struct {
        bool played;
        const char* st;
        double seconds;
    } cases[] = {
        {true, "st 1", 1.0}, {true, "st 0.3", 0.3}, {true, "st 2", 2.0}, {false, "st 1", 1.0}};
    for (const auto& c : cases) {
        std::vector<std::string> args;
        if (c.played) args = {"-settings", VEXARON_PLAYED_SETTINGS};
        const auto run = RunEngineTimed({{0, "xboard"},
                                         {0, "protover 2"},
                                         {0, "new"},
                                         {0, c.st},
                                         {200, "go"},
                                         {static_cast<int>(c.seconds * 1000) + 1500, "quit"}},
                                        5000, args);
        double move = -1;
        for (const auto& l : run.lines)
            if (l.text.rfind("move ", 0) == 0 && move < 0) move = l.seconds;
        ASSERT_GE(move, 0) << c.st << (c.played ? " played" : " designed");
        const double took = move - run.sent[4];
        EXPECT_GE(took, 0.9 * c.seconds) << c.st << (c.played ? " played" : " designed");
        EXPECT_LE(took, c.seconds + 0.1) << c.st << (c.played ? " played" : " designed");
    }
}

TEST(Protocol2Clock, WithoutAnyClockEachMoveTakesTheShortDefault) {
    // gnome-chess's exchange: no "protover", "new" or clock command. Each move of the engine's
    // comes within the default time per move (200 ms) and a margin, for the engine without a
    // settings file and with the recommended one, so that a one-minute clock kept by the
    // interface is never run out.
    for (bool played : {false, true}) {
        std::vector<std::string> args;
        if (played) args = {"-settings", VEXARON_PLAYED_SETTINGS};
        const auto run = RunEngineTimed({{0, "xboard"},
                                         {0, "random"},
                                         {0, "hard"},
                                         {300, "e2e4"},
                                         {1000, "force"},
                                         {0, "d2d4"},
                                         {0, "go"},
                                         {1000, "quit"}},
                                        5000, args);
        std::vector<double> moves;
        for (const auto& l : run.lines)
            if (l.text.rfind("move ", 0) == 0) moves.push_back(l.seconds);
        ASSERT_EQ(moves.size(), 2u) << (played ? "played" : "designed");
        EXPECT_LE(moves[0] - run.sent[3], 0.2 + 0.1) << (played ? "played" : "designed");
        EXPECT_LE(moves[1] - run.sent[6], 0.2 + 0.1) << (played ? "played" : "designed");
    }
}
