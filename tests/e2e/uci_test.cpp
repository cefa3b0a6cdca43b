// UCI end to end: the real binary after "uci", lines in and lines out.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::HasLine;
using testing_support::Lines;
using testing_support::RunEngineBinary;
using testing_support::RunEngineTimed;
using testing_support::TimedStep;

namespace {

// What the engine printed from "uciok" on.
std::vector<std::string> AfterUciok(const std::string& output) {
    std::vector<std::string> lines = Lines(output);
    size_t i = 0;
    while (i < lines.size() && lines[i] != "uciok") ++i;
    return std::vector<std::string>(lines.begin() + static_cast<long>(i), lines.end());
}

std::vector<std::string> BestMoves(const std::vector<std::string>& lines) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.rfind("bestmove ", 0) == 0) found.push_back(l);
    return found;
}

struct Info {
    int depth = 0, multipv = 1;
    bool mate = false;
    long score = 0;
    long long nodes = -1;
    std::vector<std::string> pv;
};
// The "info" lines that carry a score and a line.
std::vector<Info> InfoLines(const std::vector<std::string>& lines) {
    std::vector<Info> found;
    for (const std::string& l : lines) {
        if (l.rfind("info ", 0) != 0 || l.find(" pv ") == std::string::npos) continue;
        std::istringstream in(l.substr(5));
        Info info;
        for (std::string w; in >> w;) {
            if (w == "depth") in >> info.depth;
            if (w == "multipv") in >> info.multipv;
            if (w == "nodes") in >> info.nodes;
            if (w == "score") {
                std::string kind;
                in >> kind >> info.score;
                info.mate = kind == "mate";
            }
            if (w == "pv")
                for (std::string m; in >> m;) info.pv.push_back(m);
        }
        found.push_back(info);
    }
    return found;
}

// True when the coordinate move is legal in the position of the FEN (the engine's own move
// generator, whose counts the perft tests check against published ones).
bool LegalIn(const std::string& fen, const std::string& move) {
    testing_support::SetUpFen(fen);
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    bool legal = false;
    for (int i = 0; i < n; ++i) {
        char text[8];
        CoordinateText(list[i], text);
        legal = legal || move == text;
    }
    if (n > 0) FreeMoveList(mainWorker, list);
    testing_support::ResetEngineState();
    return legal;
}

std::string MoveOf(const std::string& bestmoveLine) {
    std::istringstream in(bestmoveLine);
    std::string word, move;
    in >> word >> move;
    return move;
}

const char* const kStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

}  // namespace

TEST(Uci, HandshakeNamesTheEngineAndItsOptionsAndPrintsOnlyUciAfterwards) {
    const auto run = RunEngineBinary("uci\nisready\nposition startpos\ngo depth 3\n");
    const auto lines = Lines(run.output);
    EXPECT_TRUE(HasLine(run.output, std::string("id name Vexaron ") + EngineVersion()));
    EXPECT_TRUE(HasLine(run.output, "id author the Vexaron developers"));
    for (const char* option :
         {"option name Hash type spin default 10 min 1 max 4096",
          "option name Clear Hash type button", "option name Ponder type check default false",
          "option name MultiPV type spin default 1 min 1 max 64",
          "option name Move Overhead type spin default 0 min 0 max 5000",
          "option name Pawn Points type spin default 80 min 1 max 1000",
          "option name Queen Points type spin default 900 min 1 max 2000",
          "option name Resign Lost Games type check default false",
          "option name Claim Threefold Repetition type check default false",
          "option name Threads type spin default 1 min 1 max 256"})
        EXPECT_TRUE(HasLine(run.output, option)) << option;
    // The settings keys a user would change are listed; no listed name is a raw key.
    int optionLines = 0;
    for (const auto& l : Lines(run.output)) {
        if (l.rfind("option name ", 0) != 0) continue;
        if (l.find("UCI_Chess960") == std::string::npos) {
            EXPECT_EQ(l.find('_'), std::string::npos) << l;
        }
        ++optionLines;
    }
    EXPECT_EQ(optionLines, 5 + 24);  // Hash, Clear Hash, Ponder, UCI_Chess960, MultiPV
    const auto after = AfterUciok(run.output);
    ASSERT_FALSE(after.empty());
    static const std::regex uciLine(
        "^(uciok|readyok|bestmove [a-h][1-8][a-h][1-8][qrbn]?"
        "( ponder [a-h][1-8][a-h][1-8][qrbn]?)?|info .+)$");
    for (const std::string& l : after) EXPECT_TRUE(std::regex_match(l, uciLine)) << l;
    EXPECT_EQ(after[1], "readyok");
    ASSERT_EQ(BestMoves(after).size(), 1u);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Uci, PositionsAndMoveListsSetTheBoardTheMoveIsLegalIn) {
    struct Case {
        const char* position;  // the position command's arguments
        const char* fen;       // the position they describe
        const char* info;      // an info string the engine must print, or ""
    } cases[] = {
        {"startpos", kStartFen, ""},
        {"startpos moves e2e4 e7e5 g1f3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2", ""},
        // Castling in coordinates and a promotion.
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8",
         "2kr3r/8/8/8/8/8/8/R4RK1 w - - 2 2", ""},
        {"fen 8/P6k/8/8/8/8/8/K7 w - - 0 1 moves a7a8q", "Q7/7k/8/8/8/8/8/K7 b - - 0 1", ""},
        // An illegal move: the moves before it are played.
        {"startpos moves e2e4 e7e5 e1e3 g1f3",
         "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2",
         "info string Illegal move: e1e3 (the position is the one before it)"},
        {"startpos moves e2e5", kStartFen,
         "info string Illegal move: e2e5 (the position is the one before it)"},
        // Only four fields (the counters may be missing).
        {"fen 4k3/8/8/8/8/8/8/4K2R w K -", "4k3/8/8/8/8/8/8/4K2R w K - 0 1", ""},
    };
    for (const Case& c : cases) {
        const auto run =
            RunEngineBinary(std::string("uci\nposition ") + c.position + "\ngo depth 2\n");
        const auto after = AfterUciok(run.output);
        const auto best = BestMoves(after);
        ASSERT_EQ(best.size(), 1u) << c.position;
        EXPECT_TRUE(LegalIn(c.fen, MoveOf(best[0]))) << c.position << ": " << best[0];
        if (*c.info) {
            EXPECT_TRUE(HasLine(run.output, c.info)) << c.position;
        }
    }
}

