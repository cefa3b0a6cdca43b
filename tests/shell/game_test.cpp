// The engine's turn: the score line, mate announcement, resignation, draw claims and offers,
// the answer to a draw offer, and the end of an overlong game.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "support/support.h"
#include "worker/worker.h"

using testing_support::CaptureOutput;
using testing_support::FindMove;
using testing_support::SetUpFen;
using testing_support::SetUpInitialPosition;

namespace {

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Gives the engine the side to move with a small depth limit and ample time.
void EngineToMove(int depth = 2) {
    mainWorker.roles.forceMode = 0;
    mainWorker.roles.engineColour = mainWorker.pos.sideToMove;
    shell.maxDepth = static_cast<int8_t>(depth);
    timeman.budgetMs = 100000000;
    shell.postThinking = 0;
}

struct Turn {
    std::string output;
    bool goOn = false;
};
Turn EngineTurn() {
    Turn t;
    t.output = CaptureOutput([&] { t.goOn = EngineMove(); });
    return t;
}

// Sets up a position without touching the shell's state and settings.
void LoadPosition(const char* fen) {
    bool ok = false;
    CaptureOutput([&] { ok = LoadFen(fen); });
    ASSERT_TRUE(ok) << fen;
}

void Play(std::initializer_list<const char*> moves) {
    for (const char* m : moves) MakeMove(mainWorker, FindMove(m));
}

// Plays the opponent's first legal move.
void PlayAnyMove() {
    Move* list = nullptr;
    uint8_t n = 0;
    GenerateMoves(mainWorker, &list, &n);
    ASSERT_GT(n, 0);
    const Move m = list[0];
    FreeMoveList(mainWorker, list);
    MakeMove(mainWorker, m);
}

}  // namespace

