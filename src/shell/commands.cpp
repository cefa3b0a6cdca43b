// The command table: what each protocol and console command does to the game. Both front ends
// (the protocol mode after "xboard" and the console) read their lines through it; where they
// differ, the handler asks shell.xboardMode.
#include <cctype>
#include <climits>
#include <cmath>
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

namespace {

const char* const kVersion = "1.37wb QN";

// Reads the number at the start of the second word; false when it does not start with one.
// Numbers beyond 32 bits saturate (the settings file's conversion) instead of wrapping.
bool ReadNumber(const char* line, int* value) {
    char word[kLineSize];
    if (sscanf(line, "%*s %255s", word) != 1) return false;
    const char* digits = (word[0] == '-' || word[0] == '+') ? word + 1 : word;
    if (*digits < '0' || *digits > '9') return false;
    *value = ConvertSettingValue(word);
    return true;
}

// The text after the command word and one separator, or "" when the line ends before it.
const char* TextAfter(const char* line, size_t wordLength) {
    const size_t len = strlen(line);
    return len > wordLength + 1 ? line + wordLength + 1 : "";
}

// The text after the command word and its blanks, without the end of the line.
void RestOfLine(const char* line, char* out) {
    const char* p = line;
    while (*p == ' ' || *p == '\t') ++p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r') ++p;
    while (*p == ' ' || *p == '\t') ++p;
    size_t n = strcspn(p, "\r\n");
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\t')) --n;
    memcpy(out, p, n);
    out[n] = '\0';
}

bool IsMoveLine(const char* line) {
    return strpbrk(line, "ijklmopstuvwxyz90") == nullptr;
}

void PrintFeatures() {
    Print("feature myname=\"Vexaron %s by the Vexaron developers\"\n", kVersion);
    // Moves come as "usermove e2e4" (bare moves are read too); the engine's own go out as
    // "move e2e4". reuse=1: one process plays game after game.
    Print(
        "feature ping=1 setboard=1 usermove=1 time=1 draw=1 reuse=1 analyze=1 exclude=1 colors=0 "
        "sigint=0 sigterm=0 pause=0 name=1 memory=1 smp=1 nps=0 ics=1\n");
    // Fischer random chess is offered by the engine a settings file sets up; without one the
    // feature lines stay those of the designed engine.
    if (settings.fileFound)
        Print("feature variants=\"normal,nocastle,fischerandom\"\n");
    else
        Print("feature variants=\"normal,nocastle\"\n");
    SettingOption options[kSettingsKeyCount];
    const int n = ListSettingOptions(options);
    // The keys a user would change, under their labels (blanks as hyphens); "option KEY=VALUE"
    // sets any key.
    for (int i = 0; i < n; ++i) {
        const SettingOption& o = options[i];
        if (!o.listed) continue;
        char name[128];
        JoinedLabel(o.label, name, sizeof name);
        if (o.check)
            Print("feature option=\"%s -check %d\"\n", name, o.value);
        else
            Print("feature option=\"%s -spin %d %d %d\"\n", name, o.value, o.min, o.max);
    }
    Print("feature option=\"Clear Hash -button\"\n");
    Print("feature done=1\n");
}

// The protocol mode's move: coordinate notation or SAN, matched against the legal moves. A
// text after "usermove" is a move by the protocol, so one that is no move text is refused as an
// illegal move (the interface then takes it back); a bare word may be an unknown command.
void ProtocolMove(const char* text, bool afterUsermove = false) {
    ShellState& s = shell;
    if (mainWorker.hist.ply >= kMaxGamePly) {
        Print("Illegal move (game too long): %s\n", text);
        return;
    }
    Move m;
    const MoveTextMatch match = MatchMoveText(text, &m);
    if (match == MoveTextMatch::NotAMove && !afterUsermove) {
        Print("Error (unknown command): %s\n", text);
        return;
    }
    if (match != MoveTextMatch::Legal) {
        Print("Illegal move: %s\n", text);
        return;
    }
    s.searchScore = static_cast<int16_t>(s.searchScore + CastlingInputScore(text));
    PlayInterfaceMove(m);
}

// A line that is no command. In protocol mode: a move in either notation, else an unknown
// command. At the console: a move when it has none of the letters and digits that no move text
// holds, otherwise an unknown word (answered only once the game has begun).
void NotACommand(char* line, char* word) {
    if (shell.xboardMode) return ProtocolMove(word);
    if (IsMoveLine(line)) {
        ParseMove(word);
    } else if (shell.moveCounter != 0) {
        Print("Error (unknown command): %s\n", word);
    }
}

void NoEffect(char*, char*) {}

void CmdQuit(char*, char*) {
    Print("\nvexaron terminating!\n");
    if (shell.icsMode) Print("tellics say vexaron terminating!\n");
    StopSearchThreads();  // read during a search: its helpers end before the process does
    exit(0);
}

// "exit" leaves analysis. Outside it, the console reads it like any other word; in protocol
// mode it is harmless (a client may send it after an analysis the engine already left).
void CmdExit(char* line, char* word) {
    if (shell.analyzeMode != 1) {
        if (shell.xboardMode) return;
        return NotACommand(line, word);
    }
    ShellState& s = shell;
    s.analyzeMode = 0;
    s.analysisPending = 0;
    // The game's limits come back.
    s.maxDepth = s.depthBeforeAnalysis;
    TimeEndAnalysis(&timeman);
}

void CmdGo(char*, char*) {
    ShellState& s = shell;
    if (!s.gameStarted && !s.positionEdited) {
        NewGame();
        s.gameStarted = 1;
    }
    // The engine plays the side on move; "go" never changes which side that is, so no side
    // gets two moves in a row.
    mainWorker.roles.engineColour = mainWorker.pos.sideToMove;
    s.awaitingGo = 0;
    s.declaredSide = -1;
    int c = s.blackStarts == 1 ? s.moveCounter - 1 : s.moveCounter;
    mainWorker.roles.forceMode = 0;
    if (c > 0) {
        c = c / 2;
        TimeCountMoves(&timeman, c);
    }
    s.moveCounter = c + 1;
}

void CmdNew(char*, char*) {
    ShellState& s = shell;
    s.gameStarted = 1;
    NewGame();
    StartNextGame();
    // In analysis the new game's position is analysed; the engine stays out of play (force
    // mode), as it is after "exit".
    if (s.analyzeMode) mainWorker.roles.forceMode = 1;
    if (s.icsMode) Print("tellics say Thanks for playing me!\n");
}

// Depths below 1 would leave the engine's turn without a move forever; they become 1, and
// depths above 127 become 127 instead of wrapping. Without a number nothing changes. At the
// console a depth also ends any time limit; in protocol mode depth and time are separate
// limits, as interfaces send them ("sd" with "st" or "level").
void CmdSd(char* line, char*) {
    ShellState& s = shell;
    int n = 0;
    if (!ReadNumber(line, &n)) return;
    s.maxDepth = static_cast<int8_t>(n < 1 ? 1 : n > 127 ? 127 : n);
    // During an analysis the depth is the game's, for the moves after "exit".
    if (s.analyzeMode) s.depthBeforeAnalysis = s.maxDepth;
    TimeDepthGiven(&timeman, s.xboardMode != 0);
    Print("\ndepth set to %d\n", n);
}

void CmdProtover(char*, char*) {
    PrintFeatures();
}

void CmdVariant(char* line, char*) {
    char name[kLineSize] = "";
    sscanf(line, "%*s %255s", name);
    if (!strcmp(name, "nocastle")) {
        // Sent after "new": the start position loses the rights that "new" granted.
        shell.noCastling = 1;
        shell.chess960 = 0;
        RemoveCastlingRights();
    } else if (!strcmp(name, "normal")) {
        shell.noCastling = 0;
        shell.chess960 = 0;
    } else if (!strcmp(name, "fischerandom")) {
        // Sent after "new" and before the set-up of the game's start position, which is then
        // read as Fischer random chess.
        shell.noCastling = 0;
        shell.chess960 = 1;
    } else {
        Print("unknown variant\n");
    }
}

void CmdMemory(char* line, char*) {
    if (settings.memoryCommandAllowed != 1) return;
    int n = 0;
    if (ReadNumber(line, &n)) shell.lastMemory = n;
    const int bits = MemoryBits(shell.lastMemory);
    if (bits > 0) settings.requestedTtBits = bits;
}

// "cores N": the threads the search may use (after "feature smp=1"), kept within 1 to 256; it
// counts as the interface's option, so that it outlasts the settings load of each new game.
void CmdCores(char* line, char*) {
    int n = 0;
    if (!ReadNumber(line, &n)) {
        Print("Error (number required): cores\n");
        return;
    }
    if (n < 1) n = 1;
    if (n > kMaxThreads) n = kMaxThreads;
    char text[16];
    snprintf(text, sizeof text, "%d", n);
    SetSettingOption("threads", text);
}

void CmdIcs(char* line, char*) {
    shell.icsMode = line[4] == '-' ? 0 : 1;
}

void CmdTold(char* line, char*) {
    Print("tellics kibitz %s\n", TextAfter(line, 4));
    Print("tellics draw\n");
}

void CmdEdit(char*, char*) {
    EditPosition();
}

void CmdWhite(char*, char*) {
    ShellState& s = shell;
    mainWorker.roles.engineColour = settings.useBookthinker ? 1 : 0;
    s.declaredSide = kWhite;
    s.awaitingGo = 1;
}

void CmdBlack(char*, char*) {
    ShellState& s = shell;
    mainWorker.roles.engineColour = settings.useBookthinker ? 0 : 1;
    s.moveCounter += 1;
    s.declaredSide = kBlack;
    s.awaitingGo = 1;
}

void CmdForce(char*, char*) {
    mainWorker.roles.engineColour = 0;
    mainWorker.roles.forceMode = 1;
}

void CmdDraw(char*, char*) {
    AnswerDrawOffer();
}

// The game is over: the engine makes no further move until it is given a new game (or an
// explicit "go").
void CmdResult(char*, char*) {
    mainWorker.roles.engineColour = 0;
    mainWorker.roles.forceMode = 1;
}

void CmdSt(char* line, char*) {
    // Seconds, also with a fraction ("st 0.5", as python-chess sends it). Without a number the
    // old budget is multiplied, as the command always did; saturated.
    char word[kLineSize];
    long long v = static_cast<long long>(timeman.budgetMs) * 1000;
    if (sscanf(line, "%*s %255s", word) == 1) {
        char* end = nullptr;
        const double seconds = strtod(word, &end);
        const char* digits = (word[0] == '-' || word[0] == '+') ? word + 1 : word;
        if (end != word && (isdigit(static_cast<unsigned char>(*digits)) || *digits == '.') &&
            std::isfinite(seconds))
            v = seconds >= 2.0e9    ? INT32_MAX
                : seconds <= -2.0e9 ? INT32_MIN
                                    : std::llround(seconds * 1000);
    }
    TimeFixedMove(&timeman, v, settings.moveOverheadMs);
}

void CmdUndo(char* line, char*) {
    TakeBack(TextAfter(line, 4));
}

void CmdRemove(char*, char*) {
    TakeBack("2");
}

// A ping without a number gets no answer rather than a made-up one.
void CmdPing(char* line, char*) {
    int n = 0;
    if (ReadNumber(line, &n)) Print("pong %d\n", n);
}

// The whole name is kept. In protocol mode it is not echoed: a name such as "DrawMaster" or
// "resign" in a line of the engine's could be read as an offer, a claim or a command. The
// console shows it.
void CmdName(char* line, char*) {
    ShellState& s = shell;
    char name[kLineSize];
    RestOfLine(line, name);
    if (name[0] == '\0') return;
    snprintf(s.opponentName, sizeof s.opponentName, "%s", name);
    if (!s.xboardMode) Print("opponent's name is %s\n", name);
    if (s.icsMode) Print("tellics say Vexaron is playing %s\n", name);
}

void CmdAnalyze(char*, char*) {
    ShellState& s = shell;
    if (!s.analyzeMode) {
        s.depthBeforeAnalysis = s.maxDepth;
        TimeBeginAnalysis(&timeman);
    }
    mainWorker.roles.forceMode = 1;
    s.analyzeMode = 1;
    RunAnalysis();
}

void CmdTime(char* line, char*) {
    // Without a number the clock last kept is reported again.
    int centiseconds = static_cast<int>(timeman.clockMs / 10);
    ReadNumber(line, &centiseconds);
    TimeReportClock(&timeman, centiseconds, settings.moveOverheadMs);
}

// "level MPS BASE INC": BASE is minutes or minutes:seconds, INC seconds with an optional
// fraction (0.1), kept in milliseconds. Reading stops at the first value that is missing or no
// number, leaving the rest as they were.
void CmdLevel(char* line, char*) {
    char mps[kLineSize], base[kLineSize], inc[kLineSize];
    const int words = sscanf(line, "%*s %255s %255s %255s", mps, base, inc);
    char* end = nullptr;
    if (words < 1) return;
    const long m = strtol(mps, &end, 10);
    if (end == mps) return;
    TimeLevelSession(&timeman, static_cast<int>(m));
    if (words < 2) return;
    const long minutes = strtol(base, &end, 10);
    if (end == base) return;
    TimeLevelBase(&timeman, minutes, *end == ':' ? strtol(end + 1, nullptr, 10) : 0);
    if (words < 3) return;
    const double seconds = strtod(inc, &end);
    if (end == inc || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) return;
    // Whole seconds and the fraction, as milliseconds.
    const int whole = static_cast<int>(seconds);
    TimeLevelIncrement(&timeman,
                       whole * 1000 + static_cast<int>(std::lround((seconds - whole) * 1000)));
}

void CmdPost(char*, char*) {
    shell.postThinking = 1;
    Print("Thinking output (pv lines) is on\n");
}

void CmdNopost(char*, char*) {
    shell.postThinking = 0;
    Print("Thinking output (pv lines) is off\n");
}

void CmdXboard(char*, char*) {
    ShellState& s = shell;
    s.xboardMode = 1;
    // The prompt before this line is still open; the interface reads whole lines, so the
    // feature starts on a line of its own.
    if (!OutputAtLineStart()) Print("\n");
    Print("feature done=0\n");
    // A client may play or analyse without ever sending "new": the engine has a game from the
    // standard position at once, engine to play black. Its set-up lines are not printed: the
    // client has not asked for anything yet, and "new" prints them again.
    if (!s.gameStarted && !s.positionEdited) {
        const bool wasMuted = output::muted;
        output::muted = true;
        NewGame();
        output::muted = wasMuted;
        s.gameStarted = 1;
        StartNextGame();
    }
}

// "hard" and "easy": pondering on and off. It happens only with a settings file (PonderDue);
// "easy" read while pondering has ended the ponder before it gets here.
void CmdHard(char*, char*) {
    shell.ponderOn = 1;
}
void CmdEasy(char*, char*) {
    shell.ponderOn = 0;
}

// "hint": the reply the engine expects, with a settings file in protocol mode; elsewhere no
// command.
void CmdHint(char* line, char* word) {
    if (!settings.fileFound || !shell.xboardMode) return NotACommand(line, word);
    AnswerHint();
}

void CmdUsermove(char* line, char*) {
    char text[kLineSize] = "";
    if (sscanf(line, "%*s %255s", text) != 1) {
        Print(shell.xboardMode ? "Illegal move (move required): usermove\n"
                               : "Error (move required): usermove\n");
        return;
    }
    if (shell.xboardMode) return ProtocolMove(text, true);
    ParseMove(text);
}

void CmdSetboard(char* line, char*) {
    char fen[kLineSize];
    RestOfLine(line, fen);
    SetBoardFromFen(fen);
}

// "option NAME=VALUE", or "option NAME" for a button.
void CmdOption(char* line, char*) {
    char text[kLineSize];
    RestOfLine(line, text);
    char* eq = strchr(text, '=');
    if (eq) *eq = '\0';
    if (!strcmp(text, "Clear Hash")) {
        ClearTransTable(mainWorker);
        return;
    }
    if (!eq || !SetSettingOption(text, eq + 1)) Print("Error (bad option): %s\n", text);
}

// "exclude MOVE", "include MOVE", "exclude all", "include all": the root moves an analysis
// leaves out; a changed set restarts it.
void ChangeExclusions(const char* line, bool exclude) {
    ShellState& s = shell;
    RootExclusions& x = rootExclusions;
    char text[kLineSize] = "";
    if (sscanf(line, "%*s %255s", text) != 1) {
        Print("Error (move required): %s\n", exclude ? "exclude" : "include");
        return;
    }
    if (!strcmp(text, "all")) {
        x.count = 0;
        if (exclude) {
            Move* list = nullptr;
            uint8_t n = 0;
            GenerateMoves(mainWorker, &list, &n);
            for (int i = 0; i < n; ++i) x.moves[x.count++] = list[i];
            if (n != 0) FreeMoveList(mainWorker, list);
        }
    } else {
        Move m;
        if (MatchMoveText(text, &m) != MoveTextMatch::Legal) {
            Print("Illegal move: %s\n", text);
            return;
        }
        const bool present = IsExcluded(x, m);
        if (exclude && !present && x.count < kMoveBufferSize) {
            x.moves[x.count++] = m;
        } else if (!exclude && present) {
            int kept = 0;
            for (int i = 0; i < x.count; ++i)
                if (!SameMove(x.moves[i], m)) x.moves[kept++] = x.moves[i];
            x.count = kept;
        }
    }
    if (s.analyzeMode) s.analysisPending = 1;
}

void CmdExclude(char* line, char*) {
    ChangeExclusions(line, true);
}
void CmdInclude(char* line, char*) {
    ChangeExclusions(line, false);
}

// "uci" before "xboard": UCI from now on, until the engine quits.
void CmdUci(char* line, char* word) {
    if (shell.xboardMode) return NotACommand(line, word);
    UciLoop();
    // The process ends after UCI's last line: nothing is read, and the engine does not move on
    // the position and clock that UCI's commands left behind.
    inputQueue.ended = 1;
    inputQueue.count = 0;
    mainWorker.roles.forceMode = 1;
}

struct Command {
    const char* name;
    void (*run)(char* line, char* word);
};

// Compared with the line's first word in this order, whole word and case-sensitive.
// "?" (Move Now) is read by the search itself while the engine thinks; at any other time there
// is nothing to stop. "." is xboard's request for an analysis status line, which the engine
// does not give; read as a move it would be refused as an illegal move, and xboard would take
// back the last move of the game.
const Command commands[] = {
    {"quit", CmdQuit},
    {"exit", CmdExit},
    {"go", CmdGo},
    {"new", CmdNew},
    {"sd", CmdSd},
    {"protover", CmdProtover},
    {"variant", CmdVariant},
    {"memory", CmdMemory},
    {"cores", CmdCores},
    {"ics", CmdIcs},
    {"told", CmdTold},
    {"whispered", NoEffect},
    {"heardkibitz", NoEffect},
    {"heardshout", NoEffect},
    {"heardsshout", NoEffect},
    {"rating", NoEffect},
    {"edit", CmdEdit},
    {"white", CmdWhite},
    {"black", CmdBlack},
    {"force", CmdForce},
    {"draw", CmdDraw},
    {"result", CmdResult},
    {"st", CmdSt},
    {"undo", CmdUndo},
    {"remove", CmdRemove},
    {"ping", CmdPing},
    {"name", CmdName},
    {"analyze", CmdAnalyze},
    {"time", CmdTime},
    {"level", CmdLevel},
    {"?", NoEffect},
    {"otim", NoEffect},
    {"post", CmdPost},
    {"nopost", CmdNopost},
    {"random", NoEffect},
    {"xboard", CmdXboard},
    {"uci", CmdUci},
    {"computer", NoEffect},
    {"easy", CmdEasy},
    {"hard", CmdHard},
    {"hint", CmdHint},
    {"accepted", NoEffect},
    {"rejected", NoEffect},
    {".", NoEffect},
    {"usermove", CmdUsermove},
    {"setboard", CmdSetboard},
    {"option", CmdOption},
    {"exclude", CmdExclude},
    {"include", CmdInclude},
};

}  // namespace

const char* EngineVersion() {
    return kVersion;
}

void HandleLine(char* line) {
    if (line[0] == '\n') return;
    if (!shell.xboardMode) Print("\n> ");
    if (line[0] == kOverlongLine) {
        // Never executed in part: a tail read as a line of its own could be any command.
        Print("Error (line too long): %.*s...\n", static_cast<int>(strcspn(line + 1, "\n")),
              line + 1);
        return;
    }
    char word[kLineSize];
    if (sscanf(line, "%255s", word) != 1) return;
    for (const Command& c : commands) {
        if (!strcmp(word, c.name)) return c.run(line, word);
    }
    NotACommand(line, word);
}