TEST(Uci, ABrokenFenLeavesTheLastGoodPosition) {
    // Black to move with one legal move: Ka8-b8.
    const std::string good = "k7/8/1K6/8/8/8/8/2R5 b - - 0 1";
    for (const char* bad : {"8/8/8/8/8/8/8/8 w - - 0 1",  // no kings
                            "7k/5Q2/8/8/8/8/8/K7 x - - 0 1", "rnbqkbnr/pppppppp w KQkq",
                            "k7/8/8/8/8/8/8/7K w - - 0 1 extra words here"}) {
        const auto run = RunEngineBinary("uci\nposition fen " + good + "\nposition fen " + bad +
                                         "\ngo depth 2\n");
        const auto after = AfterUciok(run.output);
        bool told = false;
        for (const auto& l : after) told = told || l.rfind("info string Illegal position", 0) == 0;
        EXPECT_TRUE(told) << bad;
        const auto best = BestMoves(after);
        ASSERT_EQ(best.size(), 1u) << bad;
        EXPECT_EQ(MoveOf(best[0]), "a8b8") << bad;
    }
}

TEST(Uci, MateScoresCountMovesAndAreNegativeForTheMatedSide) {
    struct Case {
        const char* fen;
        long mate;
        const char* move;  // the engine's move, or "" when several are equally good
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},
        {"7k/8/5KQ1/8/8/8/8/8 w - - 0 1", 1, "g6g7"},
        {"k7/8/1K6/8/8/8/8/7R w - - 0 1", 1, "h1h8"},
        // Black to move is mated next move whatever it does.
        {"7k/8/6KQ/8/8/8/8/8 b - - 0 1", -1, ""},
    };
    for (const Case& c : cases) {
        const auto run =
            RunEngineBinary(std::string("uci\nposition fen ") + c.fen + "\ngo depth 4\n");
        const auto after = AfterUciok(run.output);
        const auto infos = InfoLines(after);
        ASSERT_FALSE(infos.empty()) << c.fen;
        EXPECT_TRUE(infos.back().mate) << c.fen;
        EXPECT_EQ(infos.back().score, c.mate) << c.fen;
        const auto best = BestMoves(after);
        ASSERT_EQ(best.size(), 1u);
        if (*c.move) {
            EXPECT_EQ(MoveOf(best[0]), c.move) << c.fen;
        }
        EXPECT_TRUE(LegalIn(c.fen, MoveOf(best[0])));
    }
}

TEST(Uci, GoWithoutLegalMovesAnswersNone) {
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - - 0 1", "k7/2Q5/1K6/8/8/8/8/8 b - - 0 1"}) {
        const auto run =
            RunEngineBinary(std::string("uci\nposition fen ") + fen + "\ngo depth 3\n");
        const auto best = BestMoves(AfterUciok(run.output));
        ASSERT_EQ(best.size(), 1u) << fen;
        EXPECT_EQ(best[0], "bestmove (none)") << fen;
    }
}

TEST(Uci, NodeLimitIsKeptToTheNode) {
    // Also with threads: a search to a node count runs on one thread, whose count is the limit.
    for (const char* threads : {"", "setoption name Threads value 4\n"}) {
        for (long long limit : {1LL, 500LL, 20000LL}) {
            SCOPED_TRACE(std::string(threads) + std::to_string(limit));
            const auto run = RunEngineBinary(std::string("uci\n") + threads +
                                             "position startpos moves e2e4\ngo nodes " +
                                             std::to_string(limit) + "\n");
            const auto after = AfterUciok(run.output);
            ASSERT_EQ(BestMoves(after).size(), 1u);
            for (const Info& i : InfoLines(after)) EXPECT_LE(i.nodes, limit);
            EXPECT_TRUE(LegalIn("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
                                MoveOf(BestMoves(after)[0])));
        }
    }
}

