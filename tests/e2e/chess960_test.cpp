// Fischer random chess end to end: UCI's UCI_Chess960 and protocol 2's variant fischerandom,
// with the castling texts of each protocol and refused set-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.h"

using testing_support::HasLine;
using testing_support::Lines;
using testing_support::RunEngineBinary;

namespace {

// White's only mate is short castling with the king already on g1: the rook goes from h1 to f1
// (the rook's own move there is blocked by the king).
const char* kCastlingMates = "4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1";
// The same for black, long castling with king and rook changing squares: the king goes from d8
// to c8 and the rook from c8 to d8, mating the king on d1.
const char* kBlackCastlingMates = "2rk4/8/8/8/8/8/2P1P3/2RKR3 b c - 0 1";

// The root moves of a UCI "go perft 1", as the engine names them.
std::vector<std::string> PerftMoves(const std::string& output) {
    std::vector<std::string> moves;
    for (const std::string& l : Lines(output)) {
        const size_t colon = l.find(": ");
        if (colon != std::string::npos && l.compare(colon, 4, ": 1") == 0 && colon >= 4 &&
            colon <= 5)
            moves.push_back(l.substr(0, colon));
    }
    return moves;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    for (const std::string& x : v)
        if (x == s) return true;
    return false;
}

TEST(Chess960, UciOptionIsOfferedOffByDefault) {
    const auto run = RunEngineBinary("uci\nquit\n");
    EXPECT_TRUE(HasLine(run.output, "option name UCI_Chess960 type check default false"))
        << run.output;
}

TEST(Chess960, UciCastlingIsWrittenAsTheKingTakingItsRook) {
    // King b1, rooks a1 and h1: long castling moves the king right, to c1.
    const std::string fen = "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1";
    const auto on = RunEngineBinary("uci\nsetoption name UCI_Chess960 value true\nposition fen " +
                                    fen + "\ngo perft 1\nquit\n");
    const std::vector<std::string> moves = PerftMoves(on.output);
    EXPECT_TRUE(Contains(moves, "b1a1")) << on.output;  // long castling
    EXPECT_TRUE(Contains(moves, "b1h1")) << on.output;  // short castling
    EXPECT_TRUE(Contains(moves, "b1c1")) << on.output;  // the king's step
    EXPECT_TRUE(HasLine(on.output, "Nodes searched: 24")) << on.output;

    const auto mate = RunEngineBinary(std::string("uci\nsetoption name UCI_Chess960 value true\n"
                                                  "position fen ") +
                                      kCastlingMates + "\ngo depth 3\nquit\n");
    EXPECT_TRUE(HasLine(mate.output, "bestmove g1h1")) << mate.output;
    const auto black = RunEngineBinary(std::string("uci\nsetoption name UCI_Chess960 value true\n"
                                                   "position fen ") +
                                       kBlackCastlingMates + "\ngo depth 3\nquit\n");
    EXPECT_TRUE(HasLine(black.output, "bestmove d8c8")) << black.output;
}

TEST(Chess960, UciReadsCastlingInBothForms) {
    // King takes rook, and the king's destination when it is two files or more away; a king
    // step of one file stays a step. The last move of each line is legal only where the first
    // put king and rook: after long castling a1 is empty, after the king's step the rook is
    // still there.
    struct Case {
        const char* moves;
        bool legal;
    } cases[] = {
        {"b1h1 a7a6 g1h1", true},  // short castling: king g1, rook f1, h1 empty
        {"b1g1 a7a6 g1h1", true},  // the same by the king's destination
        {"b1a1 a7a6 c1b1", true},  // long castling: king c1, rook d1
        {"b1a1 a7a6 a1b1", false}, {"b1c1 a7a6 a1b1", true},  // the king's step to c1, not castling
    };
    for (const Case& c : cases) {
        const auto run =
            RunEngineBinary(std::string("uci\nsetoption name UCI_Chess960 value true\nposition fen "
                                        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1 moves ") +
                            c.moves + "\nisready\nquit\n");
        const bool refused = run.output.find("info string Illegal move") != std::string::npos;
        EXPECT_EQ(refused, !c.legal) << c.moves << run.output;
    }
}

TEST(Chess960, BadSetUpsAreRefusedAndThePositionKept) {
    // Castling letters for rooks that are not there, a king off its first rank with a right,
    // and a letter that is no file: each is refused with a line, and the position before stays.
    const char* bad[] = {
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HGha - 0 1",  // no white rook on g1
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/1K5R w HAha - 0 1",  // no white rook on a1
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/R6R w HA - 0 1",     // no white king on the first rank
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w Zz - 0 1",    // no such letter
    };
    for (const char* fen : bad) {
        const auto run =
            RunEngineBinary(std::string("uci\nsetoption name UCI_Chess960 value true\n"
                                        "position fen ") +
                            kCastlingMates + "\nposition fen " + fen + "\ngo depth 3\nquit\n");
        EXPECT_TRUE(HasLine(run.output, std::string("info string Illegal position: ") + fen))
            << run.output;
        EXPECT_TRUE(HasLine(run.output, "bestmove g1h1")) << fen << run.output;
    }
    const auto xb = RunEngineBinary(std::string("xboard\nprotover 2\nnew\nvariant fischerandom\n"
                                                "force\nsetboard ") +
                                        bad[0] + "\nquit\n",
                                    {{"vexaron.ini", "* use_resign 0\n"}});
    EXPECT_TRUE(HasLine(xb.output, std::string("tellusererror Illegal position: ") + bad[0]))
        << xb.output;
}

TEST(Chess960, ProtocolTwoCastlesWithOAndO) {
    const std::pair<std::string, std::string> ini = {"vexaron.ini", "* use_resign 0\n"};
    // The variant is offered by the engine a settings file sets up.
    const auto features = RunEngineBinary("xboard\nprotover 2\nquit\n", {ini});
    EXPECT_TRUE(HasLine(features.output, "feature variants=\"normal,nocastle,fischerandom\""))
        << features.output;
    const auto designed = RunEngineBinary("xboard\nprotover 2\nquit\n");
    EXPECT_TRUE(HasLine(designed.output, "feature variants=\"normal,nocastle\""))
        << designed.output;

    const auto white = RunEngineBinary(std::string("xboard\nprotover 2\nnew\nvariant "
                                                   "fischerandom\nforce\nsetboard ") +
                                           kCastlingMates + "\nsd 3\ngo\nquit\n",
                                       {ini});
    EXPECT_TRUE(HasLine(white.output, "move O-O")) << white.output;
    const auto black = RunEngineBinary(std::string("xboard\nprotover 2\nnew\nvariant "
                                                   "fischerandom\nforce\nsetboard ") +
                                           kBlackCastlingMates + "\nsd 3\ngo\nquit\n",
                                       {ini});
    EXPECT_TRUE(HasLine(black.output, "move O-O-O")) << black.output;

    // The interface's castling in all three forms: O-O, king takes rook, the king's square.
    for (const char* castle : {"O-O", "b1h1", "b1g1"}) {
        const auto run = RunEngineBinary(
            std::string("xboard\nprotover 2\nnew\nvariant fischerandom\nforce\nsetboard "
                        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1\nusermove ") +
                castle + "\nusermove O-O-O\nusermove e2e4\nping 7\nquit\n",
            {ini});
        EXPECT_EQ(run.output.find("Illegal move"), std::string::npos) << castle << run.output;
        EXPECT_TRUE(HasLine(run.output, "pong 7")) << run.output;
    }
    // After "new" the game is orthodox chess again: b1h1 is no move there.
    const auto again = RunEngineBinary(
        "xboard\nprotover 2\nnew\nvariant fischerandom\nnew\nforce\nsetboard "
        "rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1\nusermove b1h1\nquit\n",
        {ini});
    EXPECT_TRUE(HasLine(again.output, "Illegal move: b1h1")) << again.output;
}

}  // namespace

TEST(Chess960, ThinkingLinesWriteCastlingInEachProtocolsForm) {
    // The mate by castling is the line of iteration 1: UCI's pv names it as the king taking its
    // rook, protocol 2's thinking line as O-O.
    const auto uci = RunEngineBinary(std::string("uci\nsetoption name UCI_Chess960 value true\n"
                                                 "position fen ") +
                                     kCastlingMates + "\ngo depth 3\nquit\n");
    bool uciLine = false;
    for (const std::string& l : Lines(uci.output))
        uciLine = uciLine || (l.rfind("info depth 1 ", 0) == 0 &&
                              l.find(" score mate 1 ") != std::string::npos && l.size() > 8 &&
                              l.compare(l.size() - 8, 8, " pv g1h1") == 0);
    EXPECT_TRUE(uciLine) << uci.output;

    const auto xb = RunEngineBinary(std::string("xboard\nprotover 2\nnew\nvariant fischerandom\n"
                                                "force\npost\nsetboard ") +
                                        kCastlingMates + "\nsd 3\ngo\nquit\n",
                                    {{"vexaron.ini", "* use_resign 0\n"}});
    bool line = false;
    for (const std::string& l : Lines(xb.output))
        line = line || (l.rfind("1 100001 ", 0) == 0 && l.size() > 4 &&
                        l.compare(l.size() - 4, 4, " O-O") == 0);
    EXPECT_TRUE(line) << xb.output;
}
