// Exchanges as xboard sends them, replayed against the real binary: every line the interface
// must read stands on a line of its own, and the engine follows xboard's command sequences.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

using testing_support::HasLine;
using testing_support::Lines;
using testing_support::RunEngineBinary;

namespace {

std::vector<std::string> MoveLines(const std::string& text) {
    std::vector<std::string> moves;
    for (const std::string& line : Lines(text))
        if (line.rfind("move ", 0) == 0) moves.push_back(line);
    return moves;
}

}  // namespace

TEST(XboardExchange, StartUpFeaturesEachOnTheirOwnLine) {
    // xboard sends "xboard" and "protover 2" together and reads every feature line.
    const auto run = RunEngineBinary("xboard\nprotover 2\n");
    EXPECT_TRUE(HasLine(run.output, "feature done=0"));
    EXPECT_TRUE(HasLine(run.output, "feature done=1"));
    EXPECT_NE(run.output.find("\nfeature ping=1 setboard=1 usermove=1 "), std::string::npos)
        << run.output;
    for (const std::string& line : Lines(run.output))
        EXPECT_NE(line.rfind("> feature", 0), 0u) << line;
}

TEST(XboardExchange, EngineAnswersAsBlackThenAsWhite) {
    // The sequence xboard 4.9 sends in a match: the engine plays black, then takes over white.
    // xboard sends the next lines only once the engine has moved: a 6-second game, a second
    // between the steps.
    const std::vector<testing_support::TimedStep> steps = {{0, "xboard"},
                                                           {0, "protover 2"},
                                                           {0, "accepted done"},
                                                           {0, "new"},
                                                           {0, "random"},
                                                           {0, "level 40 0:06 0"},
                                                           {0, "post"},
                                                           {0, "hard"},
                                                           {0, "easy"},
                                                           {0, "computer"},
                                                           {0, "time 600"},
                                                           {0, "otim 600"},
                                                           {0, "usermove e2e4"},
                                                           {1000, "time 590"},
                                                           {0, "otim 580"},
                                                           {0, "usermove d2d4"},
                                                           {1000, "force"},
                                                           {0, "new"},
                                                           {0, "random"},
                                                           {0, "level 40 0:06 0"},
                                                           {0, "computer"},
                                                           {0, "post"},
                                                           {0, "force"},
                                                           {0, "white"},
                                                           {0, "time 600"},
                                                           {0, "otim 600"},
                                                           {0, "go"},
                                                           {1000, "ping 1"}};
    const auto run = testing_support::RunEngineTimed(steps);
    std::string output;
    for (const auto& l : run.lines) output += l.text + "\n";
    const auto moves = MoveLines(output);
    ASSERT_EQ(moves.size(), 3u) << output;
    // Coordinate notation: two squares.
    for (const std::string& m : moves) EXPECT_EQ(m.size(), 9u) << m;
    EXPECT_TRUE(moves[2][6] == '1' || moves[2][6] == '2')
        << "white's first move starts on rank 1 or 2: " << moves[2];
    EXPECT_TRUE(HasLine(output, "pong 1")) << output;
}

TEST(XboardExchange, InterfaceCastlingPromotionAndResultLines) {
    // Castling arrives as e1g1, an under-promotion as g7h8n (capturing), a result ends the game.
    const auto run = RunEngineBinary(
        "xboard\nprotover 2\nnew\nforce\n"
        "e2e4\nd7d5\ng1f3\nd5e4\nf1c4\ne4f3\ne1g1\nf3g2\nd2d3\ng2f1q\n"
        "edit\n#\nKe1\nPg7\nc\nRh8\nKa8\n.\ng7h8n\nforce\nremove\nping 5\nresult 1-0 {White "
        "mates}\nping 6\n");
    // Every move was legal for the engine: castling e1g1 in force mode, g2f1q capturing the rook
    // that castling brought to f1, and the capturing under-promotion g7h8n after the edit.
    EXPECT_EQ(run.output.find("Error (ambiguous move)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Illegal move"), std::string::npos);
    EXPECT_TRUE(HasLine(run.output, "pong 6"));
}

TEST(XboardExchange, UnderPromotionKeepsTheBoardsInStep) {
    // After g7g8n the engine must know the knight: its own reply may not treat g8 as a queen.
    const auto run = RunEngineBinary(
        "xboard\nprotover 2\nnew\nforce\nedit\n#\nKa1\nPg7\nc\nKe1\n.\n"
        "g7g8n\nundo\ng7g8r\nundo\ng7g8\nping 1\n");
    EXPECT_NE(run.output.find("Undoing move 1. g7-g8N\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Undoing move 1. g7-g8R\n"), std::string::npos);
    EXPECT_TRUE(HasLine(run.output, "pong 1"));
}