TEST(Uci, SearchmovesRestrictsTheRootMoves) {
    const auto run = RunEngineBinary("uci\nposition startpos\ngo depth 4 searchmoves a2a3 h2h3\n");
    const auto after = AfterUciok(run.output);
    const auto best = BestMoves(after);
    ASSERT_EQ(best.size(), 1u);
    const std::string m = MoveOf(best[0]);
    EXPECT_TRUE(m == "a2a3" || m == "h2h3") << m;
    for (const Info& i : InfoLines(after)) {
        ASSERT_FALSE(i.pv.empty());
        EXPECT_TRUE(i.pv[0] == "a2a3" || i.pv[0] == "h2h3") << i.pv[0];
    }
}

// A line that stops at the best move still names a reply to ponder on when the table has one:
// after a deeper search, a one-ply search of a move the deeper one refuted ends at the
// quiescence search, and the table holds that refutation. The reply must be legal.
TEST(Uci, APonderMoveComesFromTheTableWhenTheLineHasOneMove) {
    struct Case {
        const char* move;
        const char* after;  // the position after it
    } cases[] = {
        {"a2a3", "rnbqkbnr/pppppppp/8/8/8/P7/1PPPPPPP/RNBQKBNR b KQkq - 0 1"},
        {"h2h4", "rnbqkbnr/pppppppp/8/8/7P/8/PPPPPPP1/RNBQKBNR b KQkq h3 0 1"},
    };
    for (const Case& c : cases) {
        const auto run = RunEngineBinary(std::string("uci\nposition startpos\ngo depth 6\n") +
                                         "go depth 1 searchmoves " + c.move + "\n");
        const auto after = AfterUciok(run.output);
        const auto best = BestMoves(after);
        ASSERT_EQ(best.size(), 2u) << c.move;
        const auto infos = InfoLines(after);
        ASSERT_FALSE(infos.empty());
        EXPECT_EQ(infos.back().pv, std::vector<std::string>{c.move}) << best[1];
        std::istringstream words(best[1]);
        std::string bestmove, move, ponder, reply;
        words >> bestmove >> move >> ponder >> reply;
        EXPECT_EQ(move, c.move);
        ASSERT_EQ(ponder, "ponder") << best[1];
        EXPECT_TRUE(LegalIn(c.after, reply)) << best[1];
    }
}

TEST(Uci, MultiPvGivesDistinctFirstMovesAndOptionsAreReadWithoutCase) {
    const auto run = RunEngineBinary(
        "uci\nsetoption name multipv value 3\nposition startpos\ngo depth 4\n"
        "setoption name MultiPV value 0\nsetoption name MultiPV value many\n"
        "setoption name No Such Thing value 1\nsetoption name Ponder value maybe\n"
        "position startpos moves e2e4\ngo depth 3\n");
    const auto after = AfterUciok(run.output);
    const auto infos = InfoLines(after);
    // The last lines of depth 4 of the first search, per rank.
    std::string first[4];
    for (const Info& i : infos)
        if (i.depth == 4 && i.multipv >= 1 && i.multipv <= 3) first[i.multipv] = i.pv.at(0);
    EXPECT_NE(first[1], "");
    EXPECT_NE(first[2], "");
    EXPECT_NE(first[3], "");
    EXPECT_NE(first[1], first[2]);
    EXPECT_NE(first[2], first[3]);
    EXPECT_NE(first[1], first[3]);
    // The bad values changed nothing: the second search still gives three lines.
    bool third = false;
    for (const Info& i : infos) third = third || (i.depth == 3 && i.multipv == 3);
    EXPECT_TRUE(third);
    int told = 0;
    for (const auto& l : after) told += l.rfind("info string ", 0) == 0;
    EXPECT_EQ(told, 4);
    EXPECT_EQ(BestMoves(after).size(), 2u);
}

