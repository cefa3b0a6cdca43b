// Start-up, the command loop and every protocol command.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "eval/eval.h"
#include "hash/hash.h"
#include "movegen/movegen.h"
#include "platform/platform.h"
#include "search/search.h"
#include "settings/settings.h"
#include "shell/output.h"
#include "shell/shell.h"

ShellState shell;
FILE* inputStream = stdin;
InputQueue inputQueue;
bool (*inputWaiting)() = StreamHasInput;

namespace {

const char* const kVersion = "1.37wb QN";

struct HashOption {
    const char* name;
    int bits;
};
const HashOption hashOptions[] = {{"-hash-3", 16},  {"-hash-6", 17},  {"-hash-12", 18}, {"-hash-22", 20},
                                  {"-hash-32", 19}, {"-hash-82", 22}, {"-hash-164", 23}};

// Reads the number in the second word of the line; false when there is none.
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

int32_t Saturate(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void CommandGo() {
    ShellState& s = shell;
    if (!s.gameStarted && !s.positionEdited) {
        NewGame();
        s.gameStarted = 1;
    }
    // The engine plays the side on move; "go" never changes which side that is, so no side
    // gets two moves in a row.
    roles.engineColour = pos.sideToMove;
    s.awaitingGo = 0;
    s.declaredSide = -1;
    int c = s.blackStarts == 1 ? s.moveCounter - 1 : s.moveCounter;
    roles.forceMode = 0;
    if (c > 0) {
        c = c / 2;
        s.movesLeft = s.movesPerSession - c;
        s.moveTimeMs = Saturate(static_cast<long long>(s.moveTimeMs) + s.movesLeft / 10);
    }
    s.moveCounter = c + 1;
}

void CommandAnalyze() {
    ShellState& s = shell;
    roles.forceMode = 1;
    s.analyzeMode = 1;
    RunAnalysis();
}

// "level MPS BASE INC": BASE is minutes or minutes:seconds, INC seconds with an optional
// fraction (0.1), kept as whole seconds plus the fraction in milliseconds. Reading stops at the
// first value that is missing or no number, leaving the rest as they were.
void CommandLevel(const char* line) {
    ShellState& s = shell;
    char mps[kLineSize], base[kLineSize], inc[kLineSize];
    const int words = sscanf(line, "%*s %255s %255s %255s", mps, base, inc);
    char* end = nullptr;
    if (words < 1) return;
    const long m = strtol(mps, &end, 10);
    if (end == mps) return;
    s.movesPerSession = static_cast<int>(m);
    if (words < 2) return;
    const long minutes = strtol(base, &end, 10);
    if (end == base) return;
    s.clockTime = static_cast<int>(minutes);  // the base in minutes, as the loop always kept it
    long baseSeconds = minutes < 0 ? 0 : minutes > 10000 ? 10000 * 60 : minutes * 60;  // fits in 32 bits as ms
    if (*end == ':') baseSeconds += strtol(end + 1, nullptr, 10) % 60;
    s.baseMs = static_cast<int32_t>(baseSeconds * 1000);
    if (words < 3) return;
    const double seconds = strtod(inc, &end);
    if (end == inc || !std::isfinite(seconds) || seconds < 0 || seconds > 86400) return;
    s.timeIncrement = static_cast<int>(seconds);
    s.incrementFractionMs = static_cast<int>(std::lround((seconds - s.timeIncrement) * 1000));
    s.fixedMoveMs = 0;  // a new time control ends a fixed time per move
}

void PrintFeatures() {
    Print("feature colors=1\n");
    Print("feature myname=\"Vexaron %s by the Vexaron developers\"\n", kVersion);
    Print("feature time=1\n");
    Print("feature pause=0\n");
    Print("feature sigint=0\n");
    Print("feature sigterm=0\n");
    Print("feature reuse=0\n");
    Print("feature draw=1\n");
    Print("feature random=0\n");
    Print("feature variants=\"normal,nocastle\"\n");
    Print("feature setboard=0\n");
    Print("feature ping=0\n");
    Print("feature ics=1\n");
    Print("feature memory=1\n");
    Print("feature name=1\n");
    Print("feature analyze=1\n");
    Print("feature done=1\n");
}

bool IsMoveLine(const char* line) { return strpbrk(line, "ijklmopstuvwxyz90") == nullptr; }

}  // namespace

int32_t TimeBudget(int32_t n) {
    const ShellState& s = shell;
    long long ms;
    const long long increment = static_cast<long long>(s.timeIncrement) * 1000 + s.incrementFractionMs;
    if (n == 6000) {
        ms = increment + (n / 60) * 10;
    } else {
        // A time_adjust of 100 or more would make the divisor zero or negative; such values
        // fall back to the built-in adjustment of 76 (a 24th of the remaining time).
        int divisor = 100 - settings.timeAdjust;
        if (settings.timeAdjust >= 100) divisor = 100 - 76;
        // Sudden death (no increment, no moves per session): each move costs some milliseconds
        // of pipes and start-up whatever its budget, and a clock that only ever shrinks by a
        // share reaches that size in a long game. The budget is therefore a share of the clock
        // above a reserve of a tenth of the base time (at most 3 s), which then pays for the
        // remaining moves; with an increment or a session the clock refills and nothing is kept.
        int32_t clock = n;
        if (increment == 0 && s.movesPerSession == 0 && s.baseMs > 0) {
            const int32_t reserve = (s.baseMs / 10 > 3000 ? 3000 : s.baseMs / 10) / 10;  // centiseconds
            clock = n > reserve ? n - reserve : 0;
        }
        ms = s.movesLeft / 10 + increment + (clock / divisor) * 10LL;
    }
    // The increment comes only after the move: however large it is, a move never gets more
    // than a third of the clock left, so the engine still has two thirds when the search ends.
    const long long cap = static_cast<long long>(n) * 10 / kBudgetClockShare;
    if (ms > cap) ms = cap;
    if (ms < 0) ms = 0;  // a clock already run out, or a negative increment
    return Saturate(ms);
}

int MemoryBits(long n) {
    // The largest table that fits in n megabytes (2^20 bytes), from 2^16 slots (the smallest
    // the engine builds, even when n is smaller) to 2^23 slots (160 MB, the largest it offers).
    const long long bytes = static_cast<long long>(n) * 1048576LL;
    int bits = 16;
    while (bits < 23 && (static_cast<long long>(sizeof(TtEntry)) << (bits + 1)) <= bytes) ++bits;
    return bits;
}

namespace {
bool ReadStreamLine(char* buf) { return fgets(buf, kLineSize, inputStream) != nullptr; }

bool LineWaiting() { return inputQueue.count > 0 || (!inputQueue.ended && inputWaiting()); }

// What identifies the position for analysis: a move, take-back, new game or set-up changes it.
struct PositionMark {
    int ply;
    int side;
    HashKey key;
};
PositionMark MarkPosition() { return {hist.ply, pos.sideToMove, hist.hashKeys[hist.ply]}; }
bool SamePosition(const PositionMark& a, const PositionMark& b) {
    return a.ply == b.ply && a.side == b.side && SameKey(a.key, b.key);
}
}  // namespace

bool StreamHasInput() { return InputWaiting(inputStream); }

bool ReadLine(char* buf) {
    InputQueue& q = inputQueue;
    if (q.count > 0) {
        memcpy(buf, q.lines[q.first], kLineSize);
        q.first = (q.first + 1) % kQueuedLines;
        --q.count;
        return true;
    }
    if (q.ended) return false;
    return ReadStreamLine(buf);
}

bool CheckInputWhileSearching() {
    ShellState& s = shell;
    InputQueue& q = inputQueue;
    // A full queue is left to wait in the stream; the search goes on.
    while (!q.ended && q.count < kQueuedLines && inputWaiting()) {
        char* line = q.lines[(q.first + q.count) % kQueuedLines];
        if (!ReadStreamLine(line)) {
            // The interface has gone: an analysis would never be read, a move may still be.
            q.ended = 1;
            return s.analyzeMode != 0;
        }
        char word[kLineSize];
        const bool hasWord = sscanf(line, "%255s", word) == 1;
        if (hasWord && !strcmp(word, "quit")) HandleLine(line);  // ends the process at once
        // Move Now: the line is used up, the engine plays its best move so far.
        if (hasWord && !strcmp(word, "?") && !s.analyzeMode) return true;
        // xboard's periodic status request in analysis neither ends nor restarts it.
        if (hasWord && !strcmp(word, ".") && s.analyzeMode) continue;
        ++q.count;
        if (hasWord && s.analyzeMode) return true;
    }
    return false;
}

int32_t HardLimitMs() {
    const ShellState& s = shell;
    if (s.analyzeMode) return 0;
    if (s.fixedMoveMs > 0) return s.fixedMoveMs;
    if (!s.clockReported) return 0;
    // A search that has not ended by itself after an eighth of the clock is stopped: a single
    // root move can otherwise run for many times its budget. Never below the budget, and at
    // least 1 ms (0 would mean no limit).
    const long long share = static_cast<long long>(s.clockTime) * 10 / kHardClockShare;
    long long limit = share > s.moveTimeMs ? share : s.moveTimeMs;
    if (limit < 1) limit = 1;
    return Saturate(limit);
}

void RunAnalysis() {
    ShellState& s = shell;
    // A new game or set-up in between would have left no time and depth 80.
    s.moveTimeMs = 10000000;
    s.maxDepth = 96;
    if (s.analysisPending) search.gameOver = 0;  // a restart analyses the position afresh
    s.analysisPending = 0;
    search.hardLimitMs = 0;
    RescaleBonusTables();
    Think(s.maxDepth, &s.bestMove, &s.searchScore);
    // Interrupted by a line from the interface: once the lines are handled it goes on.
    if (search.aborted) s.analysisPending = 1;
}

namespace {

// A line that is no command: a move when it has none of the letters and digits that no move
// text holds, otherwise an unknown word (answered only once the game has begun).
void NotACommand(char* line, char* word) {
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
    exit(0);
}

// "exit" is a command only in analysis; otherwise it is read like any other word.
void CmdExit(char* line, char* word) {
    if (shell.analyzeMode != 1) return NotACommand(line, word);
    shell.analyzeMode = 0;
    shell.analysisPending = 0;
}

void CmdGo(char*, char*) { CommandGo(); }

void CmdNew(char*, char*) {
    ShellState& s = shell;
    s.gameStarted = 1;
    NewGame();
    roles.engineColour = 0;
    s.moveCounter = 0;
    s.blackStarts = 0;
    s.declaredSide = -1;
    s.awaitingGo = 0;
    s.noCastling = 0;
    s.clockReported = 0;
    s.fixedMoveMs = 0;
    if (s.icsMode) Print("tellics say Thanks for playing me!\n");
}

// Depths below 1 would leave the engine's turn without a move forever; they become 1, and
// depths above 127 become 127 instead of wrapping. Without a number nothing changes.
void CmdSd(char* line, char*) {
    ShellState& s = shell;
    int n = 0;
    if (!ReadNumber(line, &n)) return;
    s.maxDepth = static_cast<int8_t>(n < 1 ? 1 : n > 127 ? 127 : n);
    s.moveTimeMs = 33554432;
    s.fixedMoveMs = 0;
    Print("\ndepth set to %d\n", n);
}

void CmdProtover(char*, char*) { PrintFeatures(); }

void CmdVariant(char* line, char*) {
    char name[kLineSize] = "";
    sscanf(line, "%*s %255s", name);
    if (!strcmp(name, "nocastle")) {
        // Sent after "new": the start position loses the rights that "new" granted.
        shell.noCastling = 1;
        RemoveCastlingRights();
    } else if (!strcmp(name, "normal")) {
        shell.noCastling = 0;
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

void CmdIcs(char* line, char*) { shell.icsMode = line[4] == '-' ? 0 : 1; }

void CmdTold(char* line, char*) {
    Print("tellics kibitz %s\n", TextAfter(line, 4));
    Print("tellics draw\n");
}

void CmdEdit(char*, char*) { EditPosition(); }

void CmdWhite(char*, char*) {
    ShellState& s = shell;
    roles.engineColour = settings.useBookthinker ? 1 : 0;
    s.declaredSide = kWhite;
    s.awaitingGo = 1;
}

void CmdBlack(char*, char*) {
    ShellState& s = shell;
    roles.engineColour = settings.useBookthinker ? 0 : 1;
    s.moveCounter += 1;
    s.declaredSide = kBlack;
    s.awaitingGo = 1;
}

void CmdForce(char*, char*) {
    roles.engineColour = 0;
    roles.forceMode = 1;
}

void CmdDraw(char*, char*) { AnswerDrawOffer(); }

// The game is over: the engine makes no further move until it is given a new game (or an
// explicit "go").
void CmdResult(char*, char*) {
    roles.engineColour = 0;
    roles.forceMode = 1;
}

void CmdSt(char* line, char*) {
    ShellState& s = shell;
    int n = 0;
    // Without a number the old value is multiplied, as the command always did; saturated.
    long long v = ReadNumber(line, &n) ? static_cast<long long>(n) * 1000 : static_cast<long long>(s.moveTimeMs) * 1000;
    // Every move gets this time, also when "time" lines follow, until "level" or "new".
    // xboard allows no overrun and starts the clock when it sends the line, so some is kept
    // back for reading it and for the move to reach the interface: a twentieth, between 50
    // and 500 ms.
    long long margin = v / 20;
    margin = margin < 50 ? 50 : margin > 500 ? 500 : margin;
    if (v > margin) v -= margin;
    s.moveTimeMs = Saturate(v);
    s.fixedMoveMs = s.moveTimeMs > 0 ? s.moveTimeMs : 0;
}

void CmdUndo(char* line, char*) { TakeBack(TextAfter(line, 4)); }

void CmdRemove(char*, char*) { TakeBack("2"); }

// A ping without a number gets no answer rather than a made-up one.
void CmdPing(char* line, char*) {
    int n = 0;
    if (ReadNumber(line, &n)) Print("pong %d\n", n);
}

void CmdName(char* line, char*) {
    char name[kLineSize];
    if (sscanf(line, "%*s %255s", name) != 1) return;
    Print("opponent's name is %s\n", name);
    if (shell.icsMode) Print("tellics say Vexaron is playing %s\n", name);
}

void CmdAnalyze(char*, char*) { CommandAnalyze(); }

void CmdTime(char* line, char*) {
    ShellState& s = shell;
    ReadNumber(line, &s.clockTime);
    s.clockReported = 1;
    s.moveTimeMs = s.fixedMoveMs > 0 ? s.fixedMoveMs : TimeBudget(s.clockTime);
}

void CmdLevel(char* line, char*) { CommandLevel(line); }

void CmdPost(char*, char*) {
    shell.postThinking = 1;
    Print("Thinking output (pv lines) is on\n");
}

void CmdNopost(char*, char*) {
    shell.postThinking = 0;
    Print("Thinking output (pv lines) is off\n");
}

void CmdXboard(char*, char*) {
    shell.xboardMode = 1;
    // The prompt before this line is still open; the interface reads whole lines, so the
    // feature starts on a line of its own.
    if (!OutputAtLineStart()) Print("\n");
    Print("feature done=0\n");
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
    {"quit", CmdQuit},         {"exit", CmdExit},         {"go", CmdGo},
    {"new", CmdNew},           {"sd", CmdSd},             {"protover", CmdProtover},
    {"variant", CmdVariant},   {"memory", CmdMemory},     {"ics", CmdIcs},
    {"told", CmdTold},         {"whispered", NoEffect},   {"heardkibitz", NoEffect},
    {"heardshout", NoEffect},  {"heardsshout", NoEffect}, {"rating", NoEffect},
    {"edit", CmdEdit},         {"white", CmdWhite},       {"black", CmdBlack},
    {"force", CmdForce},       {"draw", CmdDraw},         {"result", CmdResult},
    {"st", CmdSt},             {"undo", CmdUndo},         {"remove", CmdRemove},
    {"ping", CmdPing},         {"name", CmdName},         {"analyze", CmdAnalyze},
    {"time", CmdTime},         {"level", CmdLevel},       {"?", NoEffect},
    {"otim", NoEffect},        {"post", CmdPost},         {"nopost", CmdNopost},
    {"random", NoEffect},      {"xboard", CmdXboard},     {"computer", NoEffect},
    {"easy", NoEffect},        {"hard", NoEffect},        {"accepted", NoEffect},
    {"rejected", NoEffect},    {".", NoEffect},
};

}  // namespace

void HandleLine(char* line) {
    if (line[0] == '\n') return;
    if (!shell.xboardMode) Print("\n> ");
    char word[kLineSize];
    if (sscanf(line, "%255s", word) != 1) return;
    for (const Command& c : commands) {
        if (!strcmp(word, c.name)) return c.run(line, word);
    }
    NotACommand(line, word);
}

bool EnginesTurn() {
    const ShellState& s = shell;
    return roles.engineColour == pos.sideToMove && roles.forceMode == 0 && s.awaitingGo == 0;
}

void CommandLoop() {
    char line[kLineSize];
    for (;;) {
        if (EnginesTurn()) {
            if (!EngineMove()) return;
            continue;
        }
        // An interrupted analysis goes on, or a new position is analysed, once no line waits.
        if (shell.analyzeMode && shell.analysisPending && !inputQueue.ended && !LineWaiting()) {
            RunAnalysis();
            continue;
        }
        if (!ReadLine(line)) return;
        const PositionMark before = MarkPosition();
        HandleLine(line);
        if (shell.analyzeMode && !SamePosition(before, MarkPosition())) shell.analysisPending = 1;
    }
}

void ReadOptions(int argc, char** argv) {
    for (int i = 1; i < argc;) {
        bool matched = false;
        for (const HashOption& o : hashOptions) {
            if (!strcmp(argv[i], o.name)) {
                settings.requestedTtBits = o.bits;
                settings.memoryCommandAllowed = 0;
                matched = true;
                break;
            }
        }
        i += matched ? 2 : 1;
    }
}

void PrintBanner() {
    Print("\nVexaron chess engine v%s\n", kVersion);
    Print("------------------------------\n");
    Print("Written by the Vexaron developers, December 2026\n");
    Print("WinBoard/xboard protocol 2 support [December 2026]\n");
}

int RunEngine(int argc, char** argv) {
    roles.engineColour = 0;
    SetUpConsoleStreams();
    interruptCheck = CheckInputWhileSearching;
    ReadOptions(argc, argv);
    PrintBanner();
    Print("\n--------\n");
    Print("\nThis version of Vexaron is Winboard only!.\n");
    Print("\nIt must be loaded into a Winboard compatible\n");
    Print("\nchess gui interface.\n\n");
    Print("Type 'quit' to terminate\n\n");
    Print("\n> ");
    CommandLoop();
    PrintAllocationCounts();
    return 0;
}
