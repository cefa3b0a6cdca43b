// The real binary on scripted input: edit mode with its board diagram, undo and remove.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/support.h"

using testing_support::kCleanExit;
using testing_support::RunEngineBinary;
using testing_support::StartupText;

namespace protocol_expected {
// Defined with the protocol tests.
std::string TableText(int bits, const std::string& keep);
std::string NewGameText(const std::string& settingsText, int bits, const std::string& keep);
extern const char* const kNoSettingsFile;
}  // namespace protocol_expected

namespace {

const char* const kXboard = "\n> \nfeature done=0\n";  // the feature starts a line of its own

std::string NewGame() {
    return protocol_expected::NewGameText(protocol_expected::kNoSettingsFile, 0, "Big1");
}

// What "edit" prints before the pieces: the table report and the empty line of the cleared board.
std::string EditStart() {
    return protocol_expected::TableText(0, "Big1") + "\n";
}

// The position keys are drawn from the clock; they are replaced by KEY for comparison.
std::string MaskKeys(const std::string& text) {
    static const std::regex key("\t\\([0-9a-f]+,[0-9a-f]+\\)\n");
    return std::regex_replace(text, key, "\t(KEY)\n");
}

// The status line of the first board diagram in the text, keys masked.
std::string StatusLine(const std::string& text) {
    const std::string masked = MaskKeys(text);
    const size_t at = masked.find("TM\t");
    if (at == std::string::npos || at == 0) return "no board";
    return masked.substr(at - 1, masked.find('\n', at) - at + 2);
}

// The move texts of the engine's "move" lines, in order.
std::vector<std::string> EngineMoves(const std::string& text) {
    std::vector<std::string> moves;
    static const std::regex line("(^|\n)move ([^\n]*)\n");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line);
         it != std::sregex_iterator(); ++it)
        moves.push_back((*it)[2]);
    return moves;
}

}  // namespace