// The played engine's lines come in the order of their scores: each completed depth's last lines
// per rank, best first, in middlegames and endings (its reductions can score a later line higher
// in its own search; the lines are then put in order).
TEST(Uci, MultiPvLinesOfThePlayedEngineFallInScore) {
    const char* const fens[] = {
        "r1bqk1nr/pp1nppbp/3p2p1/2p5/3PP3/2P1BN2/PP1N1PPP/R2QKB1R b KQkq - 0 6",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/pp3ppp/2n5/3q4/8/2N5/PPP2nPP/R3K2R w KQkq - 0 1",
    };
    std::string input = "uci\nsetoption name MultiPV value 3\n";
    for (const char* fen : fens) input += std::string("position fen ") + fen + "\ngo depth 7\n";
    const auto run = RunEngineBinary(input);
    const auto after = AfterUciok(run.output);
    ASSERT_EQ(BestMoves(after).size(), 4u) << run.output;
    // Split the info lines by search (a bestmove ends each) and check every depth's last lines.
    int checked = 0;
    std::vector<std::string> search;
    for (const auto& l : after) {
        if (l.rfind("bestmove ", 0) != 0) {
            search.push_back(l);
            continue;
        }
        std::map<int, std::map<int, long>> last;  // depth -> rank -> score
        for (const Info& i : InfoLines(search))
            if (!i.mate) last[i.depth][i.multipv] = i.score;
        for (const auto& [depth, ranks] : last) {
            if (ranks.size() < 3) continue;
            EXPECT_GE(ranks.at(1), ranks.at(2)) << "depth " << depth << "\n" << run.output;
            EXPECT_GE(ranks.at(2), ranks.at(3)) << "depth " << depth << "\n" << run.output;
            ++checked;
        }
        search.clear();
    }
    EXPECT_GE(checked, 20);
}

// An analysis goes on after a mate is found, each iteration starting in a window around the
// last score. Around a mate score that window reached past the mate bound, where the played
// search's null move and pruning, which keep out of mate windows, cut the mating line off: these
// mates in two were found at depth 3, lost from depth 4 on and not found again by depth 20.
TEST(Uci, AnAnalysisKeepsTheMateItFound) {
    for (const char* fen :
         {"kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", "r7/8/8/8/8/1p6/PP6/KBk5 b - - 0 1"}) {
        const auto run = RunEngineTimed({{0, "uci"},
                                         {0, std::string("position fen ") + fen},
                                         {0, "go infinite"},
                                         {700, "stop"},
                                         {100, "quit"}});
        std::vector<std::string> lines;
        for (const auto& l : run.lines) lines.push_back(l.text);
        const auto infos = InfoLines(lines);
        ASSERT_FALSE(infos.empty()) << fen;
        const Info& last = infos.back();
        EXPECT_GE(last.depth, 8) << fen;
        EXPECT_TRUE(last.mate) << fen << " depth " << last.depth << " score " << last.score;
        EXPECT_EQ(last.score, 2) << fen;
        // Every line from the one that first found the mate on scores it (bounds aside).
        bool found = false;
        for (const auto& l : lines) {
            if (l.rfind("info depth", 0) != 0 || l.find("bound") != std::string::npos) continue;
            const bool mate = l.find("score mate 2 ") != std::string::npos;
            if (found) {
                EXPECT_TRUE(mate) << fen << ": " << l;
            }
            found = found || mate;
        }
        EXPECT_TRUE(found) << fen;
    }
}

TEST(Uci, HashIsTheTablesRealSizeAndSettingsKeysAreOptions) {
    const auto run = RunEngineBinary(
        "uci\nsetoption name Hash value 64\nsetoption name pawn points value 95\n"
        "setoption name Use Resign value true\nsetoption name Hash value 0\nuci\n");
    const auto after = AfterUciok(run.output);
    // 64 MiB hold 2^21 slots of 20 bytes (40 MiB), the default 2^19 (10 MiB).
    EXPECT_TRUE(HasLine(run.output, "option name Hash type spin default 40 min 1 max 4096"));
    EXPECT_TRUE(HasLine(run.output, "option name Pawn Points type spin default 95 min 1 max 1000"));
    // "Use Resign", the name earlier versions listed, still sets it.
    EXPECT_TRUE(HasLine(run.output, "option name Resign Lost Games type check default true"));
    EXPECT_TRUE(HasLine(run.output, "info string Hash takes a size of 1 to 4096 MiB, not \"0\""));
}

TEST(Uci, TheSettingsFileAppliesInUciMode) {
    const auto run = RunEngineBinary("uci\nquit\n", {{"vexaron.ini", "* knight_value 333\n"}});
    EXPECT_TRUE(
        HasLine(run.output, "option name Knight Points type spin default 333 min 1 max 1200"));
    for (const auto& l : AfterUciok(run.output)) EXPECT_EQ(l, "uciok");
}

