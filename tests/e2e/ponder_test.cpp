// Pondering and "hint" in protocol mode: the real binary with a settings file, in a conversation
// held line by line as an interface holds it. After "hard" the engine thinks on the reply it
// expects; the interface's next move and every command that can come meanwhile are checked
// against what the board must be. Without a settings file neither exists.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "board/board.h"
#include "movegen/movegen.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::EndSession;
using testing_support::EngineSession;
using testing_support::RunEngineBinary;
using testing_support::SendLine;
using testing_support::SessionTranscript;
using testing_support::StartSession;
using testing_support::WaitForLine;

namespace {

// A settings file of one entry: any file found and read makes the engine the configured one.
const std::vector<std::pair<std::string, std::string>> kSettingsFile = {
    {"played.ini", "* use_three_fold_rep 1\n"}};
const std::vector<std::string> kSettingsArgs = {"-settings", "played.ini"};

// Thinking lines: depth, score, centiseconds, nodes, then the line's moves.
struct Thinking {
    int depth = 0;
    std::string first;  // the line's first move
};
bool ReadThinking(const std::string& line, Thinking* t) {
    int depth = 0, score = 0;
    unsigned long cs = 0, nodes = 0;
    char move[16];
    if (sscanf(line.c_str(), "%d %d %lu %lu %15s", &depth, &score, &cs, &nodes, move) != 5)
        return false;
    t->depth = depth;
    t->first = move;
    return true;
}
std::vector<Thinking> ThinkingBetween(const EngineSession& s, int from, int to) {
    std::vector<Thinking> found;
    for (int i = from + 1; i < to && i < static_cast<int>(s.lines.size()); ++i) {
        Thinking t;
        if (ReadThinking(s.lines[i], &t)) found.push_back(t);
    }
    return found;
}
int CountPrefix(const EngineSession& s, int from, int to, const std::string& prefix) {
    int n = 0;
    for (int i = from + 1; i < to && i < static_cast<int>(s.lines.size()); ++i)
        if (s.lines[i].rfind(prefix, 0) == 0) ++n;
    return n;
}

// The oracle: the legal moves after the game's moves, by this process's own move generator
// (checked by perft elsewhere), in coordinate notation.
std::vector<std::string> LegalMovesAfter(const std::vector<std::string>& game) {
    testing_support::SetUpInitialPosition();
    for (const std::string& m : game) MakeMove(mainWorker, testing_support::FindMove(m));
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    std::vector<std::string> moves;
    for (int i = 0; i < n; ++i) {
        char text[8];
        CoordinateText(list[i], text);
        moves.push_back(text);
    }
    if (n > 0) FreeMoveList(mainWorker, list);
    return moves;
}
bool IsLegalAfter(const std::vector<std::string>& game, const std::string& move) {
    for (const std::string& m : LegalMovesAfter(game))
        if (m == move) return true;
    return false;
}

// The position keys in the diagram's status line are drawn from the clock: masked for
// comparing transcripts of different runs.
std::string MaskKeys(const std::string& text) {
    static const std::regex key("\t\\([0-9a-f]+,[0-9a-f]+\\)\n");
    return std::regex_replace(text, key, "\t(KEY)\n");
}

std::string MoveOf(const EngineSession& s, int index) {
    return index < 0 ? "" : s.lines[static_cast<size_t>(index)].substr(5);
}
std::string HintOf(const EngineSession& s, int index) {
    return index < 0 ? "" : s.lines[static_cast<size_t>(index)].substr(6);
}

// A game begun with e2e4 against the engine (black), pondering on: the engine's move, then
// its expected reply as "hint" names it while the engine ponders on it.
struct PonderGame {
    EngineSession session;
    std::vector<std::string> game;  // the moves played so far
    int moveLine = -1;              // the engine's move line
    std::string expected;           // the hint
    int hintLine = -1;
};
void StartPonderGame(PonderGame* g, const std::string& limit) {
    StartSession(&g->session, kSettingsFile, kSettingsArgs);
    for (const char* line : {"xboard", "protover 2", "new", "hard", "post"})
        SendLine(&g->session, line);
    SendLine(&g->session, limit);
    SendLine(&g->session, "usermove e2e4");
    g->game = {"e2e4"};
    g->moveLine = WaitForLine(&g->session, "move ");
    ASSERT_GE(g->moveLine, 0) << SessionTranscript(g->session);
    const std::string reply = MoveOf(g->session, g->moveLine);
    ASSERT_TRUE(IsLegalAfter(g->game, reply)) << reply;
    g->game.push_back(reply);
    // Thinking lines of the ponder come after the move: wait for one, then ask for the hint.
    bool pondering = false;
    for (int i = g->moveLine; !pondering;) {
        i = WaitForLine(&g->session, "");
        ASSERT_GE(i, 0) << SessionTranscript(g->session);
        Thinking t;
        pondering = ReadThinking(g->session.lines[static_cast<size_t>(i)], &t);
    }
    SendLine(&g->session, "hint");
    g->hintLine = WaitForLine(&g->session, "Hint: ");
    ASSERT_GE(g->hintLine, 0) << SessionTranscript(g->session);
    g->expected = HintOf(g->session, g->hintLine);
    ASSERT_TRUE(IsLegalAfter(g->game, g->expected)) << SessionTranscript(g->session);
}

}  // namespace