TEST(EngineTurn, MateInOneIsPrintedAnnouncedAndNotPlayed) {
    struct Case {
        const char* fen;
        const char* moveLine;
        const char* result;
    } cases[] = {
        {"r5k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "move Ra1xa8 \n", "1-0 {White mates}\n"},
        {"1r4k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "move Rb8-b1 \n", "0-1 {Black mates}\n"},
    };
    for (const Case& c : cases) {
        SetUpFen(c.fen);
        EngineToMove(3);
        const int ply = mainWorker.hist.ply;
        const Turn t = EngineTurn();
        EXPECT_TRUE(t.goOn);
        ASSERT_NE(t.output.find(c.moveLine), std::string::npos) << t.output;
        // Board, then the score of a mate in one and the result, which end the turn.
        const std::string tail = std::string("\nbest move score = +99.99\n") + c.result;
        ASSERT_GE(t.output.size(), tail.size());
        EXPECT_EQ(t.output.substr(t.output.size() - tail.size()), tail) << t.output;
        EXPECT_LT(t.output.find(c.moveLine), t.output.find("+--------------------------+"))
            << t.output;
        EXPECT_EQ(mainWorker.hist.ply, ply);  // the mating move is not made
        EXPECT_EQ(mainWorker.roles.forceMode, 1);
        EXPECT_EQ(mainWorker.roles.engineColour, 0);
        EXPECT_EQ(shell.shownScore, 9999.0f);
    }
}

TEST(EngineTurn, ScoreLineSignAndDecimals) {
    // Black's only move walks into a mate: -9998 prints the minus of the number only.
    SetUpFen("k7/8/1K6/8/8/8/8/7R b - - 0 1");
    EngineToMove(3);
    Turn t = EngineTurn();
    EXPECT_EQ(shell.searchScore, -9998);
    EXPECT_NE(t.output.find("move Ka8-b8 \n"), std::string::npos) << t.output;
    EXPECT_EQ(t.output.substr(t.output.size() - 26), "\nbest move score = -99.98\n") << t.output;
    EXPECT_EQ(mainWorker.hist.ply, 1);  // an ordinary move is made

    // Every black move repeats an earlier position: the score is 0, printed without a sign.
    SetUpFen("k7/8/8/8/8/8/4K3/8 w - - 0 1");
    Play({"e2e1", "a8a7", "e1e2", "a7a8", "e2e1", "a8b8", "e1e2", "b8a8", "e2e1", "a8b7", "e1e2",
          "b7a8", "e2e1"});
    EngineToMove(2);
    t = EngineTurn();
    EXPECT_EQ(shell.searchScore, 0);
    EXPECT_EQ(t.output.substr(t.output.size() - 24), "\nbest move score = 0.00\n") << t.output;
}

TEST(EngineTurn, ResignsAfterThreeBadScoresInARow) {
    struct Case {
        const char* lost;      // the engine to move, a queen and a rook behind
        const char* balanced;  // the engine to move, level
        const char* opponentMoves[3];
        const char* resignation;
    } cases[] = {
        {"4k3/8/8/8/8/8/7P/R2QK3 b - - 0 1",
         "4k3/7p/8/8/8/8/7P/4K3 b - - 0 1",
         {"h2h3", "h2h3", "h3h4"},
         "1-0 {Black resigns}\n"},
        {"r2qk3/7p/8/8/8/8/8/4K3 w - - 0 1",
         "4k3/7p/8/8/8/8/7P/4K3 w - - 0 1",
         {"h7h6", "h7h6", "h6h5"},
         "0-1 {White resigns}\n"},
    };
    for (const Case& c : cases) {
        SetUpFen(c.lost);
        settings.useResign = 1;
        settings.concedeScore = 900;
        settings.resignCount = 3;
        shell.icsMode = 1;
        auto bad = [&](int countAfter) {
            EngineToMove(1);
            const Turn t = EngineTurn();
            EXPECT_LT(shell.searchScore, -900);
            const std::string concede = "[vexaron] score is " + std::to_string(shell.searchScore) +
                                        " | concede score is -900\n";
            EXPECT_NE(t.output.find(concede), std::string::npos) << t.output;
            EXPECT_NE(t.output.find("tellics whisper " + concede), std::string::npos) << t.output;
            EXPECT_EQ(shell.badScoreCount, countAfter);
            return t;
        };
        // Two bad scores, then a level position resets the count.
        Turn t = bad(1);
        EXPECT_TRUE(t.goOn);
        MakeMove(mainWorker, FindMove(c.opponentMoves[0]));
        t = bad(2);
        EXPECT_NE(t.output.find("\nmove "), std::string::npos);
        LoadPosition(c.balanced);
        EngineToMove(1);
        t = EngineTurn();
        EXPECT_GE(shell.searchScore, -900);
        EXPECT_EQ(shell.badScoreCount, 0);
        EXPECT_EQ(Count(t.output, "concede"), 0) << t.output;

        // Three in a row: the third prints the concede line and resigns without a move line.
        LoadPosition(c.lost);
        bad(1);
        MakeMove(mainWorker, FindMove(c.opponentMoves[1]));
        bad(2);
        MakeMove(mainWorker, FindMove(c.opponentMoves[2]));
        const int ply = mainWorker.hist.ply;
        t = bad(3);
        EXPECT_FALSE(t.goOn);
        EXPECT_EQ(Count(t.output, "\nmove "), 0) << t.output;
        const std::string end = std::string(c.resignation) + "resign\ntellics say I resign\n";
        ASSERT_GE(t.output.size(), end.size());
        EXPECT_EQ(t.output.substr(t.output.size() - end.size()), end) << t.output;
        EXPECT_EQ(mainWorker.hist.ply, ply);
        EXPECT_EQ(mainWorker.roles.forceMode, 1);
        EXPECT_EQ(mainWorker.roles.engineColour, 0);
    }
}

TEST(EngineTurn, NoResignationWithoutTheSettingOrWithCountZero) {
    for (int variant : {0, 1}) {
        SetUpFen("4k3/8/8/8/8/8/7P/R2QK3 b - - 0 1");
        settings.useResign = variant;  // variant 1: resign_count 0
        settings.resignCount = 0;
        EngineToMove(1);
        const Turn t = EngineTurn();
        EXPECT_TRUE(t.goOn);
        EXPECT_LT(shell.searchScore, -900);
        EXPECT_EQ(Count(t.output, "concede"), 0);
        EXPECT_EQ(shell.badScoreCount, 0);
        EXPECT_NE(t.output.find("\nmove "), std::string::npos);
    }
}

TEST(EngineTurn, DrawClaimsRestOnTheGameItself) {
    const char* const kThreeFold = "1/2-1/2 {Draw by three-fold repetition}\ngame is a draw\n";
    const char* const kFifty = "1/2-1/2 {Draw by fifty move rule}\ngame is a draw\n";
    const char* const kInsufficient = "1/2-1/2 {Draw by insufficient material}\ngame is a draw\n";
    const char* const shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};

    struct Case {
        const char* what;
        int repeats;  // knight round trips from the initial position
        int threeFold, fifty;
        const char* claim;  // nullptr: the engine plays a move
    } cases[] = {
        {"position occurred three times", 2, 1, 0, kThreeFold},
        {"three times, but the claim is off", 2, 0, 1, nullptr},
        {"position occurred twice only", 1, 1, 1, nullptr},
        {"repetitions only inside the search", 0, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SetUpInitialPosition();
        for (int r = 0; r < c.repeats; ++r)
            for (const char* m : shuffle) MakeMove(mainWorker, FindMove(m));
        settings.useThreeFoldRep = c.threeFold;
        settings.useFiftyMoveRule = c.fifty;
        EXPECT_EQ(GameIsThreeFold(), c.repeats >= 2) << c.what;
        EXPECT_FALSE(GameIsFiftyMoves()) << c.what;
        EngineToMove(4);
        const int ply = mainWorker.hist.ply;
        const Turn t = EngineTurn();
        if (c.claim) {
            EXPECT_FALSE(t.goOn) << c.what;
            EXPECT_EQ(Count(t.output, "\nmove "), 0) << c.what;
            ASSERT_GE(t.output.size(), strlen(c.claim));
            EXPECT_EQ(t.output.substr(t.output.size() - strlen(c.claim)), c.claim) << c.what;
            EXPECT_EQ(mainWorker.hist.ply, ply) << c.what;
            EXPECT_EQ(mainWorker.roles.forceMode, 1) << c.what;
            EXPECT_EQ(mainWorker.roles.engineColour, 0) << c.what;
        } else {
            EXPECT_TRUE(t.goOn) << c.what;
            EXPECT_EQ(Count(t.output, "game is a draw"), 0) << c.what << t.output;
            EXPECT_EQ(Count(t.output, "\nmove "), 1) << c.what;
            EXPECT_EQ(mainWorker.hist.ply, ply + 1) << c.what;
        }
    }

    // Fifty moves: 100 reversible plies, then the engine's turn. The white king walks through
    // 51 squares while the black one steps between h8 and g8, so no position repeats.
    for (int plies : {99, 100}) {
        SetUpFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
        std::vector<std::string> path;
        for (int rank = 1; rank <= 6; ++rank)
            for (int i = 0; i < 8; ++i) {
                const int file = rank % 2 ? i : 7 - i;
                path.push_back(std::string(1, static_cast<char>('a' + file)) +
                               std::to_string(rank));
            }
        path.insert(path.end(), {"a7", "b7", "c7"});
        for (int p = 0; p < plies; ++p) {
            const int n = p / 2;
            const std::string move =
                p % 2 == 0 ? path[static_cast<size_t>(n)] + path[static_cast<size_t>(n) + 1]
                           : (n % 2 ? "g8h8" : "h8g8");
            MakeMove(mainWorker, FindMove(move));
        }
        ASSERT_EQ(mainWorker.hist.ply, plies);
        settings.useFiftyMoveRule = 1;
        EXPECT_EQ(GameIsFiftyMoves(), plies == 100);
        EXPECT_FALSE(GameIsThreeFold());
        EngineToMove(1);
        const Turn t = EngineTurn();
        if (plies == 100) {
            EXPECT_FALSE(t.goOn);
            EXPECT_EQ(t.output.substr(t.output.size() - strlen(kFifty)), kFifty) << t.output;
            EXPECT_EQ(Count(t.output, "\nmove "), 0);
        } else {
            EXPECT_TRUE(t.goOn);
            EXPECT_EQ(Count(t.output, "game is a draw"), 0) << t.output;
        }
    }

    // Insufficient material: king and bishop against king, once the endgame is reached.
    SetUpFen("4k3/8/8/8/8/8/8/2B1K3 b - - 0 1");
    settings.useInsufDraw = 1;
    EngineToMove(1);
    const Turn t = EngineTurn();
    EXPECT_FALSE(t.goOn);
    EXPECT_EQ(t.output.substr(t.output.size() - strlen(kInsufficient)), kInsufficient) << t.output;
}

TEST(EngineTurn, DrawOffersAfterMove240AndAgainAfterMove300) {
    // Black, a rook down, never scores above 0.
    SetUpFen("4k3/8/8/8/8/8/P7/R3K3 b - - 0 1");
    settings.useDrawOffer = 1;
    const char* const white[] = {"a2a3", "a3a4", "a4a5"};
    auto turn = [](int moveCounter) {
        shell.moveCounter = moveCounter;
        EngineToMove(1);
        const Turn t = EngineTurn();
        EXPECT_LE(shell.searchScore, 0);
        return Count(t.output, "\noffer draw\n");
    };
    EXPECT_EQ(turn(250), 1);
    EXPECT_EQ(shell.drawOffered, 1);
    MakeMove(mainWorker, FindMove(white[0]));
    EXPECT_EQ(turn(251), 0);  // offered once only
    MakeMove(mainWorker, FindMove(white[1]));
    EXPECT_EQ(turn(300), 0);  // at 300 the earlier offer is forgotten ...
    EXPECT_EQ(shell.drawOffered, 0);
    MakeMove(mainWorker, FindMove(white[2]));
    EXPECT_EQ(turn(301), 1);  // ... so the next turn offers again
}

TEST(EngineTurn, FutilePositionOffersOnce) {
    // A rook each and nothing else.
    SetUpFen("r3k3/8/8/8/8/8/8/4K2R b - - 0 1");
    settings.useDrawOffer = 1;
    EngineToMove(1);
    Turn t = EngineTurn();
    EXPECT_EQ(shell.futilePosition, 1);
    EXPECT_NE(t.output.find("\n[Vexaron] futile position\n\noffer draw\n"), std::string::npos)
        << t.output;
    PlayAnyMove();
    EngineToMove(1);
    t = EngineTurn();
    EXPECT_EQ(Count(t.output, "futile"), 0);
}

TEST(EngineTurn, GameTooLongForTheHistoryEndsTheEnginesPlay) {
    // Kings stepping back and forth (no draw rule is on) up to ply 999; the engine still plays
    // the move to ply 1000, and at ply 1000 it stops.
    SetUpFen("7k/8/8/8/8/8/8/K7 w - - 0 1");
    const char* const cycle[] = {"a1b1", "h8g8", "b1a1", "g8h8"};
    for (int p = 0; p < kMaxGamePly - 1; ++p) MakeMove(mainWorker, FindMove(cycle[p % 4]));
    ASSERT_EQ(mainWorker.hist.ply, kMaxGamePly - 1);
    EngineToMove(1);
    Turn t = EngineTurn();
    EXPECT_TRUE(t.goOn);
    EXPECT_EQ(Count(t.output, "\nmove "), 1) << t.output;
    ASSERT_EQ(mainWorker.hist.ply, kMaxGamePly);

    EngineToMove(1);
    t = EngineTurn();
    EXPECT_TRUE(t.goOn);
    const std::string error = "Error (game too long): no room for more moves\n";
    ASSERT_GE(t.output.size(), error.size());
    EXPECT_EQ(t.output.substr(t.output.size() - error.size()), error) << t.output;
    EXPECT_EQ(Count(t.output, "\nmove "), 0);
    EXPECT_EQ(mainWorker.hist.ply, kMaxGamePly);
    EXPECT_EQ(mainWorker.roles.forceMode, 1);
    EXPECT_EQ(mainWorker.roles.engineColour, 0);
}

TEST(DrawAnswer, AcceptsWhenOfferedOrFarBehind) {
    struct Case {
        int drawOffered;
        int16_t score;
        bool accept;
    } cases[] = {
        {1, 500, true}, {0, -300, true}, {0, -1000, true}, {0, -299, false}, {0, 0, false}};
    for (const Case& c : cases) {
        testing_support::ResetEngineState();
        shell.drawOffered = c.drawOffered;
        shell.searchScore = c.score;
        const std::string out = CaptureOutput(AnswerDrawOffer);
        if (c.accept) {
            EXPECT_EQ(out, "\nVexaron accepts your offer!\n\noffer draw\n") << c.score;
            // xboard agrees the draw on the engine's "offer draw" and on nothing else.
            EXPECT_EQ(testing_support::XboardReactions(out),
                      std::vector<std::string>{"offer: offer draw"});
            EXPECT_EQ(shell.drawRequests, 0);
        } else {
            EXPECT_EQ(out.rfind("\n[Vexaron] draw declined!\n", 0), 0u) << c.score;
            EXPECT_EQ(shell.drawRequests, 1);
        }
    }
    testing_support::ResetEngineState();
    shell.drawOffered = 1;
    shell.icsMode = 1;
    EXPECT_EQ(CaptureOutput(AnswerDrawOffer),
              "\nVexaron accepts your offer!\n\noffer draw\ntellics say offer draw\n");
}

TEST(DrawAnswer, DeclinesInThreeWaysAndStartsOverAfterTheTenth) {
    testing_support::ResetEngineState();
    shell.icsMode = 1;
    const std::string optimistic =
        "\n[Vexaron] draw declined!\nVexaron is still optimistic about it's chances\nto win!\n"
        "tellics say draw declined!\ntellics say still optimistic about my chances\n";
    const std::string annoyed =
        "\n[Vexaron] draw declined!\nWill you stop asking me for a draw! Do you think\n"
        "I'm stupid or something? - you are going to lose sucker!\n";
    for (int request = 1; request <= 12; ++request) {
        const std::string out = CaptureOutput(AnswerDrawOffer);
        const int n = request > 10 ? request - 10 : request;
        const std::string expected = n < 5 ? optimistic : n <= 9 ? annoyed : "";
        EXPECT_EQ(out, expected) << request;
        // A refusal that xboard read as the engine's own offer would agree the draw.
        EXPECT_TRUE(testing_support::XboardReactions(out).empty()) << out;
        EXPECT_EQ(shell.drawRequests, n % 10) << request;
    }
}

TEST(MaterialCensus, EndgameInsufficientMaterialAndFutilePositions) {
    // Each position is counted with the engine playing the side given; the insufficient-material
    // rule is on (it needs the endgame flag as well).
    const struct {
        const char* fen;
        int engine;
        int endgame, insufficient, futile;
    } cases[] = {
        // The endgame starts when the engine has exactly one officer and a pawn ...
        {"4k3/pppp4/8/8/8/8/4P3/2R1K2Q w - - 0 1", kWhite, 0, 0, 0},  // two officers
        {"4k3/pppp4/8/8/8/8/4P3/4K2Q w - - 0 1", kWhite, 1, 0, 0},    // the queen and a pawn
        {"4k3/pppp4/8/8/8/8/8/4K2Q w - - 0 1", kWhite, 0, 0, 0},      // no pawn
        {"3qk3/pppp4/8/8/8/8/4P3/3QK2R w - - 0 1", kBlack, 1, 0, 0},  // black's one officer
        // ... or when neither side has a queen, and not while one has.
        {"r3k3/pppp4/8/8/8/8/4P3/2R1K2R w - - 0 1", kWhite, 1, 0, 0},
        {"r2qk3/pppp4/8/8/8/8/4P3/2R1K2R w - - 0 1", kWhite, 0, 0, 0},
        {"r3k3/pppp4/8/8/8/8/4P3/2RQK2R w - - 0 1", kWhite, 0, 0, 0},
        // Insufficient material: bare kings, or a single knight or bishop.
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", kWhite, 1, 1, 0},
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", kWhite, 1, 1, 0},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", kWhite, 1, 1, 0},
        {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", kWhite, 1, 1, 0},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", kWhite, 1, 0, 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", kWhite, 1, 0, 0},
        // Futile positions, two pieces in all, counted exactly as the rule says.
        {"4kb2/8/8/8/8/8/8/4KR2 w - - 0 1", kWhite, 1, 0, 1},  // white rook, black bishop
        {"4kr2/8/8/8/8/8/8/4KB2 w - - 0 1", kWhite, 1, 0, 0},  // white bishop, black rook: no
        {"4kr2/8/8/8/8/8/8/4KR2 w - - 0 1", kWhite, 1, 0, 1},  // a rook each
        {"4k3/8/8/8/8/8/8/3RKR2 w - - 0 1", kWhite, 1, 0, 1},  // two white rooks
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", kWhite, 1, 0, 1},  // a knight each
        {"4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", kWhite, 1, 0, 1},  // two white knights
        {"3nkn2/8/8/8/8/8/8/4K3 w - - 0 1", kWhite, 1, 0, 1},  // two black knights
        {"4k3/8/8/8/8/8/8/3NKB2 w - - 0 1", kWhite, 1, 0, 0},  // knight and bishop: no
    };
    for (const auto& c : cases) {
        SetUpFen(c.fen);
        settings.useInsufDraw = 1;
        mainWorker.roles.engineColour = static_cast<uint8_t>(c.engine);
        CountMaterial();
        EXPECT_EQ(mainWorker.evalState.endgameReached, c.endgame) << c.fen;
        EXPECT_EQ(shell.insufficientMaterial, c.insufficient) << c.fen;
        EXPECT_EQ(shell.futilePosition, c.futile) << c.fen;
        EXPECT_EQ(shell.drawOffered, c.futile) << c.fen;
    }
    // Without the setting nothing is insufficient.
    SetUpFen("4k3/8/8/8/8/8/8/4KN2 w - - 0 1");
    CountMaterial();
    EXPECT_EQ(shell.insufficientMaterial, 0);
}

TEST(EngineTurn, EndgameMessageOnceBothSidesHave5000OrLess) {
    // Kings count 3200: white 5500 and black 5100, both above the limit ...
    SetUpFen("r2qk2r/8/8/8/8/8/8/2RQKQ2 w - - 0 1");
    EngineToMove(1);
    Turn t = EngineTurn();
    EXPECT_EQ(Count(t.output, "[Vexaron] endgame reached"), 0) << t.output;
    EXPECT_EQ(mainWorker.evalState.endgameReached, 0);
    // ... white alone at 5000 or less is not enough ...
    SetUpFen("r2qk2r/8/8/8/8/8/8/2RQK3 w - - 0 1");
    EngineToMove(1);
    t = EngineTurn();
    EXPECT_EQ(Count(t.output, "endgame reached"), 0) << t.output;
    // ... and at 5000 or less on both sides the message comes once.
    SetUpFen("4k3/8/8/8/8/8/4P3/2R1K3 w - - 0 1");
    EngineToMove(1);
    t = EngineTurn();
    EXPECT_EQ(Count(t.output, "\n[Vexaron] endgame reached\n"), 1) << t.output;
    EXPECT_EQ(mainWorker.evalState.endgameReached, 1);
    PlayAnyMove();
    t = EngineTurn();
    EXPECT_EQ(Count(t.output, "endgame reached"), 0);
}

TEST(EngineTurn, ResignationCountsOnlyScoresStrictlyBelowTheConcedeScore) {
    // The score the engine finds in a lost position, then the threshold exactly at it (no
    // concession) and one above it (the score is below: with a count of one it resigns).
    const char* lost = "4k3/8/8/8/8/8/7P/R2QK3 b - - 0 1";
    auto turn = [&](int concede) {
        SetUpFen(lost);
        settings.useResign = 1;
        settings.resignCount = 1;
        settings.concedeScore = concede;
        EngineToMove(1);
        return EngineTurn();
    };
    turn(100000);
    const int score = shell.searchScore;
    ASSERT_LT(score, -900);
    Turn t = turn(-score);
    EXPECT_TRUE(t.goOn);
    EXPECT_EQ(Count(t.output, "concede"), 0) << t.output;
    EXPECT_EQ(shell.searchScore, score);
    t = turn(-score - 1);
    EXPECT_FALSE(t.goOn);
    EXPECT_EQ(Count(t.output, "concede score is -" + std::to_string(-score - 1)), 1) << t.output;
    EXPECT_NE(t.output.find("1-0 {Black resigns}\nresign\n"), std::string::npos) << t.output;
}