TEST(SetupEdit, PlacesPiecesAndPrintsTheBoard) {
    const std::string input =
        "xboard\nedit\n"
        "Ke1\nRh1\nRa1\nPe2\n"
        "pe2\n"  // lower case: ignored
        "Pe9\n"  // no such square: ignored
        "Pe2\n"  // occupied
        "#\n"
        "c\n"
        "Ke8\nRa8\nRh7\n"
        "Ke8\n"  // occupied, black
        ".\n"
        "ping 1\n";
    const auto run = RunEngineBinary(input);
    EXPECT_EQ(MaskKeys(run.output), StartupText() + kXboard + EditStart() +
                                        "ERROR: wrong square in piece 'WPe2'\n"
                                        "ERROR: wrong square in piece 'BKe8'\n"
                                        "WTM\tWS WL BL 4280+0 4200+0\t(KEY)\n"
                                        "+--------------------------+\n"
                                        "8 |:r:   :::   :k:   :::   |\n"
                                        "7 |   :::   :::   :::   :r:|\n"
                                        "6 |:::   :::   :::   :::   |\n"
                                        "5 |   :::   :::   :::   :::|\n"
                                        "4 |:::   :::   :::   :::   |\n"
                                        "3 |   :::   :::   :::   :::|\n"
                                        "2 |:::   :::   :P:   :::   |\n"
                                        "1 | R :::   ::: K :::   :R:|\n"
                                        "+--------------------------+\n"
                                        "    A  B  C  D  E  F  G  H\n"
                                        "pong 1\n" +
                                        kCleanExit);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(SetupEdit, CastlingRightsFollowKingsAndRooksOnHomeSquares) {
    struct Case {
        const char* before;
        const char* pieces;
        const char* status;
    } cases[] = {
        {"", "Ke1\nc\nKe8\n", "WTM\t3200+0 3200+0\t(KEY)\n"},  // first set-up, no rooks: no rights
        {"new\n", "Ke1\nc\nKe8\n", "WTM\t3200+0 3200+0\t(KEY)\n"},
        {"new\n", "Ke1\nRh1\nc\nKe8\nRh8\nRa8\n", "WTM\tWS BS BL 3700+0 4200+0\t(KEY)\n"},
        {"", "Ke1\nRh1\nc\nKe8\nRh8\nRa8\n", "WTM\tWS BS BL 3700+0 4200+0\t(KEY)\n"},
        {"", "Kd1\nRa1\nRh1\nc\nKe8\nRh8\n", "WTM\tBS 4200+0 3700+0\t(KEY)\n"},  // king off e1
        {"", "Ke1\nRa2\nc\nRa1\nKe8\nRa8\n", "WTM\tBL 3700+0 4200+0\t(KEY)\n"},  // black rook on a1
        {"edit\nKe1\nRh1\nc\nKe8\nRa8\n.\n", "Ke1\nc\nKe8\n", "WTM\t3200+0 3200+0\t(KEY)\n"},
    };
    for (const Case& c : cases) {
        const auto run =
            RunEngineBinary(std::string("xboard\n") + c.before + "edit\n" + c.pieces + ".\n");
        // The status line of the last diagram printed.
        const std::string out = MaskKeys(run.output);
        const size_t at = out.rfind("WTM\t");
        ASSERT_NE(at, std::string::npos) << c.before << c.pieces;
        EXPECT_EQ(out.substr(at, out.find('\n', at) - at + 1), c.status) << c.before << c.pieces;
    }
}

TEST(SetupEdit, RefusesASeventeenthPieceOfOneColour) {
    const auto run = RunEngineBinary(
        "xboard\nedit\nPa2\nPb2\nPc2\nPd2\nPe2\nPf2\nPg2\nPh2\nRa1\nNb1\nBc1\nQd1\nKe1\nBf1\nNg1\nR"
        "h1\n"
        "Qd4\nc\nKe8\n.\n");
    const std::string out = MaskKeys(run.output);
    EXPECT_NE(out.find(EditStart() +
                       "ERROR: too many pieces in piece 'WQd4'\nWTM\tWS WL 7020+0 3200+0\t(KEY)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("4 |:::   :::   :::   :::   |\n"), std::string::npos) << out;
    EXPECT_NE(out.find("1 | R :N: B :Q: K :B: N :R:|\n"), std::string::npos) << out;
}

TEST(SetupEdit, EndOfInputEndsEditing) {
    const auto run = RunEngineBinary("xboard\nedit\nKe1\n");
    EXPECT_EQ(StatusLine(run.output), "WTM\t3200+0 0+0\t(KEY)\n");
    EXPECT_EQ(run.output.substr(run.output.size() - std::string(kCleanExit).size()), kCleanExit);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(SetupTakeBack, UndoAndRemovePrintTheMovesTakenBack) {
    struct Case {
        const char* moves;
        const char* takeBack;
        const char* reply;
    } cases[] = {
        {"", "undo\n", "ERROR: no moves to take back\n"},
        {"", "remove\n", "ERROR: no moves to take back\n"},
        {"e2e4\ne7e5\n", "remove\nundo\n",
         "Undoing move 1... e7-e5 \nUndoing move 1. e2-e4 \nERROR: no moves to take back\n"},
        {"e2e4\nd7d5\ne4d5\n", "undo\n", "Undoing move 2. e4-d5 \n"},
        {"e2e4\nd7d5\ng1f3\n", "undo 2\n", "Undoing move 2.Ng1-f3 \nUndoing move 1... d7-d5 \n"},
        {"e2e4\ne7e5\n", "undo 3\n",
         "Undoing move 1... e7-e5 \nUndoing move 1. e2-e4 \n"},  // cut to the plies made
        {"e2e4\ne7e5\n", "undo abc\n", "Undoing move 1... e7-e5 \n"},
        {"e2e4\ne7e5\n", "undo 0\nundo -1\n", ""},
        {"e2e4\ne7e5\n", "remove\nd2d4\nundo\n",
         "Undoing move 1... e7-e5 \nUndoing move 1. e2-e4 \nUndoing move 1. d2-d4 \n"},
    };
    for (const Case& c : cases) {
        const auto run =
            RunEngineBinary(std::string("xboard\nnew\nforce\n") + c.moves + c.takeBack);
        EXPECT_EQ(run.output, StartupText() + kXboard + NewGame() + c.reply + kCleanExit)
            << c.moves << c.takeBack;
    }
}

TEST(SetupTakeBack, GameBegunByBlackCountsItsMovesFromBlack) {
    // A set-up with black to move (xboard's a2a3 idiom): "go" lets the engine play black, and
    // taking its move back numbers it as black's first.
    const auto run = RunEngineBinary(
        "new\nforce\na2a3\nedit\n#\nKe1\nPe2\nc\nKe8\nPe7\n.\nsd 2\ngo\nforce\nundo\n");
    const auto moves = EngineMoves(run.output);
    ASSERT_EQ(moves.size(), 1u) << run.output;
    const std::string tail = "Undoing move 1..." + moves[0] + "\n" + kCleanExit;
    ASSERT_GE(run.output.size(), tail.size());
    EXPECT_EQ(run.output.substr(run.output.size() - tail.size()), tail) << run.output;
}

TEST(SetupTakeBack, UndoOutsideForceModeLetsTheEngineMoveAgain) {
    // At the console "undo" waits for the engine's move (in protocol mode it would end the
    // search instead).
    const auto run = RunEngineBinary("new\ne2e4\nundo\n");
    const auto moves = EngineMoves(run.output);
    ASSERT_EQ(moves.size(), 2u) << run.output;
    const std::string undo = "Undoing move 1..." + moves[0] + "\n";
    const size_t first = run.output.find("move " + moves[0] + "\n");
    const size_t undone = run.output.find(undo);
    const size_t second = run.output.rfind("\nmove ");
    ASSERT_NE(undone, std::string::npos) << run.output;
    EXPECT_LT(first, undone);
    EXPECT_LT(undone, second);
}
