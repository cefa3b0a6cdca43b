// Hostile input through the real binary: the engine must keep answering, write nothing outside
// its arrays (the sanitizer build checks that), and release every list and path.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

using testing_support::HasLine;
using testing_support::kCleanExit;
using testing_support::RunEngineBinary;

namespace {

// Every hostile session ends with a ping that must be answered and clean counters.
void ExpectStillAnswering(const testing_support::EngineRun& run,
                          const std::string& pong = "pong 99\n") {
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_NE(run.output.find(pong), std::string::npos)
        << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    const std::string tail = kCleanExit;
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail);
}

std::string Edit(const std::string& white, const std::string& black) {
    std::string s = "edit\n#\n";
    for (size_t i = 0; i + 3 <= white.size(); i += 4) s += white.substr(i, 3) + "\n";
    s += "c\n";
    for (size_t i = 0; i + 3 <= black.size(); i += 4) s += black.substr(i, 3) + "\n";
    return s + ".\n";
}

}  // namespace

TEST(Hostile, SeventeenthPieceIsRefused) {
    std::string white = "Ke1 ";
    const char* files = "abcdefgh";
    for (int i = 0; i < 16; ++i) white += std::string("Q") + files[i % 8] + (i < 8 ? "3 " : "4 ");
    const auto run =
        RunEngineBinary("xboard\nnew\nforce\n" + Edit(white, "Kh8") + "sd 2\ngo\nping 99\n");
    EXPECT_NE(run.output.find("ERROR: too many pieces in piece 'WQ"), std::string::npos);
    EXPECT_NE(run.output.find("move "), std::string::npos);
    ExpectStillAnswering(run);
}

TEST(Hostile, SetUpsWithoutKingsOrWithManyCheckersOrBackRankPawns) {
    const struct {
        const char* name;
        std::string white, black;
    } cases[] = {
        {"no black king", "Ke1 Qd1 Pe2", "Pe7 Nb8"},
        {"no kings at all", "Qd1 Pe2", "Pe7 Nb8"},
        {"three checkers", "Ke4 Pa2", "Kh8 Re8 Ba8 Nd6"},
        {"pawns on the first and last ranks", "Ke1 Pa1 Pb8 Ph1", "Ke8 Pa8 Pc1 Ph8"},
        {"the king not to move in check, so it can be taken", "Ke2 Rh1 Pe7", "Kd8 Pd2"},
    };
    for (const auto& c : cases) {
        for (const char* side : {"", "a2a3\n"}) {
            const auto run = RunEngineBinary("xboard\nnew\nforce\n" + std::string(side) +
                                             Edit(c.white, c.black) +
                                             "sd 3\ngo\nping 98\nundo\nforce\ngo\nping 99\n");
            SCOPED_TRACE(c.name);
            ExpectStillAnswering(run);
        }
    }
}

TEST(Hostile, PositionWithMoreThanTwoHundredMoves) {
    // A well-known position with 218 legal moves for white.
    const std::string white = "Ka1 Qa8 Qb6 Qc4 Qd2 Qe7 Qf5 Qg3 Qh1 Qc1 Nb1 Ne1 Bf1 Bh8 Re5 Rh6 ";
    const auto run = RunEngineBinary("xboard\nnew\nforce\n" + Edit(white, "Kh2 Pa2 Pb2") +
                                     "sd 1\ngo\nping 99\n");
    EXPECT_NE(run.output.find("move "), std::string::npos);
    ExpectStillAnswering(run);
}

TEST(Hostile, GameBeyondThousandPliesAndUndoBeyondTheStart) {
    // Room for 2,000 moves: the 4,001st ply is refused, and the engine cannot move there.
    std::string input = "xboard\nnew\nforce\n";
    for (int i = 0; i < kMaxGamePly / 4 + 1; ++i) input += "g1f3\ng8f6\nf3g1\nf6g8\n";
    input += "ping 98\ngo\nforce\nundo 5000\nundo\nundo 40000\nremove\nping 99\n";
    const auto run = RunEngineBinary(input);
    EXPECT_GE(kMaxGamePly, 2000 * 2);
    EXPECT_NE(run.output.find("Illegal move (game too long): g1f3\n"), std::string::npos);
    EXPECT_NE(run.output.find("Error (game too long): no room for more moves"), std::string::npos);
    EXPECT_NE(run.output.find("Undoing move 1.Ng1-f3 \n"), std::string::npos);
    EXPECT_NE(run.output.find("ERROR: no moves to take back\n"), std::string::npos);
    ExpectStillAnswering(run);
}