TEST(Uci, BadInputIsAnsweredOrIgnoredAndTheEngineGoesOn) {
    const std::string longLine = "position startpos moves " + std::string(40000, 'e') + "\n";
    const auto run = RunEngineBinary(
        "uci\nhello there\ngo depth\ngo depth 99999999999999999999 nodes 2000 movetime x\n"
        "stop\nponderhit\n" +
        longLine + "setoption\nsetoption value 3\nposition\nposition fen\nisready\n");
    const auto after = AfterUciok(run.output);
    EXPECT_EQ(after.back(), "readyok");
    EXPECT_TRUE(HasLine(run.output, "info string Unknown command: hello"));
    bool tooLong = false;
    for (const auto& l : after) tooLong = tooLong || l.rfind("info string Line too long", 0) == 0;
    EXPECT_TRUE(tooLong);
    // The two searches ("go depth" alone and the huge depth) each gave one move.
    EXPECT_EQ(BestMoves(after).size(), 2u);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Uci, StopIsreadyAndQuitDuringASearch) {
    // go infinite, isready while it runs, stop: readyok at once and the move right after stop.
    const auto run = RunEngineTimed({{0, "uci"},
                                     {100, "position startpos moves e2e4"},
                                     {0, "go infinite"},
                                     {500, "isready"},
                                     {500, "stop"},
                                     {300, "go ponder wtime 2000 btime 2000"},
                                     {300, "stop"},
                                     {300, "go infinite"},
                                     {300, "quit"}},
                                    5000);
    auto firstAfter = [&](double t, const std::string& prefix) {
        for (const auto& l : run.lines)
            if (l.seconds >= t && l.text.rfind(prefix, 0) == 0) return l.seconds;
        return -1.0;
    };
    const double ready = firstAfter(run.sent[3], "readyok");
    ASSERT_GE(ready, 0);
    EXPECT_LT(ready - run.sent[3], 0.5);
    const double best = firstAfter(run.sent[4], "bestmove");
    ASSERT_GE(best, 0);
    EXPECT_LT(best - run.sent[4], 0.5);
    EXPECT_GT(firstAfter(run.sent[2], "bestmove"), run.sent[4]);
    // The ponder search gives its move at stop, not before.
    const double pondered = firstAfter(run.sent[5], "bestmove");
    EXPECT_GT(pondered, run.sent[6]);
    EXPECT_LT(pondered - run.sent[6], 0.5);
    // quit ends a running search without a move, at once.
    EXPECT_LT(firstAfter(run.sent[7], "bestmove"), 0);
    EXPECT_EQ(run.exitStatus, 0);
    ASSERT_FALSE(run.lines.empty());
    EXPECT_LT(run.lines.back().seconds - run.sent[8], 0.5);
}

