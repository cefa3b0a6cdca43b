// The UCI front end: after "uci" the engine speaks UCI until it quits. It reads UCI's commands
// and drives the same game model as the protocol mode (set-ups, the interface's moves, the
// clock rules, the search); nothing but UCI lines is printed (everything else is muted).
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "output/output.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/shell.h"
#include "worker/worker.h"

UciState uci;

namespace {

// Words of a line: pointers into a copy of it, at most kMaxWords (the longest position line a
// game can produce has about 4,000 moves).
constexpr int kMaxWords = kMaxGamePly + 64;
struct Words {
    char text[kUciLineSize];
    const char* word[kMaxWords];
    int count = 0;
};
Words words;

void SplitWords(const char* line, Words* args) {
    snprintf(args->text, sizeof args->text, "%s", line);
    args->count = 0;
    char* p = args->text;
    while (*p && args->count < kMaxWords) {
        while (*p && isspace(static_cast<unsigned char>(*p))) ++p;
        if (!*p) break;
        args->word[args->count++] = p;
        while (*p && !isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p) *p++ = '\0';
    }
}

// Copies a line of at most kUciLineSize - 1 characters (the buffers are distinct).
void CopyLine(char* to, const char* from) {
    const size_t n = strnlen(from, kUciLineSize - 1);
    memcpy(to, from, n);
    to[n] = '\0';
}

bool SameWord(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (tolower(static_cast<unsigned char>(*a)) != tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// A whole decimal number, saturated to the range of 32 bits; false when the text is none.
bool ReadInteger(const char* text, long long* value) {
    const char* p = text;
    if (*p == '-' || *p == '+') ++p;
    if (!isdigit(static_cast<unsigned char>(*p))) return false;
    for (const char* q = p; *q; ++q)
        if (!isdigit(static_cast<unsigned char>(*q))) return false;
    *value = ConvertSettingValue(text);  // the settings file's conversion, saturating at 32 bits
    return true;
}

int32_t Clamp(long long v, long long lo, long long hi) {
    return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

// The table's real size in MiB: what was allocated (a size the system could not give was
// halved).
int TableMiB() {
    return static_cast<int>(
        (static_cast<unsigned long long>(mainWorker.tt.allocatedSlots) * sizeof(TtEntry)) >> 20);
}

void PrintOptions() {
    Emit("option name Hash type spin default %d min 1 max 4096\n", TableMiB());
    Emit("option name Clear Hash type button\n");
    Emit("option name Ponder type check default %s\n", uci.ponder ? "true" : "false");
    Emit("option name UCI_Chess960 type check default %s\n", shell.chess960 ? "true" : "false");
    Emit("option name MultiPV type spin default 1 min 1 max %d\n", kMaxMultiPv);
    SettingOption options[kSettingsKeyCount];
    const int n = ListSettingOptions(options);
    // The keys a user would change, under their labels; the others are set by name only.
    for (int i = 0; i < n; ++i) {
        const SettingOption& o = options[i];
        if (!o.listed) continue;
        if (o.check)
            Emit("option name %s type check default %s\n", o.label, o.value ? "true" : "false");
        else
            Emit("option name %s type spin default %d min %d max %d\n", o.label, o.value, o.min,
                 o.max);
    }
}

void CmdUciHello() {
    Emit("id name Vexaron %s\n", EngineVersion());
    Emit("id author the Vexaron developers\n");
    PrintOptions();
    Emit("uciok\n");
}

// Every option's value is a whole number or, for a check box, true or false.
bool CheckValue(const char* text, bool* on) {
    if (SameWord(text, "true")) return *on = true, true;
    if (SameWord(text, "false")) return *on = false, true;
    return false;
}

// "setoption name NAME [value VALUE]": the name may hold blanks; both are compared without
// regard to case.
void CmdSetOption(const Words& args) {
    char name[128] = "", value[128] = "";
    bool inValue = false, sawName = false;
    for (int i = 1; i < args.count; ++i) {
        if (!inValue && !sawName && SameWord(args.word[i], "name")) {
            sawName = true;
            continue;
        }
        if (!inValue && sawName && SameWord(args.word[i], "value")) {
            inValue = true;
            continue;
        }
        char* into = inValue ? value : name;
        const size_t len = strlen(into);
        snprintf(into + len, 128 - len, "%s%s", len ? " " : "", args.word[i]);
    }
    if (!sawName || !name[0]) {
        Emit("info string setoption needs a name\n");
        return;
    }
    long long v = 0;
    bool on = false;
    if (SameWord(name, "Clear Hash")) {
        ClearTransTable(mainWorker);
    } else if (SameWord(name, "Hash")) {
        if (!ReadInteger(value, &v) || v < 1 || v > 4096) {
            Emit("info string Hash takes a size of 1 to 4096 MiB, not \"%s\"\n", value);
        } else if (!settings.memoryCommandAllowed) {
            Emit("info string Hash is fixed by the settings file or the command line\n");
        } else {
            settings.requestedTtBits = MemoryBits(static_cast<long>(v));
            InitTransTable(mainWorker);
        }
    } else if (SameWord(name, "Ponder")) {
        if (!CheckValue(value, &on))
            Emit("info string Ponder takes true or false, not \"%s\"\n", value);
        else
            uci.ponder = on;
    } else if (SameWord(name, "UCI_Chess960")) {
        // Takes effect with the next "position": the one set up stays as it was read.
        if (!CheckValue(value, &on))
            Emit("info string UCI_Chess960 takes true or false, not \"%s\"\n", value);
        else
            shell.chess960 = on ? 1 : 0;
    } else if (SameWord(name, "MultiPV")) {
        if (!ReadInteger(value, &v) || v < 1 || v > kMaxMultiPv)
            Emit("info string MultiPV takes 1 to %d, not \"%s\"\n", kMaxMultiPv, value);
        else
            uci.multiPv = static_cast<int>(v);
    } else {
        // The label, the key, or the key's words as earlier versions showed them.
        SettingOption options[kSettingsKeyCount];
        ListSettingOptions(options);
        const int found = FindSettingOption(name, true);
        if (found < 0) {
            Emit("info string No such option: %s\n", name);
            return;
        }
        const char* text = value;
        if (options[found].check) {
            if (!CheckValue(value, &on)) {
                Emit("info string %s takes true or false, not \"%s\"\n", name, value);
                return;
            }
            text = on ? "1" : "0";
        }
        if (!ReadInteger(text, &v) || !SetSettingOption(options[found].name, text))
            Emit("info string %s takes %d to %d, not \"%s\"\n", name, options[found].min,
                 options[found].max, value);
    }
}

// A new game (quietly, as all in UCI mode): the settings file read again, a fresh table, nothing of
// the last game kept.
void StartUciGame() {
    NewGame();
    shell.gameStarted = 1;
    StartNextGame();
    ForgetLastGame();
    timeman.baseMs = 0;  // the largest clock of the last game stands for no base now
}

// "position startpos|fen FEN [moves M...]": a position the FEN does not describe leaves the
// last one as it was; the moves are played up to the first that is illegal.
void CmdPosition(const Words& args) {
    int i = 1;
    char fen[kLineSize] = "";
    bool fromFen = false;
    if (i < args.count && SameWord(args.word[i], "startpos")) {
        ++i;
    } else if (i < args.count && SameWord(args.word[i], "fen")) {
        fromFen = true;
        ++i;
        size_t len = 0;
        for (int f = 0; f < 6 && i < args.count && !SameWord(args.word[i], "moves"); ++f, ++i) {
            const int n =
                snprintf(fen + len, sizeof fen - len, "%s%s", len ? " " : "", args.word[i]);
            if (n < 0 || len + static_cast<size_t>(n) >= sizeof fen) {
                Emit("info string Illegal position: FEN too long\n");
                return;
            }
            len += static_cast<size_t>(n);
        }
        if (i < args.count && !SameWord(args.word[i], "moves")) {
            Emit("info string Illegal position: more than six FEN fields\n");
            return;
        }
    } else {
        Emit("info string position needs startpos or fen\n");
        return;
    }
    int firstMove = args.count;
    if (i < args.count) {
        if (!SameWord(args.word[i], "moves")) {
            Emit("info string Unexpected word in position: %s\n", args.word[i]);
            return;
        }
        firstMove = i + 1;
    }
    // The castling award in the evaluation depends on the engine's colour while the moves are
    // played: it is the side that will be on move after them.
    if (fromFen) {
        if (!SetUpFenPosition(fen, false)) {
            Emit("info string Illegal position: %s\n", fen);
            return;
        }
    } else {
        SetUpInitialPositionInGame();
    }
    StartGameFromPosition(fromFen);
    const int moves = args.count - firstMove;
    mainWorker.roles.engineColour =
        (moves % 2 == 0) ? mainWorker.pos.sideToMove : 1 - mainWorker.pos.sideToMove;
    mainWorker.roles.forceMode = 1;
    for (int k = firstMove; k < args.count; ++k) {
        if (mainWorker.hist.ply >= kMaxGamePly) {
            Emit("info string Game too long: no room for %s and the moves after it\n",
                 args.word[k]);
            break;
        }
        Move m;
        if (strlen(args.word[k]) > 5 || MatchMoveText(args.word[k], &m) != MoveTextMatch::Legal) {
            Emit("info string Illegal move: %s (the position is the one before it)\n",
                 args.word[k]);
            break;
        }
        PlayInterfaceMove(m);
    }
    mainWorker.roles.engineColour = mainWorker.pos.sideToMove;
}

// What "ponderhit" does to a search that pondered: from now on it runs on the clock that "go
// ponder" gave, as if it had started now with the time already spent.
void PonderHit() {
    if (!uci.pondering) return;
    uci.pondering = false;
    SearchState& st = mainWorker.search;
    if (!uci.searching) return;
    const long long elapsed = static_cast<long long>(NowMs(mainWorker) - st.startMs);
    st.limits.analysis = uci.ponderLimits.analysis;
    MoveTime given;
    given.budgetMs = uci.ponderLimits.moveTimeMs;
    given.hardLimitMs = uci.ponderLimits.hardLimitMs;
    const MoveTime t = TimeFromPonderStart(given, elapsed);
    st.moveTimeMs = t.budgetMs;
    st.hardLimitMs = t.hardLimitMs;
}

// Queues a line for after the search; one that comes while the engine ponders or searches
// without a limit ends that search (the interface should have sent "stop" first).
bool IsSetoption(const char* line) {
    char word[16] = "";
    return sscanf(line, "%15s", word) == 1 && !strcmp(word, "setoption");
}

bool KeepForLater(const char* line) {
    char* slot = uci.pending[(uci.firstPending + uci.pendingCount) % kUciPendingLines];
    CopyLine(slot, line);
    ++uci.pendingCount;
    if (!IsSetoption(line)) ++uci.holdingCount;
    if (uci.infinite || uci.pondering) return uci.stopRequested = true;
    return false;
}

// A line that arrived while the engine searched or waited to give its move. Returns true when
// the search (or the wait) must end: "stop", "quit" or the end of input. Any other command is
// kept and handled after the move; one that comes while the engine ponders or searches without
// a limit ends that search too (the interface should have sent "stop" first).
bool LineDuringSearch(const char* line) {
    char word[32] = "";
    if (sscanf(line, "%31s", word) != 1) return false;
    if (!strcmp(word, "quit")) return uci.quitRequested = true;
    // Behind a command that waits, every line waits too, so that the lines keep their order (a
    // "stop" or "isready" belongs to what comes before it). A setoption sent during the search
    // (which UCI's GUIs must not do) waits for the move but holds nothing back: "stop" and
    // "isready" after it still belong to this search.
    if (uci.holdingCount > 0) return KeepForLater(line);
    if (!strcmp(word, "isready")) {
        Emit("readyok\n");
        return false;
    }
    if (!strcmp(word, "ponderhit")) {
        PonderHit();
        return false;
    }
    if (!strcmp(word, "debug")) return false;
    if (!strcmp(word, "stop")) return uci.stopRequested = true;
    return KeepForLater(line);
}

bool PendingFull() {
    return uci.pendingCount >= kUciPendingLines;
}

// The end of input lets a search with limits finish and give its move (a script that pipes its
// commands in reads it); one without limits would never end, and ends now.
bool UciInputWhileSearching() {
    // Lines already waiting behind a search without limits: the interface has moved on.
    if ((uci.infinite || uci.pondering) && uci.pendingCount > 0) return uci.stopRequested = true;
    while (!uci.inputEnded && !PendingFull() && inputWaiting()) {
        if (!ReadInputLine(uci.line, kUciLineSize)) {
            uci.inputEnded = true;
            break;
        }
        if (LineDuringSearch(uci.line)) return true;
    }
    if (uci.inputEnded && (uci.infinite || uci.pondering)) return true;
    return uci.stopRequested || uci.quitRequested;
}

// The limits of a search in the time manager's terms.
void SetMoveTime(const MoveTime& t, SearchLimits* limits) {
    limits->moveTimeMs = t.budgetMs;
    limits->hardLimitMs = t.hardLimitMs;
    limits->fixedTime = t.fixedTime;
}

// The expected reply when the line stops at the best move (a stored score cut the search off
// at the reply): the table's move for the position after it, if it is legal there.
bool StoredReply(const Move& best, Move* reply) {
    if (!mainWorker.tt.transpo) return false;
    MakeMove(mainWorker, best);
    const TtResult probe =
        ProbeTransTable(mainWorker, mainWorker.hist.hashKeys[mainWorker.hist.ply],
                        mainWorker.hist.ply, mainWorker.hist.ply);
    bool found = false;
    if (probe.depth >= 0 && probe.move.from != 0) {
        Move* list = nullptr;
        uint8_t count = 0;
        GenerateMoves(mainWorker, &list, &count);
        for (int i = 0; i < count && !found; ++i) found = SameMove(list[i], probe.move);
        if (count > 0) FreeMoveList(mainWorker, list);
        if (found) *reply = probe.move;
    }
    UnmakeMove(mainWorker);
    return found;
}

void GiveBestMove(const SearchResult& r) {
    if (r.move.from == 0) {
        Emit("bestmove (none)\n");
        return;
    }
    char best[8], reply[8];
    CoordinateText(r.move, best);
    Move stored;
    if (r.pvLength >= 2) {
        CoordinateText(r.pv[1], reply);
        Emit("bestmove %s ponder %s\n", best, reply);
    } else if (StoredReply(r.move, &stored)) {
        CoordinateText(stored, reply);
        Emit("bestmove %s ponder %s\n", best, reply);
    } else {
        Emit("bestmove %s\n", best);
    }
}

// "go perft N": each legal move with the leaves of the tree below it to depth N, then the total,
// as engine authors and testers check move generators (one line a move, coordinate notation).
// The count reads no input until it ends, so its depth is bounded (perft 7 of the start position
// already takes some minutes).
constexpr int kMaxPerftDepth = 10;
void CmdPerft(const Words& args) {
    long long depth = 0;
    if (args.count < 3 || !ReadInteger(args.word[2], &depth) || depth < 1 ||
        depth > kMaxPerftDepth) {
        Emit("info string go perft takes a depth of 1 to %d\n", kMaxPerftDepth);
        return;
    }
    // Before the endgame the generator lists the king's moves twice (the search's order needs
    // them so); its endgame form lists every move once, as a count of the tree wants.
    const int endgame = mainWorker.evalState.endgameReached;
    mainWorker.evalState.endgameReached = 1;
    Move moves[kMoveBufferSize];
    uint64_t leaves[kMoveBufferSize];
    const int n = PerftByMove(mainWorker, static_cast<int>(depth), true, moves, leaves);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        char text[8];
        CoordinateText(moves[i], text);
        Emit("%s: %llu\n", text, static_cast<unsigned long long>(leaves[i]));
        total += leaves[i];
    }
    mainWorker.evalState.endgameReached = endgame;
    Emit("\nNodes searched: %llu\n\n", static_cast<unsigned long long>(total));
}

void CmdGo(const Words& args) {
    if (args.count >= 2 && !strcmp(args.word[1], "perft")) return CmdPerft(args);
    long long wtime = 0, btime = 0, winc = 0, binc = 0, movesToGo = 0, moveTime = 0;
    long long depth = 0, nodes = 0, mate = 0;
    // Which limits the line gave: a limit of zero or below is still a limit (an interface may
    // report an overstepped clock as a negative time), and is answered at once.
    bool given[9] = {};
    bool infinite = false, ponder = false;
    RootExclusions& only = uci.searchMoves;
    only.count = 0;
    bool searchMoves = false;
    static const char* const numbered[] = {"wtime", "btime", "winc", "binc",    "movestogo",
                                           "depth", "nodes", "mate", "movetime"};
    long long* const targets[] = {&wtime, &btime, &winc, &binc,    &movesToGo,
                                  &depth, &nodes, &mate, &moveTime};
    for (int i = 1; i < args.count; ++i) {
        const char* word = args.word[i];
        int k = 0;
        while (k < 9 && strcmp(word, numbered[k]) != 0) ++k;
        if (k < 9) {
            searchMoves = false;
            long long v;
            if (i + 1 < args.count && ReadInteger(args.word[i + 1], &v)) {
                *targets[k] = v;
                given[k] = true;
                ++i;
            } else {
                Emit("info string go %s needs a number\n", word);
            }
        } else if (!strcmp(word, "infinite")) {
            infinite = true;
            searchMoves = false;
        } else if (!strcmp(word, "ponder")) {
            ponder = true;
            searchMoves = false;
        } else if (!strcmp(word, "searchmoves")) {
            searchMoves = true;
        } else if (searchMoves) {
            Move m;
            if (MatchMoveText(word, &m) == MoveTextMatch::Legal && !IsExcluded(only, m) &&
                only.count < kMoveBufferSize)
                only.moves[only.count++] = m;
            else if (!IsExcluded(only, m))
                Emit("info string searchmoves: no legal move %s\n", word);
        } else {
            Emit("info string go: unknown word %s\n", word);
        }
    }

    SearchLimits limits;
    limits.reporter = UciReporter();
    limits.post = true;
    limits.multiPv = uci.multiPv;
    limits.only = only.count > 0 ? &only : nullptr;
    limits.previousScore = shell.searchScore;
    enum { kWtime, kBtime, kWinc, kBinc, kMovesToGo, kDepth, kNodes, kMate, kMoveTime };
    // A depth, node count or mate distance of zero or below searches the least there is: one
    // ply, or one node, which still gives a legal move.
    limits.depth = given[kDepth] ? Clamp(depth, 1, 96) : 96;
    if (given[kMate]) {
        // A mate in N moves is found by the iteration of 2N - 1 plies; it ends the search.
        const int32_t plies = Clamp(2 * mate - 1, 1, 96);
        if (plies < limits.depth) limits.depth = plies;
    }
    if (given[kNodes]) limits.nodes = static_cast<uint32_t>(Clamp(nodes, 1, INT32_MAX));
    const bool white = mainWorker.pos.sideToMove == kWhite;
    const bool myClock = given[white ? kWtime : kBtime];
    const long long myTime = white ? wtime : btime;
    const long long myInc = white ? winc : binc;
    SetMoveTime(TimeUnlimited(), &limits);
    if (given[kMoveTime])
        SetMoveTime(TimeUciMoveTime(moveTime, settings.moveOverheadMs), &limits);
    else if (myClock)
        SetMoveTime(TimeUciClock(&timeman, myTime, myInc, movesToGo, settings.moveOverheadMs),
                    &limits);
    // Without any limit "go" searches until "stop", as "go infinite" does.
    const bool unlimited = !infinite && !ponder && !given[kMoveTime] && !myClock &&
                           !given[kDepth] && !given[kNodes] && !given[kMate];
    uci.infinite = infinite || unlimited;
    uci.pondering = ponder;
    uci.ponderLimits = limits;
    if (uci.infinite || ponder) {
        // Searched to the end, a mate found or a lost position no reason to stop: the interface
        // says when.
        limits.analysis = true;
        const MoveTime none = TimeUnlimited();
        limits.moveTimeMs = none.budgetMs;
        limits.hardLimitMs = none.hardLimitMs;
    }
    uci.stopRequested = false;

    PrepareEngineSearch();
    interruptCheck = UciInputWhileSearching;
    uci.searching = true;
    const SearchResult& r = SearchPosition(limits);
    uci.searching = false;
    // An infinite or ponder search that ended by itself waits for the word that ends it.
    while ((uci.infinite || uci.pondering) && !uci.stopRequested && !uci.quitRequested &&
           !uci.inputEnded && uci.pendingCount == 0) {
        if (!ReadInputLine(uci.line, kUciLineSize)) {
            uci.inputEnded = true;
            break;
        }
        if (LineDuringSearch(uci.line)) break;
        if (!uci.pondering && !uci.infinite) break;  // ponderhit: the move is due now
    }
    uci.infinite = uci.pondering = false;
    if (uci.quitRequested) return;
    GiveBestMove(r);
}

void HandleUciLine(const char* line) {
    if (line[0] == kOverlongLine) {
        Emit("info string Line too long: %.*s...\n", static_cast<int>(strcspn(line + 1, "\n")),
             line + 1);
        return;
    }
    SplitWords(line, &words);
    if (words.count == 0) return;
    const char* cmd = words.word[0];
    if (!strcmp(cmd, "uci")) {
        CmdUciHello();
    } else if (!strcmp(cmd, "isready")) {
        Emit("readyok\n");
    } else if (!strcmp(cmd, "setoption")) {
        CmdSetOption(words);
    } else if (!strcmp(cmd, "ucinewgame")) {
        StartUciGame();
    } else if (!strcmp(cmd, "position")) {
        CmdPosition(words);
    } else if (!strcmp(cmd, "go")) {
        CmdGo(words);
    } else if (!strcmp(cmd, "quit")) {
        uci.quitRequested = true;
    } else if (!strcmp(cmd, "stop") || !strcmp(cmd, "ponderhit") || !strcmp(cmd, "debug") ||
               !strcmp(cmd, "register")) {
        // Nothing is running to stop or to hit; debug output and registration do not apply.
    } else {
        Emit("info string Unknown command: %.40s\n", cmd);
    }
}

}  // namespace

void ResetUciState() {
    UciState& u = uci;
    u.line[0] = '\0';
    u.firstPending = u.pendingCount = u.holdingCount = 0;
    u.searching = u.infinite = u.pondering = false;
    u.stopRequested = u.quitRequested = u.inputEnded = false;
    u.ponder = false;
    u.multiPv = 1;
    u.ponderLimits = SearchLimits{};
    u.searchMoves.count = 0;
}

void UciLoop() {
    ShellState& s = shell;
    // The prompt or banner before this line may still be open; UCI's lines start on their own.
    if (!OutputAtLineStart()) Print("\n");
    s.uciMode = 1;
    ResetUciState();
    // Everything but UCI's own lines (Emit) is muted from here on.
    output::muted = true;
    // UCI plays the played engine unless a settings file or an option chose before.
    if (!settings.playedEngineNamed) settings.playedEngine = 1;
    StartUciGame();
    CmdUciHello();
    while (!uci.quitRequested) {
        if (uci.pendingCount > 0) {
            // Handled from a copy: the command may run a search that queues lines again.
            CopyLine(uci.line, uci.pending[uci.firstPending]);
            uci.firstPending = (uci.firstPending + 1) % kUciPendingLines;
            --uci.pendingCount;
            if (!IsSetoption(uci.line)) --uci.holdingCount;
            HandleUciLine(uci.line);
            continue;
        }
        if (uci.inputEnded || !ReadInputLine(uci.line, kUciLineSize)) break;
        HandleUciLine(uci.line);
    }
    interruptCheck = CheckInputWhileSearching;
}
