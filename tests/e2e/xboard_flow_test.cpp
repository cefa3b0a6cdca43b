// xboard's modes, set-ups and game flow through the real binary, with the line sequences that
// xboard 4.9 sends (copied from its debug logs): the engine moves exactly when and as the side
// that xboard expects, and prints nothing that xboard would take for another move, a refusal,
// a result or a draw offer.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "support/support.h"

using testing_support::RunEngineBinary;
using testing_support::XboardReactions;

namespace {

// What xboard sends when it starts the engine and accepts its features.
const char* const kStart =
    "xboard\nprotover 2\naccepted done\naccepted colors\naccepted myname\naccepted time\naccepted "
    "pause\n"
    "accepted sigint\naccepted sigterm\naccepted reuse\naccepted draw\nrejected random\naccepted "
    "variants\n"
    "accepted setboard\naccepted ping\naccepted ics\naccepted memory\naccepted name\naccepted "
    "analyze\n"
    "accepted done\n";
// A new game as xboard opens it for a game at fixed depth 2 (matches use -depth).
const char* const kNewDepth2 = "memory 68\nnew\nics -\nlevel 0 1 0\nsd 2\npost\nhard\neasy\n";

// The edit lines xboard sends for the piece field of a FEN: "#", white's pieces, "c", black's,
// ".".
std::string EditLines(const std::string& fen) {
    std::string white, black;
    int rank = 8, file = 0;
    for (char c : fen.substr(0, fen.find(' '))) {
        if (c == '/') {
            --rank;
            file = 0;
        } else if (isdigit(static_cast<unsigned char>(c))) {
            file += c - '0';
        } else {
            const std::string line = std::string(1, static_cast<char>(toupper(c))) +
                                     static_cast<char>('a' + file) + static_cast<char>('0' + rank) +
                                     "\n";
            (isupper(static_cast<unsigned char>(c)) ? white : black) += line;
            ++file;
        }
    }
    return "edit\n#\n" + white + "c\n" + black + ".\n";
}

// The engine's moves, each with the side that made it ('W' or 'B'): the board diagram printed
// right after a move line shows the position before the move was made.
std::vector<std::string> SidesOfMoves(const std::string& output) {
    std::vector<std::string> sides;
    for (size_t at = output.find("\nmove "); at != std::string::npos;
         at = output.find("\nmove ", at + 1)) {
        const size_t board = output.find("TM\t", at);
        sides.push_back(board == std::string::npos ? "?" : std::string(1, output[board - 1]));
    }
    return sides;
}

// Every line xboard acts on is one of the engine's moves, except the listed extra reactions.
void ExpectOnlyMoves(const std::string& output, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> others;
    for (const std::string& r : XboardReactions(output))
        if (r.rfind("move: ", 0) != 0) others.push_back(r);
    EXPECT_EQ(others, extra) << output;
}

const char* const kAfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
// Black to move, no white pawn on a2: xboard marks black's turn with "black" instead of a2a3.
const char* const kNoPawnOnA2 = "r3k2r/ppp2ppp/2n5/3qp3/8/2N5/1PP2PPP/R2QK2R b KQkq - 0 10";

struct FlowCase {
    const char* title;
    std::string input;
    std::vector<std::string> sides;  // the side of each engine move, in order
};

}  // namespace