TEST(Uci, ASetoptionDuringASearchHoldsBackNeitherIsreadyNorStop) {
    // GUIs must not send setoption during a search; one that does gets its option after the move
    // (UCI_Chess960 here: the move itself is still written as before), while isready and stop
    // sent after it are still answered at once.
    const auto run =
        RunEngineTimed({{0, "uci"},
                        {100, "position fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w KQkq - 0 1"},
                        {0, "go depth 60"},
                        {300, "setoption name UCI_Chess960 value true"},
                        {0, "isready"},
                        {300, "stop"},
                        {300, "position fen rk5r/pppppppp/8/8/8/8/PPPPPPPP/RK5R w HAha - 0 1"},
                        {0, "go perft 1"},
                        {500, "quit"}},
                       5000);
    auto firstAfter = [&](double t, const std::string& prefix) {
        for (const auto& l : run.lines)
            if (l.seconds >= t && l.text.rfind(prefix, 0) == 0) return l.seconds;
        return -1.0;
    };
    const double ready = firstAfter(run.sent[4], "readyok");
    ASSERT_GE(ready, 0);
    EXPECT_LT(ready - run.sent[4], 0.5);
    const double best = firstAfter(run.sent[2], "bestmove");
    ASSERT_GE(best, run.sent[5]);
    EXPECT_LT(best - run.sent[5], 0.5);
    // The option took effect after the move: castling is written as the king taking its rook.
    bool castles = false;
    for (const auto& l : run.lines) castles = castles || l.text == "b1a1: 1";
    EXPECT_TRUE(castles);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(Uci, PonderhitContinuesOnTheClock) {
    const auto run = RunEngineTimed({{0, "uci"},
                                     {100, "position startpos moves e2e4 e7e5"},
                                     {0, "go ponder wtime 3000 btime 3000 movestogo 5"},
                                     {400, "ponderhit"},
                                     {3000, "isready"}},
                                    5000);
    double best = -1;
    for (const auto& l : run.lines)
        if (l.text.rfind("bestmove ", 0) == 0 && best < 0) best = l.seconds;
    // Not before ponderhit; after it within the third of the clock that a move may take.
    ASSERT_GT(best, run.sent[3]);
    EXPECT_LT(best - run.sent[3], 1.0);
}

TEST(Uci, TimedSearchesKeepTheirTime) {
    struct Case {
        const char* go;
        double atMostSeconds;
    } cases[] = {
        // Generous bounds: a sanitizer build on a loaded machine is several times slower.
        {"go movetime 300", 1.5},
        {"go wtime 50 btime 50", 1.0},  // a tiny clock: a move at once
        {"go wtime 0 btime 0 winc 0 binc 0", 1.0},
        // The hard limit: an eighth of the clock.
        {"go wtime 20000 btime 20000 winc 100 binc 100", 2.6},
    };
    for (const Case& c : cases) {
        const auto run = RunEngineTimed(
            {{0, "uci"}, {100, "position startpos moves d2d4"}, {0, c.go}, {3000, "quit"}}, 5000);
        double best = -1;
        std::string move;
        for (const auto& l : run.lines)
            if (l.text.rfind("bestmove ", 0) == 0 && best < 0) {
                best = l.seconds;
                move = MoveOf(l.text);
            }
        ASSERT_GE(best, 0) << c.go;
        EXPECT_LT(best - run.sent[2], c.atMostSeconds) << c.go;
        EXPECT_TRUE(LegalIn("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1", move))
            << c.go << ": " << move;
    }
}

TEST(Uci, MovetimeSearchesForItsTime) {
    const auto run = RunEngineTimed(
        {{0, "uci"}, {100, "position startpos"}, {0, "go movetime 400"}, {2000, "quit"}}, 5000);
    double best = -1;
    for (const auto& l : run.lines)
        if (l.text.rfind("bestmove ", 0) == 0 && best < 0) best = l.seconds;
    // The hard limit is the move time less the move overhead (none by default).
    ASSERT_GE(best, 0);
    EXPECT_GT(best - run.sent[2], 0.3);
}

TEST(Uci, AMovetimeIsUsedInFullWhateverTheOverhead) {
    // The overhead is kept back for the interface's lag, at most a tenth of the move time: with
    // 300 ms, "movetime 500" is answered after 450 ms at the earliest and "movetime 100" after
    // 90 ms, and never later than 100 ms past the move time. The soft time stop (the played
    // engine's switch) does not end a fixed move time at half its budget either.
    const struct {
        const char* soft;
        int movetime;
    } cases[] = {{"false", 500}, {"false", 100}, {"true", 500}, {"true", 1000}, {"true", 100}};
    for (const auto& c : cases) {
        const std::string go = "go movetime " + std::to_string(c.movetime);
        const auto run =
            RunEngineTimed({{0, "uci"},
                            {100, "setoption name Move Overhead value 300"},
                            {0, std::string("setoption name Soft Time Stop value ") + c.soft},
                            {0, "position startpos"},
                            {0, go},
                            {c.movetime + 1500, "quit"}},
                           5000);
        double best = -1;
        for (const auto& l : run.lines)
            if (l.text.rfind("bestmove ", 0) == 0 && best < 0) best = l.seconds;
        ASSERT_GE(best, 0) << go;
        const double took = best - run.sent[4];
        EXPECT_GE(took, 0.9 * c.movetime / 1000.0) << go << " soft " << c.soft;
        EXPECT_LE(took, c.movetime / 1000.0 + 0.1) << go << " soft " << c.soft;
    }
}

TEST(Uci, LinesThatArriveDuringASearchWaitTheirTurn) {
    // All at once, as a script pipes them: the first search runs to its depth, the lines behind
    // the second "go" end that one, and "isready" is answered after both moves.
    const auto run = RunEngineBinary(
        "uci\nposition startpos\ngo depth 5\nposition startpos moves e2e4\ngo infinite\nstop\n"
        "isready\n");
    const auto after = AfterUciok(run.output);
    const auto best = BestMoves(after);
    ASSERT_EQ(best.size(), 2u);
    bool fifth = false;
    for (const Info& i : InfoLines(after)) fifth = fifth || i.depth == 5;
    EXPECT_TRUE(fifth);
    EXPECT_TRUE(LegalIn(kStartFen, MoveOf(best[0])));
    EXPECT_TRUE(
        LegalIn("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", MoveOf(best[1])));
    EXPECT_EQ(after.back(), "readyok");
}

TEST(Uci, AStopQueuedBehindAnInfiniteSearchEndsIt) {
    // The second "go infinite" and its "stop" arrive while the first search runs; the input stays
    // open, so only the waiting "stop" can end the second search.
    const auto run = RunEngineTimed({{0, "uci"},
                                     {100, "position startpos"},
                                     {0, "go depth 6"},
                                     {0, "position startpos moves d2d4"},
                                     {0, "go infinite"},
                                     {0, "stop"},
                                     {0, "isready"},
                                     {4000, "quit"}},
                                    8000);
    int moves = 0;
    double ready = -1;
    for (const auto& l : run.lines) {
        moves += l.text.rfind("bestmove ", 0) == 0;
        if (l.text == "readyok") ready = l.seconds;
    }
    EXPECT_EQ(moves, 2);
    ASSERT_GE(ready, 0);
    EXPECT_LT(ready, run.sent[7]);
}

TEST(Uci, LimitsOfZeroOrBelowAreAnsweredAtOnce) {
    // An interface may report an overstepped clock as a negative time: every limit given, however
    // small, is a limit. The move comes without "stop", before the "isready" sent a second later
    // (a search without limits would answer readyok first and run on).
    const char* const goes[] = {"go depth 0",
                                "go depth -5",
                                "go nodes 0",
                                "go nodes -1",
                                "go movetime 0",
                                "go movetime -1",
                                "go wtime -100 btime -100",
                                "go wtime 0 btime 0 winc 0",
                                "go mate 0",
                                "go mate -3"};
    for (const char* go : goes) {
        SCOPED_TRACE(go);
        const auto run = RunEngineTimed(
            {{0, "uci"}, {0, "position startpos"}, {0, go}, {1000, "isready"}}, 5000);
        int best = -1, ready = -1, moves = 0;
        for (size_t i = 0; i < run.lines.size(); ++i) {
            const std::string& text = run.lines[i].text;
            if (text.rfind("bestmove ", 0) == 0) {
                ++moves;
                if (best < 0) best = static_cast<int>(i);
                EXPECT_TRUE(LegalIn(kStartFen, MoveOf(text))) << text;
            }
            if (text == "readyok" && ready < 0) ready = static_cast<int>(i);
        }
        EXPECT_EQ(moves, 1);
        ASSERT_GE(best, 0);
        ASSERT_GE(ready, 0);
        EXPECT_LT(best, ready);
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(Uci, PonderhitOnTheLargestLimits) {
    // The clock of "go ponder" starts at ponderhit: the limits it gave are added to the time
    // already spent, at the top of the range without overflowing.
    for (const char* go : {"go ponder movetime 2147483647",
                           "go ponder wtime 2147483647 btime 2147483647 winc 2147483647"}) {
        SCOPED_TRACE(go);
        const auto run = RunEngineTimed({{0, "uci"},
                                         {0, "position startpos"},
                                         {0, go},
                                         {300, "ponderhit"},
                                         {300, "stop"},
                                         {200, "isready"}},
                                        5000);
        std::vector<std::string> lines;
        for (const auto& l : run.lines) lines.push_back(l.text);
        const auto moves = BestMoves(lines);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_TRUE(LegalIn(kStartFen, MoveOf(moves[0])));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "readyok"), lines.end());
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(Uci, TheProcessEndsAfterQuitOrTheEndOfInput) {
    // A search on a clock, stopped; then "quit", or the end of input. Nothing may go on
    // searching behind UCI's back (RunEngineTimed fails the test when it has to kill the engine).
    for (const bool quit : {true, false}) {
        SCOPED_TRACE(quit ? "quit" : "end of input");
        std::vector<TimedStep> steps = {
            {0, "uci"}, {0, "go wtime 2147483647 btime 2147483647"}, {300, "stop"}};
        if (quit) steps.push_back({0, "quit"});
        const auto run = RunEngineTimed(steps, 3000);
        int moves = 0;
        for (const auto& l : run.lines) moves += l.text.rfind("bestmove ", 0) == 0;
        EXPECT_EQ(moves, 1);
        EXPECT_EQ(run.exitStatus, 0);
    }
}

TEST(Uci, ThreeCheckersAreAnsweredByTheKing) {
    // No move of a game gives three checks at once, but interfaces set such positions up (xboard's
    // editor, python-chess): the king's moves answer them, as in double check, and the engine
    // keeps the client's position. The two legal moves are python-chess's.
    const std::string fen = "4k3/8/8/8/8/2n5/3p4/r3K2r w - - 0 1";
    const auto run = RunEngineBinary("uci\nposition fen " + fen + "\ngo depth 3\nisready\n");
    const auto after = AfterUciok(run.output);
    const auto moves = BestMoves(after);
    ASSERT_EQ(moves.size(), 1u) << run.output;
    EXPECT_TRUE(MoveOf(moves[0]) == "e1d2" || MoveOf(moves[0]) == "e1f2") << moves[0];
    for (const auto& l : after) EXPECT_EQ(l.rfind("info string", 0), std::string::npos) << l;
}

TEST(Uci, PromotionsEverywhereKeepTheSearchSmall) {
    // Eight pawns a side one step from promoting: every quiescence node could promote in many
    // ways, and depth 3 once took 32.7 million nodes. Both engines (no settings file, and the
    // recommended one) now search it in a few thousand.
    std::ifstream file(std::string(VEXARON_TEST_DATA) + "/../../vexaron.ini");
    std::stringstream recommended;
    recommended << file.rdbuf();
    ASSERT_FALSE(recommended.str().empty());
    for (const bool played : {false, true}) {
        SCOPED_TRACE(played ? "recommended settings" : "no settings file");
        std::vector<std::pair<std::string, std::string>> files;
        if (played) files.push_back({"vexaron.ini", recommended.str()});
        const auto run = RunEngineBinary(
            "uci\nposition fen 8/PPPPPPPP/8/8/8/8/pppppppp/K6k w - - 0 1\ngo depth 3\n", files);
        const auto after = AfterUciok(run.output);
        const auto infos = InfoLines(after);
        ASSERT_FALSE(infos.empty()) << run.output;
        EXPECT_EQ(infos.back().depth, 3);
        EXPECT_LT(infos.back().nodes, 100000);
        const auto moves = BestMoves(after);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_TRUE(LegalIn("8/PPPPPPPP/8/8/8/8/pppppppp/K6k w - - 0 1", MoveOf(moves[0])));
    }
}

TEST(Uci, GoPerftListsEachMoveAndThePublishedTotal) {
    // The six standard positions to depth 3 (their published counts), and a mated side.
    std::ifstream epd(std::string(VEXARON_TEST_DATA) + "/standard.epd");
    std::string input = "uci\n";
    std::vector<std::pair<std::string, unsigned long long>> expected;
    for (std::string line; std::getline(epd, line);) {
        const size_t at = line.find(";D3 ");
        if (at == std::string::npos) continue;
        const std::string fen = line.substr(0, line.find(" ;"));
        expected.push_back({fen, std::stoull(line.substr(at + 4))});
        input += "position fen " + fen + "\ngo perft 3\n";
    }
    ASSERT_EQ(expected.size(), 6u);
    input +=
        "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\ngo perft 2\ngo perft 0\ngo perft x\n"
        "isready\n";
    const auto run = RunEngineBinary(input);
    const auto after = AfterUciok(run.output);
    // The report of each count: the lines "MOVE: N", a blank one, "Nodes searched: N".
    size_t i = 0;
    for (const auto& [fen, total] : expected) {
        SCOPED_TRACE(fen);
        unsigned long long sum = 0;
        std::vector<std::string> moves;
        for (; i < after.size() && after[i].rfind("Nodes searched: ", 0) != 0; ++i) {
            const size_t colon = after[i].find(": ");
            if (colon == std::string::npos) continue;
            moves.push_back(after[i].substr(0, colon));
            sum += std::stoull(after[i].substr(colon + 2));
        }
        ASSERT_LT(i, after.size());
        EXPECT_EQ(after[i], "Nodes searched: " + std::to_string(total));
        EXPECT_EQ(sum, total);
        for (const std::string& m : moves) EXPECT_TRUE(LegalIn(fen, m)) << m;
        std::sort(moves.begin(), moves.end());
        EXPECT_EQ(std::adjacent_find(moves.begin(), moves.end()), moves.end()) << "a move twice";
        ++i;
    }
    ASSERT_LT(i, after.size());
    while (i < after.size() && after[i].empty()) ++i;
    ASSERT_LT(i, after.size());
    EXPECT_EQ(after[i], "Nodes searched: 0");  // mated: no move, no leaf
    EXPECT_EQ(
        std::count(after.begin(), after.end(), "info string go perft takes a depth of 1 to 10"), 2);
    EXPECT_EQ(after.back(), "readyok");
}

// UCI plays the played engine without a settings file; the option turns it off by its key, its
// label or the key's words, in any letter case, and each way searches as the others do. A
// settings file that names the key decides instead. Out-of-range values are refused. The engines
// are told apart by their score at depth 3 (the evaluations differ; node counts would also
// depend on the table's keys, which each process draws anew).
TEST(Uci, ThePlayedEngineIsTheDefaultAndTheOptionOrTheFileChooses) {
    auto lastScore = [](const std::string& output) {
        std::string score;
        for (const auto& l : Lines(output)) {
            const size_t at = l.find(" score ");
            if (l.rfind("info ", 0) == 0 && at != std::string::npos)
                score = l.substr(at + 7, l.find(' ', l.find(' ', at + 7) + 1) - at - 7);
        }
        return score;
    };
    const std::string search = "position startpos moves e2e4 e7e5 g1f3\ngo depth 3\n";
    const auto played = RunEngineBinary("uci\n" + search);
    EXPECT_TRUE(HasLine(played.output, "option name Strong Engine type check default true"))
        << played.output;
    std::string own;
    for (const char* name : {"played_engine", "Strong Engine", "Played Engine", "PLAYED_ENGINE"}) {
        const auto run =
            RunEngineBinary(std::string("uci\nsetoption name ") + name + " value false\n" + search);
        SCOPED_TRACE(name);
        EXPECT_EQ(run.output.find("info string"), std::string::npos) << run.output;
        ASSERT_FALSE(lastScore(run.output).empty()) << run.output;
        if (own.empty()) own = lastScore(run.output);
        EXPECT_EQ(lastScore(run.output), own);
    }
    EXPECT_NE(lastScore(played.output), own);
    const auto fromFile =
        RunEngineBinary("uci\n" + search, {{"vexaron.ini", "* played_engine 0\n"}});
    EXPECT_EQ(lastScore(fromFile.output), own) << fromFile.output;
    EXPECT_TRUE(HasLine(fromFile.output, "option name Strong Engine type check default false"));
    const auto refused = RunEngineBinary(
        "uci\nsetoption name Queen Points value 2001\nsetoption name pawn_value value 0\n"
        "setoption name Strong Engine value maybe\nuci\n");
    EXPECT_TRUE(HasLine(refused.output, "info string Queen Points takes 1 to 2000, not \"2001\""));
    EXPECT_TRUE(HasLine(refused.output, "info string pawn_value takes 1 to 1000, not \"0\""));
    EXPECT_TRUE(
        HasLine(refused.output, "info string Strong Engine takes true or false, not \"maybe\""));
    EXPECT_TRUE(
        HasLine(refused.output, "option name Queen Points type spin default 900 min 1 max 2000"));
}
