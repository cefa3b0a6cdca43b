// Move text: the formatted form of moves and the matching of typed moves against it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "movegen/movegen.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;
using testing_support::FindMove;

namespace {

using testing_support::Sq;

const char* kInitial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
const char* kCastlingWhite = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
const char* kCastlingBlack = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
const char* kPawnCapture = "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1";
const char* kPromotion = "3r3k/4P3/8/8/8/8/8/4K3 w - - 0 1";

TEST(MoveTextFormat, Cases) {
    struct Case {
        const char* fen;
        const char* move;
        int engineColour;
        int forceMode;
        bool blankLetters;
        const char* text;
        char mark;
    } cases[] = {
        // Castling texts in every mode.
        {kCastlingWhite, "e1g1", 1, 0, false, "  O-O  ", 'x'},
        {kCastlingWhite, "e1c1", 1, 0, false, " O-O-O ", 'x'},
        {kCastlingWhite, "e1g1", 0, 0, false, "  0-0  ", '-'},
        {kCastlingWhite, "e1c1", 0, 0, false, " 0-0-0 ", '-'},
        {kCastlingWhite, "e1g1", 0, 1, false, "  e1-g1  ", '-'},
        {kCastlingWhite, "e1c1", 0, 1, false, " e1-c1 ", '-'},
        {kCastlingWhite, "e1g1", 1, 1, false, "Ke1-g1 ", '-'},
        {kCastlingWhite, "e1c1", 1, 1, false, "Ke1-c1 ", '-'},
        {kCastlingWhite, "e1g1", 1, 1, true, " e1-g1 ", '-'},
        {kCastlingWhite, "e1g1", 0, 0, true, "  0-0  ", '-'},
        {kCastlingBlack, "e8g8", 1, 1, false, "  e8-g8  ", '-'},
        {kCastlingBlack, "e8c8", 1, 1, false, " e8-c8 ", '-'},
        {kCastlingBlack, "e8g8", 0, 0, false, "  O-O  ", 'x'},
        {kCastlingBlack, "e8c8", 1, 0, false, " 0-0-0 ", '-'},
        {kCastlingBlack, "e8g8", 0, 1, false, "Ke8-g8 ", '-'},
        // Ordinary moves: capital letters for both colours, the capture mark by who moves.
        {kInitial, "g1f3", 1, 0, false, "Ng1-f3 ", 'x'},
        {kInitial, "g1f3", 1, 0, true, " g1-f3 ", 'x'},
        {kInitial, "e2e4", 0, 0, false, " e2-e4 ", '-'},
        {kCastlingBlack, "a8a1", 0, 0, false, "Ra8xa1 ", 'x'},
        {kCastlingBlack, "a8a1", 1, 0, false, "Ra8-a1 ", '-'},
        {kPawnCapture, "e4d5", 1, 0, false, " e4xd5 ", 'x'},
        {kPawnCapture, "e4d5", 0, 0, false, " e4-d5 ", '-'},
        {kPawnCapture, "e4d5", 1, 1, false, " e4-d5 ", '-'},
        {kPawnCapture, "e1d2", 1, 0, false, "Ke1-d2 ", 'x'},
        // Promotions carry the capital letter of the new piece.
        {kPromotion, "e7e8q", 0, 0, false, " e7-e8Q", '-'},
        {kPromotion, "e7e8n", 0, 0, false, " e7-e8N", '-'},
        {kPromotion, "e7d8r", 1, 0, false, " e7xd8R", 'x'},
        {kPromotion, "e7d8b", 1, 0, true, " e7xd8 ", 'x'},
        {"4k3/8/8/8/8/8/1p5K/8 b - - 0 1", "b2b1n", 1, 1, false, " b2-b1N", '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.move);
        testing_support::SetUpFen(c.fen);
        const Move m = FindMove(c.move);
        mainWorker.roles.engineColour = static_cast<uint8_t>(c.engineColour);
        mainWorker.roles.forceMode = c.forceMode;
        shell.captureMark = '?';
        char text[kMoveTextSize];
        memset(text, '#', sizeof text);
        FormatMove(m, c.blankLetters, text);
        EXPECT_EQ(std::string(text), c.text);
        EXPECT_EQ(shell.captureMark, c.mark);
    }
}

struct ParseCase {
    const char* title;
    const char* fen;
    int engineColour;
    int forceMode;
    const char* input;
    const char* played;  // from, to and promotion letter of the move made; "" for none
    const char* output;
    const char* rewritten;  // the text as ParseMove left it
    int scoreChange;        // change of searchScore
};

std::string Played(const Move& m) {
    std::string t;
    t += static_cast<char>('a' + FileOf(m.from) - 1);
    t += static_cast<char>('0' + RankOf(m.from));
    t += static_cast<char>('a' + FileOf(m.to) - 1);
    t += static_cast<char>('0' + RankOf(m.to));
    if (m.promotion) t += "?pnbrqk"[__builtin_ctz(m.promotion & ~1)];
    return t;
}

TEST(MoveTextParse, Cases) {
    const ParseCase cases[] = {
        {"coordinates", kInitial, 0, 0, "e2e4", "e2e4", "", "e2-e4", 0},
        {"dash form", kInitial, 0, 0, "e2-e4", "e2e4", "", "e2-e4", 0},
        {"knight", kInitial, 0, 0, "g1f3", "g1f3", "", "g1-f3", 0},
        {"prefix: first move of the e2 pawn", kInitial, 0, 0, "e2", "e2e3", "", "e2-", 0},
        {"no such move", kInitial, 0, 0, "e2e5", "", "Illegal move: e2e5\n", "e2-e5", 0},
        {"piece letters match nothing", kInitial, 0, 0, "Ng1f3", "", "Illegal move: Ng1f3\n",
         "Ng-1f", 0},
        {"empty text", kInitial, 0, 0, "", "", "Error: (move required)\n", "", 0},
        {"in force mode", kInitial, 1, 1, "d2d4", "d2d4", "", "d2-d4", 0},
        {"capture without a mark", kPawnCapture, 0, 0, "e4d5", "e4d5", "", "e4-d5", 0},
        // Castling translation outside force mode.
        {"e1g1 with the right", kCastlingWhite, 0, 0, "e1g1", "e1g1", "", "0-0", -40},
        {"e8g8 typed with white to move", kCastlingWhite, 0, 0, "e8g8", "e1g1", "", "0-0", 0},
        {"e1c1", kCastlingWhite, 0, 0, "e1c1", "e1c1", "", "0-0-0", -40},
        {"e8c8 typed with white to move", kCastlingWhite, 0, 0, "e8c8", "e1c1", "", "0-0-0", 0},
        {"0-0 plays short castling", kCastlingWhite, 0, 0, "0-0", "e1g1", "", "0-0", 0},
        {"0-0-0 plays long castling", kCastlingWhite, 0, 0, "0-0-0", "e1c1", "", "0-0-0", 0},
        {"other text passes the castling steps", kCastlingWhite, 0, 0, "a1b1", "a1b1", "", "a1-b1",
         0},
        {"black e8g8", kCastlingBlack, 1, 0, "e8g8", "e8g8", "", "0-0", 0},
        {"e1g1 without the right", "r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", 0, 0, "e1g1", "",
         "Illegal move: e1g1\n", "e1-g1", 0},
        // In force mode castling is matched by its squares.
        {"force mode e1g1, engine black", kCastlingWhite, 0, 1, "e1g1", "e1g1", "", "e1-g1", 0},
        {"force mode e1g1, engine white", kCastlingWhite, 1, 1, "e1g1", "e1g1", "", "e1-g1", 0},
        {"force mode 0-0 is no move", kCastlingWhite, 0, 1, "0-0", "", "Illegal move: 0-0\n",
         "0--0", 0},
        // A typed promotion piece is honoured; without one the queen is played.
        {"promotion without a letter", kPromotion, 0, 0, "e7e8", "e7e8q", "", "e7-e8", 0},
        {"promotion to a knight", kPromotion, 0, 0, "e7e8n", "e7e8n", "", "e7-e8", 0},
        {"promotion to a rook, capital letter", kPromotion, 0, 0, "e7e8R", "e7e8r", "", "e7-e8", 0},
        {"promotion to a bishop", kPromotion, 0, 0, "e7e8b", "e7e8b", "", "e7-e8", 0},
        {"promotion to a queen", kPromotion, 0, 0, "e7e8Q", "e7e8q", "", "e7-e8", 0},
        {"dash form with a knight", kPromotion, 0, 0, "e7-e8n", "e7e8n", "", "e7-e8", 0},
        {"dash form without a letter", kPromotion, 0, 0, "e7-e8", "e7e8q", "", "e7-e8", 0},
        {"capturing promotion to a knight", kPromotion, 0, 0, "e7d8n", "e7d8n", "", "e7-d8", 0},
        {"capturing promotion without a letter", kPromotion, 0, 0, "e7d8", "e7d8q", "", "e7-d8", 0},
        {"force mode promotion to a knight", kPromotion, 0, 1, "e7e8n", "e7e8n", "", "e7-e8", 0},
        {"black promotion to a rook", "4k3/8/8/8/8/8/1p5K/8 b - - 0 1", 1, 0, "b2b1r", "b2b1r", "",
         "b2-b1", 0},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.title);
        testing_support::SetUpFen(c.fen);
        mainWorker.roles.engineColour = static_cast<uint8_t>(c.engineColour);
        mainWorker.roles.forceMode = c.forceMode;
        shell.searchScore = 100;
        settings.castlingIncentive = 40;
        const uint8_t side = mainWorker.pos.sideToMove;
        const uint16_t lists = mainWorker.moveStats.moveListCount;
        char text[kLineSize];
        strcpy(text, c.input);
        const std::string out = CaptureOutput([&] { ParseMove(text); });
        EXPECT_EQ(out, c.output);
        EXPECT_STREQ(text, c.rewritten);
        EXPECT_EQ(shell.searchScore, 100 + c.scoreChange);
        EXPECT_EQ(mainWorker.moveStats.moveListCount, lists) << "the move list was not released";
        if (*c.played) {
            ASSERT_EQ(mainWorker.hist.ply, 1);
            EXPECT_EQ(Played(mainWorker.hist.moveHistory[0]), c.played);
            EXPECT_EQ(mainWorker.pos.sideToMove, 1 - side);
            EXPECT_EQ(shell.moveCounter, 1);
            EXPECT_STREQ(PositionProblem(mainWorker), "");
        } else {
            EXPECT_EQ(mainWorker.hist.ply, 0);
            EXPECT_EQ(mainWorker.pos.sideToMove, side);
            EXPECT_EQ(shell.moveCounter, 0);
        }
    }
}

TEST(MoveTextParse, PlayedMoveKinds) {
    testing_support::SetUpFen(kInitial);
    mainWorker.roles.forceMode = 0;
    char text[kLineSize] = "e2e4";
    CaptureOutput([&] { ParseMove(text); });
    EXPECT_EQ(mainWorker.hist.moveHistory[0].kind, DoublePush);
    EXPECT_EQ(mainWorker.pos.sideToMove, kBlack);
    EXPECT_EQ(mainWorker.hist.enPassantSquare[1], Sq("e3"));

    testing_support::SetUpFen(kCastlingWhite);
    mainWorker.roles.forceMode = 0;
    strcpy(text, "0-0-0");
    CaptureOutput([&] { ParseMove(text); });
    EXPECT_EQ(mainWorker.hist.moveHistory[0].kind, CastleLong);
    EXPECT_EQ(mainWorker.pos.board[Sq("d1")], 17);
    EXPECT_EQ(mainWorker.pos.board[Sq("c1")], 65);

    testing_support::SetUpFen(kPromotion);
    mainWorker.roles.forceMode = 0;
    strcpy(text, "e7d8n");
    CaptureOutput([&] { ParseMove(text); });
    EXPECT_EQ(mainWorker.hist.moveHistory[0].kind, Capture | Promotion);
    EXPECT_EQ(mainWorker.pos.board[Sq("d8")], 5);
    EXPECT_EQ(mainWorker.pos.material[kWhite], 3200 + 310);
}

TEST(MoveTextParse, EmptyTextSkippedOnceAfterNewGame) {
    testing_support::SetUpFen(kInitial);
    shell.skipEmptyMove = 1;
    char text[kLineSize] = "";
    EXPECT_EQ(CaptureOutput([&] { ParseMove(text); }), "");
    EXPECT_EQ(shell.skipEmptyMove, 0);
    EXPECT_EQ(CaptureOutput([&] { ParseMove(text); }), "Error: (move required)\n");
}

TEST(MoveTextParse, PieceLettersSurviveAnError) {
    testing_support::SetUpFen(kInitial);
    uint8_t letters[256];
    memcpy(letters, pieceLetter, sizeof letters);
    char text[kLineSize] = "e2e5";
    CaptureOutput([&] { ParseMove(text); });
    EXPECT_EQ(memcmp(letters, pieceLetter, sizeof letters), 0);
    strcpy(text, "g1f3");
    CaptureOutput([&] { ParseMove(text); });
    EXPECT_EQ(memcmp(letters, pieceLetter, sizeof letters), 0);
    EXPECT_EQ(pieceLetter[5], 'N');
    EXPECT_EQ(pieceLetter[64], 'k');
}

}  // namespace