TEST(Hostile, VeryLongLines) {
    const std::string longWord(10000, 'x');
    const std::string longMove(10000, 'e');
    // A line longer than 255 characters is refused whole, once, in either mode: no piece of it
    // is ever read as a line of its own.
    for (const char* mode : {"", "xboard\n"}) {
        const auto run = RunEngineBinary(std::string(mode) + "new\nforce\ne2e4\n" + longWord +
                                         "\n" + longMove + "\nping 99\n");
        EXPECT_NE(run.output.find("Error (line too long): " + std::string(40, 'x') + "...\n"),
                  std::string::npos);
        EXPECT_NE(run.output.find("Error (line too long): " + std::string(40, 'e') + "...\n"),
                  std::string::npos);
        EXPECT_EQ(run.output.find("Illegal move"), std::string::npos);
        EXPECT_EQ(run.output.find("unknown command"), std::string::npos);
        ExpectStillAnswering(run);
    }
}

TEST(Hostile, MissingNumbersAfterEveryCommandThatTakesOne) {
    const auto run = RunEngineBinary(
        "xboard\nnew\nsd\nst\ntime\notim\nlevel\nmemory\nping\nundo\nname\nvariant\nics\ntold\n"
        "result\nlevel 40\nlevel x y z\ntime abc\nsd -5\nsd 100000\nst -3\nmemory -1\nping 99\n");
    EXPECT_NE(run.output.find("\ndepth set to -5\n"), std::string::npos);
    EXPECT_NE(run.output.find("\ndepth set to 100000\n"), std::string::npos);
    EXPECT_EQ(run.output.find("pong 0"), std::string::npos);
    ExpectStillAnswering(run);
}

TEST(Hostile, HugeSettingsValuesAndOddSettingsFiles) {
    const std::string longValue(5000, '7');
    const std::string ini = "* pawn_value " + longValue +
                            "\n* knight_value 99999999999999\n* queen_value -99999999999\n"
                            "* time_adjust 150\n* " +
                            std::string(500, 'k') + " 5\n* castling_incentive";
    auto run = RunEngineBinary("xboard\nnew\ne2e4\nping 99\n", {{"vexaron.ini", ini}});
    // Out-of-range numbers are brought into the key's range, and told so.
    EXPECT_NE(run.output.find("\n[vexaron] pawn_value 2147483647 is out of range 0-1000: 1000 "
                              "used\n\n[vexaron] pawn value   = 1000\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("\n[vexaron] knight_value 2147483647 is out of range 0-1200: 1200 "
                              "used\n\n[vexaron] knight value = 1200\n"),
              std::string::npos);
    EXPECT_NE(
        run.output.find("\n[vexaron] queen_value -2147483648 is out of range 0-2000: 0 used\n"),
        std::string::npos);
    EXPECT_EQ(run.output.find("queen value  ="), std::string::npos);
    EXPECT_NE(run.output.find("\n[vexaron] time_adjust 150 is out of range 0-99: 99 used\n\n"
                              "[vexaron] time adjust  = 99\n"),
              std::string::npos);
    EXPECT_NE(run.output.find("move "), std::string::npos);
    ExpectStillAnswering(run);

    // A settings path that is a folder counts as no file.
    run = RunEngineBinary("xboard\nnew\nping 99\n", {{"vexaron.ini/keep", "* pawn_value 90\n"}});
    EXPECT_NE(run.output.find("\nNo vexaron.ini file found - setting internal default values.\n\n"),
              std::string::npos);
    ExpectStillAnswering(run);
}

TEST(Hostile, AClosedOutputPipeEndsTheEngineQuietly) {
    // The reader of the engine's output is gone before its pong is written: the engine must
    // not die of the broken pipe but end normally when its input ends.
    const std::string command =
        "bash -c '(sleep 0.3; printf \"xboard\\nping 1\\nnew\\nsd 1\\ngo\\n\") | \"$0\" | true; "
        "echo \"status ${PIPESTATUS[1]}\"' " +
        std::string(testing_support::EngineBinaryPath());
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = "";
    const bool read = fgets(buf, sizeof buf, p) != nullptr;
    pclose(p);
    ASSERT_TRUE(read);
    EXPECT_STREQ(buf, "status 0\n");
}

