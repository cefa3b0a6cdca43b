// The thinking output's move texts: a search line's moves as the console shows them, from the
// move, the circumstances it was made in and its quiescence mark.
#include <gtest/gtest.h>

#include <string>

#include "movegen/movegen.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;
using testing_support::FindMove;
using testing_support::NodeText;
using testing_support::SetUpFen;

namespace {
const char* kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* kCastlingWhite = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
}  // namespace

TEST(ThinkingText, MarksOfTheQuiescencePartOfALine) {
    struct Case {
        const char* fen;
        const char* move;
        int engineColour, forceMode;
        uint8_t mark;
        const char* text;
    } cases[] = {
        {kInitial, "e2e4", 1, 0, 0, " e2-e4 "},
        {kInitial, "e2e4", 1, 0, kQuiescenceStart, ". e2-e4"},
        {kInitial, "e2e4", 1, 0, kQuiescenceEnded, " e2-e4 "},
        {kInitial, "g1f3", 1, 0, kQuiescenceStart, ".Ng1-f3"},
        // The 9-character text of castling in force mode: cut to 6 behind the mark, and left
        // cut (padded to 7) once the mark is off.
        {kCastlingWhite, "e1g1", 0, 1, 0, "  e1-g1  "},
        {kCastlingWhite, "e1g1", 0, 1, kQuiescenceStart, ".  e1-g"},
        {kCastlingWhite, "e1g1", 0, 1, kQuiescenceEnded, "  e1-g "},
        {kCastlingWhite, "e1c1", 1, 0, 0, " O-O-O "},
    };
    for (const Case& c : cases) {
        SetUpFen(c.fen);
        mainWorker.roles.engineColour = static_cast<uint8_t>(c.engineColour);
        mainWorker.roles.forceMode = c.forceMode;
        PathMove* p = NewPathMove(mainWorker);
        p->move = FindMove(c.move);
        p->context = CurrentMoveContext(mainWorker.pos, mainWorker.roles,
                                        mainWorker.pos.board[p->move.from]);
        // Later changes of the roles leave a text recorded with the move as it was.
        mainWorker.roles.engineColour = static_cast<uint8_t>(1 - c.engineColour);
        mainWorker.roles.forceMode = 1 - c.forceMode;
        p->mark = c.mark;
        EXPECT_EQ(NodeText(p), c.text) << c.move << " mark " << int(c.mark);
        FreePath(mainWorker, p);
    }
}

TEST(ThinkingText, PrintPathWritesTheLinesMovesInColumns) {
    SetUpFen(kInitial);
    mainWorker.roles.engineColour = 1;
    mainWorker.roles.forceMode = 0;
    // Seven moves of a line, each made in the position the ones before it lead to.
    const char* moves[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6"};
    PathMove* head = nullptr;
    PathMove** tail = &head;
    for (const char* m : moves) {
        PathMove* p = NewPathMove(mainWorker);
        p->move = FindMove(m);
        p->context = CurrentMoveContext(mainWorker.pos, mainWorker.roles,
                                        mainWorker.pos.board[p->move.from]);
        MakeMove(mainWorker, p->move);
        *tail = p;
        tail = &p->next;
    }
    head->next->mark = kQuiescenceEnded;
    head->next->next->next->next->next->next->mark = kQuiescenceStart;
    const std::string out = CaptureOutput([&] { PrintPath(head); });
    FreePath(mainWorker, head);
    const std::string pad(8, ' ');
    EXPECT_EQ(out, " e2-e4   e7-e5  Ng1-f3  Nb8-c6  Bf1-b5   a7-a6  \n" + std::string(21, ' ') +
                       ".Bb5xc6 " + pad + pad + pad + pad + pad);
}