TEST(XboardFlow, EngineMovesOnlyWhenAndAsXboardExpects) {
    const std::string machineWhite =
        std::string(kStart) +
        "memory 68\nnew\nics -\nlevel 0 0:30 0\nsd 2\npost\nhard\nname root\n"
        "black\ntime 3000\notim 3000\nwhite\ngo\n";
    const std::string aSetUp =
        std::string(kStart) + kNewDepth2 + "force\na2a3\n" + EditLines(kAfterE4);
    const std::string blackSetUp =
        std::string(kStart) + kNewDepth2 + "force\nblack\n" + EditLines(kNoPawnOnA2);
    const FlowCase cases[] = {
        // Machine White from a new game: "black" and "white" before "go" start nothing.
        {"Machine White", machineWhite, {"W"}},
        {"Machine White, then black's reply",
         machineWhite + "time 2950\notim 2900\ne7e5\n",
         {"W", "W"}},
        // Machine Black chosen after the engine's white move, with black on move.
        {"Machine White, then Machine Black",
         machineWhite + "name root\nwhite\ntime 2950\notim 2900\nblack\ngo\n",
         {"W", "B"}},
        // A set-up with black to move, xboard's a2a3 form; the engine plays black, or white after
        // black's move fed in force mode.
        {"a2a3 set-up, engine black",
         aSetUp + "computer\nname Fairy-Max 5.0b\nwhite\ntime 6000\notim 6000\nblack\ngo\n",
         {"B"}},
        {"a2a3 set-up, engine white",
         aSetUp + "computer\nname Fairy-Max 5.0b\ntime 6000\notim 5999\nc7c6\nwhite\ngo\n",
         {"W"}},
        // The same with xboard's "black" form (no white pawn on a2).
        {"black set-up, engine black",
         blackSetUp + "computer\nname Fairy-Max 5.0b\nwhite\ntime 6000\notim 6000\nblack\ngo\n",
         {"B"}},
        {"black set-up, engine white",
         blackSetUp + "computer\nname Fairy-Max 5.0b\ntime 6000\notim 5999\nd5d1\nwhite\ngo\n",
         {"W"}},
        // A person opens 1.a3 against the engine in Machine Black.
        {"Machine Black against 1.a3", std::string(kStart) + kNewDepth2 + "a2a3\n", {"B"}},
        // Machine Black after a loaded game "1. a3" (from xboard's log).
        {"Machine Black after a loaded 1. a3",
         std::string(kStart) + kNewDepth2 +
             "force\na2a3\nname root\nwhite\ntime 3000\notim 3000\nblack\ngo\n",
         {"B"}},
        // A game from the opening 1. a3 e5, the engine black, white's move from the opponent.
        {"opening 1. a3 e5, engine black",
         std::string(kStart) + kNewDepth2 +
             "force\na2a3\ne7e5\ncomputer\nname Fairy-Max 5.0b\ntime 6000\n"
             "otim 5999\nd2d4\nblack\ngo\n",
         {"B"}},
        // The game ends while the engine's opponent is on move: the engine plays no more.
        {"result after the engine's move",
         machineWhite + "result 1-0 {Black resigns}\nping 1\n",
         {"W"}},
        {"result, then the side on move is black's",
         std::string(kStart) + kNewDepth2 + "e2e4\nresult 1-0 {Black resigns}\nping 1\n",
         {"B"}},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.title);
        const auto run = RunEngineBinary(c.input);
        EXPECT_EQ(SidesOfMoves(run.output), c.sides) << run.output;
        ExpectOnlyMoves(run.output);
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(XboardFlow, SetUpsKeepTheSideThatXboardMarked) {
    // The diagram after edit mode shows the side on move: black after either marker.
    const struct {
        const char* title;
        std::string input;
        const char* status;
    } cases[] = {
        {"a2a3 marker", std::string(kNewDepth2) + "force\na2a3\n" + EditLines(kAfterE4),
         "BTM\tWS WL BS BL "},
        {"black marker", std::string(kNewDepth2) + "force\nblack\n" + EditLines(kNoPawnOnA2),
         "BTM\tWS WL BS BL "},
        {"no marker", std::string(kNewDepth2) + "force\n" + EditLines(kNoPawnOnA2),
         "WTM\tWS WL BS BL "},
    };
    for (const auto& c : cases) {
        const auto run = RunEngineBinary("xboard\n" + c.input);
        EXPECT_NE(run.output.find(std::string("\n") + c.status), std::string::npos)
            << c.title << run.output;
    }
}

TEST(XboardFlow, MovesTheEngineCannotPlayAreRefusedInTheProtocolsForm) {
    // xboard takes the move back on "Illegal move", so both boards stay the same.
    const auto run = RunEngineBinary("xboard\nnew\nforce\ne2e5\ne2e4\ne7e5\ne1e2\na1a1\nping 2\n");
    ExpectOnlyMoves(run.output, {"illegal: Illegal move: e2e5", "illegal: Illegal move: a1a1"});
    // e2e4, e7e5 and e1e2 were played, the refused ones were not.
    EXPECT_NE(run.output.find("pong 2"), std::string::npos);
    const auto undo = RunEngineBinary("xboard\nnew\nforce\ne2e5\ne2e4\ne7e5\ne1e2\nundo 5\n");
    EXPECT_NE(
        undo.output.find(
            "Undoing move 2.Ke1-e2 \nUndoing move 1... e7-e5 \nUndoing move 1. e2-e4 \nAllocated"),
        std::string::npos)
        << undo.output;
}

TEST(XboardFlow, DecliningADrawOffersNone) {
    // Two Machines: the opponent offers a draw that the engine declines. xboard reads a line with
    // both "offer" and "draw" as the engine's own offer and would then agree the draw.
    const auto run =
        RunEngineBinary(std::string(kStart) + kNewDepth2 + "e2e4\ndraw\ng1f3\ndraw\nping 3\n");
    EXPECT_EQ(SidesOfMoves(run.output), (std::vector<std::string>{"B", "B"})) << run.output;
    ExpectOnlyMoves(run.output);
    EXPECT_NE(run.output.find("[Vexaron] draw declined!"), std::string::npos);
}

TEST(XboardFlow, NoCastlingGrantsNoRight) {
    const std::string setUp = "Ke1\nRh1\nRa1\nPa2\nc\nKe8\nRa8\nRh8\nPh7\n.\n";
    // After new and after a set-up the rights are gone, from the keys too: the diagram lists none.
    const auto run = RunEngineBinary("xboard\nnew\nvariant nocastle\nforce\ne1g1\nedit\n#\n" +
                                     setUp + "e1g1\ne1c1\ne1f1\nh7h6\nping 4\n");
    ExpectOnlyMoves(run.output, {"illegal: Illegal move: e1g1", "illegal: Illegal move: e1g1",
                                 "illegal: Illegal move: e1c1"});
    // The diagram's status line lists the rights (WS WL BS BL) between the side and material.
    const size_t status = run.output.find("\nWTM\t");
    ASSERT_NE(status, std::string::npos) << run.output;
    EXPECT_TRUE(isdigit(static_cast<unsigned char>(run.output[status + 5])))
        << run.output.substr(status, 30);
    // The engine itself never castles: with castling as the only way out of the rook's check
    // along the back rank gone, it plays a king or rook move.
    const auto engine =
        RunEngineBinary("xboard\nnew\nvariant nocastle\nforce\nedit\n#\n" + setUp + "sd 3\ngo\n");
    ASSERT_EQ(SidesOfMoves(engine.output), (std::vector<std::string>{"W"})) << engine.output;
    EXPECT_EQ(engine.output.find("O-O"), std::string::npos) << engine.output;
    // Without the variant the same set-up has all four rights.
    const auto normal = RunEngineBinary("xboard\nnew\nforce\nedit\n#\n" + setUp);
    EXPECT_NE(normal.output.find("\nWTM\tWS WL BS BL "), std::string::npos) << normal.output;
}

TEST(XboardFlow, MemoryStaysWithinItsMegabytes) {
    // xboard's default "memory 68": 2^21 slots of 20 bytes, 40 MiB.
    const auto run = RunEngineBinary("xboard\nmemory 68\nnew\n");
    EXPECT_NE(run.output.find("(2097152 entries * 20) --> 41943040 bytes"), std::string::npos)
        << run.output;
}

TEST(XboardFlow, DiagnosticsAreNeverReadAsMovesOrClaims) {
    // A whole game at depth 2 with thinking output and the table statistics: the only lines
    // xboard acts on are the engine's moves.
    const auto run =
        RunEngineBinary(std::string(kStart) + kNewDepth2 + "e2e4\nd2d4\ng1f3\nb1c3\nf1c4\nping 5\n",
                        {{"vexaron.ini", "* show_hash_stats 1\n"}});
    EXPECT_EQ(SidesOfMoves(run.output).size(), 5u) << run.output;
    ExpectOnlyMoves(run.output);
}
