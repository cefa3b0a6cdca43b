// The real binary playing: mates announced, no move at the root, draw claims by rule, the
// answers to draw offers and resignation, each ending with clean allocation counters.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/support.h"

using testing_support::kCleanExit;
using testing_support::RunEngineBinary;

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

std::string Moves(const std::vector<std::string>& moves) {
    std::string s;
    for (const auto& m : moves) s += m + "\n";
    return s;
}

const char* const kBoardEdge = "+--------------------------+";

// Knights out and back twice: the initial position has then occurred three times.
const std::vector<std::string> kKnightsTwice = {"g1f3", "g8f6", "f3g1", "f6g8",
                                                "g1f3", "g8f6", "f3g1", "f6g8"};

}  // namespace

TEST(EndToEndGame, MateInOneIsPlayedAndAnnounced) {
    struct Case {
        const char* moves;
        const char* moveLine;
        const char* result;
    } cases[] = {
        {"e2e4\ne7e5\nf1c4\nb8c6\nd1h5\ng8f6\n", "\nmove Qh5xf7 \n", "1-0 {White mates}\n"},
        {"f2f3\ne7e5\ng2g4\n", "\nmove Qd8-h4 \n", "0-1 {Black mates}\n"},
    };
    for (const Case& c : cases) {
        const auto run =
            RunEngineBinary(std::string("new\nforce\n") + c.moves + "sd 3\ngo\nping 9\n");
        const size_t mate = run.output.find("--> Shortest mate found, stop searching\n");
        const size_t move = run.output.find(c.moveLine);
        ASSERT_NE(mate, std::string::npos) << run.output;
        ASSERT_NE(move, std::string::npos) << run.output;
        EXPECT_LT(mate, move);
        EXPECT_LT(move, run.output.find(kBoardEdge, move));
        // After the mate the engine waits in force mode and still answers.
        EXPECT_TRUE(EndsWith(run.output, std::string("\nbest move score = +99.99\n") + c.result +
                                             "\n> pong 9\n" + kCleanExit))
            << run.output;
        EXPECT_EQ(Count(run.output, "\nmove "), 1);
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(EndToEndGame, NoMoveAtTheRoot) {
    // Loyd's ten-move stalemate, black (the engine) to move.
    const std::string stalemate =
        "new\nforce\ne2e3\na7a5\nd1h5\na8a6\nh5a5\nh7h5\nh2h4\na6h6\na5c7\nf7f6\nc7d7\ne8f7\nd7b7\n"
        "d8d3\n"
        "b7b8\nd3h7\nb8c8\nf7g6\nc8e6\n";
    auto run = RunEngineBinary(stalemate + "sd 2\ngo\nping 3\n");
    EXPECT_TRUE(
        EndsWith(run.output, "\n> \n1/2-1/2 {Stalemate}\n\n> pong 3\n" + std::string(kCleanExit)))
        << run.output;
    EXPECT_EQ(Count(run.output, "\nmove "), 0);

    // Fool's mate, white (the engine) mated: no move, and nothing to announce without a score.
    run = RunEngineBinary("new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nsd 2\ngo\nping 4\n");
    EXPECT_TRUE(EndsWith(run.output, "\n> \n\n> pong 4\n" + std::string(kCleanExit))) << run.output;
    EXPECT_EQ(Count(run.output, "\nmove "), 0);
}

TEST(EndToEndGame, ScoreOfADrawnMoveHasNoSign) {
    // Every black king move repeats an earlier position of the game: the score is 0.
    const auto run = RunEngineBinary(
        "new\nforce\nedit\n#\nKe2\nc\nKa8\n.\n"
        "e2e1\na8a7\ne1e2\na7a8\ne2e1\na8b8\ne1e2\nb8a8\ne2e1\na8b7\ne1e2\nb7a8\ne2e1\nsd 2\ngo\n");
    EXPECT_NE(run.output.find("\nmove Ka8-b8 \n"), std::string::npos) << run.output;
    EXPECT_TRUE(EndsWith(run.output, "\nbest move score = 0.00\n" + std::string(kCleanExit)))
        << run.output;
}

TEST(EndToEndGame, ThreeFoldRepetitionIsClaimedOnTheEnginesTurn) {
    const std::pair<std::string, std::string> ini = {"vexaron.ini", "* use_three_fold_rep 1\n"};
    const std::string claim = "1/2-1/2 {Draw by three-fold repetition}\ngame is a draw\n";

    // Third occurrence: the claim instead of a move, and the loop ends (ping is not read).
    auto run = RunEngineBinary("new\nforce\n" + Moves(kKnightsTwice) + "sd 2\ngo\nping 5\n", {ini});
    EXPECT_NE(run.output.find("\n[vexaron] using 3-fold rep selected\n"), std::string::npos);
    EXPECT_TRUE(EndsWith(run.output, claim + kCleanExit)) << run.output;
    EXPECT_EQ(Count(run.output, "\nmove "), 0);
    EXPECT_EQ(Count(run.output, "pong"), 0);
    EXPECT_EQ(run.exitStatus, 0);

    // Second occurrence only: the engine plays, though its search meets repetitions.
    const std::vector<std::string> once(kKnightsTwice.begin(), kKnightsTwice.begin() + 4);
    run = RunEngineBinary("new\nforce\n" + Moves(once) + "sd 2\ngo\nping 5\n", {ini});
    EXPECT_EQ(Count(run.output, "game is a draw"), 0) << run.output;
    EXPECT_EQ(Count(run.output, "\nmove "), 1);
    EXPECT_TRUE(EndsWith(run.output, "\n> pong 5\n" + std::string(kCleanExit))) << run.output;

    // Without the setting the third occurrence is played on.
    run = RunEngineBinary("new\nforce\n" + Moves(kKnightsTwice) + "sd 2\ngo\nping 5\n");
    EXPECT_EQ(Count(run.output, "game is a draw"), 0) << run.output;
    EXPECT_EQ(Count(run.output, "\nmove "), 1);
    EXPECT_TRUE(EndsWith(run.output, "\n> pong 5\n" + std::string(kCleanExit))) << run.output;
}

TEST(EndToEndGame, FiftyMoveRuleIsClaimedAfterHundredReversiblePlies) {
    // The white king walks through 51 squares, the black one steps between h8 and g8.
    std::vector<std::string> path;
    for (int rank = 1; rank <= 6; ++rank)
        for (int i = 0; i < 8; ++i) {
            const int file = rank % 2 ? i : 7 - i;
            path.push_back(std::string(1, static_cast<char>('a' + file)) + std::to_string(rank));
        }
    path.insert(path.end(), {"a7", "b7", "c7"});
    std::vector<std::string> moves;
    for (int p = 0; p < 100; ++p) {
        const size_t n = static_cast<size_t>(p / 2);
        moves.push_back(p % 2 == 0 ? path[n] + path[n + 1] : (n % 2 ? "g8h8" : "h8g8"));
    }
    const std::string setUp = "new\nforce\nedit\n#\nKa1\nc\nKh8\n.\n";
    const std::pair<std::string, std::string> ini = {"vexaron.ini", "* use_fifty_move_rule 1\n"};
    auto run = RunEngineBinary(setUp + Moves(moves) + "sd 1\ngo\nping 6\n", {ini});
    EXPECT_TRUE(EndsWith(run.output, "1/2-1/2 {Draw by fifty move rule}\ngame is a draw\n" +
                                         std::string(kCleanExit)))
        << run.output.substr(run.output.size() > 3000 ? run.output.size() - 3000 : 0);
    EXPECT_EQ(Count(run.output, "Error"), 0);
    EXPECT_EQ(Count(run.output, "\nmove "), 0);

    // One ply fewer: black (the engine) moves.
    moves.pop_back();
    run = RunEngineBinary(setUp + Moves(moves) + "sd 1\ngo\nping 6\n", {ini});
    EXPECT_EQ(Count(run.output, "game is a draw"), 0);
    EXPECT_EQ(Count(run.output, "\nmove "), 1);
    EXPECT_TRUE(EndsWith(run.output, "\n> pong 6\n" + std::string(kCleanExit)));
}

TEST(EndToEndGame, ResignsOnTheThirdTurnBelowTheConcedeScore) {
    // resign_score is given in tenths: 90 means a concede score of 900. The engine plays black
    // (a2a3 before the set-up), a queen and a rook behind; the interface answers with pawn moves.
    const std::pair<std::string, std::string> ini = {
        "vexaron.ini", "* use_resign 1\n* resign_score 90\n* resign_count 3\n"};
    const std::string input =
        "new\nforce\na2a3\nedit\n#\nKf1\nQd1\nRa1\nPh2\nc\nKe8\n.\nsd 1\ngo\nh2h3\nh3h4\nping 7\n";
    const auto run = RunEngineBinary(input, {ini});
    static const std::regex concede(R"(\[vexaron\] score is (-?\d+) \| concede score is -900\n)");
    int lines = 0;
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), concede);
         it != std::sregex_iterator(); ++it) {
        EXPECT_LT(std::stoi((*it)[1]), -900);
        ++lines;
    }
    EXPECT_EQ(lines, 3) << run.output;
    EXPECT_EQ(Count(run.output, "\nmove "), 2);  // the third turn resigns instead of moving
    EXPECT_TRUE(EndsWith(run.output, "1-0 {Black resigns}\nresign\n" + std::string(kCleanExit)))
        << run.output;
    EXPECT_EQ(Count(run.output, "pong"), 0);
}

TEST(EndToEndGame, AnswersToDrawOffers) {
    // Level score: declined.
    auto run = RunEngineBinary("new\ndraw\n");
    EXPECT_TRUE(EndsWith(run.output,
                         "\n> \n[Vexaron] draw declined!\nVexaron is still optimistic about it's "
                         "chances\nto win!\n" +
                             std::string(kCleanExit)))
        << run.output;

    // A queen and a rook behind after its move: accepted.
    run = RunEngineBinary(
        "new\nforce\na2a3\nedit\n#\nKf1\nQd1\nRa1\nPh2\nc\nKe8\n.\nsd 1\ngo\ndraw\n");
    EXPECT_TRUE(EndsWith(
        run.output, "\n> \nVexaron accepts your offer!\n\noffer draw\n" + std::string(kCleanExit)))
        << run.output;
}
