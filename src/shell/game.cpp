// The game model under both front ends: the engine's turn (material census, search,
// resignation, draw claims and offers, the move), the interface's move, the clock of protocol
// mode and the start of the next game.
#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

void CountMaterial() {
    ShellState& s = shell;
    int count[2][7] = {};  // [colour][type index: 1 pawn .. 5 queen]
    int total = 0;
    for (int r = 1; r <= 8; ++r) {
        for (int f = 1; f <= 8; ++f) {
            const PieceCode code = mainWorker.pos.board[MakeSquare(f, r)];
            if (code == 0 || (code & (kKing | kOffBoard))) continue;
            const int c = code & 1;
            for (int t = 1; t <= 5; ++t)
                if (code & (1 << t)) ++count[c][t];
            ++total;
        }
    }
    enum { P = 1, N = 2, B = 3, R = 4, Q = 5 };
    const int e = mainWorker.roles.engineColour & 1;
    const int officers = count[e][N] + count[e][B] + count[e][R] + count[e][Q];
    if ((officers == 1 && count[e][P] >= 1) || (count[0][Q] == 0 && count[1][Q] == 0))
        mainWorker.evalState.endgameReached = 1;
    if (settings.useInsufDraw && mainWorker.evalState.endgameReached) {
        if (total == 0) s.insufficientMaterial = 1;
        if (total == 1) {
            for (int c = 0; c < 2; ++c)
                if (count[c][B] == 1 || count[c][N] == 1) s.insufficientMaterial = 1;
        }
    }
    if (total == 2 && (count[1][R] + count[0][R] == 2 || count[1][R] + count[0][B] == 2 ||
                       count[1][N] + count[0][N] == 2 || count[1][N] == 2 || count[0][N] == 2)) {
        s.drawOffered = 1;
        s.futilePosition = 1;
    }
    FillPieceValues(mainWorker);
    RescaleBonusTables(mainWorker);
}

bool GameIsThreeFold() {
    const int ply = mainWorker.hist.ply;
    int seen = 0;
    for (int i = ply; i >= mainWorker.hist.lastIrreversiblePly[ply]; i -= 2)
        if (SameKey(mainWorker.hist.hashKeys[i], mainWorker.hist.hashKeys[ply])) ++seen;
    return seen >= 3;
}

bool GameIsFiftyMoves() {
    return ReversiblePlies(mainWorker.hist, mainWorker.hist.ply) >= 100;
}

namespace {
// The engine has ended the game by a claim or a resignation. The console's process ends with
// it; in protocol mode the engine waits for the next game, as clients that keep it expect.
bool EndGame() {
    mainWorker.roles.engineColour = 0;
    mainWorker.roles.forceMode = 1;
    return shell.xboardMode != 0;
}
}  // namespace

void SetProtocolClock() {
    TimeProtocolDefault(&timeman, shell.xboardMode != 0, shell.analyzeMode != 0);
}

void PrepareEngineSearch() {
    if (!mainWorker.evalState.endgameReached && !shell.analyzeMode &&
        mainWorker.pos.material[1] <= 5000 && mainWorker.pos.material[0] <= 5000) {
        mainWorker.evalState.endgameReached = 1;
        Print("\n[Vexaron] endgame reached\n");
    }
    CountMaterial();
    SetProtocolClock();
}

SearchLimits ShellSearchLimits() {
    const ShellState& s = shell;
    SearchLimits limits;
    limits.depth = s.maxDepth;
    const MoveTime time = TimeForGameMove(timeman, s.xboardMode != 0, s.analyzeMode != 0);
    limits.moveTimeMs = time.budgetMs;
    limits.hardLimitMs = time.hardLimitMs;
    limits.fixedTime = time.fixedTime;
    limits.analysis = s.analyzeMode != 0;
    limits.excluded = &rootExclusions;
    limits.previousScore = s.searchScore;
    limits.post = s.postThinking != 0;
    // In ICS mode each thinking line is whispered too; at the console a shortest mate found in
    // the analysis of a set-up is noted.
    limits.reporter = s.xboardMode ? ProtocolReporter(s.icsMode != 0)
                                   : ConsoleReporter(s.icsMode != 0, s.positionEdited != 0);
    return limits;
}

const SearchResult& SearchPosition(const SearchLimits& limits) {
    ShellState& s = shell;
    // The engine's colour is the side it thinks for: move texts and the castling award of the
    // evaluation depend on it.
    mainWorker.roles.engineColour = mainWorker.pos.sideToMove;
    SearchResult& r = s.lastSearch;
    Think(mainWorker, limits, &r);
    s.bestMove = r.move;
    s.searchScore = r.score;
    return r;
}