TEST(Hostile, LinesHoldingNulBytesAreNeverRunInPart) {
    // The length of a line is what was read, not the text before its first NUL: a line too long
    // for the buffer is refused whole, wherever a NUL stands in it.
    const std::string nul(1, '\0');
    const struct {
        const char* name;
        std::string line, mustNotSee;
    } xboardCases[] = {
        {"NUL first, the tail a command", nul + std::string(254, 'x') + "ping 55", "pong 55"},
        {"a command, NUL, then too long", "ping 56" + nul + std::string(300, 'x'), "pong 56"},
        {"NUL first in a short line", nul + "ping 57", "pong 57"},
    };
    for (const auto& c : xboardCases) {
        SCOPED_TRACE(c.name);
        const auto run = RunEngineBinary("xboard\n" + c.line + "\nping 99\n");
        EXPECT_EQ(run.output.find(c.mustNotSee), std::string::npos);
        ExpectStillAnswering(run);
    }
    // UCI's buffer holds 32,767 characters.
    const std::string uciCases[] = {
        nul + std::string(32766, 'x') + " go depth 1",
        "go" + nul + std::string(32800, 'x') + " depth 1",
    };
    for (const std::string& line : uciCases) {
        const auto run = RunEngineBinary("uci\n" + line + "\nisready\n");
        EXPECT_EQ(run.output.find("bestmove"), std::string::npos);
        EXPECT_NE(run.output.find("info string Line too long"), std::string::npos);
        EXPECT_NE(run.output.find("readyok\n"), std::string::npos);
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(Hostile, UsermoveTextsThatAreNoMoveAreIllegalMoves) {
    // After "usermove" the protocol has a move: xboard takes one back only on "Illegal move".
    const char* const texts[] = {"zz", "e2e4e5", "e8=K", "P@e4", "Nf9", "0-0-0-0"};
    std::string input = "xboard\nprotover 2\nnew\nforce\n";
    for (const char* t : texts) input += std::string("usermove ") + t + "\n";
    input += "usermove\nusermove e2e4\nusermove e7e5\nping 99\n";
    const auto run = RunEngineBinary(input);
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        EXPECT_TRUE(HasLine(run.output, std::string("Illegal move: ") + t)) << run.output;
    }
    EXPECT_TRUE(HasLine(run.output, "Illegal move (move required): usermove"));
    EXPECT_EQ(run.output.find("Error (unknown command)"), std::string::npos);
    // The game went on from the start: both real moves were taken.
    EXPECT_FALSE(HasLine(run.output, "Illegal move: e2e4"));
    EXPECT_FALSE(HasLine(run.output, "Illegal move: e7e5"));
    ExpectStillAnswering(run);
}

TEST(Hostile, ThreeCheckersAreAnsweredByTheKing) {
    // No move gives three checks at once, but xboard's editor sets up what it is given (by
    // "setboard" or "edit"): the engine answers the checks with its king, as in double check.
    // The two legal moves, as python-chess lists them: e1d2 takes the pawn, e1f2.
    const std::string setUps[] = {
        "setboard 4k3/8/8/8/8/2n5/3p4/r3K2r w - - 0 1\n",
        Edit("Ke1", "Ke8 Ra1 Rh1 Pd2 Nc3"),
    };
    for (const std::string& setUp : setUps) {
        SCOPED_TRACE(setUp);
        const auto run =
            RunEngineBinary("xboard\nprotover 2\nnew\nforce\n" + setUp + "sd 2\ngo\nping 99\n");
        EXPECT_TRUE(HasLine(run.output, "move e1d2") || HasLine(run.output, "move e1f2"))
            << run.output;
        EXPECT_EQ(run.output.find("Illegal position"), std::string::npos);
        EXPECT_EQ(run.output.find("mates"), std::string::npos);
        ExpectStillAnswering(run);
    }
}

TEST(Hostile, TablesRebuiltBetweenSearchesOnChangingThreads) {
    // Helper threads start and end with every search; a new game then maps a fresh table, which
    // may take the place of an ended helper's storage. The sanitizer build checks that nothing of
    // the helper's (its marks on released move lists among them) outlives it.
    std::string input = "uci\n";
    int searches = 0;
    for (const int threads : {4, 1, 8, 2, 6, 1, 3, 5}) {
        input += "setoption name Threads value " + std::to_string(threads) + "\n";
        input += "position startpos moves e2e4 e7e5\ngo depth 4\nucinewgame\n";
        ++searches;
        if (threads % 2 == 0)
            input += "setoption name Hash value " + std::to_string(threads) + "\n";
    }
    input += "go depth 3\nisready\n";
    ++searches;
    const auto run = RunEngineBinary(input);
    size_t moves = 0;
    for (size_t at = 0; (at = run.output.find("\nbestmove ", at)) != std::string::npos; ++at)
        ++moves;
    EXPECT_EQ(moves, static_cast<size_t>(searches)) << run.output;
    EXPECT_NE(run.output.find("readyok\n"), std::string::npos);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Hostile, AnAnalysisNeverPlaysAMove) {
    // "new" during an analysis, then moves entered: the engine analyses each new position and
    // plays nothing, also once the input has ended (it then ends, as after any analysis). After
    // "exit" it is in force mode: only "go" makes it play.
    const auto run = testing_support::RunEngineTimed({{0, "xboard"},
                                                      {0, "protover 2"},
                                                      {0, "new"},
                                                      {0, "post"},
                                                      {0, "analyze"},
                                                      {300, "new"},
                                                      {0, "usermove e2e4"},
                                                      {300, "usermove e7e5"},
                                                      {300, "new"},
                                                      {0, "usermove d2d4"},
                                                      {300, "exit"},
                                                      {0, "ping 98"},
                                                      {500, "analyze"},
                                                      {0, "new"},
                                                      {0, "usermove c2c4"},
                                                      {300, ""}},
                                                     5000);
    std::string output;
    for (const auto& l : run.lines) output += l.text + "\n";
    EXPECT_EQ(output.find("\nmove "), std::string::npos) << output;
    EXPECT_TRUE(HasLine(output, "pong 98"));
    EXPECT_EQ(run.exitStatus, 0);
}
