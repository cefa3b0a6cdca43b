// Thinking on the opponent's time in protocol mode ("hard", with a settings file): after its
// move the engine plays the reply it expects on its own board and searches the position that
// follows, printing its thinking lines as usual. The interface's next move decides what the
// search was worth: the expected move makes it the engine's own search, which goes on under the
// move's budget counted from the start of the ponder; any other line ends it, the expected move
// is taken back and the line is handled as if the engine had not pondered at all.
#include <climits>
#include <cstring>

#include "eval/eval.h"
#include "output/output.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

namespace {

struct PonderState {
    bool hit = false;       // the interface played the expected move: the search is the game's
    bool stopped = false;   // a line ended the ponder: the expected move is taken back
    int rootPly = 0;        // the ply of the position searched (the board stands deeper in it)
    char moveText[8] = "";  // the expected move in coordinate notation
};
PonderState ponder;

// Lines answered at once while pondering: they change neither the game nor its clock rules.
// "?" asks for the engine's move, and the engine is not on move. "time" and "otim" only set
// the clock that the engine's next search reads.
bool AnsweredWhilePondering(const char* word) {
    static const char* const words[] = {
        "time",     "otim",      "ping",        "hint",       "hard",       "post",   "nopost",
        "computer", "name",      "rating",      "accepted",   "rejected",   "random", ".",
        "?",        "whispered", "heardkibitz", "heardshout", "heardsshout"};
    for (const char* known : words)
        if (!strcmp(word, known)) return true;
    return false;
}

// The interface played the expected move: it is the game's move now, and the search running
// on the position after it becomes the engine's search for its move, with the budget and hard
// limit of that move measured from the start of the ponder (the time the opponent took is the
// engine's gain).
void TakeOverSearch() {
    ShellState& s = shell;
    ponder.hit = true;
    s.moveCounter += 1;
    s.declaredSide = -1;
    s.awaitingGo = 0;
    SetProtocolClock();
    const SearchLimits limits = ShellSearchLimits();
    SearchState& st = mainWorker.search;
    st.limits.analysis = false;
    st.moveTimeMs = limits.moveTimeMs;
    st.hardLimitMs = limits.hardLimitMs;
}

// One line that arrived while pondering, read into the next free slot of the input queue: kept
// there (and the ponder ended) unless it is answered at once or is the expected move.
void TakePonderLine(char* line) {
    char word[kLineSize], second[kLineSize];
    const int n = sscanf(line, "%255s %255s", word, second);
    if (n < 1) return;                            // a blank line
    if (!strcmp(word, "quit")) HandleLine(line);  // ends the process at once
    if (line[0] != kOverlongLine) {
        const char* move = !strcmp(word, "usermove") ? (n == 2 ? second : "") : word;
        if (!strcmp(move, ponder.moveText)) return TakeOverSearch();
        if (!strcmp(word, "hint")) {
            Print("Hint: %s\n", ponder.moveText);
            return;
        }
        if (AnsweredWhilePondering(word)) {
            HandleLine(line);
            mainWorker.search.limits.post = shell.postThinking != 0;
            return;
        }
    }
    ++inputQueue.count;
    ponder.stopped = true;
}

// The search's poll while pondering: reads what waits (the queue is empty while the ponder
// lasts) and ends the search when a line ends the ponder. After the expected move the search
// reads the input as any game search does.
bool PonderInput() {
    if (ponder.hit) return CheckInputWhileSearching();
    InputQueue& q = inputQueue;
    while (!q.ended && q.count < kQueuedLines && inputWaiting()) {
        char* line = q.lines[(q.first + q.count) % kQueuedLines];
        if (!ReadInputLine(line, kLineSize)) {
            // The interface has gone: no move will come.
            q.ended = 1;
            ponder.stopped = true;
            return true;
        }
        TakePonderLine(line);
        if (ponder.stopped) return true;
        if (ponder.hit) return CheckInputWhileSearching();
    }
    return false;
}

// A ponder search that ended by itself (its depth reached) waits for the line that decides it.
void WaitForPonderLine() {
    InputQueue& q = inputQueue;
    char* line = q.lines[(q.first + q.count) % kQueuedLines];
    if (q.ended || q.count >= kQueuedLines || !ReadInputLine(line, kLineSize)) {
        q.ended = 1;
        ponder.stopped = true;
        return;
    }
    TakePonderLine(line);
}

}  // namespace

bool PonderDue() {
    const ShellState& s = shell;
    if (!settings.fileFound || !s.ponderOn || !s.xboardMode || s.analyzeMode) return false;
    if (mainWorker.roles.forceMode || s.awaitingGo ||
        mainWorker.roles.engineColour == mainWorker.pos.sideToMove)
        return false;
    if (mainWorker.hist.ply + 1 >= kMaxGamePly || !ExpectedReply(nullptr)) return false;
    if (inputQueue.count > 0 || inputQueue.ended) return false;
    return !inputWaiting();
}

bool Ponder() {
    ShellState& s = shell;
    // What the ponder changes and a ponder that ends without the expected move gives back: the
    // last search's result (for "hint" and the next search's first score), the engine's colour
    // and what the census of the pondered position set.
    static SearchResult lastSearch;
    lastSearch = s.lastSearch;
    const Move bestMove = s.bestMove;
    const int16_t searchScore = s.searchScore;
    const int engineColour = mainWorker.roles.engineColour;
    const int endgame = mainWorker.evalState.endgameReached;
    const int insufficient = s.insufficientMaterial, futile = s.futilePosition;
    const int offered = s.drawOffered;
    const int gameOver = mainWorker.search.gameOver;

    Move reply;
    ExpectedReply(&reply);
    ponder = PonderState{};
    CoordinateText(reply, ponder.moveText);
    MakeMove(mainWorker, reply);
    ponder.rootPly = mainWorker.hist.ply;
    PrepareEngineSearch();
    s.searchAbandoned = 0;
    // Searched as an analysis is (no clock, no end at a mate found or a lost position) until
    // the interface's move gives it the game's limits; the depth is the game's.
    SearchLimits limits = ShellSearchLimits();
    limits.analysis = true;
    limits.excluded = nullptr;
    const MoveTime unlimited = TimeUnlimited();
    limits.moveTimeMs = unlimited.budgetMs;
    limits.hardLimitMs = unlimited.hardLimitMs;
    interruptCheck = PonderInput;
    const SearchResult& r = SearchPosition(limits);
    while (!ponder.hit && !ponder.stopped) WaitForPonderLine();
    interruptCheck = CheckInputWhileSearching;

    if (ponder.stopped) {
        UnmakeMove(mainWorker);
        s.lastSearch = lastSearch;
        s.bestMove = bestMove;
        s.searchScore = searchScore;
        mainWorker.roles.engineColour = engineColour;
        mainWorker.evalState.endgameReached = endgame;
        s.insufficientMaterial = insufficient;
        s.futilePosition = futile;
        s.drawOffered = offered;
        mainWorker.search.gameOver = gameOver;
        s.searchAbandoned = 0;
        return true;
    }
    // The expected move was played. A position without a legal move is the engine's turn to
    // announce, as any engine's turn does.
    if (r.end == SearchEnd::NoLegalMove || r.move.from == 0) return true;
    return FinishEngineMove();
}

void AnswerHint() {
    Move reply;
    if (!ExpectedReply(&reply)) return;
    char text[8];
    CoordinateText(reply, text);
    Print("Hint: %s\n", text);
}