void SearchFromShell() {
    ShellState& s = shell;
    const SearchResult& r = SearchPosition(ShellSearchLimits());
    if (r.end != SearchEnd::NoLegalMove) return;
    // The side to move is mated or stalemated. At the console, and in a game, the engine names
    // the result (a mate only when its last move's score said so); an analysis in protocol
    // mode names none: the interface judges the position.
    const bool quiet = s.xboardMode && s.analyzeMode;
    if (!quiet) {
        if (!r.inCheck) {
            Print("1/2-1/2 {Stalemate}\n");
        } else if (s.shownScore == 9999.0f || (s.shownScore == -9999.0f && settings.useResign)) {
            // White is mated when white is on move.
            Print(mainWorker.pos.sideToMove == kWhite ? "0-1 {Black mates}\n"
                                                      : "1-0 {White mates}\n");
        }
    }
    mainWorker.roles.engineColour = 0;
    mainWorker.roles.forceMode = 1;
}

void PlayInterfaceMove(const Move& m) {
    ShellState& s = shell;
    MakeMove(mainWorker, m);
    s.moveCounter += 1;
    // A move from the interface settles whose turn it is.
    s.declaredSide = -1;
    s.awaitingGo = 0;
}

void StartNextGame() {
    ShellState& s = shell;
    mainWorker.roles.engineColour = 0;
    s.moveCounter = 0;
    s.blackStarts = 0;
    s.declaredSide = -1;
    s.awaitingGo = 0;
    s.noCastling = 0;
    // A new game of protocol 2 is orthodox chess until "variant" says otherwise; UCI's
    // UCI_Chess960 option outlasts its games.
    if (!s.uciMode) s.chess960 = 0;
    TimeNewGame(&timeman);
    if (s.xboardMode) ForgetLastGame();
}

void ForgetLastGame() {
    ShellState& s = shell;
    mainWorker.search.gameOver = 0;
    mainWorker.evalState.endgameReached = 0;
    s.insufficientMaterial = s.futilePosition = s.drawOffered = s.futileOfferMade = 0;
    s.badScoreCount = s.drawRequests = 0;
    s.shownScore = 0.0f;
    s.searchScore = 0;
    s.bestMove = Move{};
    s.ponderMove = Move{};
    s.ponderPly = -1;
    s.analysisPending = 0;
    rootExclusions.count = 0;
}

bool EngineMove() {
    ShellState& s = shell;
    PrepareEngineSearch();
    if (mainWorker.hist.ply >= kMaxGamePly) {
        // The game history is full: the engine stops playing this game rather than overrun it.
        Print("Error (game too long): no room for more moves\n");
        mainWorker.roles.engineColour = 0;
        mainWorker.roles.forceMode = 1;
        return true;
    }
    s.searchAbandoned = 0;
    SearchFromShell();
    return FinishEngineMove();
}

bool FinishEngineMove() {
    ShellState& s = shell;
    const Settings& cfg = settings;
    // The interface left this position while the engine thought: its move would be stale.
    if (s.searchAbandoned) {
        s.searchAbandoned = 0;
        return true;
    }
    if (s.bestMove.from == 0) {
        // No move to play (mate or stalemate, or every move excluded by an analysis that "go"
        // turned into a game search): the engine plays neither side rather than search again.
        mainWorker.roles.engineColour = 0;
        mainWorker.roles.forceMode = 1;
        return true;
    }

    if (cfg.useResign && !s.analyzeMode) {
        const int score = s.searchScore;
        if (score < -cfg.concedeScore && s.badScoreCount < cfg.resignCount) {
            Print("[vexaron] score is %d | concede score is -%d\n", score, cfg.concedeScore);
            if (s.icsMode)
                Print("tellics whisper [vexaron] score is %d | concede score is -%d\n", score,
                      cfg.concedeScore);
            s.badScoreCount += 1;
            if (s.badScoreCount == cfg.resignCount) {
                Print(mainWorker.roles.engineColour == 1 ? "0-1 {White resigns}\n"
                                                         : "1-0 {Black resigns}\n");
                Print("resign\n");
                if (s.icsMode) Print("tellics say I resign\n");
                return EndGame();
            }
        } else {
            s.badScoreCount = 0;
        }
    }
    if (s.insufficientMaterial && cfg.useInsufDraw) {
        Print("1/2-1/2 {Draw by insufficient material}\n");
        Print("game is a draw\n");
        return EndGame();
    }
    // Claims rest on the game itself, in the position before the engine's move.
    if (cfg.useThreeFoldRep && GameIsThreeFold()) {
        Print("1/2-1/2 {Draw by three-fold repetition}\n");
        Print("game is a draw\n");
        return EndGame();
    }
    if (cfg.useFiftyMoveRule && GameIsFiftyMoves()) {
        Print("1/2-1/2 {Draw by fifty move rule}\n");
        Print("game is a draw\n");
        return EndGame();
    }

    char text[kLineSize];
    FormatMove(s.bestMove, false, text);
    if (s.xboardMode) {
        // The protocol's move line is in coordinate notation; the diagram follows as comment
        // lines, which clients skip (a line that starts with a digit would be read as thinking
        // output), and the score line belongs to the console.
        char coordinates[8];
        CoordinateText(s.bestMove, coordinates);
        Print("move %s\n", coordinates);
        PrintBoard("# ");
    } else {
        Print("move %s\n", text);
        PrintBoard();
    }
    if (s.icsMode) Print("tellics whisper kibitz %s\n", text);
    s.shownScore = static_cast<float>(s.searchScore);
    const float f = s.shownScore;
    if (!s.xboardMode) {
        Print("\nbest move score = ");
        if (f > 0) Print("+");
        Print("%0.2f\n", f / 100);
    }
    if (s.icsMode) Print("tellics whisper kibitz best move score = %0.2f\n", f / 100);
    if (f == 9999.0f) {
        Print(mainWorker.roles.engineColour == 1 ? "1-0 {White mates}\n" : "0-1 {Black mates}\n");
        // The interface has played the mating move on its board; in protocol mode the engine's
        // board follows, so that both show the same final position.
        if (s.xboardMode) MakeMove(mainWorker, s.bestMove);
        mainWorker.roles.engineColour = 0;
        mainWorker.roles.forceMode = 1;
        return true;
    }
    if (cfg.useDrawOffer && !s.analyzeMode) {
        const int n = s.moveCounter;
        const int score = s.searchScore;
        if (n >= 240 && score <= 0 && s.drawOffered == 0) {
            Print("\noffer draw\n");
            if (s.icsMode) Print("tellics say offer draw\n");
            s.drawOffered = 1;
        } else if (s.futilePosition && s.futileOfferMade == 0) {
            Print("\n[Vexaron] futile position\n");
            Print("\noffer draw\n");
            if (s.icsMode) Print("tellics say offer draw\n");
            s.futileOfferMade = 1;
        }
        if (n == 300 || n == 320 || n == 340 || n == 360 || n == 380) s.drawOffered = 0;
    }
    MakeMove(mainWorker, s.bestMove);
    s.declaredSide = -1;
    NoteExpectedReply();
    return true;
}