TEST(Ponder, ThinkingLinesAreForThePositionAfterTheExpectedReply) {
    PonderGame g;
    StartPonderGame(&g, "sd 5");
    if (HasFatalFailure()) return;
    const std::vector<Thinking> lines = ThinkingBetween(g.session, g.moveLine, g.hintLine);
    ASSERT_FALSE(lines.empty()) << SessionTranscript(g.session);
    std::vector<std::string> pondered = g.game;
    pondered.push_back(g.expected);
    for (const Thinking& t : lines)
        EXPECT_TRUE(IsLegalAfter(pondered, t.first)) << t.first << "\n"
                                                     << SessionTranscript(g.session);
    SendLine(&g.session, "quit");
    EXPECT_EQ(EndSession(&g.session), 0);
}

// The interface's move, the expected one or another: a legal move for the real position comes,
// once, and only a move other than the expected one starts a fresh search (a depth-1 line after
// the move). Both with a ponder that ended at its depth and with one still running.
TEST(Ponder, TheExpectedMoveContinuesThePonderAndAnotherStartsAfresh) {
    struct Case {
        const char* limit;
        bool expectedMove;
    } cases[] = {{"sd 5", true}, {"sd 5", false}, {"level 0 1 0", true}, {"level 0 1 0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + (c.expectedMove ? ", expected move" : ", other move"));
        PonderGame g;
        StartPonderGame(&g, c.limit);
        if (HasFatalFailure()) return;
        std::string played = g.expected;
        if (!c.expectedMove)
            for (const std::string& m : LegalMovesAfter(g.game))
                if (m != g.expected) {
                    played = m;
                    break;
                }
        // As xboard sends a move: the clocks first.
        SendLine(&g.session, "time 6000");
        SendLine(&g.session, "otim 6000");
        SendLine(&g.session, "usermove " + played);
        const int sent = static_cast<int>(g.session.lines.size()) - 1;
        const int move = WaitForLine(&g.session, "move ");
        ASSERT_GE(move, 0) << SessionTranscript(g.session);
        g.game.push_back(played);
        EXPECT_TRUE(IsLegalAfter(g.game, MoveOf(g.session, move))) << SessionTranscript(g.session);
        bool freshSearch = false;
        for (const Thinking& t : ThinkingBetween(g.session, sent, move))
            if (t.depth == 1) freshSearch = true;
        EXPECT_EQ(freshSearch, !c.expectedMove) << SessionTranscript(g.session);
        SendLine(&g.session, "force");
        SendLine(&g.session, "ping 9");
        const int pong = WaitForLine(&g.session, "pong 9");
        ASSERT_GE(pong, 0) << SessionTranscript(g.session);
        EXPECT_EQ(CountPrefix(g.session, g.hintLine, pong, "move "), 1)
            << SessionTranscript(g.session);
        EXPECT_EQ(CountPrefix(g.session, g.hintLine, pong, "Illegal"), 0);
        SendLine(&g.session, "quit");
        EXPECT_EQ(EndSession(&g.session), 0);
    }
}

TEST(Ponder, PingAndHintAreAnsweredWhileThePonderGoesOn) {
    PonderGame g;
    StartPonderGame(&g, "level 0 1 0");  // the ponder runs until the interface moves
    if (HasFatalFailure()) return;
    const int asked = static_cast<int>(g.session.lines.size()) - 1;
    SendLine(&g.session, "ping 4");
    const int pong = WaitForLine(&g.session, "pong 4");
    ASSERT_GE(pong, 0) << SessionTranscript(g.session);
    SendLine(&g.session, "hint");
    const int hint = WaitForLine(&g.session, "Hint: ");
    ASSERT_GE(hint, 0);
    EXPECT_EQ(HintOf(g.session, hint), g.expected);
    // Still pondering: "?" asks for no move (the engine is not on move), and the expected move
    // is still the game's next.
    SendLine(&g.session, "?");
    SendLine(&g.session, "usermove " + g.expected);
    const int move = WaitForLine(&g.session, "move ");
    ASSERT_GE(move, 0) << SessionTranscript(g.session);
    EXPECT_EQ(CountPrefix(g.session, g.moveLine, move, "move "), 0);
    // One search from the ponder's start to the move: none began again at depth 1.
    for (const Thinking& t : ThinkingBetween(g.session, asked, move))
        EXPECT_GT(t.depth, 1) << SessionTranscript(g.session);
    g.game.push_back(g.expected);
    EXPECT_TRUE(IsLegalAfter(g.game, MoveOf(g.session, move)));
    SendLine(&g.session, "quit");
    EXPECT_EQ(EndSession(&g.session), 0);
}

// Lines that change the game or end it stop the ponder and take the expected move back; what
// follows shows the board they left: a move of the interface's, and the engine's answer, must
// be legal in the position the engine's move left (or the one the command set up).
TEST(Ponder, CommandsThatChangeTheGameEndThePonderWithTheBoardAsTheEnginesMoveLeftIt) {
    struct Case {
        const char* name;
        std::vector<std::string> lines;  // sent while pondering
        // The game after them: "" keeps the game, "start" is a new game, "undo" takes back
        // the engine's move, "remove" both moves.
        const char* game;
        bool engineAnswers;  // a move of the interface's after them gets the engine's move
        bool pondersAfter;   // thinking lines come after them without a move of the interface's
    } cases[] = {
        {"easy", {"easy"}, "", true, false},
        {"force", {"force"}, "", false, false},
        {"result", {"result 1-0 {White wins}"}, "", false, false},
        {"new", {"new"}, "start", true, false},
        {"undo in force mode", {"force", "undo"}, "undo", false, false},
        {"remove", {"remove"}, "remove", true, false},
        {"sd", {"sd 3"}, "", true, true},
        {"st", {"st 1"}, "", true, true},
        {"level", {"level 0 2 0"}, "", true, true},
        {"draw offer", {"draw"}, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PonderGame g;
        StartPonderGame(&g, "level 0 1 0");
        if (HasFatalFailure()) return;
        for (const std::string& line : c.lines) SendLine(&g.session, line);
        SendLine(&g.session, "ping 1");
        const int pong = WaitForLine(&g.session, "pong 1");
        ASSERT_GE(pong, 0) << SessionTranscript(g.session);
        std::vector<std::string> game = g.game;
        if (std::string(c.game) == "start") game.clear();
        if (std::string(c.game) == "undo") game.pop_back();
        if (std::string(c.game) == "remove") game.clear();
        // Pondering begins again (after a command that keeps the game) or not: look for
        // thinking lines until a second ping is answered a moment later.
        WaitForLine(&g.session, "\x7f", 700);  // no such line: just reads for a while
        SendLine(&g.session, "ping 2");
        const int pong2 = WaitForLine(&g.session, "pong 2");
        ASSERT_GE(pong2, 0) << SessionTranscript(g.session);
        if (c.pondersAfter) {
            // The ponder began again: a search from depth 1 after the hint, which came from
            // the first ponder past its first iterations.
            bool restarted = false;
            for (const Thinking& t : ThinkingBetween(g.session, g.hintLine, pong2))
                if (t.depth == 1) restarted = true;
            EXPECT_TRUE(restarted) << SessionTranscript(g.session);
        } else {
            EXPECT_TRUE(ThinkingBetween(g.session, pong, pong2).empty())
                << SessionTranscript(g.session);
        }
        EXPECT_EQ(CountPrefix(g.session, g.moveLine, pong2, "move "), 0)
            << SessionTranscript(g.session);
        // The interface's next move: the expected one where the game is as the engine left it,
        // else the first legal move.
        const std::vector<std::string> legal = LegalMovesAfter(game);
        ASSERT_FALSE(legal.empty());
        std::string next = legal[0];
        if (std::string(c.game).empty()) next = g.expected;
        if (std::string(c.game) == "undo") next = g.game.back();  // the engine's own move again
        SendLine(&g.session, "usermove " + next);
        game.push_back(next);
        SendLine(&g.session, "ping 3");
        const int pong3 = WaitForLine(&g.session, "pong 3");
        ASSERT_GE(pong3, 0) << SessionTranscript(g.session);
        EXPECT_EQ(CountPrefix(g.session, pong2, pong3, "Illegal"), 0)
            << SessionTranscript(g.session);
        if (c.engineAnswers) {
            int move = -1;
            for (int i = pong2 + 1; i < static_cast<int>(g.session.lines.size()) && move < 0; ++i)
                if (g.session.lines[static_cast<size_t>(i)].rfind("move ", 0) == 0) move = i;
            if (move < 0) move = WaitForLine(&g.session, "move ");
            ASSERT_GE(move, 0) << SessionTranscript(g.session);
            EXPECT_TRUE(IsLegalAfter(game, MoveOf(g.session, move)))
                << SessionTranscript(g.session);
        } else {
            EXPECT_EQ(CountPrefix(g.session, pong2, pong3, "move "), 0)
                << SessionTranscript(g.session);
        }
        SendLine(&g.session, "quit");
        EXPECT_EQ(EndSession(&g.session), 0);
    }
}

TEST(Ponder, QuitEndsTheProcessWhilePondering) {
    PonderGame g;
    StartPonderGame(&g, "level 0 1 0");
    if (HasFatalFailure()) return;
    SendLine(&g.session, "quit");
    EXPECT_EQ(EndSession(&g.session, 5000), 0);
    EXPECT_EQ(g.session.lines.empty() ? "" : g.session.lines.back(), "vexaron terminating!")
        << SessionTranscript(g.session);
}

TEST(Ponder, AnalyzeAndSetboardDuringAPonderWorkOnTheRealPosition) {
    {
        SCOPED_TRACE("analyze");
        PonderGame g;
        StartPonderGame(&g, "level 0 1 0");
        if (HasFatalFailure()) return;
        SendLine(&g.session, "analyze");
        SendLine(&g.session, "ping 1");
        const int pong = WaitForLine(&g.session, "pong 1");
        ASSERT_GE(pong, 0) << SessionTranscript(g.session);
        // The analysis is of the position the engine's move left, white to move.
        WaitForLine(&g.session, "\x7f", 500);
        SendLine(&g.session, "exit");
        SendLine(&g.session, "ping 2");
        const int pong2 = WaitForLine(&g.session, "pong 2");
        ASSERT_GE(pong2, 0);
        const std::vector<Thinking> lines = ThinkingBetween(g.session, pong, pong2);
        ASSERT_FALSE(lines.empty()) << SessionTranscript(g.session);
        for (const Thinking& t : lines) EXPECT_TRUE(IsLegalAfter(g.game, t.first)) << t.first;
        EXPECT_EQ(CountPrefix(g.session, g.moveLine, pong2, "move "), 0);
        SendLine(&g.session, "quit");
        EXPECT_EQ(EndSession(&g.session), 0);
    }
    {
        SCOPED_TRACE("setboard");
        PonderGame g;
        StartPonderGame(&g, "level 0 1 0");
        if (HasFatalFailure()) return;
        // A set-up with white to move, the engine still black: white's move gets its answer.
        SendLine(&g.session, "setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        SendLine(&g.session, "usermove e2e4");
        const int move = WaitForLine(&g.session, "move ");
        ASSERT_GE(move, 0) << SessionTranscript(g.session);
        const std::string answer = MoveOf(g.session, move);
        EXPECT_TRUE(answer == "e8d7" || answer == "e8e7" || answer == "e8f7" || answer == "e8d8" ||
                    answer == "e8f8")
            << SessionTranscript(g.session);
        SendLine(&g.session, "quit");
        EXPECT_EQ(EndSession(&g.session), 0);
    }
}

// Without a settings file "hard" changes nothing (the transcript is the one without it, the
// engine never thinks after its move) and "hint" is an unknown command.
TEST(Ponder, WithoutASettingsFileHardDoesNothingAndHintIsUnknown) {
    const std::string before = "xboard\nprotover 2\nnew\nnopost\nsd 3\n";
    const std::string after = "e2e4\nhint\nping 1\nusermove d2d4\nping 2\nquit\n";
    const auto plain = RunEngineBinary(before + after);
    const auto hard = RunEngineBinary(before + "hard\n" + after);
    const auto easy = RunEngineBinary(before + "easy\n" + after);
    EXPECT_EQ(MaskKeys(hard.output), MaskKeys(plain.output));
    EXPECT_EQ(MaskKeys(easy.output), MaskKeys(plain.output));
    EXPECT_NE(plain.output.find("Error (unknown command): hint\n"), std::string::npos)
        << plain.output;
    EXPECT_EQ(plain.output.find("Hint:"), std::string::npos);

    // Through a pipe, where pondering would have time to print: after the move, nothing but
    // the diagram until the pong.
    EngineSession s;
    StartSession(&s);
    for (const char* line : {"xboard", "protover 2", "new", "hard", "post", "sd 4", "e2e4"})
        SendLine(&s, line);
    const int move = WaitForLine(&s, "move ");
    ASSERT_GE(move, 0) << SessionTranscript(s);
    WaitForLine(&s, "\x7f", 700);
    SendLine(&s, "hint");
    SendLine(&s, "ping 1");
    const int pong = WaitForLine(&s, "pong 1");
    ASSERT_GE(pong, 0);
    EXPECT_TRUE(ThinkingBetween(s, move, pong).empty()) << SessionTranscript(s);
    EXPECT_EQ(CountPrefix(s, move, pong, "Error (unknown command): hint"), 1);
    SendLine(&s, "quit");
    EXPECT_EQ(EndSession(&s), 0);
}

TEST(Ponder, HintNamesTheExpectedReplyWithPonderingOff) {
    // "hint" belongs to the configured engine whether it ponders or not; after "easy" it
    // answers from the last search without thinking on.
    EngineSession s;
    StartSession(&s, kSettingsFile, kSettingsArgs);
    for (const char* line : {"xboard", "protover 2", "new", "easy", "post", "sd 4", "e2e4"})
        SendLine(&s, line);
    const int move = WaitForLine(&s, "move ");
    ASSERT_GE(move, 0) << SessionTranscript(s);
    WaitForLine(&s, "\x7f", 500);
    SendLine(&s, "hint");
    const int hint = WaitForLine(&s, "Hint: ");
    ASSERT_GE(hint, 0) << SessionTranscript(s);
    const std::vector<std::string> game = {"e2e4", MoveOf(s, move)};
    EXPECT_TRUE(IsLegalAfter(game, HintOf(s, hint)));
    EXPECT_TRUE(ThinkingBetween(s, move, hint).empty()) << SessionTranscript(s);
    // The hint is the second move of the last thinking line before the move.
    std::string second;
    for (int i = 0; i < move; ++i) {
        const std::string& line = s.lines[static_cast<size_t>(i)];
        Thinking t;
        if (!ReadThinking(line, &t)) continue;
        char m1[16], m2[16];
        int d, sc;
        unsigned long cs, n;
        const bool two =
            sscanf(line.c_str(), "%d %d %lu %lu %15s %15s", &d, &sc, &cs, &n, m1, m2) == 6;
        second = two ? m2 : "";
    }
    if (!second.empty()) {
        EXPECT_EQ(HintOf(s, hint), second) << SessionTranscript(s);
    }
    // After the interface's move there is no expected reply of the last search: no answer.
    SendLine(&s, "force");
    SendLine(&s, "usermove " + HintOf(s, hint));
    SendLine(&s, "hint");
    SendLine(&s, "ping 1");
    const int pong = WaitForLine(&s, "pong 1");
    ASSERT_GE(pong, 0);
    EXPECT_EQ(CountPrefix(s, hint, pong, "Hint"), 0) << SessionTranscript(s);
    SendLine(&s, "quit");
    EXPECT_EQ(EndSession(&s), 0);
}