// The protocol's two move forms: every legal move's coordinate text names that move and no
// other, in positions with castling, en passant, promotions and pieces that share a square.
TEST(ProtocolMoveText, CoordinateTextOfEveryLegalMoveNamesIt) {
    const char* fens[] = {kInitial,
                          kCastlingWhite,
                          kCastlingBlack,
                          kPromotion,
                          "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                          "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
                          "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1"};
    for (const char* fen : fens) {
        testing_support::SetUpFen(fen);
        Move* list = nullptr;
        uint8_t n = 0;
        GenerateMoves(mainWorker, &list, &n);
        ASSERT_GT(n, 0) << fen;
        for (int i = 0; i < n; ++i) {
            char text[8];
            CoordinateText(list[i], text);
            Move found;
            ASSERT_EQ(MatchMoveText(text, &found), MoveTextMatch::Legal) << fen << " " << text;
            EXPECT_TRUE(SameMove(found, list[i])) << fen << " " << text;
        }
        FreeMoveList(mainWorker, list);
    }
}

TEST(ProtocolMoveText, SanAndOtherForms) {
    struct Case {
        const char* fen;
        const char* text;
        MoveTextMatch match;
        const char* coordinates;  // the move found, for Legal
    } cases[] = {
        {kInitial, "e2e4", MoveTextMatch::Legal, "e2e4"},
        {kInitial, "e4", MoveTextMatch::Legal, "e2e4"},
        {kInitial, "Nf3", MoveTextMatch::Legal, "g1f3"},
        {kInitial, "Ng1f3", MoveTextMatch::Legal, "g1f3"},
        {kInitial, "g1-f3", MoveTextMatch::Legal, "g1f3"},
        {kInitial, "e5", MoveTextMatch::Illegal, ""},
        {kInitial, "e2e5", MoveTextMatch::Illegal, ""},
        {kInitial, "Ke2", MoveTextMatch::Illegal, ""},
        {kInitial, "hint", MoveTextMatch::NotAMove, ""},
        {kInitial, "bk", MoveTextMatch::NotAMove, ""},
        {kInitial, "Xe4", MoveTextMatch::NotAMove, ""},
        {kCastlingWhite, "O-O", MoveTextMatch::Legal, "e1g1"},
        {kCastlingWhite, "0-0-0", MoveTextMatch::Legal, "e1c1"},
        {kCastlingWhite, "e1g1", MoveTextMatch::Legal, "e1g1"},
        {kCastlingWhite, "O-O+", MoveTextMatch::Legal, "e1g1"},
        {kCastlingBlack, "O-O-O", MoveTextMatch::Legal, "e8c8"},
        {kCastlingBlack, "e1g1", MoveTextMatch::Illegal, ""},
        {kCastlingWhite, "Rb1", MoveTextMatch::Legal, "a1b1"},
        {kCastlingWhite, "Rf1", MoveTextMatch::Legal, "h1f1"},
        {kCastlingWhite, "Rh2", MoveTextMatch::Legal, "h1h2"},
        {kPawnCapture, "exd5", MoveTextMatch::Legal, "e4d5"},
        {kPawnCapture, "e4xd5", MoveTextMatch::Legal, "e4d5"},
        {kPawnCapture, "xd5", MoveTextMatch::Legal,
         "e4d5"},  // read leniently: the one pawn that takes on d5
        {kPromotion, "e8=Q", MoveTextMatch::Legal, "e7e8q"},
        {kPromotion, "e8N", MoveTextMatch::Legal, "e7e8n"},
        {kPromotion, "exd8=R+", MoveTextMatch::Legal, "e7d8r"},
        {kPromotion, "e7e8", MoveTextMatch::Legal, "e7e8q"},  // no piece named: a queen
        {kPromotion, "e7e8b", MoveTextMatch::Legal, "e7e8b"},
        {kPromotion, "e8=K", MoveTextMatch::NotAMove, ""},
        // Two knights can reach d2: the SAN must say which.
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nd2", MoveTextMatch::Illegal, ""},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nbd2", MoveTextMatch::Legal, "b1d2"},
        {"4k3/8/8/8/8/8/8/1N2KN2 w - - 0 1", "Nfd2", MoveTextMatch::Legal, "f1d2"},
        {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "R1a2", MoveTextMatch::Legal, "a1a2"},
        {"4k3/8/8/8/R7/8/8/R3K3 w - - 0 1", "R4a2", MoveTextMatch::Legal, "a4a2"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "exf6",
         MoveTextMatch::Legal, "e5f6"},
    };
    for (const Case& c : cases) {
        testing_support::SetUpFen(c.fen);
        Move found;
        EXPECT_EQ(MatchMoveText(c.text, &found), c.match) << c.fen << " " << c.text;
        if (c.match != MoveTextMatch::Legal) continue;
        char text[8];
        CoordinateText(found, text);
        EXPECT_STREQ(text, c.coordinates) << c.fen << " " << c.text;
    }
}