namespace {
bool IsLegalMove(const Move& m) {
    Move* list = nullptr;
    uint8_t count = 0;
    GenerateMoves(mainWorker, &list, &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = SameMove(list[i], m);
    if (count > 0) FreeMoveList(mainWorker, list);
    return found;
}
}  // namespace

void NoteExpectedReply() {
    ShellState& s = shell;
    s.ponderMove = Move{};
    s.ponderPly = -1;
    // Only the engine a settings file configures expects a reply (for "hint" and pondering);
    // without one nothing is looked up, so that the game runs exactly as designed.
    if (!settings.fileFound || !s.xboardMode) return;
    const SearchResult& r = s.lastSearch;
    Move reply;
    if (r.pvLength >= 2 && SameMove(r.pv[0], s.bestMove)) {
        reply = r.pv[1];
    } else if (mainWorker.tt.transpo) {
        // The line stopped at the move (a stored score cut it off): the table's move for the
        // position after it.
        const TtResult probe =
            ProbeTransTable(mainWorker, mainWorker.hist.hashKeys[mainWorker.hist.ply],
                            mainWorker.hist.ply, mainWorker.hist.ply);
        if (probe.depth >= 0) reply = probe.move;
    }
    if (reply.from == 0 || !IsLegalMove(reply)) return;
    s.ponderMove = reply;
    s.ponderPly = mainWorker.hist.ply;
    s.ponderKey = mainWorker.hist.hashKeys[mainWorker.hist.ply];
}

bool ExpectedReply(Move* reply) {
    const ShellState& s = shell;
    if (s.ponderMove.from == 0 || s.ponderPly != mainWorker.hist.ply ||
        !SameKey(s.ponderKey, mainWorker.hist.hashKeys[mainWorker.hist.ply]))
        return false;
    if (reply != nullptr) *reply = s.ponderMove;
    return true;
}

void AnswerDrawOffer() {
    ShellState& s = shell;
    if (s.drawOffered || s.searchScore <= -300) {
        Print("\nVexaron accepts your offer!\n");
        Print("\noffer draw\n");
        if (s.icsMode) Print("tellics say offer draw\n");
        return;
    }
    s.drawRequests += 1;
    // The refusal never names an "offer" of a "draw" on one line: xboard would read such a line
    // as the engine's own draw offer (and, with the opponent's offer pending, agree the draw).
    if (s.drawRequests < 5) {
        Print("\n[Vexaron] draw declined!\n");
        Print("Vexaron is still optimistic about it's chances\n");
        Print("to win!\n");
        if (s.icsMode) {
            Print("tellics say draw declined!\n");
            Print("tellics say still optimistic about my chances\n");
        }
    } else if (s.drawRequests <= 9) {
        Print("\n[Vexaron] draw declined!\n");
        Print("Will you stop asking me for a draw! Do you think\n");
        Print("I'm stupid or something? - you are going to lose sucker!\n");
    } else {
        s.drawRequests = 0;
    }
}
