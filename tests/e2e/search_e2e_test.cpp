// The real binary searching: analysis and its end, and the columns of the thinking lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "support/support.h"

using testing_support::kCleanExit;
using testing_support::RunEngineBinary;

namespace {

// Kings only; the black king on a8 has three squares (a7, b8, b7). The game visits each of the
// three positions after them with white to move, then comes back to black to move with the
// white king on e1: every black move now repeats a position of the game.
const char* const kRepeatedKings =
    "new\nforce\nedit\n#\nKe2\nc\nKa8\n.\n"
    "e2e1\na8a7\ne1e2\na7a8\ne2e1\na8b8\ne1e2\nb8a8\ne2e1\na8b7\ne1e2\nb7a8\ne2e1\n";

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct ThinkingLine {
    int iteration = 0;
    std::vector<std::string> texts;  // the move texts of the line, in order
    int rows = 0;
};

// Finds every thinking line and checks its shape: "%2d %d %d %lu ", then the line's texts in
// columns of 8 ("%-8s" of 7-character texts), six to a row, each further row after a newline
// and 21 blanks, the last row padded with 8 blanks per empty column. Reports shape errors.
std::vector<ThinkingLine> ThinkingLines(const std::string& output) {
    static const std::regex head(R"(^( ?\d+) -?\d+ \d+ \d+ )");
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t nl = output.find('\n'); nl != std::string::npos; nl = output.find('\n', start)) {
        lines.push_back(output.substr(start, nl - start));
        start = nl + 1;
    }
    std::vector<ThinkingLine> found;
    const std::string indent(21, ' ');
    for (size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        if (!std::regex_search(lines[i], m, head)) continue;
        ThinkingLine t;
        t.iteration = std::stoi(m[1]);
        EXPECT_EQ(m[1].length(), 2u) << lines[i];  // "%2d"
        std::vector<std::string> rows = {lines[i].substr(m[0].length())};
        while (i + 1 < lines.size() && lines[i + 1].compare(0, 21, indent) == 0 &&
               lines[i + 1].size() > 21) {
            rows.push_back(lines[i + 1].substr(21));
            ++i;
        }
        t.rows = static_cast<int>(rows.size());
        bool padding = false;
        for (size_t r = 0; r < rows.size(); ++r) {
            if (rows.size() == 1 && rows[r].empty()) break;  // an empty line prints nothing
            EXPECT_EQ(rows[r].size(), 48u) << "row " << r << " of\n" << lines[i];
            for (size_t c = 0; c + 8 <= rows[r].size(); c += 8) {
                const std::string column = rows[r].substr(c, 8);
                if (column == std::string(8, ' ')) {
                    padding = true;
                    EXPECT_EQ(r + 1, rows.size()) << "padding before the last row";
                    continue;
                }
                EXPECT_FALSE(padding) << "a text after padding: " << rows[r];
                EXPECT_EQ(column[7], ' ') << "a text of more than 7 characters: " << column;
                t.texts.push_back(column.substr(0, 7));
            }
        }
        if (!t.texts.empty()) {
            EXPECT_EQ(t.rows, (static_cast<int>(t.texts.size()) + 5) / 6);
        }
        found.push_back(t);
    }
    return found;
}

}  // namespace

TEST(EndToEndSearch, AnalysisRunsToIteration96AndExitEndsIt) {
    const auto run = RunEngineBinary(std::string(kRepeatedKings) + "analyze\nexit\nping 8\n");
    // Every iteration searches the six root moves (each king move stands twice before the
    // endgame), each a repetition worth 0 and one node: the first root move's line is printed
    // after 7 nodes per earlier iteration plus the root and that move. The three king moves are
    // generated a7, b8, b7; as ties the root sort turns the list left by one, so Ka8-b8 leads.
    const std::string tail = "Ka8-b8  " + std::string(40, ' ') + "\n";
    std::string pattern = "\n> \n";
    for (int d = 1; d <= 96; ++d) {
        char head[32];
        snprintf(head, sizeof head, "%2d 0 ", d);
        pattern += std::string(head) + "\\d+ " + std::to_string(7 * d - 5) + " " + tail;
    }
    pattern += "\n> \n> pong 8\n";
    ASSERT_TRUE(EndsWith(run.output, kCleanExit)) << run.output;
    const std::string body =
        run.output.substr(0, run.output.size() - std::string(kCleanExit).size());
    const size_t at = body.rfind("\n> \n 1 0 ");
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_TRUE(std::regex_match(body.substr(at), std::regex(pattern))) << body.substr(at);
    EXPECT_EQ(run.output.find("\nmove "), std::string::npos);
    EXPECT_EQ(run.output.find("stop searching"), std::string::npos);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(EndToEndSearch, AnalysisOfPositionsWithoutMoves) {
    // Loyd's stalemate in ten moves: black to move has no move and is not in check.
    const std::string stalemate =
        "new\nforce\ne2e3\na7a5\nd1h5\na8a6\nh5a5\nh7h5\nh2h4\na6h6\na5c7\nf7f6\nc7d7\ne8f7\nd7b7\n"
        "d8d3\n"
        "b7b8\nd3h7\nb8c8\nf7g6\nc8e6\n";
    auto run = RunEngineBinary(stalemate + "analyze\nexit\nping 1\n");
    EXPECT_TRUE(EndsWith(run.output,
                         "\n> \n1/2-1/2 {Stalemate}\n\n> \n> pong 1\n" + std::string(kCleanExit)))
        << run.output;

    // Fool's mate: white is mated; with no score shown before, nothing is announced.
    run = RunEngineBinary("new\nforce\nf2f3\ne7e5\ng2g4\nd8h4\nanalyze\nexit\nping 2\n");
    EXPECT_TRUE(EndsWith(run.output, "\n> \n\n> \n> pong 2\n" + std::string(kCleanExit)))
        << run.output;
}

TEST(EndToEndSearch, ThinkingLinesHaveTheirColumns) {
    // King and pawn against king, seven iterations: the line of the last one is seven moves
    // long and wraps after its sixth move.
    const std::string setUp = "new\nforce\nedit\n#\nKe1\nPe2\nc\nKe8\n.\nsd 7\n";
    auto run = RunEngineBinary(setUp + "go\n");
    const std::vector<ThinkingLine> lines = ThinkingLines(run.output);
    ASSERT_EQ(lines.size(), 7u) << run.output;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].iteration, static_cast<int>(i) + 1);
        EXPECT_FALSE(lines[i].texts.empty());
    }
    EXPECT_GE(lines.back().texts.size(), 7u) << run.output;
    EXPECT_EQ(lines.back().rows, 2);
    EXPECT_NE(run.output.find("\nmove "), std::string::npos);
    EXPECT_TRUE(EndsWith(run.output, kCleanExit));

    // Without posting there is no thinking line at all.
    run = RunEngineBinary(setUp + "nopost\ngo\n");
    EXPECT_TRUE(ThinkingLines(run.output).empty()) << run.output;
    EXPECT_NE(run.output.find("\nmove "), std::string::npos);
    EXPECT_TRUE(EndsWith(run.output, kCleanExit));
}
